#pragma once
// The About window: the logo, the program's name and version, a link to the product's web
// site and the maker's notice. One window at a time, made on request: instance() makes it
// when none is open, and closing it destroys it, so the next request gets a fresh one.
//
// ShowModalWithin shows it in front of the window that asked (the main window), which takes
// no input while it is open; the call returns at once, so nothing waits on the window.
//
// 282 x 245, not resizable, a close button only, centred on the screen of the window that
// shows it (the main screen before it has one).

#include "framework/Window.h"

class IntelliLinkLabel;
class QLabel;
class QPainter;
namespace fw {
class Canvas;
}

class winAbout : public fw::Window {
    Q_OBJECT
public:
    // The window, made (and opened) when none exists.
    static winAbout *instance();
    // The window when it exists, else nullptr.
    static winAbout *existing();

    ~winAbout() override;

    // Shows the window modally in front of parent (any window's input is blocked when parent
    // is nullptr) and brings it to the front.
    void ShowModalWithin(QWidget *parent);

    IntelliLinkLabel *const IntelliLinkLabel1;
    QLabel *const Label2;
    QLabel *const lblVersion;
    fw::Canvas *const Logo_Canvas1;
    QLabel *const lblTitle;

    void Logo_Canvas1_Paint(QPainter *g);

    // The link label's target: the web site's root page, tagged as coming from this window.
    static QString websiteLink();

protected:
    void Event_Open() override;

private:
    winAbout();
};
