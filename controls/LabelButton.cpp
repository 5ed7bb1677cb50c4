#include "controls/LabelButton.h"

LabelButton::LabelButton(QWidget *parent) : fw::Label(parent)
{
}

LabelButton::LabelButton(const QString &text, QWidget *parent) : fw::Label(text, parent)
{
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
