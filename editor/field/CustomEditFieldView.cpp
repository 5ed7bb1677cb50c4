// What the control shows: positions and pixels, the answers to the text model and the
// highlighter, the paint pass, the caret and focus, and scrolling.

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
    if (hasFocus && CaretState && mSelLength == 0)
        PaintCaret(mCaretPos, g);
    if (mDrawFrame) {
        g.ForeColor = qColor(mFrameColor);
        g.DrawRect(0, 0, width(), height());
    }
    emit PaintOver(&g);
}

// ---- caret and focus ----------------------------------------------------------------------------

void CustomEditField::PaintCaret(int32_t position, fw::Graphics &g)
{
    int32_t x = 0;
    int32_t y = 0;
    XYAtCharPos(position, x, y);
    if (x < LineNumOffset())
        return;
    g.ForeColor = qColor(mCaretColor);
    g.FillRect(x, y, mThickInsertionPoint ? 2 : 1, TextHeight());
}

void CustomEditField::enableBlinker(bool on)
{
    if (!caretBlinker)
        return;
    if (on && !mReadOnly) {
        caretBlinker->start();
        CaretState = true;
    } else {
        caretBlinker->stop();
        CaretState = false;
    }
}

void CustomEditField::RedrawCaret()
{
    if (mIgnorerepaint)
        return;
    CaretState = !CaretState;
    mRedrawCaret = true;
    if (isVisible())
        update();
}

void CustomEditField::Event_GotFocus()
{
    hasFocus = true;
    mCurrentfocusedfield = this;
    enableBlinker(mSelLength == 0);
    InvalidateAllLines();
    Redraw();
    emit GotFocus();
}

void CustomEditField::Event_LostFocus()
{
    hasFocus = false;
    CurrentEventID = 0;
    enableBlinker(false);
    InvalidateAllLines();
    Redraw();
    emit LostFocus();
}

void CustomEditField::loseFocus()
{
    Event_LostFocus();
}

// ---- scrolling ----------------------------------------------------------------------------------

void CustomEditField::SetScrollbars(QScrollBar *horizontal, QScrollBar *vertical)
{
    horizontalBar = horizontal;
    verticalBar = vertical;
}

void CustomEditField::changeScrollValues(int32_t x, int32_t y)
{
    const int32_t visibleLines = lines() ? lines()->Count() - lines()->invisibleLines() : 0;
    y = std::clamp(y, 0, std::max(0, visibleLines - 1));
    x = std::max(0, x);
    const bool verticalMoved = y != mscrollPosition;
    const bool horizontalMoved = x != mScrollPositionX;
    if (!verticalMoved && !horizontalMoved)
        return;
    mscrollPosition = y;
    mScrollPositionX = x;
    InvalidateAllLines();
    if (verticalBar && verticalMoved)
        verticalBar->setValue(y);
    if (horizontalBar && horizontalMoved)
        horizontalBar->setValue(x);
    if (verticalMoved)
        emit VerticalScrollValueChanged();
    if (horizontalMoved)
        emit HorizontalScrollValueChanged();
    emit ScrollValuesChanged();
}

void CustomEditField::CalculateMaxHorizontalSB()
{
    if (!horizontalBar)
        return;
    horizontalBar->setMaximum(std::max(0, fw::toInt32(lastLongestLinePixels) + RightScrollMargin - width() + LineNumOffset()));
    horizontalBar->setPageStep(std::max(1, width()));
}

void CustomEditField::CalculateMaxVerticalSB()
{
    if (!verticalBar)
        return;
    const int32_t visibleLines = lines() ? lines()->Count() - lines()->invisibleLines() : 0;
    const int32_t page = std::max(1, height() / TextHeight());
    verticalBar->setMaximum(std::max(0, visibleLines - page));
    verticalBar->setPageStep(page);
}

void CustomEditField::PageUp()
{
    changeScrollValues(mScrollPositionX, mscrollPosition - std::max(1, height() / TextHeight()));
    Redraw();
}

void CustomEditField::PageDown()
{
    changeScrollValues(mScrollPositionX, mscrollPosition + std::max(1, height() / TextHeight()));
    Redraw();
}

void CustomEditField::ScrollHome()
{
    changeScrollValues(mScrollPositionX, 0);
    Redraw();
}

void CustomEditField::ScrollEnd()
{
    changeScrollValues(mScrollPositionX, LineCount());
    Redraw();
}

bool CustomEditField::Event_MouseWheel(int32_t, int32_t, int32_t deltaX, int32_t deltaY)
{
    changeScrollValues(mScrollPositionX + deltaX * 10, mscrollPosition + deltaY * 3);
    Redraw();
    return true;
}

void CustomEditField::HandleVerticalMouseDrag(int32_t, int32_t y)
{
    if (y < 0)
        changeScrollValues(mScrollPositionX, mscrollPosition - 1);
    else if (y > height())
        changeScrollValues(mScrollPositionX, mscrollPosition + 1);
}

void CustomEditField::HandleHorizontalMouseDrag(int32_t x, int32_t)
{
    if (x < LineNumOffset())
        changeScrollValues(mScrollPositionX - 10, mscrollPosition);
    else if (x > width())
        changeScrollValues(mScrollPositionX + 10, mscrollPosition);
}

void CustomEditField::ViewToCharPos(int32_t offset)
{
    ViewToCharPos(LineNumAtCharPos(offset), offset);
}

void CustomEditField::ViewToCharPos(int32_t line, int32_t)
{
    LineManager *table = lines();
    if (!table || table->Count() == 0)
        return;
    const int32_t row = table->getNumberOfVisibleLinesUpToLine(std::clamp(line, 0, table->Count() - 1));
    const int32_t page = std::max(1, height() / TextHeight());
    if (row < mscrollPosition)
        changeScrollValues(mScrollPositionX, row);
    else if (row >= mscrollPosition + page)
        changeScrollValues(mScrollPositionX, row - page + 1);
}

void CustomEditField::onLineCountChanged(int32_t)
{
    setLineNumOffset(0);
    CalculateMaxVerticalSB();
    InvalidateAllLines();
    emit LineCountChanged(LineCount());
}

void CustomEditField::onMaxLineLengthChanged(int32_t lineIndex)
{
    const auto item = mLines ? mLines->getLine(lineIndex) : nullptr;
    if (!item)
        return;
    lastLongestLineLength = item->Length();
    lastLongestLinePixels = item->TextWidth(*TextStorage(), tmpPicture(), mDisplayInvisibleCharacters, -1);
    CalculateMaxHorizontalSB();
    emit MaxLineLengthChanged(lastLongestLinePixels);
}
