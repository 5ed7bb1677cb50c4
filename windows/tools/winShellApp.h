#pragma once
// The shell runner: runs the selected snippet's shell command and shows its output. Shown
// with ShowModalWithin over the main window.

#include "framework/Window.h"

class winShellApp : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winShellApp *instance();
    // The open window, else nullptr.
    static winShellApp *existing();

    ~winShellApp() override;

private:
    winShellApp();
};
