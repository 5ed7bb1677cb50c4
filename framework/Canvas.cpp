#include "framework/Canvas.h"

#include <QPainter>

namespace fw {

Canvas::Canvas(QWidget *parent) : QWidget(parent)
{
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    emit Paint(&g);
}

} // namespace fw
