/*
 * Keeps an unclamped rectangle in window coordinates for each placed control, changes it by the
 * size delta on each resize according to the locks, and derives the widget's geometry from it in
 * apply().
 */
#include "framework/WindowGeometry.h"

#include <algorithm>

namespace fw {

WindowGeometry::WindowGeometry(QWidget *window) : window_(window), size_(window->size())
{
}

void WindowGeometry::place(QWidget *control, const QRect &rect, int locks)
{
    entries_.push_back({control, rect, locks});
    apply(entries_.back());
}

void WindowGeometry::windowResized(const QSize &newSize)
{
    const int dw = newSize.width() - size_.width();
    const int dh = newSize.height() - size_.height();
    size_ = newSize;
    if (dw == 0 && dh == 0)
        return;
    for (Entry &e : entries_) {
        QRect &r = e.shadow;
        // Locked on both sides, a width of 10 shrunk by 30 is stored as -20 and shown as 0;
        // growing by 30 restores 10.
        if ((e.locks & LockLeft) && (e.locks & LockRight))
            r.setWidth(r.width() + dw);
        else if (e.locks & LockRight)
            r.translate(dw, 0);
        if ((e.locks & LockTop) && (e.locks & LockBottom))
            r.setHeight(r.height() + dh);
        else if (e.locks & LockBottom)
            r.translate(0, dh);
        apply(e);
    }
}

void WindowGeometry::apply(const Entry &e) const
{
    if (!e.control)
        return;
    QWidget *parent = e.control->parentWidget();
    // setGeometry wants parent coordinates: a control at x 50 in a box at x 30 gets 20.
    const QPoint origin = parent && parent != window_ ? parent->mapTo(window_, QPoint(0, 0)) : QPoint(0, 0);
    e.control->setGeometry(e.shadow.left() - origin.x(), e.shadow.top() - origin.y(),
                           std::max(0, e.shadow.width()), std::max(0, e.shadow.height()));
}

} // namespace fw
