#pragma once
// The line-by-line vertical gradient that the themed list, the themed panel and the self-drawn
// button share, and the colour conversions they use.
//
// For each row y from height down to 0 (height + 1 lines, the last one below the area), each
// channel is top x (height - y) / height + bottom x y / height, computed in double precision
// and converted once with fw::toInt32 (which truncates). Row 0 thus has top, row height bottom.
// A height of 0 or less draws nothing: the weights would divide by it.

#include "editor/model/Color.h"
#include "framework/Graphics.h"

#include <QColor>

inline QColor toQColor(Color colour)
{
    return QColor::fromRgb(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF));
}

inline Color fromQColor(const QColor &colour)
{
    return Color(colour.rgb() & 0xFFFFFF);
}

// The colour of row y of a gradient of the given height (height > 0).
Color gradientColor(Color top, Color bottom, int y, int height);

// Draws the gradient over width x height of g, each row a line from (0, y) to (width, y).
void drawVerticalGradient(fw::Graphics &g, Color top, Color bottom, int width, int height);

// A one-pixel line from (x1, y) to (x2, y) or from (x, y1) to (x, y2), ends included, in
// g's drawing colour.
void drawHorizontalLine(fw::Graphics &g, int x1, int x2, int y);
void drawVerticalLine(fw::Graphics &g, int x, int y1, int y2);
