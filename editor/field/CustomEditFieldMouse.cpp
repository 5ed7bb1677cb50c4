// Mouse presses, drags, moves and releases; double and triple clicks.

#include "editor/field/CustomEditField.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "framework/Desktop.h"
#include "framework/SystemSettings.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr std::u32string_view kOpeners = U"([{";

// The system's double-click interval in ticks (60 a second); 0 or less when it has none.
int32_t doubleClickTicks()
{
    return fw::systemSettings().doubleClickInterval() * 60 / 1000;
}
} // namespace

// ---- mouse --------------------------------------------------------------------------------------

bool CustomEditField::Event_MouseDown(int32_t x, int32_t y)
{
    CurrentEventID = 0; // the next edit starts a new undo step
    Dragging = false;
    if (!hasFocus)
        setFocus(Qt::MouseFocusReason);
    DragTextOnDrag = false;
    if (MouseDown && MouseDown(x, y))
        return true;
    if (mouseContextual)
        return false;
    mIgnorerepaint = true;
    const int32_t pos = CharPosAtXY(x, y);
    const int32_t gutter = LineNumOffset();
    if (mouseShift) {
        changeSelection(std::min(pos, mCaretPos), std::abs(pos - mCaretPos), false);
    } else if (x < gutter) {
        selectedLine = lines() ? lines()->getLineNumberForOffset(pos, 0) : -1;
        if (mEnablelinefoldings && x >= gutter - FoldingOffset()) {
            ToggleLineFold(selectedLine);
            CreateMouseOverBlockHighlight(selectedLine);
        } else {
            SelectLine(selectedLine, false);
            emit GutterClicked(selectedLine, x, y);
        }
    } else if (mSelLength >= 1 && mSelStart <= pos && pos <= mSelStart + mSelLength) {
        DragTextOnDrag = true; // the selection stays until the release or the drag
    } else {
        selectedLine = -1;
        changeSelection(pos, 0, false);
    }
    updateDesiredColumn(-1);
    lastMouseDownX = x;
    lastMouseDownY = y;
    mIgnorerepaint = false;
    Redraw();
    return true;
}

void CustomEditField::Event_MouseDrag(int32_t x, int32_t y)
{
    // Always measured from the press, so a slow drift does not add up.
    if (std::abs(lastMouseDownX - x) < 4 && std::abs(lastMouseDownY - y) < 4)
        return;
    Dragging = true;
    if (DragTextOnDrag) {
        HandleTextDrag(x, y);
        return;
    }
    mIgnorerepaint = true;
    HandleDragOnGutter(x, y);
    HandleVerticalMouseDrag(x, y);
    HandleHorizontalMouseDrag(x, y);
    mIgnorerepaint = false;
    Redraw();
}

void CustomEditField::HandleDragOnGutter(int32_t x, int32_t y)
{
    const int32_t pos = CharPosAtXY(x, y);
    LineManager *table = lines();
    if (selectedLine >= 0 && x < LineNumOffset() && table) {
        // Whole lines from the one pressed to the one under the mouse, without the last
        // line's delimiter.
        const int32_t line = table->getLineNumberForOffset(pos, 0);
        const auto first = table->getLine(std::min(selectedLine, line));
        const auto last = table->getLine(std::max(selectedLine, line));
        if (first && last) {
            changeSelection(first->StartOffset(),
                            last->StartOffset() + last->Length() - first->StartOffset() - last->delimiterLength, false);
            return;
        }
    }
    changeSelection(std::min(pos, mCaretPos), std::abs(pos - mCaretPos), false);
}

void CustomEditField::Event_MouseMove(int32_t x, int32_t y)
{
    emit MouseMove(x, y);
    const int32_t gutter = LineNumOffset();
    if (x > gutter) {
        if (!cursorIsIbeam) {
            setCursor(Qt::IBeamCursor);
            cursorIsIbeam = true;
            clearMouseOverBlock();
        }
        return;
    }
    setCursor(Qt::ArrowCursor);
    cursorIsIbeam = false;
    if (mEnablelinefoldings && HighlightBlocksOnMouseOverGutter && x >= gutter - FoldingOffset() && lines())
        CreateMouseOverBlockHighlight(lines()->getLineNumberForOffset(CharPosAtXY(x, y), 0));
    else
        clearMouseOverBlock();
}

void CustomEditField::Event_MouseUp(int32_t x, int32_t y)
{
    Dragging = false;
    // Releases in the gutter neither count as clicks nor change the click memory.
    const bool inText = x > LineNumOffset();
    if (inText && checkTripleClick(x, y))
        return;
    if (inText && checkDoubleClick(x, y))
        return;
    emit MouseUp(x, y);
    isDoubleClick = false;
    if (DragTextOnDrag) {
        DragTextOnDrag = false;
        // A press on the selection released without carrying it places the caret.
        if (!DragTextSelection)
            changeSelection(CharPosAtXY(x, y), 0, false);
        DragSource = nullptr;
        DragTextSelection.reset();
        InvalidateAllLines();
        Redraw();
    }
}

bool CustomEditField::checkDoubleClick(int32_t x, int32_t y)
{
    int32_t interval = doubleClickTicks();
    if (interval <= 0)
        interval = 30;
    const auto now = int32_t(fw::desktop().ticks());
    bool recognised = false;
    if (now - lastClickTicks <= interval) {
        isDoubleClick = std::abs(x - lastMouseUpX) <= 4 && std::abs(y - lastMouseUpY) <= 4;
        recognised = isDoubleClick;
    }
    lastClickTicks = now;
    lastMouseUpX = x;
    lastMouseUpY = y;
    if (recognised)
        handleDoubleClick();
    return recognised;
}

bool CustomEditField::checkTripleClick(int32_t x, int32_t y)
{
    if (!isDoubleClick)
        return false;
    isDoubleClick = false;
    int32_t interval = doubleClickTicks();
    if (interval <= 0)
        interval = 30; // as for the double click
    // Measured against the double click, whose time this does not replace.
    const auto now = int32_t(fw::desktop().ticks());
    if (now - lastClickTicks > interval || std::abs(x - lastMouseUpX) > 4 || std::abs(y - lastMouseUpY) > 4)
        return false;
    // Only a recognised third click moves the click memory: a quick click elsewhere after a
    // double click stays a single click.
    lastMouseUpX = x;
    lastMouseUpY = y;
    handleTripleClick();
    return true;
}

void CustomEditField::handleDoubleClick()
{
    const GapBuffer *text = TextStorage();
    if (!text)
        return;
    const int32_t caret = mCaretPos;
    const int32_t length = text->Length();
    // Past the end of the text there is no character: the run rule of other characters.
    // at: where ch is; on a blank, the character before it counts.
    int32_t at = caret;
    std::u32string ch = caret < length ? text->getCharAt(caret) : std::u32string();
    if (IsWhitespace(ch)) {
        at = std::max(caret - 1, 0);
        ch = text->getCharAt(at);
    }

    int32_t start = -1;
    int32_t count = 0;
    const auto caretLine = lines() ? lines()->getLine(mCaretline) : nullptr;
    if (caretLine && caretLine->PlaceholderForOffset(caret + 1)) {
        // changeSelection moves into the placeholder and takes it whole.
        start = caret + 1;
    } else if (IsBlockChar(ch)) {
        std::u32string match;
        if (kOpeners.find(ch[0]) != kOpeners.npos) {
            const int32_t end = NextBlockChar(ch, at, match);
            if (end >= 0) {
                start = at + 1;
                count = end - at - 1;
            }
        } else {
            const int32_t open = PreviousBlockChar(ch, at, match);
            if (open >= 0) {
                start = open + 1;
                count = at - start;
            }
        }
        // A bracket without a partner falls through to the run rule below.
    }
    if (start < 0) {
        // The scanners skip the character next to the position they get; handing them the
        // positions around the caret keeps the selection within the run at the caret.
        if (IsWhitespace(ch)) {
            start = previousNonWhitespace(caret + 1);
            count = nextNonWhitespace(caret - 1, -1) - start;
        } else if (IsAlpha(ch)) {
            start = previousNonAlpha(caret + 1);
            count = nextNonAlpha(caret - 1) - start;
        } else {
            start = previousAlpha(caret + 1);
            count = nextAlpha(caret - 1) - start;
        }
    }
    changeSelection(start, count, true);
    Redraw();
}

void CustomEditField::handleTripleClick()
{
    SelectLine(mCaretline, true);
}
