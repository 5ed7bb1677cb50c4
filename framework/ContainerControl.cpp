/*
 * Gives a widget a control registry that Qt deletes with it, and opens the registered controls
 * before raising its own Open.
 */
#include "framework/ContainerControl.h"

#include "framework/EventDispatch.h"

namespace fw {

ContainerControl::ContainerControl(QWidget *parent) : QWidget(parent), controls_(new ControlHost(this))
{
}

void ContainerControl::openControl()
{
    controls_->openControls();
    Event_Open();
}

bool ContainerControl::event(QEvent *event)
{
    bool handled = true;
    dispatch([&] { handled = QWidget::event(event); });
    return handled;
}

} // namespace fw
