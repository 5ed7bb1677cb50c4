/*
 * Builds two auto-repeating tool buttons, forwards their clicks as Up and Down through guard, and
 * splits the widget's height between them on each resize.
 */
#include "framework/UpDownArrows.h"

#include "framework/EventDispatch.h"

#include <QToolButton>

namespace fw {

namespace {

QToolButton *arrow(QWidget *parent, Qt::ArrowType type)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(type);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRaise(false);
    return button;
}

} // namespace

UpDownArrows::UpDownArrows(QWidget *parent)
    : QWidget(parent), up_(arrow(this, Qt::UpArrow)), down_(arrow(this, Qt::DownArrow))
{
    setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, guard([this] { emit Up(); }));
    connect(down_, &QToolButton::clicked, this, guard([this] { emit Down(); }));
}

void UpDownArrows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With an odd height the lower button takes the extra pixel: 21 gives 10 above and 11 below,
    // leaving no gap.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

} // namespace fw
