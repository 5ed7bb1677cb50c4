#pragma once
// Windows apply the "always on top" setting through this; window layering stays as the
// desktop's window manager has it.

class QWidget;

namespace modAlwaysOnTop {

inline void OnTop(QWidget *, bool) {}

} // namespace modAlwaysOnTop
