#pragma once
// The modify-category sheet.

#include "framework/Window.h"

class winEditCategory : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winEditCategory *instance();
    // The open window, else nullptr.
    static winEditCategory *existing();
    // A new window every time (made and opened, not shown yet).
    static winEditCategory *create();

    ~winEditCategory() override;

private:
    winEditCategory();
};
