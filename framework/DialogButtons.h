#pragma once
// Default and cancel buttons in windows that are no QDialog. In the button's window, Return or
// Enter presses the default button and Escape the cancel one, when the key reaches the window:
// a focused control that uses the key itself (a text area's Return, the code editor's)
// keeps it. A button takes its role only while it is enabled and shown.
//
// Set the role once the button sits in its window.

#include <QPushButton>

namespace fw {

// A push button that shows the keyboard focus with a dotted frame inside its edge: the style
// draws a default button as it draws a focused one, so the focus would not show on it.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

void setDefaultButton(QPushButton *button, bool isDefault);
bool isDefaultButton(const QPushButton *button);
void setCancelButton(QPushButton *button, bool isCancel);
bool isCancelButton(const QPushButton *button);

} // namespace fw
