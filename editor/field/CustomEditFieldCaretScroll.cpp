// The caret (blinking, painting, focus) and scrolling with the container's bars.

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
