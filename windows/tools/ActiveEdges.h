#pragma once
// The active screen edges: the top band opens a new snippet editor, the right band moves the
// advanced search window to the bottom right.

namespace modExtra {
// One tick of the edges (the main window's 100 ms timer calls it while they are enabled).
void ActiveEdges();
} // namespace modExtra
