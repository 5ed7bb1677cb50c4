#pragma once
// The main window's details panel: the shown snippet's title, date, link, tags and notes, and
// its Copy, Edit, Run and attachment buttons.

#include "framework/ContainerControl.h"

class ccSnipDetails : public fw::ContainerControl {
    Q_OBJECT
public:
    explicit ccSnipDetails(QWidget *parent = nullptr);

    // Blanks the texts and hides or disables the buttons.
    void CleanAllData();
};
