#pragma once
// Lines as the splitter's drawing was written for them: both end points included, each point
// of the line painting a PenWidth x PenHeight block that hangs right of and below it.

#include "framework/Graphics.h"

#include <algorithm>
#include <cstdlib>

namespace splitterLines {

inline void drawLine(fw::Graphics &g, int x1, int y1, int x2, int y2)
{
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    if (dy == 0 || dx == 0) { // straight: one block
        const int x = std::min(x1, x2);
        const int y = std::min(y1, y2);
        g.FillRect(x, y, dx + g.PenWidth, -dy + g.PenHeight);
        return;
    }
    int err = dx + dy;
    for (;;) {
        g.FillRect(x1, y1, g.PenWidth, g.PenHeight);
        if (x1 == x2 && y1 == y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

} // namespace splitterLines
