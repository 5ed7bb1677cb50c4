#pragma once
// The clipboard monitor: lists the texts copied while it is open.

#include "framework/Window.h"

class winKMonitor : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winKMonitor *instance();
    // The open window, else nullptr.
    static winKMonitor *existing();

    ~winKMonitor() override;

private:
    winKMonitor();
};
