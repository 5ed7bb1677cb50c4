// The selection and the caret position.

#include "editor/field/CustomEditField.h"

#include "editor/field/DragImage.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/UndoManager.h"
#include "editor/model/UndoableDelete.h"
#include "editor/model/UndoableReplace.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/RegEx.h"
#include "framework/SystemSettings.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>


// ---- selection ----------------------------------------------------------------------------------

void CustomEditField::changeSelection(int32_t start, int32_t length, bool)
{
    const int32_t end = TextLength();
    int32_t caret = std::clamp(start + length, 0, end);
    if (length < 0) {
        start += length;
        length = -length;
        caret = std::clamp(start, 0, end);
    }
    start = std::clamp(start, 0, end);
    length = std::clamp(length, 0, end - start);
    if (length > 0 && caret != start)
        caret = start + length;
    const int32_t oldLine = mCaretline;
    mSelStart = start;
    mSelLength = length;
    mCaretPos = caret;
    mCaretline = LineNumAtCharPos(caret);
    if (oldLine != mCaretline) {
        InvalidateLine(oldLine);
        InvalidateLine(mCaretline);
    }
    enableBlinker(length == 0 && hasFocus);
    if (!IsUndoing()) {
        const int32_t line = LineNumAtCharPos(start);
        emit SelChanged(line + 1, start - std::max(0, CharPosAtLineNum(line)), length);
    }
}

void CustomEditField::SelectAll()
{
    changeSelection(0, TextLength(), false);
}

void CustomEditField::SelectLine(int32_t line, bool redraw)
{
    const auto item = lines() ? lines()->getLine(line) : nullptr;
    if (!item)
        return;
    changeSelection(item->StartOffset(), item->Length() - item->delimiterLength, false);
    if (redraw)
        Redraw();
}
