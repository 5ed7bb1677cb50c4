#include "framework/Desktop.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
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
    return clock.elapsed() * 60 / 1000;
}

bool QtDesktop::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

FakeDesktop::FakeDesktop() : previous_(current)
{
    setDesktop(this);
}

FakeDesktop::~FakeDesktop()
{
    setDesktop(previous_);
}

} // namespace fw
