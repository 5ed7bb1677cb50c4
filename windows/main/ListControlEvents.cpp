#include "windows/main/ListControlEvents.h"

#include "controls/KListbox.h"
#include "framework/EventDispatch.h"

#include <QKeyEvent>
#include <QPointer>

ListControlEvents::ListControlEvents(KListbox *list) : QObject(list), list_(list), viewport_(list->viewport())
{
    list->installEventFilter(this);
    viewport_->installEventFilter(this);
}

bool ListControlEvents::eventFilter(QObject *watched, QEvent *event)
{
    bool consumed = false;
    // A handler may wait for a modal window, and a quit meanwhile can close the list's window:
    // this filter has then gone with the list, and so has the event's receiver.
    const QPointer<ListControlEvents> alive(this);
    fw::dispatch([&] {
        if (watched == list_ && event->type() == QEvent::KeyPress)
            consumed = keyPressed(*static_cast<QKeyEvent *>(event));
        else if (watched == viewport_)
            consumed = viewportEvent(*event);
    });
    return consumed || !alive;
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
