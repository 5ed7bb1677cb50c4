#include "windows/main/SnippetListbox.h"

SnippetListbox::SnippetListbox(QWidget *parent) : KListbox(parent)
{
    setColumnCount(3);
}

void SnippetListbox::clear()
{
    QTreeWidget::clear();
}

void SnippetListbox::addRow(const QString &snipID, const QString &title, const QString &syntax)
{
    addTopLevelItem(new QTreeWidgetItem({snipID, title, syntax}));
}

int SnippetListbox::rowCount() const
{
    return ListCount();
}

QString SnippetListbox::cell(int row, int column) const
{
    return Cell(row, column);
}
