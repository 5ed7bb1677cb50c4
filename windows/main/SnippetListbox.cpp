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

void SnippetListbox::addRows(qsizetype count, const std::function<void(Row &)> &next)
{
    // One insertion for all: the view and the model's listeners hear of it once, not per row.
    QList<QTreeWidgetItem *> items;
    items.reserve(count);
    Row row;
    for (qsizetype i = 0; i < count; ++i) {
        next(row);
        items << new QTreeWidgetItem({row.snipID, row.title, row.syntax});
    }
    addTopLevelItems(items);
}

int SnippetListbox::rowCount() const
{
    return ListCount();
}

QString SnippetListbox::cell(int row, int column) const
{
    return Cell(row, column);
}
