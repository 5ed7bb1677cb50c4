// The snippet list's commands: its look, dragging a row, the context menu, double-click and
// keys.

#include "windows/main/winMain.h"

#include <QMimeData>

void winMain::connectListEvents()
{
    connect(lstContinutFolder_, &KListbox::Open, this, &winMain::lstContinutFolder_Open);
}

void winMain::lstContinutFolder_Open()
{
}

bool winMain::lstContinutFolder_DragRow(QMimeData &, int)
{
    return true;
}

bool winMain::lstContinutFolder_ConstructContextualMenu(QMenu *, int, int)
{
    return true;
}

bool winMain::lstContinutFolder_ContextualMenuAction(QAction *)
{
    return false;
}

void winMain::lstContinutFolder_DoubleClick()
{
}

bool winMain::lstContinutFolder_CellClick(int, int, int, int)
{
    return false;
}

bool winMain::lstContinutFolder_KeyDown(const QString &)
{
    return false;
}

bool winMain::lstContinutFolder_KeyUp(const QString &)
{
    return false;
}
