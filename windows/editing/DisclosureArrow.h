#pragma once
// The small arrow that opens and closes a collapsible box. It draws one triangle whose
// direction tells the box's state (Facing) and raises the canvas's mouse events to its window;
// what a press does is the window's.

#include "framework/Canvas.h"

#include <QColor>

class DisclosureArrow : public fw::Canvas {
    Q_OBJECT
public:
    enum { FacingOpen = 2, FacingClosed = 3 };

    explicit DisclosureArrow(QWidget *parent = nullptr);

    int Facing() const { return facing_; }
    // Repaints when the facing changes.
    void setFacing(int facing);

protected:
    void Event_Paint(QPainter *g) override;

private:
    int facing_ = FacingOpen;
};
