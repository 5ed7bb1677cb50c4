// The main window's category tree: rebuilding it, expanding folders, selecting, the context
// menu and keys, deleting a category and moving a snippet by dropping it on a category.

#include "windows/main/winMain.h"

#include "controls/KListbox.h"

#include <QMimeData>

void winMain::connectTreeEvents()
{
    connect(lstCategorii_, &KListbox::Open, this, &winMain::lstCategorii_Open);
    connect(lstCategorii_, &QTreeWidget::itemSelectionChanged, this, &winMain::lstCategorii_Change);
}

void winMain::RefreshCategorii()
{
}

void winMain::mDeleteCategory()
{
}

void winMain::lstCategorii_Open()
{
}

void winMain::lstCategorii_Change()
{
}

bool winMain::lstCategorii_CellClick(int, int, int, int)
{
    return false;
}

void winMain::lstCategorii_ExpandRow(int)
{
}

void winMain::lstCategorii_DoubleClick()
{
}

bool winMain::lstCategorii_ConstructContextualMenu(QMenu *, int, int)
{
    return true;
}

bool winMain::lstCategorii_ContextualMenuAction(QAction *)
{
    return false;
}

bool winMain::lstCategorii_KeyDown(const QString &)
{
    return false;
}

bool winMain::lstCategorii_KeyUp(const QString &)
{
    return false;
}

void winMain::lstCategorii_DropObject(const QMimeData &, int)
{
}
