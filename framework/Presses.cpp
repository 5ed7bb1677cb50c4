#include "framework/Presses.h"

namespace fw {

bool isContextualClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::MetaModifier));
}

void Presses::press(QMouseEvent *event, const std::function<bool(int x, int y)> &mouseDown)
{
    event->accept();
    // Another button while one is held; a held button whose release went elsewhere is over.
    if (button_ != Qt::NoButton && (event->buttons() & button_))
        return;
    button_ = event->button();
    contextual_ = isContextualClick(event->button(), event->modifiers());
    claimed_ = false;
    const QPoint p = event->position().toPoint();
    try {
        claimed_ = mouseDown && mouseDown(p.x(), p.y());
    } catch (...) {
        button_ = Qt::NoButton; // a failed MouseDown claims nothing
        throw;
    }
}

Presses::Move Presses::move(QMouseEvent *event)
{
    if (button_ != Qt::NoButton && !(event->buttons() & button_))
        button_ = Qt::NoButton, claimed_ = false; // its release went elsewhere
    if (button_ == Qt::NoButton)
        return Move::Hover;
    return claimed_ ? Move::Drag : Move::None;
}

bool Presses::release(QMouseEvent *event)
{
    event->accept();
    if (button_ == Qt::NoButton || event->button() != button_)
        return false;
    button_ = Qt::NoButton;
    const bool wasClaimed = claimed_;
    claimed_ = false;
    return wasClaimed;
}

} // namespace fw
