/*
 * Keeps in public members what other code reads from or sends to the main window, so a test can
 * set values beforehand and check them afterwards. Construction may open the database; after that
 * the overrides only store or return fields.
 */
#pragma once
// A stand-in for the main window in tests: a plain snippet list, and an opening that does
// what start-up relies on (database folder from the stored location, DBInit).

#include "app/FolderPath.h"
#include "app/MainWindowHost.h"
#include "app/SnippetList.h"
#include "app/modBazaDeDate.h"
#include "app/modSetari.h"

#include <QList>
#include <QStringList>

class FakeSnippetList : public SnippetList {
public:
    QList<QStringList> rows;
    void clear() override { rows.clear(); }
    void addRow(const QString &a, const QString &b, const QString &c) override { rows << QStringList{a, b, c}; }
    int rowCount() const override { return int(rows.size()); }
    QString cell(int row, int column) const override
    {
        // An index out of range gives a null string: with two rows, cell(2, 0) does not touch the
        // list.
        return row >= 0 && row < rows.size() && column >= 0 && column < 3 ? rows[row][column] : QString();
    }
    QStringList column(int c) const
    {
        QStringList out;
        // Unlike cell(), this does not check the index, so c must be 0 to 2.
        for (const QStringList &r : rows)
            out << r[c];
        return out;
    }
};

class FakeMainWindow : public MainWindowHost {
public:
    // Shared by all instances and not lowered on destruction, so a test sets it to 0 before
    // counting.
    static inline int made = 0;
    bool shown = false;
    FakeSnippetList list;

    explicit FakeMainWindow(bool openDatabase = true)
    {
        ++made;
        if (openDatabase) {
            // The stored location must be loaded by now, and the folder set before DBInit receives
            // it.
            modSetari::dbFolder = folderPath::fromLocation(modSetari::Setari.LocatieDB());
            modBazaDeDate::DBInit(modSetari::dbFolder);
        }
    }
    void Show() override { shown = true; }
    SnippetList *lstContinutFolder() override { return &list; }
    // Fit only for comparing or testing against null; calling through it would treat an int as a
    // client.
    XMLRPC::Client *Snipplr() override { return reinterpret_cast<XMLRPC::Client *>(&clientToken); }

    int clientToken = 0; // its address stands for the client control

    // What the other windows reach of the main window, recorded.
    QWidget *parentWidget = nullptr;
    CustomScrollableEditField *viewer = nullptr;
    int refreshes = 0;
    QString categoryText;
    int categoryRow = -1;
    int snippetRow = -1;
    qint64 categoryId = 0;
    QWidget *widget() override { return parentWidget; }
    CustomScrollableEditField *cK() override { return viewer; }
    void RefreshCategorii() override { ++refreshes; }
    QString selectedCategoryText() override { return categoryText; }
    int categoryListIndex() override { return categoryRow; }
    void setCategoryListIndex(int row) override { categoryRow = row; }
    int snippetListIndex() override { return snippetRow; }
    void setSnippetListIndex(int row) override { snippetRow = row; }
    qint64 selectedCategoryId() override { return categoryId; }
    // Changes the id alone; categoryRow and categoryText keep their values.
    void selectCategoryById(qint64 id) override { categoryId = id; }
};
