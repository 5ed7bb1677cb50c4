#pragma once
// Absolute control geometry for windows whose controls are given positions (no Qt layouts).
// Positions are in window coordinates, also for controls inside a group box. When the
// window is resized, each control's locks are applied by the size delta:
// left and right locked: the width follows; right only: the control moves; likewise top
// and bottom. A control without locks stays in place. Each control keeps a shadow rectangle,
// so a size squeezed below 1 px comes back whole when the window grows again.
//
// Windows built on fw::Window keep their controls in its registry instead (Controls.h), where
// locks are relative to the control's parent and start from the sizes code last set.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace fw {

enum Lock { LockNone = 0, LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };

class WindowGeometry {
public:
    // Remembers the window's current size as the size the positions are given for.
    explicit WindowGeometry(QWidget *window);

    // Places control (the window or a descendant of it as parent) at rect, in window coordinates.
    void place(QWidget *control, const QRect &rect, int locks);
    // Applies the locks for the window's new size; call it first in the window's resize handler.
    void windowResized(const QSize &newSize);

private:
    struct Entry {
        QPointer<QWidget> control;
        QRect shadow; // window coordinates; width and height may drop below 1
        int locks;
    };
    void apply(const Entry &entry) const;

    QWidget *window_;
    QSize size_;
    std::vector<Entry> entries_;
};

} // namespace fw
