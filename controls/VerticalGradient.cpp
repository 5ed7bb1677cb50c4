#include "controls/VerticalGradient.h"

#include "framework/Convert.h"

#include <algorithm>
#include <cstdlib>

Color gradientColor(Color top, Color bottom, int y, int height)
{
    // top x (height - y) / height + bottom x y / height, written so that a whole result comes
    // out whole: summing the two weighted parts can fall just short of it, and truncation would
    // then make a one-colour gradient one unit darker on some rows.
    auto channel = [&](int shift) {
        const int from = int((top >> shift) & 0xFF);
        const int to = int((bottom >> shift) & 0xFF);
        const double v = from + double((to - from) * y) / double(height);
        return Color(std::clamp(fw::toInt32(v), 0, 255)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

void drawVerticalGradient(fw::Graphics &g, Color top, Color bottom, int width, int height)
{
    if (height <= 0)
        return;
    for (int y = height; y >= 0; --y) {
        g.ForeColor = toQColor(gradientColor(top, bottom, y, height));
        drawHorizontalLine(g, 0, width, y);
    }
}

void drawHorizontalLine(fw::Graphics &g, int x1, int x2, int y)
{
    g.FillRect(std::min(x1, x2), y, std::abs(x2 - x1) + 1, 1);
}

void drawVerticalLine(fw::Graphics &g, int x, int y1, int y2)
{
    g.FillRect(x, std::min(y1, y2), 1, std::abs(y2 - y1) + 1);
}
