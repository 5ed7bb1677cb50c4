#pragma once
// Font names that the settings carry from another desktop ("Arial" is no font of a stock
// Linux desktop): a code font that is not installed becomes the system's fixed-width font,
// so code keeps its columns and a font list can show the font in use.

#include <QString>

namespace fw {

// The installed family of that name as the font database spells it; for a name that is not
// installed (or empty), the family that the system's fixed-width font resolves to
// (e.g. "DejaVu Sans Mono"). "System" stays: it names the desktop's own font.
QString installedFontOrFixed(const QString &name);

} // namespace fw
