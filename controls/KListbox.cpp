/*
 * Paints a tree widget cell by cell in place of Qt's own row, branch and selection drawing.
 * drawRow walks the header's columns and hands each cell to KListboxDelegate, which calls back
 * into paintCell; that runs the background step, the arrow, the icon and then the text step, and
 * draws the platform's look where a step answers false. Row numbers are derived, not stored: rowAt
 * divides a pixel position by the common row height, and rowItem walks down from the first row.
 * The cell in painting is kept in mutable members that last only for the call, because Qt paints
 * through const methods.
 */
#include "controls/KListbox.h"

#include "controls/VerticalGradient.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>

namespace {

// The graphics of one cell: the painter is moved to the cell's corner and clipped to it, and
// Width and Height are the cell's.
class CellGraphics : public fw::QPainterGraphics {
public:
    CellGraphics(QPainter &painter, int width, int height)
        : fw::QPainterGraphics(painter), painter_(painter), width_(width), height_(height)
    {
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    // The text with its first baseline at (x, y), wrapped at wrapWidth (none when 0 or less).
    void drawWrapped(const QString &text, int x, int y, int wrapWidth, bool antialias)
    {
        QFont f = font();
        f.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
        // The saved state keeps the pen, font, opacity and smoothing set here out of whatever is
        // drawn next with the same painter.
        painter_.save();
        painter_.setRenderHint(QPainter::TextAntialiasing, antialias);
        painter_.setOpacity(1.0);
        painter_.setPen(ForeColor);
        painter_.setFont(f);
        if (wrapWidth <= 0) {
            painter_.drawText(QPoint(x, y), text);
        } else {
            QTextLayout layout(text, f, painter_.device());
            QTextOption option;
            // A single word wider than the cell is broken inside instead of running out of it.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal top = 0;
            // A line's height is known only after its width is set, and top then stacks the next
            // line below it. createLine gives an invalid line once the text is used up.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(wrapWidth);
                line.setPosition(QPointF(0, top));
                top += line.height();
            }
            layout.endLayout();
            // The layout is placed by its top edge while y is a baseline, so the first line's
            // ascent is taken off: with y = 15 and an ascent of 12 the block starts at 3.
            if (layout.lineCount() > 0)
                layout.draw(&painter_, QPointF(x, y - layout.lineAt(0).ascent()));
        }
        painter_.restore();
    }

private:
    QPainter &painter_;
    int width_;
    int height_;
};

// Counts the ancestors: 0 for a top-level item, 2 for a grandchild. paintCell turns the count into
// indentation.
int depthOf(const QTreeWidgetItem *item)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

} // namespace

// Rows are RowHeight high; a cell paints through the list's steps.
class KListboxDelegate : public QStyledItemDelegate {
public:
    // As QObject parent the list also deletes the delegate, so list_ cannot outlive it in use.
    explicit KListboxDelegate(KListbox *list) : QStyledItemDelegate(list), list_(list) {}

    // Qt's width is kept and only the height is forced; rowAt's division is right only as long as
    // each row really has this height.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), list_->RowHeight()};
    }

    // option.rect is the whole cell, the expand arrow's room included.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row number comes from the rectangle's top, which therefore has to be in viewport
        // coordinates, as drawRow passes it.
        list_->paintCell(painter, index, list_->rowAt(option.rect.top()), option.rect);
    }

private:
    KListbox *list_;
};

KListbox::KListbox(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Qt measures one row and takes its height for the others, which also spares it a sizeHint
    // call per row.
    setUniformRowHeights(true);
    setAlternatingRowColors(false);
    setItemDelegate(new KListboxDelegate(this));
}

// ---- rows

bool KListbox::rowShows(const QTreeWidgetItem *item) const
{
    // A null item, or one of another tree, counts as not showing, so rowOf answers -1 for it.
    if (!item || item->treeWidget() != this || item->isHidden())
        return false;
    // One collapsed or hidden ancestor at any level is enough, even if the nearer parents are
    // expanded.
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent()) {
        if (!p->isExpanded() || p->isHidden())
            return false;
    }
    return true;
}

// Adds the scrolled distance to get the position in the whole content: with rows of 20, a scroll
// of 40 and viewportY 20 the sum is 60, so row 3.
int32_t KListbox::rowAt(int viewportY) const
{
    return (viewportY + verticalOffset()) / std::max(rowHeight_, 1);
}

int32_t KListbox::rowOf(const QTreeWidgetItem *item) const
{
    // Tested first because an item that does not show has an empty rectangle, whose top of 0 would
    // pass for the first row on screen. A row merely scrolled away has a valid top outside the
    // viewport, which rowAt's offset corrects.
    if (!rowShows(item))
        return -1;
    return rowAt(visualItemRect(item).top());
}

QTreeWidgetItem *KListbox::rowItem(int32_t row) const
{
    if (row < 0)
        return nullptr;
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < topLevelItemCount() && !item; ++i) {
        if (!topLevelItem(i)->isHidden())
            item = topLevelItem(i);
    }
    // itemBelow passes over hidden rows and collapsed children, and gives null after the last row,
    // which ends the walk. The cost grows with row.
    for (int32_t r = 0; item && r < row; ++r)
        item = itemBelow(item);
    return item;
}

int32_t KListbox::ListCount() const
{
    int32_t count = 0;
    // Nothing is cached: each call walks the whole list.
    for (QTreeWidgetItem *item = rowItem(0); item; item = itemBelow(item))
        ++count;
    return count;
}

int32_t KListbox::ListIndex() const
{
    int32_t first = -1;
    // selectedItems promises no row order, so the smallest row is searched: rows 5 and 2 selected
    // give 2. Items under a collapsed parent get -1 from rowOf and are passed over.
    for (const QTreeWidgetItem *item : selectedItems()) {
        const int32_t row = rowOf(item);
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    return first;
}

void KListbox::setListIndex(int32_t row)
{
    if (row < 0) {
        clearSelection();
        return;
    }
    // Looked up before the old selection is cleared, so a row out of bounds throws and leaves the
    // selection as it was.
    QTreeWidgetItem *item = rowItem(row);
    if (!item)
        throw fw::OutOfBoundsException(QStringLiteral("Row %1 is out of bounds.").arg(row));
    clearSelection();
    setCurrentItem(item);
    // Whether setCurrentItem also selects depends on the selection mode, so the row is selected
    // explicitly.
    item->setSelected(true);
}

QString KListbox::Cell(int32_t row, int32_t column) const
{
    // Only the row in painting takes the short way; a handler that asks for another row gets it
    // through rowItem.
    const QTreeWidgetItem *item = row == paintingRow_ && paintingItem_ ? paintingItem_ : rowItem(row);
    return item ? item->text(column) : QString();
}

// ---- font and size

void KListbox::setRowHeight(int32_t height)
{
    rowHeight_ = std::max(height, 1);
    // Makes the tree lay out its rows again with the height that sizeHint now returns.
    doItemsLayout();
}

QFont KListbox::cellFont() const
{
    QFont f = QApplication::font();
    if (!textFont_.isEmpty())
        f.setFamilies({textFont_});
    // QFontInfo gives pixels even when the application's font is set in points, where
    // QFont::pixelSize would answer -1.
    f.setPixelSize(textSize_ > 0 ? textSize_ : QFontInfo(QApplication::font()).pixelSize());
    // Bold is the list's design, set on the list's font: a new face or size keeps it.
    f.setBold(font().bold());
    return f;
}

void KListbox::applyFont()
{
    setFont(cellFont());
    viewport()->update();
}

void KListbox::setTextFont(const QString &name)
{
    textFont_ = name;
    applyFont();
}

void KListbox::setTextSize(int32_t pixels)
{
    textSize_ = pixels;
    applyFont();
}

void KListbox::openControl()
{
    if (textFont_.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0)
        setTextFont(QStringLiteral("Helvetica Neue"));
    Event_Open();
}

// ---- painting

bool KListbox::Event_CellBackgroundPaint(fw::Graphics &g, int32_t row, int32_t column)
{
    // A handler that answers true ends the step here: theme, gradient and border lines are all
    // left out.
    if (fw::raise(CellBackgroundPaint, g, row, column))
        return true;

    // Row 0 is even, so under theme 0 the first row is 0xF3F6FA and the second 0xFFFFFF.
    const bool odd = row % 2 != 0;
    bool themed = true;
    Color background = 0;
    switch (Theme) {
    case 0: background = odd ? 0xFFFFFF : 0xF3F6FA; break;
    case 1: background = 0xDFE4EB; break;
    case 2: background = odd ? 0xFFFFFF : 0xF5F6F7; break;
    case 3: background = odd ? 0x5A5A5A : 0x626262; break;
    case 20: background = BGPlainColor; break;
    default: themed = false; break;
    }
    if (themed) {
        g.ForeColor = toQColor(background);
        g.FillRect(0, 0, g.Width(), g.Height());
    }
    // Without the override no border lines appear either, whatever the border flags say.
    if (!OverrideSelectedColors)
        return false;

    // The top line stands at y = 1, so the row's first pixel line keeps the background; in a row
    // of 20 the bottom line is at y = 19.
    auto borderLines = [&] {
        if (TopBorderRowVisible) {
            g.ForeColor = toQColor(RowBorderTop);
            drawHorizontalLine(g, 0, g.Width(), 1);
        }
        if (BotBorderRowVisible) {
            g.ForeColor = toQColor(RowBorderBottom);
            drawHorizontalLine(g, 0, g.Width(), RowHeight() - 1);
        }
    };
    if (row == ListIndex()) {
        if (SelectedGradient) {
            drawVerticalGradient(g, SelectedRowColor1, SelectedRowColor2, g.Width(), g.Height());
        } else {
            g.ForeColor = toQColor(SelectedRowColor1);
            g.FillRect(0, 0, g.Width(), g.Height());
        }
        // The lines must follow the fill, which would cover them. When every row gets lines, the
        // call further down draws them, and this test avoids doing it twice.
        if (RowBorderSelected && !RowBorderAllways)
            borderLines();
    }
    if (RowBorderAllways)
        borderLines();
    return true;
}

bool KListbox::Event_CellTextPaint(fw::Graphics &g, int32_t row, int32_t column, int32_t x, int32_t y)
{
    if (fw::raise(CellTextPaint, g, row, column, x, y))
        return true;
    if (!ColorText)
        return false;

    const QString text = Cell(row, column);
    const int wrapWidth = g.Width() - x;
    auto draw = [&](Color colour, bool antialias) {
        g.ForeColor = toQColor(colour);
        // Only CellGraphics can wrap; with another Graphics the text goes out through DrawString,
        // without a wrap width.
        if (auto *cell = dynamic_cast<CellGraphics *>(&g))
            cell->drawWrapped(text, TextMargin, y, wrapWidth, antialias);
        else
            g.DrawString(text, TextMargin, y);
    };
    // The white underlay has to come first, as it is drawn at the same position and would
    // otherwise cover the coloured text.
    draw(0xFFFFFF, false);
    draw(row == ListIndex() ? TextColorSelected : TextColor, true);
    return true;
}

void KListbox::paintCell(QPainter *painter, const QModelIndex &index, int32_t row, const QRect &cell) const
{
    auto *self = const_cast<KListbox *>(this);
    const QTreeWidgetItem *item = itemFromIndex(index);
    if (!item)
        return;
    const int column = index.column();
    paintingRow_ = row;
    paintingItem_ = item;
    // The destructor resets both members on each way out, the early returns included, so Cell()
    // cannot later answer with an item that has been deleted since.
    struct Done {
        const KListbox *list;
        ~Done() { list->paintingRow_ = -1, list->paintingItem_ = nullptr; }
    } done{this};

    // The background covers the whole cell, under the expand arrow too.
    painter->save();
    // Set before the translation, while cell is still in the painter's coordinates. Intersecting
    // keeps the repaint area Qt has already clipped to.
    painter->setClipRect(cell, Qt::IntersectClip);
    painter->translate(cell.topLeft());
    bool owned = false;
    {
        CellGraphics g(*painter, cell.width(), cell.height());
        g.TextFont = textFont_;
        g.TextSize = textSize_;
        g.Bold = font().bold();
        fw::dispatch([&] { owned = self->Event_CellBackgroundPaint(g, row, column); });
    }
    // This covers each row of a multiple selection, while the override colours only ListIndex. The
    // flag also picks the text colour further down.
    const bool highlighted = !owned && item->isSelected();
    if (highlighted)
        painter->fillRect(QRect(0, 0, cell.width(), cell.height()), palette().brush(QPalette::Highlight));
    painter->restore();

    // The text's cell starts after the indentation of the tree column.
    QRect textCell = cell;
    // A negative treePosition means that no column was set for the tree; column 0 then carries the
    // arrows.
    if (column == treePosition() || (treePosition() < 0 && column == 0)) {
        // With an indentation of 20 and a decorated root, an item at depth 1 has 2 levels: its
        // text starts 40 pixels in and its arrow takes pixels 20 to 39. A top-level item of a flat
        // list has 0 levels and no arrow.
        const int levels = depthOf(item) + (rootIsDecorated() ? 1 : 0);
        const int indent = levels * indentation();
        if (levels > 0)
            drawArrow(painter, index, QRect(cell.left() + indent - indentation(), cell.top(), indentation(), cell.height()));
        textCell.setLeft(cell.left() + indent);
    }
    if (textCell.width() <= 0)
        return;

    // The row's picture stands before its text.
    const QIcon icon = item->icon(column);
    if (!icon.isNull()) {
        const QSize size = iconSize().isValid() ? iconSize() : QSize(16, 16);
        // Two pixels in from the left and centred in height: a 16 pixel icon in a row of 20 has 2
        // pixels above it.
        const QRect place(textCell.left() + 2, textCell.top() + (textCell.height() - size.height()) / 2, size.width(),
                          size.height());
        painter->save();
        painter->setClipRect(textCell, Qt::IntersectClip);
        icon.paint(painter, place, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter->restore();
        // right() is the icon's last pixel, so adding 3 leaves two free pixels before the text.
        textCell.setLeft(place.right() + 3);
        if (textCell.width() <= 0)
            return;
    }

    painter->save();
    painter->setClipRect(textCell, Qt::IntersectClip);
    painter->translate(textCell.topLeft());
    {
        CellGraphics g(*painter, textCell.width(), textCell.height());
        g.TextFont = textFont_;
        g.TextSize = textSize_;
        g.Bold = font().bold();
        const QFontMetrics metrics(g.font());
        const int x = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        // Centres the line, then goes down to its baseline: a row of 20 with a font height of 14
        // and an ascent of 11 gives 3 + 11 = 14.
        const int y = (textCell.height() - metrics.height()) / 2 + metrics.ascent();
        bool drawn = false;
        fw::dispatch([&] { drawn = self->Event_CellTextPaint(g, row, column, x, y); });
        if (!drawn) {
            g.ForeColor = palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text);
            g.DrawString(item->text(column), x, y);
        }
    }
    painter->restore();
}

void KListbox::drawArrow(QPainter *painter, const QModelIndex &index, const QRect &slot) const
{
    const QTreeWidgetItem *item = itemFromIndex(index);
    // ShowIndicator gives an arrow to an item that has no children yet.
    const bool hasChildren = item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
    if (!hasChildren)
        return;
    QStyleOption option;
    option.initFrom(this);
    option.rect = slot;
    option.state = QStyle::State_Item | QStyle::State_Children | (isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
    if (item->isExpanded())
        option.state |= QStyle::State_Open;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, this);
}

void KListbox::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QHeaderView *head = header();
    QStyleOptionViewItem cellOption = option;
    // Sections are walked as they stand on screen, but positions, sizes and model columns go by
    // logical index.
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (head->isSectionHidden(logical))
            continue;
        cellOption.rect = QRect(head->sectionViewportPosition(logical), option.rect.top(), head->sectionSize(logical),
                                option.rect.height());
        if (!cellOption.rect.intersects(viewport()->rect()))
            continue;
        itemDelegate()->paint(painter, cellOption, index.siblingAtColumn(logical));
    }
}

void KListbox::drawBranches(QPainter *, const QRect &, const QModelIndex &) const
{
    // The arrows are drawn with each cell, over its background; Qt's branch fill is not wanted.
}

// handled keeps its starting value of true if the base call ends without giving a result.
bool KListbox::event(QEvent *event)
{
    bool handled = true;
    fw::dispatch([&] { handled = QTreeWidget::event(event); });
    return handled;
}

bool KListbox::viewportEvent(QEvent *event)
{
    bool handled = true;
    fw::dispatch([&] { handled = QTreeWidget::viewportEvent(event); });
    return handled;
}

void KListbox::keyPressEvent(QKeyEvent *event)
{
    // Qt keeps a current row when the chosen one goes (or after filling); Down would skip the
    // first row and Home would stay on it without choosing it.
    if (selectionModel() && currentIndex().isValid() && selectionModel()->selectedIndexes().isEmpty())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QTreeWidget::keyPressEvent(event);
}

// The frame runs along the viewport's edge, outside what a change of the current row repaints, so
// the whole viewport is asked for.
void KListbox::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    viewport()->update();
}

void KListbox::focusOutEvent(QFocusEvent *event)
{
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

void KListbox::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    if (!hasFocus())
        return;
    // Opened only after the base call, whose own painter on the viewport has ended by then; two
    // painters cannot be active on one widget.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen reaches one pixel past the rectangle at the right and bottom,
    // hence the -1 on both.
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

void KListbox::scrollContentsBy(int dx, int dy)
{
    QTreeWidget::scrollContentsBy(dx, dy);
    // Scrolling moves the painted frame with the rows: drawn again where it belongs.
    if (hasFocus())
        viewport()->update();
}
