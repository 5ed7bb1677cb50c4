#include "framework/Window.h"

#include "framework/EventDispatch.h"

#include <QEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

namespace fw {

Window::Window(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags), controls_(new ControlHost(this))
{
}

void Window::Open()
{
    controls_->openControls();
    Event_Open();
}

void Window::setMenuBar(QMenuBar *bar)
{
    menuBar_ = bar;
    if (!bar) {
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    if (bar->parentWidget() != this)
        bar->setParent(this);
    const int height = bar->sizeHint().height();
    bar->setGeometry(0, 0, width(), height);
    bar->show();
    setContentsMargins(0, height, 0, 0);
}

QMenuBar *Window::menuBar() const
{
    return menuBar_;
}

int Window::menuBarHeight() const
{
    return menuBar_ ? contentsMargins().top() : 0;
}

void makeDialogOf(QWidget *window, QWidget *owner)
{
    if (!window)
        return;
    if (window->windowType() != Qt::Dialog && window->windowType() != Qt::Sheet)
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    QWidget *top = owner ? owner->window() : nullptr;
    if (!top || top == window)
        return;
    // Set here too: a window whose own native window came before its parent keeps none.
    window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(top->windowHandle());
}

void Window::ShowModalWithin(QWidget *parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags() | Qt::Window);
    makeDialogOf(this, parent);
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
    if (event->type() == QEvent::Resize && menuBar_)
        menuBar_->setGeometry(0, 0, width(), contentsMargins().top());
    dispatch([&] { handled = QWidget::event(event); });
    if (event->type() == QEvent::Close && event->isAccepted())
        emit Closed();
    return handled;
}

} // namespace fw
