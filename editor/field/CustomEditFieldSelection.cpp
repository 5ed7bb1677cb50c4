// The selection and the caret position.

#include "editor/field/CustomEditField.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "framework/Desktop.h"

#include <algorithm>


// ---- selection ----------------------------------------------------------------------------------

void CustomEditField::changeSelection(int32_t start, int32_t length, bool byDoubleClick)
{
    if (start == mSelStart && length == mSelLength)
        return;
    if (length < 0) {
        start += length;
        length = -length;
    }
    const int32_t textLength = TextLength();
    start = std::clamp(start, 0, textLength);
    if (int64_t(start) + length > textLength)
        length = textLength - start;

    LineManager *table = lines();
    int32_t line = table ? table->getLineNumberForOffset(start, 0) : 0;
    std::shared_ptr<TextLine> item = table ? table->getLine(line) : nullptr;

    // Folded lines: a start that lands in a hidden line goes on to the next visible line in
    // the direction it moved, at the caret's remembered column, the old selection end kept.
    if (mEnablelinefoldings && table) {
        bool startMoved = false;
        if (start != mSelStart && line != mCaretline && item && !item->visible) {
            line = start > mSelStart ? table->nextVisibleLine(line) : table->previousVisibleLine(line);
            startMoved = true;
            if (const auto shown = table->getLine(line)) {
                start = offsetForXPos(*shown, caretDesiredColumn());
                item = shown;
                if (length >= 1)
                    length = mSelStart + mSelLength - start;
            }
        }
        // The same for the moving end of a selection.
        if (!startMoved && length >= 1 && length != mSelLength) {
            int32_t endLine = table->getLineNumberForOffset(start + length, 0);
            const auto endItem = table->getLine(endLine);
            if (endItem && !endItem->visible) {
                endLine = length > mSelLength ? table->nextVisibleLine(endLine) : table->previousVisibleLine(endLine);
                if (const auto shown = table->getLine(endLine))
                    length = offsetForXPos(*shown, caretDesiredColumn()) - start;
            }
        }
    }

    // Never between the CR and the LF of a line end: a caret goes on to the next line moving
    // forward and back to the end of the line's text otherwise; a selection takes the whole
    // line end in at either edge, so that it still holds what it was meant to hold.
    if (splitsLineEnd(start)) {
        if (length > 0) {
            --start;
            ++length;
        } else {
            start += start > mSelStart ? 1 : -1;
        }
        line = table ? table->getLineNumberForOffset(start, 0) : 0;
        item = table ? table->getLine(line) : nullptr;
    }
    if (length > 0 && splitsLineEnd(start + length))
        ++length;

    // Placeholders: a caret that steps into one selects it whole; a moving selection edge
    // that steps one character into one jumps over the rest of it.
    std::shared_ptr<TextPlaceholder> selectedPlaceholder;
    if (item && start != mSelStart) {
        if (const auto placeholder = item->PlaceholderForOffset(start)) {
            const int32_t at = item->StartOffset() + placeholder->Offset;
            if (length == 0) {
                start = at;
                length = placeholder->Length();
                selectedPlaceholder = placeholder;
            } else if (start > mSelStart) {
                start = at + placeholder->Length();
                length = length + 1 - placeholder->Length();
            } else {
                start = at;
                length = length + placeholder->Length() - 1;
            }
        }
    } else if (table && start == mSelStart) {
        const int32_t end = start + length;
        const auto endItem = table->getLine(table->getLineNumberForOffset(end, 0));
        if (const auto placeholder = endItem ? endItem->PlaceholderForOffset(end) : nullptr) {
            if (length < mSelLength)
                length = std::max(length - placeholder->Length() + 1, 0);
            else if (length > mSelLength)
                length = length + placeholder->Length() - 1;
        }
    }

    // The steps above may have moved the selection past the text; it always stays inside.
    start = std::clamp(start, 0, textLength);
    length = std::clamp(length, 0, textLength - start);
    mSelStart = start;
    mSelLength = length;

    // The caret is the anchor: it stays while the selection holds it, ends included.
    if (length == 0 || mCaretPos < start || mCaretPos > start + length) {
        if (line != mCaretline) {
            // Both gutter cells change: the caret's line number is shown in bold.
            InvalidateLine(mCaretline);
            mCaretline = table ? table->getLineNumberForOffset(start, 0) : 0;
            InvalidateLine(mCaretline);
            autoClosers.clear(); // they belong to the line the caret left
        }
        mCaretPos = start;
        ViewToCharPos(mCaretline, mCaretPos);
    } else if (splitsLineEnd(mCaretPos)) {
        // The anchor stood on an edge that took a line end in.
        mCaretPos = mCaretPos + 1 == start + length ? start + length : mCaretPos - 1;
    }

    enableBlinker(length == 0);

    // Past the delimiter of the last line there is no line object: an empty line at the end.
    const int32_t lineOffset = item ? item->StartOffset() : textLength;
    const int32_t lineTextEnd = item ? item->StartOffset() + item->Length() - item->delimiterLength : textLength;
    if (!IsUndoing()) {
        emit SelChanged(line + 1, start - lineOffset, length);
        if (selectedPlaceholder) {
            const std::u32string label = TextStorage()->getText(lineOffset + selectedPlaceholder->textRange.Offset,
                                                                selectedPlaceholder->textRange.Length());
            emit PlaceholderSelected(label, line, table->getLine(line), selectedPlaceholder, byDoubleClick);
        }
    }

    if (length <= 0 && EnableAutocomplete) {
        trailingSuggestion.clear();
        if (mCaretPos == lineTextEnd)
            AutocompleteEOL();
        InvalidateLine(mCaretline);
    }
}

void CustomEditField::SelectAll()
{
    changeSelection(0, TextLength(), false);
}

void CustomEditField::SelectLine(int32_t line, bool redraw)
{
    if (line < 0 || line >= LineCount()) {
        fw::desktop().beep();
        return;
    }
    const auto item = lines()->getLine(line);
    if (!item->visible)
        lines()->revealLine(line);
    changeSelection(item->StartOffset(), item->Length() - item->delimiterLength, false);
    if (redraw)
        Redraw();
}
