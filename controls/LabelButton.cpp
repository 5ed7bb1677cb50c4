/*
 * Turns a label into a button: mouse presses and the plain Space, Return and Enter keys all end in
 * the Action signal, while the pointer's entry and exit only swap the text colour.
 */
#include "controls/LabelButton.h"

#include <QKeyEvent>
#include <QPainter>

LabelButton::LabelButton(QWidget *parent) : LabelButton(QString(), parent)
{
}

LabelButton::LabelButton(const QString &text, QWidget *parent) : fw::Label(text, parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void LabelButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Enter on the keypad carries KeypadModifier, which is masked out; with Ctrl, Shift or Alt
    // held the key goes on to the label.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        forgetPress();
        emit Action();
        return;
    }
    fw::Label::keyPressEvent(event);
}

void LabelButton::paintEvent(QPaintEvent *event)
{
    fw::Label::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LabelButton::Event_Open()
{
    setTextColor(TextColorNormal);
}

bool LabelButton::Event_MouseDown(int, int)
{
    emit Action();
    // Not claimed: the release and drags stay the framework's.
    return false;
}

void LabelButton::Event_MouseEnter()
{
    setTextColor(TextColorHover);
}

void LabelButton::Event_MouseExit()
{
    setTextColor(TextColorNormal);
}
