// Showing the selected snippet: reading its row, the details panel, the viewer's syntax and
// text, the last-access stamp and the automatic copy to the clipboard.

#include "windows/main/winMain.h"

#include <QComboBox>

void winMain::connectSnippetEvents()
{
    connect(lstContinutFolder_, &QTreeWidget::itemSelectionChanged, this, &winMain::lstContinutFolder_Change);
    connect(cmbSyntaxHighlight_, &QComboBox::currentIndexChanged, this, &winMain::cmbSyntaxHighlight_Change);
}

void winMain::lstContinutFolder_Change()
{
}

void winMain::RefreshSyntaxe()
{
}

void winMain::cmbSyntaxHighlight_Change()
{
}

void winMain::cmbSyntaxHighlight_Open()
{
}
