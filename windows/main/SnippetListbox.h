#pragma once
// The main window's snippet list: a themed list box of three columns (snippet id, hidden;
// title; syntax) that the listing and the search fill through SnippetList.

#include "app/SnippetList.h"
#include "controls/KListbox.h"

class SnippetListbox : public KListbox, public SnippetList {
    Q_OBJECT
public:
    explicit SnippetListbox(QWidget *parent = nullptr);

    // SnippetList
    void clear() override;
    void addRow(const QString &snipID, const QString &title, const QString &syntax) override;
    void addRows(qsizetype count, const std::function<void(Row &)> &next) override;
    int rowCount() const override;
    QString cell(int row, int column) const override;
};
