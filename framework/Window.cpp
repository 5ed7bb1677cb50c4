#include "framework/Window.h"

#include "framework/EventDispatch.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace fw {

Window::Window(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags), controls_(new ControlHost(this))
{
}

void Window::Open()
{
    controls_->openControls();
    Event_Open();
}

void Window::ShowModalWithin(QWidget *parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags() | Qt::Window);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<Window> self(this);
    QEventLoop loop;
    connect(this, &Window::Closed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    // A window that closed itself while showing leaves nothing to wait for.
    if (self && isVisible())
        loop.exec();
}

bool Window::event(QEvent *event)
{
    bool handled = true;
    dispatch([&] { handled = QWidget::event(event); });
    if (event->type() == QEvent::Close && event->isAccepted())
        emit Closed();
    return handled;
}

} // namespace fw
