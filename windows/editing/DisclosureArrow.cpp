/*
 * Draws a grey triangle, centred in the canvas and scaled to it, that points up or down according
 * to the stored facing; setFacing stores a new value and asks for the repaint.
 */
#include "windows/editing/DisclosureArrow.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

DisclosureArrow::DisclosureArrow(QWidget *parent) : fw::Canvas(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void DisclosureArrow::setFacing(int facing)
{
    if (facing == facing_)
        return;
    facing_ = facing;
    update();
}

// The value half serves as half the base and as the full height. At 20 x 12 it is min(10, 12) - 1
// = 9, so the triangle spans x 1 to 19 and y 1.5 to 10.5.
void DisclosureArrow::Event_Paint(QPainter *g)
{
    // Open: the arrow points up (a press folds the box away); closed: down.
    const double w = width(), h = height();
    const double half = std::min(w / 2, h) - 1;
    if (half <= 0)
        return;
    const double cx = w / 2, top = (h - half) / 2, bottom = top + half;
    QPolygonF triangle;
    if (facing_ == FacingOpen)
        triangle << QPointF(cx - half, bottom) << QPointF(cx + half, bottom) << QPointF(cx, top);
    else
        triangle << QPointF(cx - half, top) << QPointF(cx + half, top) << QPointF(cx, bottom);
    g->setRenderHint(QPainter::Antialiasing);
    g->setPen(Qt::NoPen);
    g->setBrush(QColor(0x80, 0x80, 0x80));
    g->drawPolygon(triangle);
    fw::Canvas::Event_Paint(g);
}
