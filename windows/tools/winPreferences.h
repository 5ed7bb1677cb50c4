#pragma once
// The preferences window.

#include "framework/Window.h"

class winPreferences : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winPreferences *instance();
    // The open window, else nullptr.
    static winPreferences *existing();
    // Shows the window (not modally) with parent as its parent window.
    void ShowWithin(QWidget *parent);

    ~winPreferences() override;

private:
    winPreferences();
};
