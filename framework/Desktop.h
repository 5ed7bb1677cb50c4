#pragma once
// What the program asks of the desktop around it: the screen, the keyboard and the pointer at
// this moment, the beep, the tick counter and the system's URL handler. Tests install a fake.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace fw {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual QSize mainScreenSize() = 0;   // size of screen 0
    // Screen 0's top left corner in desktop coordinates (not always 0,0: a screen may lie to
    // its left or above it). Window positions on screen 0 are offset by it.
    virtual QPoint mainScreenOrigin() = 0;
    // The area of each screen that windows may use (without panels and docks), in desktop
    // coordinates, screen 0 first; empty when there is no screen.
    virtual QList<QRect> availableScreens() = 0;
    virtual bool shiftKeyDown() = 0;      // the keyboard's state now
    // The pointer's place now, in pixels from screen 0's top left corner (a pointer on another
    // screen is outside screen 0's size).
    virtual QPoint pointerPosition() = 0;
    virtual void beep() = 0;
    virtual qint64 ticks() = 0;           // 1/60 s since the program started
    virtual bool openUrl(const QUrl &url) = 0;
};

// The desktop in use: the real one unless a test installed another.
Desktop &desktop();

// Screen 0's available area (desktop coordinates), else all of screen 0.
QRect mainAvailableArea();
// The available area of the screen under the centre of window's window frame (desktop
// coordinates): a window centred "on the screen" for an owner goes on the owner's monitor.
// Screen 0's (mainAvailableArea) without a window, or when no screen holds that centre.
QRect availableAreaOf(const QWidget *window);
// Where window goes so that its frame of the given client size is centred on area and kept
// on it where it fits: the frame's top left, as move() takes it. The frame's border counts as
// far as it is known (not before the window was first shown).
QPoint centredFrame(const QWidget *window, QSize client, const QRect &area);
// A window manager tells a window's border only after the window is first shown. place runs
// again, once, when the border becomes known, so that centring and keeping on the screen count
// the whole frame. Nothing more happens when it is known already or the window is hidden first.
void placeAgainWhenFramed(QWidget *window, std::function<void()> place);
void setDesktop(Desktop *d); // not owned; nullptr restores the real one

class QtDesktop : public Desktop {
public:
    QSize mainScreenSize() override;
    QPoint mainScreenOrigin() override;
    QList<QRect> availableScreens() override;
    bool shiftKeyDown() override;
    QPoint pointerPosition() override;
    void beep() override;
    qint64 ticks() override;
    bool openUrl(const QUrl &url) override;
};

// Installs itself while it lives; every answer is a field the test sets.
class FakeDesktop : public Desktop {
public:
    FakeDesktop();
    ~FakeDesktop() override;

    QSize screen{1440, 900};
    QPoint origin{0, 0};
    QList<QRect> available; // empty: all of screen 0, at 0,0
    bool shift = false;
    QPoint pointer{-1, -1}; // off screen 0
    int beeps = 0;
    qint64 tickCount = 0;
    QList<QUrl> openedUrls;
    bool openUrlAnswer = true; // what openUrl answers: false, no program takes the URL

    QSize mainScreenSize() override { return screen; }
    QPoint mainScreenOrigin() override { return origin; }
    QList<QRect> availableScreens() override
    {
        return available.isEmpty() ? QList<QRect>{QRect(QPoint(0, 0), screen)} : available;
    }
    bool shiftKeyDown() override { return shift; }
    QPoint pointerPosition() override { return pointer; }
    void beep() override { ++beeps; }
    qint64 ticks() override { return tickCount; }
    bool openUrl(const QUrl &url) override
    {
        openedUrls << url;
        return openUrlAnswer;
    }

private:
    Desktop *previous_;
};

} // namespace fw
