/*
 * Turns Qt's events into the canvas's own by passing each to its Event_ method, with mouse
 * positions rounded to whole pixels. The mouse handlers share presses_: it gets the answer of
 * Event_MouseDown, and its later answers decide whether a move is a drag, a hover or nothing and
 * whether a release is raised.
 */
#include "framework/Canvas.h"

#include "framework/EventDispatch.h"

#include "framework/Menus.h"

#include <QContextMenuEvent>
#include <QPainter>

namespace fw {

Canvas::Canvas(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is down, so hovering would go
    // unnoticed.
    setMouseTracking(true);
}

bool Canvas::Event_MouseDown(int x, int y)
{
    return fw::raise(MouseDown, x, y);
}

bool Canvas::event(QEvent *event)
{
    // Stays true when an exception cuts the handling short, so that event counts as handled.
    bool handled = true;
    dispatch([&] { handled = QWidget::event(event); });
    return handled;
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    Event_Paint(&g);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    presses_.press(event, [this](int x, int y) { return Event_MouseDown(x, y); });
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    switch (presses_.move(event)) {
    case Presses::Move::Drag:
        Event_MouseDrag(p.x(), p.y());
        break;
    case Presses::Move::Hover:
        Event_MouseMove(p.x(), p.y());
        break;
    case Presses::Move::None:
        break;
    }
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (presses_.release(event)) {
        const QPoint p = event->position().toPoint();
        Event_MouseUp(p.x(), p.y());
    }
}

void Canvas::enterEvent(QEnterEvent *)
{
    Event_MouseEnter();
}

void Canvas::leaveEvent(QEvent *)
{
    Event_MouseExit();
}

void Canvas::contextMenuEvent(QContextMenuEvent *event)
{
    if (!showContextualMenu(this, event->globalPos(), ConstructContextualMenu, ContextualMenuAction))
        event->ignore();
}

} // namespace fw
