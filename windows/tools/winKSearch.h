#pragma once
// The advanced search window: searches every snippet while the user types.

#include "framework/Window.h"

class winKSearch : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winKSearch *instance();
    // The open window, else nullptr.
    static winKSearch *existing();

    ~winKSearch() override;

private:
    winKSearch();
};
