#include "framework/Window.h"

#include "framework/EventDispatch.h"

namespace fw {

Window::Window(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags), controls_(new ControlHost(this))
{
}

void Window::Open()
{
    controls_->openControls();
    Event_Open();
}

bool Window::event(QEvent *event)
{
    bool handled = true;
    dispatch([&] { handled = QWidget::event(event); });
    return handled;
}

} // namespace fw
