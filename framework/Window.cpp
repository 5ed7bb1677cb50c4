#include "framework/Window.h"

#include "framework/EventDispatch.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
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

namespace {

// True when the modal window keeps input from window: every other window when it is
// application-modal, its owners when it is window-modal. A window of its own is not kept.
bool keepsInputFrom(const QWidget *modal, const QWidget *window)
{
    for (const QWidget *up = window; up; up = up->parentWidget())
        if (up == modal)
            return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWidget *up = modal->parentWidget(); up; up = up->parentWidget())
        if (up->window() == window)
            return true;
    return false;
}

// A window manager activates the window the user clicked, also an owner that a modal window
// keeps input from; Qt then drops the keys typed there. The activation goes back to the modal
// window, so that the keyboard stays where input is taken.
class ModalKeyboardKeeper : public QObject {
public:
    static void install()
    {
        // Gone with its application: a later application gets a new one.
        static QPointer<ModalKeyboardKeeper> keeper;
        if (!keeper && qApp) {
            keeper = new ModalKeyboardKeeper;
            keeper->setParent(qApp);
            qApp->installEventFilter(keeper);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        QWidget *modal = QApplication::activeModalWidget();
        if (!window->isWindow() || !modal || modal == window || !modal->isVisible() || !keepsInputFrom(modal, window))
            return false;
        QTimer::singleShot(0, modal, [modal = QPointer<QWidget>(modal)] {
            if (modal && modal->isVisible() && QApplication::activeWindow() != modal) {
                modal->raise();
                modal->activateWindow();
            }
        });
        return false;
    }
};

// Some window of the program other than window that is shown and kept above the others.
bool anotherStaysOnTop(const QWidget *window)
{
    for (const QWidget *top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

} // namespace

QWidget *ownerOfNewWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Nothing active yet (a window just shown at start-up): the program's main kind of window.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Window)
            return top;
    return nullptr;
}

void makeDialogOf(QWidget *window, QWidget *owner)
{
    if (!window)
        return;
    ModalKeyboardKeeper::install();
    Qt::WindowFlags flags = window->windowFlags();
    if (window->windowType() != Qt::Dialog && window->windowType() != Qt::Sheet)
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
    // In front of every window of the program: above the ones kept on top too.
    if (anotherStaysOnTop(window))
        flags |= Qt::WindowStaysOnTopHint;
    if (flags != window->windowFlags())
        window->setWindowFlags(flags);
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
