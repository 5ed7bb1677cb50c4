// Mouse presses, drags, moves and releases; double and triple clicks.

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


// ---- mouse --------------------------------------------------------------------------------------

bool CustomEditField::Event_MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    if (!hasFocus)
        setFocus(Qt::MouseFocusReason);
    if (MouseDown && MouseDown(x, y))
        return true;
    if (x < LineNumOffset()) {
        const int32_t row = y / TextHeight() + mscrollPosition;
        const int32_t line = lines() ? lines()->getNumberOfLinesNeededToView(row) : -1;
        emit GutterClicked(line, x, y);
        return true;
    }
    const int32_t pos = CharPosAtXY(x, y);
    if (pos < 0)
        return true;
    if (clickCount >= 2 || checkDoubleClick(x, y))
        changeSelection(previousNonAlpha(pos), nextNonAlpha(pos) - previousNonAlpha(pos), true);
    else
        changeSelection(pos, 0, false);
    Redraw();
    return true;
}

void CustomEditField::Event_MouseDrag(int32_t x, int32_t y)
{
    Dragging = true;
    HandleVerticalMouseDrag(x, y);
    const int32_t pos = CharPosAtXY(std::max(x, LineNumOffset()), std::clamp(y, 0, std::max(0, height() - 1)));
    if (pos >= 0) {
        const int32_t anchor = mCaretPos == mSelStart ? mSelStart + mSelLength : mSelStart;
        changeSelection(anchor, pos - anchor, false);
        Redraw();
    }
}

void CustomEditField::Event_MouseMove(int32_t x, int32_t y)
{
    emit MouseMove(x, y);
}

void CustomEditField::Event_MouseUp(int32_t x, int32_t y)
{
    Dragging = false;
    emit MouseUp(x, y);
}

bool CustomEditField::checkDoubleClick(int32_t x, int32_t y)
{
    const qint64 now = fw::desktop().ticks();
    const qint64 interval = fw::systemSettings().doubleClickInterval() * 60 / 1000;
    const bool doubleClick = now - lastClickTicks <= interval && std::abs(x - lastClickPoint.x()) < 5 &&
                             std::abs(y - lastClickPoint.y()) < 5;
    lastClickTicks = int32_t(now);
    lastClickPoint = QPoint(x, y);
    return doubleClick;
}

void CustomEditField::HandleDragOnGutter(int32_t, int32_t y)
{
    const int32_t row = std::max(0, y / TextHeight() + mscrollPosition);
    if (lines())
        SelectLine(lines()->getNumberOfLinesNeededToView(row), true);
}
