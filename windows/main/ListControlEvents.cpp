#include "windows/main/ListControlEvents.h"

#include "controls/KListbox.h"
#include "framework/EventDispatch.h"

#include <QKeyEvent>

ListControlEvents::ListControlEvents(KListbox *list) : QObject(list), list_(list), viewport_(list->viewport())
{
    list->installEventFilter(this);
    viewport_->installEventFilter(this);
}

bool ListControlEvents::eventFilter(QObject *watched, QEvent *event)
{
    bool consumed = false;
    fw::dispatch([&] {
        if (watched == list_ && event->type() == QEvent::KeyPress)
            consumed = keyPressed(*static_cast<QKeyEvent *>(event));
        else if (watched == viewport_)
            consumed = viewportEvent(*event);
    });
    return consumed;
}

bool ListControlEvents::cellAt(const QPoint &point, int &row, int &column) const
{
    const QModelIndex index = list_->indexAt(point);
    if (!index.isValid())
        return false;
    row = list_->rowOf(list_->itemFromIndex(index));
    column = index.column();
    return true;
}
