// The splitter debug overlay, and the two splitter methods that drive it.

#include "controls/splitter/CanvasSmartSplitterDebugger.h"

#include "controls/splitter/SmartSplitter.h"
#include "controls/splitter/SplitterLines.h"
#include "framework/Controls.h"
#include "framework/Convert.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Graphics.h"

#include <QPainter>

#include <algorithm>

using fw::RectControl;

namespace {

// Greys for the mask, where a darker value shows more strongly: 0x44 is 68 and gives lines alpha
// 187, 0x22 is 34 and gives label boxes alpha 221. The white background, 255, gives alpha 0.
const QRgb kLineMask = 0x444444;
const QRgb kLabelMask = 0x222222;

void showMessage(const QString &text)
{
    fw::MessageDialog box;
    box.message = text;
    fw::dialogs().showMessage(box);
}

} // namespace

CanvasSmartSplitterDebugger::CanvasSmartSplitterDebugger(QWidget *parent) : fw::Canvas(parent)
{
}

void CanvasSmartSplitterDebugger::Event_Open()
{
    RectControl self(this);
    self.setLocks(fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);
    // Marks are drawn at the controls' Left and Top without any shift, so the overlay has to start
    // at the window's origin.
    if (QWidget *host = self.Window())
        self.setBounds(0, 0, RectControl(host).Width(), RectControl(host).Height());
    boxHeight = 11;
}

void CanvasSmartSplitterDebugger::preparePicture(fw::Graphics &g) const
{
    g.PenWidth = 2;
    g.PenHeight = 2;
    g.TextFont = QStringLiteral("Geneva");
    g.TextSize = 9;
    g.Bold = true;
}

// Returns true when there is no picture to draw on, not when one was made. Images are allocated
// only in debug mode and then kept. They take the main screen's size, so a resized window needs no
// new ones.
bool CanvasSmartSplitterDebugger::createP()
{
    if (debug && p.isNull()) {
        const QSize screen = fw::desktop().mainScreenSize();
        if (!screen.isEmpty()) {
            p = QImage(screen, QImage::Format_RGB32);
            mask = QImage(screen, QImage::Format_Grayscale8);
        }
        // If either image failed, both are dropped. That lets the other methods test p alone and
        // rely on the mask being there too.
        if (p.isNull() || mask.isNull()) {
            p = QImage();
            mask = QImage();
            if (!alreadyWarned) {
                alreadyWarned = true;
                showMessage(QStringLiteral("CanvasSmartSplitterDebugger can not be initialized.   Not enough available memory."));
            }
        } else {
            p.fill(Qt::white);
            mask.fill(Qt::white);
        }
    }
    return p.isNull();
}

void CanvasSmartSplitterDebugger::clearP()
{
    if (createP())
        return;
    {
        QPainter painter(&p);
        painter.fillRect(QRect(0, 0, width(), height()), Qt::white);
    }
    {
        QPainter painter(&mask);
        painter.fillRect(QRect(0, 0, width(), height()), QColor(0xFFFFFF));
    }
    // The bounds start inside out, so the first rectangle sets all four. At width 800, minX is 800
    // and maxX 0; a rectangle at x 100, 50 wide, turns them into 100 and 150.
    minXdrawn = width();
    minYdrawn = height();
    maxXdrawn = 0;
    maxYdrawn = 0;
}

// Draws the same line into picture and mask, since colour without a mask entry stays invisible.
// The drawn bounds are not widened here; drawRect does that.
void CanvasSmartSplitterDebugger::drawLine(int x1, int y1, int x2, int y2)
{
    {
        QPainter painter(&p);
        fw::QPainterGraphics g(painter);
        preparePicture(g);
        g.ForeColor = fore;
        splitterLines::drawLine(g, x1, y1, x2, y2);
    }
    QPainter painter(&mask);
    fw::QPainterGraphics g(painter);
    g.ForeColor = QColor(kLineMask);
    splitterLines::drawLine(g, x1, y1, x2, y2);
}

void CanvasSmartSplitterDebugger::drawRect(int x, int y, int w, int h)
{
    {
        QPainter painter(&p);
        fw::QPainterGraphics g(painter);
        preparePicture(g);
        g.ForeColor = fore;
        g.DrawRect(x, y, w, h);
    }
    {
        QPainter painter(&mask);
        fw::QPainterGraphics g(painter);
        g.ForeColor = QColor(kLineMask);
        g.DrawRect(x, y, w, h);
    }
    minXdrawn = std::min(minXdrawn, x);
    minYdrawn = std::min(minYdrawn, y);
    maxXdrawn = std::max(maxXdrawn, x + w);
    maxYdrawn = std::max(maxYdrawn, y + h);
}

// Alignment 0 takes x as the left edge of the box, 1 as its centre and 2 as its right edge. A text
// 40 wide gets a box of 42, so x 100 becomes 79 for alignment 1 and 58 for 2.
void CanvasSmartSplitterDebugger::drawBoxedString(const QString &text, int x, int y, int alignment)
{
    QPainter painter(&p);
    fw::QPainterGraphics g(painter);
    preparePicture(g);
    const int w = fw::toInt32(g.StringWidth(text) + 2);
    if (alignment == 1)
        x = fw::toInt32(x - w / 2.0);
    else if (alignment == 2)
        x = x - w;
    g.ForeColor = fore;
    g.FillRect(x, y, w, boxHeight);
    {
        QPainter maskPainter(&mask);
        fw::QPainterGraphics m(maskPainter);
        m.ForeColor = QColor(kLabelMask);
        m.FillRect(x, y, w, boxHeight);
    }
    g.ForeColor = SmartSplitter::grey(0.94);
    g.DrawString(text, x + 1, y + 9);
}

// For a control at 10, 20 of size 100 x 50 the diagonals run from 10, 20 to 108, 68 and from 10,
// 68 to 108, 20.
void CanvasSmartSplitterDebugger::drawX(QWidget *control)
{
    const RectControl c(control);
    const int l = c.Left(), t = c.Top(), w = c.Width(), h = c.Height();
    drawLine(l, t, l + w - 2, t + h - 2);
    drawLine(l, t + h - 2, l + w - 2, t);
}

void CanvasSmartSplitterDebugger::drawBox(QWidget *control)
{
    const RectControl c(control);
    drawRect(c.Left(), c.Top(), c.Width(), c.Height());
    // The cross tells a hidden control from a visible one, as both get the same frame.
    if (!c.Visible())
        drawX(control);
}

void CanvasSmartSplitterDebugger::markControl(QWidget *control)
{
    if (p.isNull() || !control)
        return;
    fore = QColor(0xC8, 0, 0);
    drawBox(control);
}

// The limits a and b are x positions for a vertical splitter and y positions otherwise. The
// offsets narrow the range from both ends: with a 100, b 500 and offsets 50 and 80, the blue lines
// stand at 150 and 420.
void CanvasSmartSplitterDebugger::markSplitter(SmartSplitter *splitter, int a, int b, bool vertical)
{
    if (p.isNull() || !splitter)
        return;
    const RectControl s(splitter);
    const int L = s.Left(), T = s.Top(), W = s.Width(), H = s.Height();
    const int minOff = splitter->MinLimitOffset;
    const int maxOff = splitter->MaxLimitOffset;
    const int bh = boxHeight;
    const QColor green(0, 150, 0);
    const QColor blue(0, 0, 150);
    fore = green;
    drawBox(splitter);
    fore = blue;
    const QString minOffText = QStringLiteral("minLOffset=") + QString::number(minOff);
    const QString maxOffText = QStringLiteral("maxLOffset=") + QString::number(maxOff);
    if (vertical) {
        drawLine(a + minOff, T, a + minOff, T + H - 2);
        // This label ends at the splitter's middle and the other starts there, so they stay apart
        // even when the two lines are close. With T 0, H 200 and bh 11 they start at 89 and 100.
        drawBoxedString(minOffText, a + minOff, fw::toInt32(T + H / 2.0 - bh), 0);
        drawLine(b - maxOff, T, b - maxOff, T + H - 2);
        drawBoxedString(maxOffText, b - maxOff, fw::toInt32(T + H / 2.0), 2);
        fore = green;
        drawRect(a, T, b - a, H);
        drawLine(a + 20, T, b - 22, T + H - 2);
        drawBoxedString(QStringLiteral("minLimit=") + QString::number(a), a, T, 0);
        drawBoxedString(QStringLiteral("maxLimit=") + QString::number(b), b, T + H - bh, 2);
    } else {
        drawLine(L, a + minOff, L + W - 2, a + minOff);
        drawBoxedString(minOffText, fw::toInt32(L + W / 2.0), a + minOff, 1);
        drawLine(L, b - maxOff, L + W - 2, b - maxOff);
        // With the line at 420 and bh 11 the box starts at 411 and fills rows 411 to 421, so its
        // lower edge lies over the line.
        drawBoxedString(maxOffText, fw::toInt32(L + W / 2.0), b - maxOff - bh + 2, 1);
        fore = green;
        drawRect(L, a, W, b - a);
        drawLine(L + 20, a, L + W - 22, b - 2);
        drawBoxedString(QStringLiteral("minLimit=") + QString::number(a), L, a, 0);
        drawBoxedString(QStringLiteral("maxLimit=") + QString::number(b), L + W, b - bh, 2);
    }
}

void CanvasSmartSplitterDebugger::Event_Paint(QPainter *g)
{
    if (debug && !p.isNull()) {
        // Marks may lie outside the picture, and the loops below read scan lines through raw
        // pointers, so the box must be cut to the image first.
        const QRect box = drawnBox().intersected(p.rect());
        if (!box.isEmpty()) {
            // The picture under its mask: alpha = 255 - mask grey.
            QImage shown(box.size(), QImage::Format_ARGB32);
            for (int y = 0; y < box.height(); ++y) {
                // The picture holds four bytes a pixel and the mask one; adding box.x() after the
                // cast moves both pointers by whole pixels.
                const auto *src = reinterpret_cast<const QRgb *>(p.constScanLine(box.y() + y)) + box.x();
                const uchar *m = mask.constScanLine(box.y() + y) + box.x();
                auto *dst = reinterpret_cast<QRgb *>(shown.scanLine(y));
                for (int x = 0; x < box.width(); ++x)
                    dst[x] = qRgba(qRed(src[x]), qGreen(src[x]), qBlue(src[x]), 255 - m[x]);
            }
            g->drawImage(box.topLeft(), shown);
        }
    }
    // The size is compared after drawing, so the paint that notices a new size still shows the old
    // marks and wipes them for later paints.
    if (width() != lastWidth || height() != lastHeight)
        clearP();
    lastWidth = width();
    lastHeight = height();
}

// ---- the splitter's side

void SmartSplitter::setDebug(bool on)
{
    initializeSmartSplitter();
    Debug = on;
    if (!on) {
        if (debugCanvas) {
            // The flag goes off first so that the repaint shows no marks, and the pointer is
            // cleared only afterwards because the refresh needs it. The refresh at the end of the
            // method then returns at once.
            debugCanvas->debug = false;
            refreshDebugCanvas(true);
        }
        debugCanvas = nullptr;
    } else {
        const fw::ControlHost *host = fw::ControlHost::of(hostWindow());
        // The first overlay among the window's controls is taken. Without a host the loop does not
        // run; if no overlay is known from before either, the message appears and Debug falls back
        // to false.
        for (int i = 0; host && i < host->ControlCount(); ++i) {
            if (auto *overlay = qobject_cast<CanvasSmartSplitterDebugger *>(host->Control(i))) {
                debugCanvas = overlay;
                overlay->debug = true;
                break;
            }
        }
        if (!debugCanvas) {
            showMessage(QStringLiteral("SmartSplitter '") + RectControl(this).Name() +
                        QStringLiteral("' needs a CanvasSmartSplitterDebugger to be present in the window for debug mode to work."));
            Debug = false;
        }
    }
    refreshDebugCanvas(true);
}

void SmartSplitter::refreshDebugCanvas(bool clear)
{
    if (!debugCanvas)
        return;
    // Without clear, the new marks are added to those already in the picture, so marks of several
    // splitters can stand together.
    if (clear)
        debugCanvas->clearP();
    debugCanvas->markSplitter(this, MinLimit, MaxLimit, isVertical);
    // Hidden and shown again: the framework paints it anew.
    debugCanvas->setVisible(false);
    debugCanvas->setVisible(true);
}
