/*
 * Paints the panel in two passes: Theme picks the background, then the enabled border lines go
 * over its edges. Event_Paint calls paintPanel with the widget's current size.
 */
#include "controls/IntelliCanvas.h"

#include "controls/VerticalGradient.h"

#include <QPainter>

IntelliCanvas::IntelliCanvas(QWidget *parent) : fw::Canvas(parent)
{
}

void IntelliCanvas::paintPanel(fw::Graphics &g, int width, int height)
{
    auto gradient = [&](Color top, Color bottom) { drawVerticalGradient(g, top, bottom, width, height); };
    switch (Theme) {
    case 0: gradient(0xE4E4E4, 0xB7B7B7); break;
    case 1: gradient(0xF4F4F4, 0xDADADA); break;
    case 2:
    case 3:
    case 4:
    case 5: {
        // One colour, drawn line by line like the others, and the border follows it.
        static constexpr Color kSolid[] = {0x68217A, 0x007ACC, 0x0E639C, 0xCA5100};
        // The case labels keep the index within the table: Theme 4 reads entry 2, 0x0E639C.
        const Color c = kSolid[Theme - 2];
        gradient(c, c);
        BorderColor = c;
        break;
    }
    case 10:
        if (Gradient) {
            gradient(BackColor1, BackColor2);
        } else {
            g.ForeColor = toQColor(BackColor1);
            g.FillRect(0, 0, width, height);
        }
        break;
    default: break;
    }

    // Set after the switch, because themes 2 to 5 change BorderColor there and the fills use
    // colours of their own.
    g.ForeColor = toQColor(BorderColor);
    if (LeftBorder)
        drawVerticalLine(g, 0, 0, height);
    if (TopBorder)
        drawHorizontalLine(g, 0, width, 0);
    // The last column is width - 1: a panel 200 wide has its right line at x = 199.
    if (RightBorder)
        drawVerticalLine(g, width - 1, 0, height);
    if (BottomBorder)
        drawHorizontalLine(g, 0, width, height - 1);
}

void IntelliCanvas::Event_Paint(QPainter *painter)
{
    fw::QPainterGraphics g(*painter);
    paintPanel(g, width(), height());
}
