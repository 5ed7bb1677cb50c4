#pragma once
// The framework's window: a top-level widget whose controls are given positions in its
// coordinates (no Qt layouts) and kept in its registry (controls()) in creation order. When
// the window changes size, its controls follow their locks before the window's own resize
// handler runs.
//
// A window class builds its controls in its constructor (registering each one and setting its
// design values and the handlers of its events) and then calls Open(), which opens the
// controls in creation order and runs the window's own Event_Open last.
//
// Every Qt event runs through fw::dispatch (see EventDispatch.h).
//
// A window may carry a menu bar across its top (setMenuBar); its coordinates then start below
// the bar, as the contents margins say.

#include "framework/Controls.h"

#include <QPointer>
#include <QWidget>

class QMenuBar;

namespace fw {

class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    ControlHost &controls() { return *controls_; }
    const ControlHost &controls() const { return *controls_; }

    // Opens the controls in creation order, then runs Event_Open.
    void Open();

    // Puts bar (a child of the window) across the window's top. Window coordinates then start
    // below it: the controls sit under the bar, and the window's Qt height includes it
    // (menuBarHeight() more than the room its controls are given).
    void setMenuBar(QMenuBar *bar);
    QMenuBar *menuBar() const;
    int menuBarHeight() const;

    // Shows the window modally in front of parent (only parent's window takes no input; with
    // no parent, every window) and returns once the window has closed or been destroyed.
    // Events keep arriving meanwhile, so the caller's handler simply waits. The window becomes
    // a dialog of parent's window (makeDialogOf) and a child of it.
    void ShowModalWithin(QWidget *parent);

signals:
    // The window accepted a close request.
    void Closed();

protected:
    virtual void Event_Open() {}

    bool event(QEvent *event) override;

private:
    ControlHost *controls_;
    QPointer<QMenuBar> menuBar_;
};

// Makes window, a top-level window not shown yet, a dialog of owner's window: of the dialog
// kind, with owner's window as its transient parent, so that no window manager raises the
// owner over it (X11 names the owner of dialogs only). Without an owner it is still a dialog,
// which window managers keep above the program's windows. While another window of the program
// is kept on top, so is this one. Every window shown modally, and every sheet, goes through
// here; from then on a click that activates a window that a modal window keeps input from
// hands the activation back to the modal window, so that the keys stay with it.
void makeDialogOf(QWidget *window, QWidget *owner);

// The window a window opened now belongs to: the modal window in front, else the active
// window, else (nothing is active yet) a shown window of the plain kind; nullptr when none.
QWidget *ownerOfNewWindow();

} // namespace fw
