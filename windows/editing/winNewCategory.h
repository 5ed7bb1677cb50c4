#pragma once
// The new-category sheet.

#include "framework/Window.h"

class winNewCategory : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winNewCategory *instance();
    // The open window, else nullptr.
    static winNewCategory *existing();
    // A new window every time (made and opened, not shown yet).
    static winNewCategory *create();

    ~winNewCategory() override;

private:
    winNewCategory();
};
