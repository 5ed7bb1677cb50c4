#pragma once
// The snippet list as the listing and the search fill it: rows of three cells (snippet id
// as decimal text, title, syntax name), no row tags. The main window's themed list box
// implements it; tests use a plain one.

#include <QList>
#include <QString>

#include <functional>

class SnippetList {
public:
    struct Row {
        QString snipID, title, syntax;
    };

    virtual ~SnippetList() = default;

    // Removes every row.
    virtual void clear() = 0;
    // Appends a row.
    virtual void addRow(const QString &snipID, const QString &title, const QString &syntax) = 0;
    // Appends count rows in their order, each filled in by next; a list that can take them
    // in one step does so. No list of all the rows is made on the way.
    virtual void addRows(qsizetype count, const std::function<void(Row &)> &next)
    {
        Row row;
        for (qsizetype i = 0; i < count; ++i) {
            next(row);
            addRow(row.snipID, row.title, row.syntax);
        }
    }
    virtual int rowCount() const = 0;
    // Text of one cell (column 0 to 2); empty outside the rows and columns.
    virtual QString cell(int row, int column) const = 0;
};
