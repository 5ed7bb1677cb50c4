// The caret (blinking, painting, focus) and scrolling with the container's bars.

#include "editor/field/CustomEditField.h"

#include "editor/field/CaretBlinker.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {
QColor qColor(Color c)
{
    return QColor::fromRgb(QRgb(c | 0xFF000000u));
}

// The caret is drawn from one pixel left of its place; the thick pen takes the place's own
// pixel too, which a line's end needs room for.
constexpr int32_t kCaretRoom = 1;

// The segments were made for another text of the line: a character typed or deleted since its
// last colouring.
bool segmentsBehind(const TextLine &line)
{
    const TextSegments &words = line.segments();
    if (words.empty())
        return false;
    const int32_t last = words.size() - 1;
    return words.Offset(last) + words.Length(last) != line.Length();
}

} // namespace


// ---- caret and focus ----------------------------------------------------------------------------

void CustomEditField::PaintCaret(int32_t position, fw::Graphics &g)
{
    if (!hasFocus && !DragSource)
        return;
    if (mSelLength > 0 && !DragTextSelection)
        return;
    const QRect caret = caretRect(position);
    // A pass that shows only part of the control and misses the caret leaves it on screen as
    // it is, and its phase with it; one that cuts through it has it drawn whole later.
    if (eventRegion && !caret.isEmpty() && !(QRegion(caret) - passRegion).isEmpty()) {
        if (passRegion.intersects(caret))
            passChanged += caret;
        return;
    }
    // Every pass flips the phase, so any repaint blinks as well as the timer's.
    const bool shown = CaretState;
    CaretState = !CaretState;
    if (!shown || caret.isEmpty())
        return;
    g.ForeColor = qColor(mCaretColor);
    g.FillRect(caret.x(), caret.y(), caret.width(), caret.height());
    drawnCaret = caret;
}

QRect CustomEditField::caretRect(int32_t position)
{
    if (!hasFocus && !DragSource)
        return {};
    if (mSelLength > 0 && !DragTextSelection)
        return {};
    int32_t x = 0;
    int32_t y = 0;
    if (position == mCaretPos)
        XYAtCharPos(position, mCaretline, x, y);
    else
        XYAtCharPos(position, x, y);
    if (x < 0 || y < 0)
        return {};
    // A vertical line one pixel left of the character over the row but its top pixel; a thick
    // pen hangs to the right of the line.
    const int32_t rowHeight = TextHeight();
    return QRect(x - 1, y - rowHeight + 1, mThickInsertionPoint ? 2 : 1, rowHeight - 1);
}

void CustomEditField::enableBlinker(bool on)
{
    if (!caretBlinker)
        return;
    if (on && !mReadOnly) {
        if (!caretBlinker->isActive())
            caretBlinker->start();
        CaretState = true;
    } else {
        caretBlinker->stop();
        CaretState = false;
    }
}

void CustomEditField::RedrawCaret()
{
    if (mIgnorerepaint || !isVisible())
        return;
    int32_t top = mscrollPosition;
    if (mEnablelinefoldings && mLines)
        top = mLines->getNumberOfLinesNeededToView(top);
    // A caret off screen needs no blink.
    if (mCaretline < top || mCaretline > top + linesOnScreen)
        return;
    mRedrawCaret = true;
    requestRepaint(repaintRegion());
}

void CustomEditField::Event_GotFocus()
{
    hasFocus = true;
    emit GotFocus();
    enableBlinker(mSelLength == 0);
    Redraw();
    mCurrentfocusedfield = this;
}

void CustomEditField::Event_LostFocus()
{
    // The undo group under way ends with the focus. CurrentFocusedField keeps naming this
    // control until another one gets the focus.
    CurrentEventID = 0;
    hasFocus = false;
    emit LostFocus();
    enableBlinker(false);
    Redraw();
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

int32_t CustomEditField::maxScrollPosition()
{
    const int32_t count = LineCount();
    const int32_t hidden = mEnablelinefoldings && mLines ? mLines->invisibleLines() : 0;
    return count - hidden - MaxVisibleLines();
}

double CustomEditField::textExtent()
{
    return double(lastLongestLinePixels) + LineNumOffset() + mLeftMarginOffset + std::max(RightScrollMargin, kCaretRoom);
}

double CustomEditField::maxScrollPositionX()
{
    return textExtent() - width();
}

void CustomEditField::changeScrollValues(int32_t x, int32_t y)
{
    if (caretBlinker)
        caretBlinker->Reset();
    bool changed = false;
    bool needRedraw = false;
    // The bar's value-changed event brings the repaint (the container sets the scroll property
    // back, which finds nothing to change and redraws). A bar that already holds the value
    // raises no event, so the control repaints itself then. A bar whose range is out of date
    // would clamp the value and scroll the control back: its range is set first.
    const auto moveBar = [&needRedraw](QScrollBar *bar, int32_t value, const std::function<void()> &recalculate) {
        if (value < bar->minimum() || value > bar->maximum())
            recalculate();
        if (bar->value() == value)
            needRedraw = true;
        else
            bar->setValue(value);
    };

    // The requests are compared, not the clamped values: a request beyond the range raises
    // the events although nothing moves.
    if (x != mScrollPositionX) {
        const int32_t clamped = fw::toInt32(std::max(std::min(double(x), maxScrollPositionX()), 0.0));
        if (clamped != mScrollPositionX)
            InvalidateAllLines();
        mScrollPositionX = clamped;
        if (horizontalBar)
            moveBar(horizontalBar, clamped, [this] { CalculateMaxHorizontalSB(); });
        else
            needRedraw = true;
        changed = true;
        emit HorizontalScrollValueChanged();
    }
    if (y != mscrollPosition) {
        const int32_t clamped = std::max(std::min(y, maxScrollPosition()), 0);
        if (clamped != mscrollPosition)
            InvalidateAllLines();
        mscrollPosition = clamped;
        if (verticalBar)
            moveBar(verticalBar, clamped, [this] { CalculateMaxVerticalSB(); });
        else
            needRedraw = true;
        changed = true;
        emit VerticalScrollValueChanged();
    }
    if (changed)
        emit ScrollValuesChanged();
    if (needRedraw)
        Redraw();
}

void CustomEditField::CalculateMaxHorizontalSB()
{
    if (!horizontalBar)
        return;
    const int32_t extent = fw::toInt32(textExtent()) - width();
    if (extent <= 0) {
        horizontalBar->setRange(0, 0);
        horizontalBar->setPageStep(0);
        horizontalBar->setEnabled(false);
    } else {
        horizontalBar->setRange(0, extent);
        horizontalBar->setPageStep(width());
        horizontalBar->setEnabled(true);
    }
    horizontalBar->setSingleStep(8);
}

void CustomEditField::CalculateMaxVerticalSB()
{
    if (!verticalBar)
        return;
    // With folding the largest top row can be below 0; the bar then holds only 0.
    verticalBar->setRange(0, maxScrollPosition());
    verticalBar->setPageStep(MaxVisibleLines() - 1);
}

void CustomEditField::PageUp()
{
    setScrollPosition(std::max(mscrollPosition - MaxVisibleLines(), 0));
}

void CustomEditField::PageDown()
{
    setScrollPosition(std::min(LineCount(), mscrollPosition + MaxVisibleLines()));
}

void CustomEditField::ScrollHome()
{
    setScrollPosition(0);
}

void CustomEditField::ScrollEnd()
{
    setScrollPosition(LineCount());
}

bool CustomEditField::Event_MouseWheel(int32_t, int32_t, int32_t deltaX, int32_t deltaY)
{
    MouseOverBlock = nullptr;
    changeScrollValues(mScrollPositionX + 5 * deltaX, mscrollPosition + deltaY);
    return false;
}

void CustomEditField::HandleVerticalMouseDrag(int32_t, int32_t y)
{
    if (y >= 0 && y <= height())
        return;
    // Rows beyond the edge, negative above; at most one step every 6 ticks.
    const double rowHeight = TextHeight();
    const int32_t rows = y < 0 ? fw::toInt32(y / rowHeight) : fw::toInt32((y - height()) / rowHeight);
    const qint64 now = fw::desktop().ticks();
    if (lastDragTicks + 5 < now) {
        changeScrollValues(mScrollPositionX, mscrollPosition + rows);
        lastDragTicks = now;
    }
}

void CustomEditField::HandleHorizontalMouseDrag(int32_t x, int32_t)
{
    const int32_t gutter = LineNumOffset();
    if (x < gutter)
        changeScrollValues(mScrollPositionX + x - gutter, mscrollPosition);
    else if (x > width())
        changeScrollValues(mScrollPositionX + x - width(), mscrollPosition);
}

void CustomEditField::ViewToCharPos(int32_t offset)
{
    ViewToCharPos(LineNumAtCharPos(offset), offset);
}

void CustomEditField::ViewToCharPos(int32_t line, int32_t offset)
{
    // Positions on the line as the next paint draws it.
    currentLine(line);

    // With folding the comparisons stay in line indexes (the indexes in view count the hidden
    // lines of the view too); only the new top line becomes a row. The view is taken as it is
    // now: the last paint may have shown another text, or another height.
    const bool folding = mEnablelinefoldings && mLines;
    const int32_t top = folding ? mLines->getNumberOfLinesNeededToView(mscrollPosition) : mscrollPosition;
    const int32_t inView = MaxVisibleLines() > 0 ? lineIndexesInView() : 0;
    int32_t newTop = top;
    if (line < top)
        newTop = line;
    else if (inView > 0 && line > top + inView - 2)
        newTop = line - inView + 2;
    else if (inView == 0 && line > top)
        // A control with no room for a row yet: the first paint, at its real size, does it.
        caretIntoViewAtPaint = true;
    int32_t newY = mscrollPosition;
    if (newTop != top)
        newY = folding ? mLines->getNumberOfVisibleLinesUpToLine(std::max(newTop, 0)) : newTop;

    // Across, the offset and the character before it are to be seen: the character's left
    // edge not under the gutter, the caret's pixels inside the right edge.
    int32_t newX = mScrollPositionX;
    int32_t x = 0;
    int32_t y = 0;
    XYAtCharPos(offset, line, x, y);
    int32_t before = x;
    if (const auto item = mLines ? mLines->getLine(line) : nullptr; item && offset > item->StartOffset())
        XYAtCharPos(offset - 1, line, before, y);
    const int32_t room = std::max(RightScrollMargin, kCaretRoom);
    if (before < LineNumOffset() || x >= width())
        newX = mScrollPositionX + x - (width() - room);
    changeScrollValues(newX, newY);
}

void CustomEditField::onLineCountChanged(int32_t)
{
    setLineNumOffset(0);
    emit LineCountChanged(LineCount());
    CalculateMaxVerticalSB();
    InvalidateAllLines();
}

void CustomEditField::onMaxLineLengthChanged(int32_t lineIndex)
{
    const auto item = lineIndex >= 0 && mLines ? mLines->getLine(lineIndex) : nullptr;
    if (!item)
        return;
    // Typed on since its colouring: its segments still hold the old text, and the colouring
    // to come measures it. Measured as it is now: nothing to do.
    if (segmentsBehind(*item))
        return;
    // Being measured in slices as it is: the slice waiting goes on with it.
    if (longestLineEstimated && longestLineSliceWaiting && lastLongestLine.lock() == item
        && lastLongestLineLength == item->Length())
        return;
    lastLongestLine = item;
    lastLongestLineLength = item->Length();
    measureLongestLine(*item);
}

namespace {
// An estimate of the longest line errs on the wide side: room to scroll past the end for a
// while is better than an end that cannot be scrolled to.
constexpr double kEstimateRoom = 1.03;
// The time one slice of measuring the longest line may take.
constexpr qint64 kSliceMs = 8;
} // namespace

void CustomEditField::measureLongestLine(TextLine &line)
{
    // The whole line in the end, however long: an estimate falls short when the rest is wider
    // (tabs, wide letters), and the end of the line could never be scrolled to. But a few MB
    // measured at once would hold the window for seconds: a slice at a time, from the width
    // marks, which also keep a measured part from being measured again.
    GapBuffer &buffer = *TextStorage();
    fw::Graphics &g = tmpPicture();
    const int32_t length = line.Length();
    double width = 0;
    bool exact = true;
    bool slices = true;
    if (length <= kLongestLineSlice) {
        width = line.TextWidth(buffer, g, mDisplayInvisibleCharacters, length);
    } else if (mSyntaxDefinition && line.highlightCount() == 0) {
        // Its first colouring is to come and brings other words and styles: it is measured
        // then (LineHighlighted). Meanwhile its start tells roughly how wide it is.
        const int32_t n = std::min(length, 4096);
        g.Bold = g.Italic = g.Underline = false;
        width = g.StringWidth(buffer.getText(line.StartOffset(), n)) * (double(length) / n) * kEstimateRoom;
        exact = false;
        slices = false;
    } else {
        // At most kLongestLineSlice characters, and no longer than a few milliseconds: a
        // loaded machine measures slower.
        const int32_t from = line.MarkedUpTo();
        const int32_t last = std::min(length, from + kLongestLineSlice);
        QElapsedTimer clock;
        clock.start();
        int32_t to = from;
        double part = 0;
        do {
            to = std::min(last, to + 2048);
            part = line.TextWidth(buffer, g, mDisplayInvisibleCharacters, to);
        } while (to < last && clock.elapsed() < kSliceMs);
        if (to >= length) {
            width = part;
        } else {
            width = part * (double(length) / to) * kEstimateRoom;
            exact = false;
            // No new mark: the text is edited beyond the marks, and the split that comes with
            // its next colouring measures it (LineHighlighted).
            slices = line.MarkedUpTo() > from;
        }
    }
    longestLineEstimated = !exact;
    if (!exact && slices && !longestLineSliceWaiting) {
        longestLineSliceWaiting = true;
        QTimer::singleShot(0, this, [this] {
            longestLineSliceWaiting = false;
            const auto line = lastLongestLine.lock();
            if (longestLineEstimated && line && mLines && !segmentsBehind(*line)
                && line == mLines->getLine(mLines->LongestLineIdx()))
                measureLongestLine(*line);
        });
    }
    setLongestLinePixels(width + double(line.indent));
}

void CustomEditField::setLongestLinePixels(double width)
{
    if (width == lastLongestLinePixels)
        return;
    lastLongestLinePixels = width;
    emit MaxLineLengthChanged(float(width));
    CalculateMaxHorizontalSB();
}

void CustomEditField::noteLongestLineReach(const TextLine &line, double x)
{
    // Only ever wider here: this runs inside painting, where a narrower range could move the
    // view. The slices still to come make the width exact (from the marks this measuring left).
    if (longestLineEstimated && x + double(line.indent) > lastLongestLinePixels
        && lastLongestLine.lock().get() == &line && !segmentsBehind(line))
        setLongestLinePixels(x + double(line.indent));
}

void CustomEditField::measureLongestLineAgain()
{
    lastLongestLine.reset();
    if (mLines)
        onMaxLineLengthChanged(mLines->LongestLineIdx());
}

int32_t CustomEditField::lineIndexesInView()
{
    const int32_t count = LineCount();
    if (count == 0)
        return 0;
    const bool folding = mEnablelinefoldings && mLines;
    const int32_t top = folding ? mLines->getNumberOfLinesNeededToView(mscrollPosition) : mscrollPosition;
    const int32_t bottomRow = mscrollPosition + MaxVisibleLines();
    const int32_t last = std::min(count - 1, folding ? mLines->getNumberOfLinesNeededToView(bottomRow) : bottomRow);
    return std::max(last - top + 1, 0);
}

std::shared_ptr<TextLine> CustomEditField::currentLine(int32_t index)
{
    auto item = mLines ? mLines->getLine(index) : nullptr;
    if (item && mHighlighter && segmentsBehind(*item)) {
        mHighlighter->HighlightLine(index, nullptr);
        item = mLines->getLine(index);
    }
    return item;
}
