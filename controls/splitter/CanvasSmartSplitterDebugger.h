#pragma once
// CanvasSmartSplitterDebugger: a developer's overlay for laying out splitters. It covers its
// window and follows its size. A SmartSplitter in debug mode (setDebug) draws onto it: a box
// around the bar, the range the bar may move in, the two offset zones with their values, and a
// box around each attached control, crossed when the control is hidden.
//
// The marks collect in a picture as large as the main screen (from the desktop seam) with a
// grey mask: a mask grey m gives the opacity (255 - m) / 255. They stay until cleared (clearP);
// a paint shows only the box around what was drawn since then. Lines and outlines are drawn
// with a 2 x 2 pen into the picture, but with a 1-pixel pen into the mask, so what shows is
// their outer pixel line.

#include "framework/Canvas.h"

#include <QColor>
#include <QImage>

class SmartSplitter;

namespace fw {
class Graphics;
}

class CanvasSmartSplitterDebugger : public fw::Canvas {
    Q_OBJECT
public:
    explicit CanvasSmartSplitterDebugger(QWidget *parent = nullptr);

    bool debug = false; // set by SmartSplitter::setDebug

    // Erases every mark (only the overlay's current area of the picture).
    void clearP();
    // A red box around control, crossed when it is hidden.
    void markControl(QWidget *control);
    // The splitter's box, its range minPos..maxPos, its offset zones and their labels.
    void markSplitter(SmartSplitter *splitter, int minPos, int maxPos, bool vertical);

    // The drawing and its mask, for inspection.
    const QImage &picture() const { return p; }
    const QImage &pictureMask() const { return mask; }
    QRect drawnBox() const { return QRect(minXdrawn, minYdrawn, maxXdrawn - minXdrawn, maxYdrawn - minYdrawn); }

protected:
    void Event_Open() override;
    void Event_Paint(QPainter *g) override;

private:
    bool createP();
    void drawLine(int x1, int y1, int x2, int y2);
    void drawRect(int x, int y, int w, int h);
    void drawBoxedString(const QString &text, int x, int y, int alignment);
    void drawBox(QWidget *control);
    void drawX(QWidget *control);
    // Sets up graphics over the picture (pen, font) or over the mask (default pen).
    void preparePicture(fw::Graphics &g) const;

    int boxHeight = 0;
    QImage p;    // the drawing; null when there is none
    QImage mask; // grey: white transparent, black opaque
    QColor fore = Qt::black;
    int minXdrawn = 0, minYdrawn = 0, maxXdrawn = 0, maxYdrawn = 0;
    int lastWidth = 0, lastHeight = 0;
    bool alreadyWarned = false;
};
