#pragma once
// The multiple-files import sheet: stores each file of modExtra::arDroppedFiles as a snippet.

#include "framework/Window.h"

class winDroppedFiles : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winDroppedFiles *instance();
    // The open window, else nullptr.
    static winDroppedFiles *existing();

    ~winDroppedFiles() override;

private:
    winDroppedFiles();
};
