// SmartSplitter: the bar's fill, border lines, grip, drag outline and cursor.

#include "controls/splitter/SmartSplitter.h"
#include "controls/splitter/SplitterLines.h"
#include "framework/Controls.h"
#include "framework/Convert.h"
#include "framework/Graphics.h"

#include <QPainter>

using splitterLines::drawLine;

// Until set-up has finished, the bar counts as enabled whatever the state of its window.
bool SmartSplitter::enabledLook() const
{
    return (isActiveWindow() && isEnabled()) || !initializedSmartSplitter;
}

// The order sets what covers what: the fill lies under the grip, the border lines are drawn over
// the grip and over the drag outline, and Paint is raised last so that handlers draw on top.
void SmartSplitter::Event_Paint(QPainter *painter)
{
    fw::QPainterGraphics g(*painter);
    if (!Transparent) {
        g.ForeColor = BackgroundColor;
        g.FillRect(0, 0, g.Width(), g.Height());
    }
    if (ShowHandle)
        drawHandle(g);
    if (Border) {
        g.ForeColor = BorderColor;
        const int w = g.Width();
        const int h = g.Height();
        // Only the two long sides get a line; the short ends stay open.
        if (isVertical) {
            drawLine(g, 0, 0, 0, h);
            drawLine(g, w - 1, 0, w - 1, h);
        } else {
            drawLine(g, 0, 0, w, 0);
            drawLine(g, 0, h - 1, w, h - 1);
        }
    }
    emit Paint(painter);
}

void SmartSplitter::drawHandle(fw::Graphics &g)
{
    if (conceal)
        return;
    const int cx = fw::toInt32(width() / 2.0);
    const int cy = fw::toInt32(height() / 2.0);
    const int top = fw::RectControl(this).Top();
    // When the bar starts above its parent's origin, the outline starts that much higher and grows
    // by the same amount, so its lower edge stays at the bar's end: top -4 and height 100 give a
    // rectangle at -4 with height 104.
    const int s = top < 0 ? top : 0;
    if (DisableLiveDrag && mouseDownTriggered) {
        // The outline of a drag without live update: the inside cleared, the edge in medium.
        g.ForeColor = palette().color(QPalette::Window); // cleared to the window's background
        g.FillRect(1, s + 1, width() - 2, height() - s - 2);
        g.ForeColor = colorMedium;
        g.PenWidth = 1;
        g.PenHeight = 1;
        g.DrawRect(0, s, width(), height() - s);
    }
    // u is half the distance between two grip elements. They are centred on the middle of the bar:
    // three small dimples have u = 3 and stand at -6, 0 and 6, as the next step, 12, is beyond 9.
    // With a count of 0 the loop starts above its end and draws nothing.
    const double u = handleDimple ? (handleLarge ? 5 : 3) : (handleLarge ? 1.5 : 1);
    int k = fw::toInt32(u - handleCount * u);
    while (k <= handleCount * u) {
        if (handleDimple) {
            // Dimples are lined up along the bar, while bars lie side by side across its
            // thickness.
            if (isVertical)
                drawDimple(g, cx, cy - k);
            else
                drawDimple(g, cx - k, cy);
        } else {
            if (isVertical)
                drawBar(g, cx + k, cy);
            else
                drawBar(g, cx, cy + k);
        }
        k = fw::toInt32(k + 2 * u);
    }
}

// A small bar is one dark line reaching 5 pixels to either side of the centre. A large one reaches
// 9 and is two lines wide, a light one edged in medium.
void SmartSplitter::drawBar(fw::Graphics &g, int x, int y)
{
    const bool enabled = enabledLook();
    const QColor light = enabled ? colorLight : colorLightDisabled;
    const QColor medium = enabled ? colorMedium : colorMediumDisabled;
    const QColor dark = enabled ? colorDark : colorDarkDisabled;
    const int h = handleLarge ? 9 : 5;
    if (isVertical) {
        if (!handleLarge) {
            g.ForeColor = dark;
            drawLine(g, x, y - h, x, y + h);
            return;
        }
        g.ForeColor = light;
        drawLine(g, x, y - h, x, y + h);
        // Drawn after the light line, because the two short end strokes have to cover its ends.
        g.ForeColor = medium;
        drawLine(g, x - 1, y - h, x - 1, y + h);
        drawLine(g, x - 1, y - h, x, y - h);
        drawLine(g, x - 1, y + h, x, y + h);
    } else {
        if (!handleLarge) {
            g.ForeColor = dark;
            drawLine(g, x - h, y, x + h, y);
            return;
        }
        g.ForeColor = light;
        drawLine(g, x - h, y, x + h, y);
        g.ForeColor = medium;
        drawLine(g, x - h, y - 1, x + h, y - 1);
        drawLine(g, x - h, y - 1, x - h, y);
        drawLine(g, x + h, y - 1, x + h, y);
    }
}

void SmartSplitter::drawDimple(fw::Graphics &g, int x, int y)
{
    if (handleLarge) {
        const auto &map = enabledLook() ? dimplePixelValue : dimplePixelValueDisabled;
        for (int i = 1; i <= 5; ++i) {
            for (int j = 1; j <= 5; ++j) {
                // The map is indexed column first. Its centre [3][3] falls on (x, y), and the
                // indices 1 to 5 cover the pixels from -2 to +2 around it.
                const double v = map[j][i];
                if (v < 0)
                    continue;
                g.ForeColor = grey(v);
                drawLine(g, x - 3 + j, y - 3 + i, x - 3 + j, y - 3 + i);
            }
        }
        return;
    }
    // Small dimples test the window alone: a disabled bar in an active window stays unlifted.
    const double lift = ((!isActiveWindow() && isEnabled()) || !initializedSmartSplitter) ? 0.2 : 0;
    // The 3 x 3 ground comes first, then a darker diagonal at the upper left, a lighter one at the
    // lower right and the darkest pixel in the centre. The lift brightens them all equally, for
    // example from 0.68 to 0.88.
    g.ForeColor = grey(0.68 + lift);
    g.FillRect(x - 1, y - 1, 3, 3);
    g.ForeColor = grey(0.44 + lift);
    drawLine(g, x - 1, y, x, y - 1);
    g.ForeColor = grey(0.6 + lift);
    drawLine(g, x, y + 1, x + 1, y);
    g.ForeColor = grey(0.3 + lift);
    drawLine(g, x, y, x, y);
}

void SmartSplitter::setHandleType(int type)
{
    // Set-up has to run before the type is applied, because it chooses type 3 itself and would
    // otherwise overwrite the caller's choice later. Type 0 also needs the orientation it
    // determines.
    initializeSmartSplitter();
    switch (type) {
    case 0: {
        // No toolkit window has the old metal frame: the automatic style picks bars.
        handleDimple = false;
        handleLarge = false;
        const int thick = isVertical ? width() : height();
        const int length = isVertical ? height() : width();
        handleCount = 3;
        if (handleDimple) {
            if (thick >= 6 && length > 20) {
                handleLarge = true;
                handleCount = 1;
            }
        } else if (thick >= 13 && length > 120) {
            handleLarge = true;
            handleCount = 2;
        } else if (thick < 10) {
            handleCount = 2;
        }
        break;
    }
    case 1:
        handleDimple = false, handleLarge = false, handleCount = 3;
        break;
    case 2:
        handleDimple = false, handleLarge = true, handleCount = 2;
        break;
    case 3:
        handleDimple = true, handleLarge = false, handleCount = 3;
        break;
    case 4:
        handleDimple = true, handleLarge = true, handleCount = 1;
        break;
    default:
        handleCount = 0;
        break;
    }
    update();
}

// A concealed or disabled bar cannot be recognised by its cursor: unsetting it lets the parent's
// cursor show through.
void SmartSplitter::assignCursor()
{
    if (conceal || !isEnabled())
        unsetCursor();
    else
        setCursor(isVertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}
