#pragma once
// The list control of the program's windows (category tree, snippet list, search and clipboard
// monitor lists): a hierarchical list that paints its own rows. Each row gets a background by
// theme and row parity, the selected row a plain colour or a vertical gradient, optional border
// lines at its top and bottom, and optionally the cell text drawn by the list over a white
// underlay. The holding window may take over any cell's painting through CellBackgroundPaint
// and CellTextPaint.
//
// Rows are counted as the old list counts them: the flat sequence of rows that show, children
// of expanded rows included, so parity and ListIndex follow what the user sees. ListIndex is the
// first selected row that shows (-1 when none); only that row is painted selected, whatever the
// selection mode. Every row is RowHeight pixels high, and a cell's graphics are that high.
//
// A cell's background graphics cover the whole cell; in the tree column the expand arrow is
// drawn over it and the text's graphics start after the arrow's room (Qt's indentation per
// level, and one more while rootIsDecorated: a flat list turns that off).
//
// Qt's own selection fill is never drawn. When OverrideSelectedColors is False the list draws
// the platform's highlight on the selected rows over the theme background instead, unless a
// window's CellBackgroundPaint answered True for the cell.
//
// With the keyboard focus a frame in the highlight colour stands inside the list's edge. A list
// with no row chosen has no current row either: the first caret key (Down, Home) starts from
// the first row.
//
// The properties are plain values: a change shows at the next paint. TextFont is kept as
// written; a name that is not installed is resolved by fontconfig when painting. Opening maps
// "System" to "Helvetica Neue" before the window's Open handler, which may set its own.

#include "editor/model/Color.h"
#include "framework/Controls.h"
#include "framework/Graphics.h"

#include <QTreeWidget>

#include <functional>

class KListbox : public QTreeWidget, public fw::Openable {
    Q_OBJECT
public:
    explicit KListbox(QWidget *parent = nullptr);

    Color BGPlainColor = 0x000000;     // every row's background under theme 20
    bool BotBorderRowVisible = false;  // draw the bottom line of a row that gets lines
    bool ColorText = false;            // the list draws the cell text itself
    bool OverrideSelectedColors = false; // the list paints the selected row and the lines
    bool RowBorderAllways = false;     // lines on every row
    Color RowBorderBottom = 0x000000;
    bool RowBorderSelected = false;    // lines on the selected row
    Color RowBorderTop = 0x000000;
    bool SelectedGradient = false;
    Color SelectedRowColor1 = 0x3875D7; // selected row, or the gradient's top
    Color SelectedRowColor2 = 0x3875D7; // the gradient's bottom
    Color TextColor = 0x202020;
    Color TextColorSelected = 0xFFFFFF;
    int32_t TextMargin = 5;            // left edge of the self-drawn text in the cell
    int32_t Theme = 0;                 // 0, 1, 2, 3 or 20; any other value paints no background
    bool TopBorderRowVisible = false;  // draw the top line of a row that gets lines

    // Events with a result: True = the window painted the cell's background, or its text.
    std::function<bool(fw::Graphics &g, int32_t row, int32_t column)> CellBackgroundPaint;
    std::function<bool(fw::Graphics &g, int32_t row, int32_t column, int32_t x, int32_t y)> CellTextPaint;

    // ---- the rows as the old list counts them ------------------------------------------------
    int32_t ListCount() const;
    // The first selected row that shows; -1 when none.
    int32_t ListIndex() const;
    // Selects only row (-1 clears the selection); a row outside the list raises
    // OutOfBoundsException.
    void setListIndex(int32_t row);
    // The row's item; nullptr outside 0 .. ListCount() - 1.
    QTreeWidgetItem *rowItem(int32_t row) const;
    // The row of item; -1 when it does not show.
    int32_t rowOf(const QTreeWidgetItem *item) const;
    // The text of a cell; "" outside the list.
    QString Cell(int32_t row, int32_t column) const;

    int32_t RowHeight() const { return rowHeight_; }
    void setRowHeight(int32_t height);
    // The font's family as written (empty: the application's) and its size in pixels (0: the
    // application's).
    QString TextFont() const { return textFont_; }
    void setTextFont(const QString &name);
    int32_t TextSize() const { return textSize_; }
    void setTextSize(int32_t pixels);

    void openControl() override;

signals:
    void Open();

protected:
    // The steps of one cell; each answers whether the framework's own drawing is left out.
    virtual bool Event_CellBackgroundPaint(fw::Graphics &g, int32_t row, int32_t column);
    virtual bool Event_CellTextPaint(fw::Graphics &g, int32_t row, int32_t column, int32_t x, int32_t y);
    virtual void Event_Open() { emit Open(); }

    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    friend class KListboxDelegate;

    QFont cellFont() const;
    void applyFont();
    bool rowShows(const QTreeWidgetItem *item) const;
    int32_t rowAt(int viewportY) const;
    // Paints one cell: the background over the whole cell, the expand arrow in the tree column,
    // then the text after the arrow's room.
    void paintCell(QPainter *painter, const QModelIndex &index, int32_t row, const QRect &cell) const;
    void drawArrow(QPainter *painter, const QModelIndex &index, const QRect &slot) const;

    int32_t rowHeight_ = 20;
    // The cell being painted, so that Cell() answers it without walking the rows.
    mutable int32_t paintingRow_ = -1;
    mutable const QTreeWidgetItem *paintingItem_ = nullptr;
    QString textFont_;
    int32_t textSize_ = 0;
};
