#pragma once
// The key of a key press as the program's key handlers name it: one character, the old
// framework's code for the keys that have one (Home 1, Enter 3, End 4, Backspace 8, Tab 9,
// Page Up 11, Page Down 12, Return 13, the function keys 16, Escape 27, arrows 28-31 left,
// right, up, down, Delete 127), else the character typed; with Ctrl held, the key's own letter
// in lower case (never the control character text() gives). Empty for a press that types
// nothing (a modifier alone).

#include <QString>

class QKeyEvent;

namespace fw {

QString keyString(const QKeyEvent &event);

// A field that takes Tab as text is left with Ctrl+Tab, and Ctrl+Shift+Tab goes back (Qt's
// convention): 1 forwards, -1 backwards, 0 for any other key.
int ctrlTabStep(const QKeyEvent &event);

} // namespace fw
