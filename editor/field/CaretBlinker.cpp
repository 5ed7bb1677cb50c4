/*
 * Routes the timer's own timeout to a handler that repaints the caret through a weak owner
 * pointer, and restarts a running countdown.
 */
#include "editor/field/CaretBlinker.h"

#include "editor/field/CustomEditField.h"

CaretBlinker::CaretBlinker(CustomEditField *owner) : Reference(owner)
{
    setInterval(kPeriodMs);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &CaretBlinker::Event_Action);
    start();
}

void CaretBlinker::Event_Action()
{
    if (CustomEditField *field = owner())
        field->RedrawCaret();
}

void CaretBlinker::Reset()
{
    if (isActive())
        start();
}
