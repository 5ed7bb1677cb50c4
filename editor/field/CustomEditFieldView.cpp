// What the control shows: positions and pixels, the answers to the text model and the
// highlighter, and the paint pass.

#include "editor/field/CustomEditField.h"

#include "editor/field/CaretBlinker.h"
#include "editor/field/EditFieldGlobals.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/ModifiedLineRangeManager.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Graphics.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
QColor qColor(Color c)
{
    return QColor::fromRgb(QRgb(c | 0xFF000000u));
}
} // namespace

// ---- positions and pixels -----------------------------------------------------------------------

void CustomEditField::XYAtCharPos(int32_t offset, int32_t &x, int32_t &y)
{
    XYAtCharPos(offset, LineNumAtCharPos(offset), x, y);
}

void CustomEditField::XYAtCharPos(int32_t offset, int32_t line, int32_t &x, int32_t &y)
{
    LineManager *table = lines();
    const auto item = table ? table->getLine(std::min(line, table->Count() - 1)) : nullptr;
    if (!item) {
        x = LineNumOffset() + mLeftMarginOffset - mScrollPositionX;
        y = 0;
        return;
    }
    const int32_t row = table->getNumberOfVisibleLinesUpToLine(line) - mscrollPosition;
    y = row * TextHeight();
    x = fw::toInt32(LineNumOffset() + mLeftMarginOffset + XposForOffset(*item, offset) - mScrollPositionX);
}

float CustomEditField::XposForOffset(TextLine &line, int32_t offset)
{
    return line.TextWidth(*TextStorage(), tmpPicture(), mDisplayInvisibleCharacters, offset - line.StartOffset());
}

int32_t CustomEditField::offsetForXPos(TextLine &line, int32_t x)
{
    // The nearest character boundary, by the widths of the line's prefixes.
    const int32_t text = line.Length() - line.delimiterLength;
    float before = 0;
    for (int32_t i = 1; i <= text; ++i) {
        const float width = line.TextWidth(*TextStorage(), tmpPicture(), mDisplayInvisibleCharacters, i);
        if (width >= x)
            return line.StartOffset() + (x - before < width - x ? i - 1 : i);
        before = width;
    }
    return line.StartOffset() + std::max(0, text);
}

int32_t CustomEditField::CharPosAtXY(int32_t x, int32_t y)
{
    LineManager *table = lines();
    if (!table || table->Count() == 0)
        return -1;
    const int32_t row = std::max(0, y / TextHeight() + mscrollPosition);
    const auto item = table->getLine(table->getNumberOfLinesNeededToView(row));
    if (!item)
        return -1;
    return offsetForXPos(*item, x - LineNumOffset() - mLeftMarginOffset + mScrollPositionX);
}

int32_t CustomEditField::LineNumAtCharPos(int32_t offset) const
{
    return mLines ? mLines->getLineNumberForOffset(offset, 0) : 0;
}

int32_t CustomEditField::CharPosAtLineNum(int32_t line) const
{
    const auto item = mLines ? mLines->getLine(line) : nullptr;
    return item ? item->StartOffset() : -1;
}

int32_t CustomEditField::CaretColumn() const
{
    return mCaretPos - std::max(0, CharPosAtLineNum(mCaretline));
}

void CustomEditField::updateDesiredColumn(int32_t offset)
{
    if (offset < 0)
        offset = mCaretPos;
    const auto item = mLines ? mLines->getLine(LineNumAtCharPos(offset)) : nullptr;
    mCaretDesiredColumn = item ? fw::toInt32(XposForOffset(*item, offset)) : 0;
}

void CustomEditField::getFieldXY(int32_t &x, int32_t &y) const
{
    const QPoint p = mapToGlobal(QPoint(0, 0));
    x = p.x();
    y = p.y();
}

// ---- reacting to the text model and the highlighter ---------------------------------------------

void CustomEditField::receiveMessage(const std::shared_ptr<Message> &msg)
{
    if (closed || !msg)
        return;
    if (receiveSuggestionWindowMessage(msg))
        return;
    const int64_t code = msg->Info(1).toInteger();
    if (mLines && msg->MessageType() == fw::Variant(mLines.get())) {
        switch (code) {
        case 1: onLineCountChanged(int32_t(msg->Info(2).toInteger())); break;
        case 2:
            if (mSyntaxDefinition || !loadingDocument) {
                const auto first = int32_t(msg->Info(2).toInteger());
                const auto count = int32_t(msg->Info(3).toInteger());
                modifiedLines()->AddRange(std::make_shared<ModifiedLineRange>(first, count));
                for (int32_t i = first; i < first + count && !fullRefresh; ++i)
                    InvalidateLine(i);
            }
            break;
        case 3: onMaxLineLengthChanged(int32_t(msg->Info(2).toInteger())); break;
        case 4: LineSymbolsRemoved(msg->Info(2)); break;
        default: break;
        }
    } else if (mHighlighter && msg->MessageType() == fw::Variant(static_cast<fw::Object *>(mHighlighter.get()))) {
        switch (code) {
        case LineHighlighter::kHighlightingDone:
            emit HighlightingComplete();
            Redraw();
            break;
        case LineHighlighter::kLineHighlighted: LineHighlighted(int32_t(msg->Info(2).toInteger())); break;
        case LineHighlighter::kDoneWithScreenLines: Redraw(); break;
        case LineHighlighter::kStartReindenting:
            ReindentLinesFrom(int32_t(msg->Info(2).toInteger()), int32_t(msg->Info(3).toInteger()));
            break;
        default: break;
        }
    }
}

void CustomEditField::Highlight()
{
    LineHighlighter *highlighter = highLighter();
    if (highlighter && highlighter->State() == fw::CooperativeThread::NotRunning)
        highlighter->Run();
}

void CustomEditField::ReHighlight()
{
    if (LineManager *table = lines())
        table->MarkAllLinesAsChanged();
    Highlight();
}

// ---- painting -----------------------------------------------------------------------------------

void CustomEditField::Event_Paint(QPainter &painter)
{
    DrawContents(painter);
}

void CustomEditField::DrawContents(QPainter &painter)
{
    if (backBuffer.size() != size()) {
        backBuffer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        backBuffer.fill(qColor(mBackColor));
        InvalidateAllLines();
    }
    const int32_t rowHeight = TextHeight();
    const int32_t gutter = LineNumOffset();
    const int32_t rows = height() / std::max(1, rowHeight) + 1;
    LineManager *table = lines();
    const int32_t count = table ? table->Count() : 0;
    {
        QPainter bufferPainter(&backBuffer);
        fw::QPainterGraphics g(bufferPainter);
        int32_t drawn = 0;
        int32_t firstLine = -1;
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t index = table && count ? table->getNumberOfLinesNeededToView(row + mscrollPosition) : -1;
            const bool exists = index >= 0 && index < count && (row == 0 || row + mscrollPosition <= table->getNumberOfVisibleLinesUpToLine(count - 1));
            if (exists && firstLine < 0)
                firstLine = index;
            if (!fullRefresh && !mInvalidlines.count(index))
                continue;
            const int32_t top = row * rowHeight;
            Color background = mBackColor;
            if (exists && UseBackgroundColorForLine && !UseBackgroundColorForLine(index, background))
                background = mBackColor;
            g.ForeColor = qColor(background);
            g.FillRect(0, top, width(), rowHeight);
            if (!exists)
                continue;
            ++drawn;
            if (mDisplayLineNumbers) {
                g.ForeColor = qColor(mGutterBackgroundColor);
                g.FillRect(0, top, gutter, rowHeight);
                g.ForeColor = qColor(mLineNumbersColor);
                g.TextFont = mLinenumberstextfont.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0 ? QString() : mLinenumberstextfont;
                g.TextSize = mLinenumberstextsize;
                g.Bold = index == mCaretline;
                const QString number = QString::number(index + 1);
                g.DrawString(number, gutter - FoldingOffset() - 4 - g.StringWidth(number), top + g.TextAscent());
                g.Bold = false;
            }
            emit PaintBelowLine(index, &g, gutter, top, width() - gutter - 1, rowHeight);
            g.TextFont = tmpPicture().TextFont;
            g.TextSize = mTextSize;
            const auto item = table->getLine(index);
            item->Paint(*TextStorage(), g, gutter + mLeftMarginOffset - mScrollPositionX, top + g.TextAscent(),
                        mTextColor, mDisplayInvisibleCharacters, mSelStart, mSelLength, true,
                        EditFieldGlobals::BlockFoldedTrailImage());
            emit PaintAboveLine(index, &g, gutter, top, width() - gutter - 1, rowHeight);
        }
        linesOnScreen = rows;
        auto range = VisibleLineRange();
        if (range->Offset != std::max(0, firstLine)) {
            range->Offset = std::max(0, firstLine);
            range->ResetIndex();
        }
        range->setLength(rows);
        (void)drawn;
    }
    painter.drawImage(0, 0, backBuffer);
    mInvalidlines.clear();
    fullRefresh = false;
    mRedrawEverything = false;
    mRedrawCaret = false;
    fw::QPainterGraphics g(painter);
    PaintCaret(DragSource ? DragTextPos : mCaretPos, g);
    if (mDrawFrame) {
        g.ForeColor = qColor(mFrameColor);
        g.DrawRect(0, 0, width(), height());
    }
    emit PaintOver(&g);
}
