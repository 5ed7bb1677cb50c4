#pragma once
// The Cancel and OK buttons that dialogs place at their bottom edge: a container of two push
// buttons, LeftButton and RightButton, 80 x 22 at (20, 14) and (112, 14) in its 212 x 54
// design size. They are created as "OK" and "Cancel"; when the container opens, after its
// Open event, the left one becomes "Cancel" with the cancel role (Escape) and the right one
// "OK" with the default role (Return), whatever the window's Open handler did. The buttons
// do not move. A click, or the key of its role, raises CancelButtonClicked or
// OKButtonClicked; what follows (saving, closing) is the window's work.

#include "framework/ContainerControl.h"

class QPushButton;

class OKCancelControl : public fw::ContainerControl {
    Q_OBJECT
public:
    explicit OKCancelControl(QWidget *parent = nullptr);

    QPushButton *LeftButton() const { return left_; }
    QPushButton *RightButton() const { return right_; }

    // Raises to 28 pixels the height of each of its push buttons, labels, pop-up menus and
    // combo boxes lower than that; their tops stay.
    void LinuxFix();

signals:
    void CancelButtonClicked();
    void OKButtonClicked();

protected:
    void Event_Open() override;

private:
    void LeftButton_Action();
    void RightButton_Action();

    QPushButton *left_;
    QPushButton *right_;
};
