/*
 * Answers questions about screens, keyboard and pointer through one replaceable Desktop, and
 * places windows with those answers. desktop() picks the installed object or the real one at each
 * call, so a fake takes effect at once for the helpers here too. centredFrame computes a position
 * from the border known so far, and placeAgainWhenFramed lets the caller repeat that once the real
 * border has arrived.
 */
#include "framework/Desktop.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace fw {

namespace {
QtDesktop realDesktop;
Desktop *current = nullptr;
} // namespace

Desktop &desktop()
{
    return current ? *current : realDesktop;
}

void setDesktop(Desktop *d)
{
    current = d;
}

QRect mainAvailableArea()
{
    const QList<QRect> screens = desktop().availableScreens();
    return screens.isEmpty() ? QRect(desktop().mainScreenOrigin(), desktop().mainScreenSize()) : screens.first();
}

QRect availableAreaOf(const QWidget *window)
{
    if (window) {
        // window() climbs to the top-level window, so a child control may be passed. A centre
        // under a panel lies in no available area and falls through to screen 0.
        const QPoint centre = window->window()->frameGeometry().center();
        for (const QRect &area : desktop().availableScreens())
            if (area.contains(centre))
                return area;
    }
    return mainAvailableArea();
}

// Until the border is known, the frame and client sizes are equal and the border counts as zero.
// With an area starting at x 100 and 1000 wide, a client of 390 and a border of 10 give 100 +
// (1000 - 400) / 2 = 400. A frame of 1200 starts at 100, so its top left corner stays in view.
QPoint centredFrame(const QWidget *window, QSize client, const QRect &area)
{
    const QSize border = window->frameGeometry().size() - window->size();
    const QSize frame = client + QSize(std::max(0, border.width()), std::max(0, border.height()));
    const auto place = [](int start, int size, int frame) {
        const int centred = start + (size - frame) / 2;
        return frame >= size ? start : std::clamp(centred, start, start + size - frame);
    };
    return {place(area.x(), area.width(), frame.width()), place(area.y(), area.height(), frame.height())};
}

namespace {
// Waits on one window for its border and then runs place_ once. It is the window's child, so it
// goes with the window if the border never comes.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget *window, std::function<void()> place) : QObject(window), window_(window), place_(std::move(place))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != window_)
            return false;
        // Some platforms know the border when the window is shown, others (an X window manager)
        // tell it with the first move after; the user cannot have moved the window before that.
        const auto type = event->type();
        if (type == QEvent::Hide) {
            done();
        } else if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && window_->isVisible()
                   && window_->frameGeometry().size() != window_->size()) {
            // The filter must go first: place_ may move the window, and that event would otherwise
            // come back here and run it again. deleteLater keeps this object alive until place_
            // has returned.
            done();
            place_();
        }
        return false;
    }

private:
    void done()
    {
        window_->removeEventFilter(this);
        deleteLater();
    }
    QWidget *window_;
    std::function<void()> place_;
};
} // namespace

void placeAgainWhenFramed(QWidget *window, std::function<void()> place)
{
    if (!window || (window->isVisible() && window->frameGeometry().size() != window->size()))
        return;
    new FramePlacer(window, std::move(place));
}

QSize QtDesktop::mainScreenSize()
{
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? QSize() : screens.first()->size();
}

QPoint QtDesktop::mainScreenOrigin()
{
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? QPoint() : screens.first()->geometry().topLeft();
}

QList<QRect> QtDesktop::availableScreens()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

bool QtDesktop::shiftKeyDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QPoint QtDesktop::pointerPosition()
{
    // QCursor reports desktop coordinates; with screen 0 at 1920,0 a pointer at 2000,50 becomes
    // 80,50.
    return QCursor::pos() - mainScreenOrigin();
}

void QtDesktop::beep()
{
    QApplication::beep();
}

qint64 QtDesktop::ticks()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Whole ticks, rounded down: 500 ms give 30, and 16 ms still give 0.
    return clock.elapsed() * 60 / 1000;
}

bool QtDesktop::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

// Remembers the desktop installed before it, so fakes can nest; they must be destroyed in reverse
// order.
FakeDesktop::FakeDesktop() : previous_(current)
{
    setDesktop(this);
}

FakeDesktop::~FakeDesktop()
{
    setDesktop(previous_);
}

} // namespace fw
