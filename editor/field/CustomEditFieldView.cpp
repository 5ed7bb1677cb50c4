// What the control shows: positions and pixels, the answers to the text model and the
// highlighter, and the paint pass over the back buffer with the gutter picture.

#include "editor/field/CustomEditField.h"

#include "editor/field/CaretBlinker.h"
#include "editor/field/EditFieldGlobals.h"
#include "editor/model/CharSelection.h"
#include "editor/model/CharSelectionManager.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/ModifiedLineRangeManager.h"
#include "editor/model/TextLine.h"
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

// "System" is the desktop's own font, which the application font already is.
QString fontFamily(const QString &name)
{
    return name.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0 ? QString() : name;
}

int32_t infoInt(const Message &msg, int key)
{
    // Clamped to the int32 range, as fw::toInt32 of the number would be, with no double.
    const int64_t n = msg.integerInfo(key);
    return int32_t(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

// ---- positions and pixels -----------------------------------------------------------------------

void CustomEditField::XYAtCharPos(int32_t offset, int32_t &x, int32_t &y)
{
    if (!mLines)
        return;
    XYAtCharPos(offset, mLines->getLineNumberForOffset(offset, 0), x, y);
}

void CustomEditField::XYAtCharPos(int32_t offset, int32_t line, int32_t &x, int32_t &y)
{
    LineManager *table = lines();
    if (!table)
        return;
    const auto item = table->getLine(line);
    if (!item)
        return;
    const int32_t row = mEnablelinefoldings ? table->getNumberOfVisibleLinesUpToLine(line) : line;
    const int32_t pitch = TextHeight();
    const int32_t top = (row - mscrollPosition) * pitch;
    x = fw::toInt32(double(LineNumOffset() + mLeftMarginOffset - mScrollPositionX) + XposForOffset(*item, offset));
    y = top + pitch;
}

double CustomEditField::XposForOffset(TextLine &line, int32_t offset)
{
    const double x = line.TextWidth(*TextStorage(), tmpPicture(), mDisplayInvisibleCharacters, offset - line.StartOffset());
    noteLongestLineReach(line, x);
    return x + double(line.indent);
}

int32_t CustomEditField::offsetForXPos(TextLine &line, int32_t x)
{
    const int32_t u = fw::toInt32(std::max(0.0, double(x) - line.indent));
    const int32_t length = line.Length();
    GapBuffer &buffer = *TextStorage();
    fw::Graphics &g = tmpPicture();
    // The first position whose width reaches the place, found from the line's width marks, as
    // the caret's x is: the same sums both ways, and the same cost wherever the place lies.
    const int32_t k = line.FirstOffsetReaching(buffer, g, mDisplayInvisibleCharacters, u);
    int32_t o = length;
    if (k >= 0) {
        // The segment holding the character before that position (the place's segment).
        const TextSegments &words = line.segments();
        int32_t seg = -1;
        if (!words.empty()) {
            const int32_t at = std::max(k - 1, 0);
            int32_t lo = 0;
            int32_t hi = words.size() - 1;
            while (lo < hi) {
                const int32_t mid = lo + (hi - lo + 1) / 2;
                if (words.Offset(mid) <= at)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            seg = lo;
        }
        const TextPlaceholder *placeholder = seg >= 0 ? words.placeholderAt(seg) : nullptr;
        if (placeholder && k > placeholder->Offset) {
            const int32_t before = fw::toInt32(line.TextWidth(buffer, g, mDisplayInvisibleCharacters, placeholder->Offset));
            if (Dragging)
                o = double(u) < before + words.Width(seg) / 2 ? placeholder->Offset
                                                                 : placeholder->Offset + placeholder->Length();
            else
                o = fw::toInt32(placeholder->Offset + placeholder->Length() / 2.0);
        } else {
            const int32_t d = fw::toInt32(line.TextWidth(buffer, g, mDisplayInvisibleCharacters, k));
            const QString c = line.CharToDisplayAt(buffer, std::max(k - 1, 0), mDisplayInvisibleCharacters);
            if (seg >= 0) {
                g.Bold = words.Bold(seg);
                g.Italic = words.Italic(seg);
                g.Underline = words.Underline(seg);
            }
            const int32_t charWidth = fw::toInt32(g.StringWidth(c));
            o = double(u) < d - charWidth / 2.0 ? std::max(k - 1, 0) : k;
        }
    }
    return line.StartOffset() + std::min(o, length - line.delimiterLength);
}

int32_t CustomEditField::CharPosAtXY(int32_t x, int32_t y)
{
    LineManager *table = lines();
    if (!table)
        return -1;
    const int32_t pitch = TextHeight();
    int32_t row = fw::toInt32(std::floor((double(y) + double(mscrollPosition) * pitch) / pitch));
    row = std::max(0, row);
    row = std::min(table->Count() - 1, row);
    const int32_t index = mEnablelinefoldings ? table->getNumberOfLinesNeededToView(row) : row;
    // With segments for its present text: the width marks of a line typed on since its last
    // split reach only up to the change.
    const auto item = currentLine(index);
    if (!item)
        return -1;
    return offsetForXPos(*item, fw::toInt32(double(x) + mScrollPositionX - mLeftMarginOffset - LineNumOffset()));
}

int32_t CustomEditField::LineNumAtCharPos(int32_t offset) const
{
    return mLines ? mLines->getLineNumberForOffset(offset, 0) : 0;
}

int32_t CustomEditField::CharPosAtLineNum(int32_t line) const
{
    if (!mLines || line < 0 || line >= mLines->Count())
        return -1;
    return mLines->getLine(line)->StartOffset();
}

int32_t CustomEditField::CaretColumn() const
{
    const auto item = mLines ? mLines->getLine(mCaretline) : nullptr;
    return item ? mCaretPos - item->StartOffset() : 0;
}

void CustomEditField::updateDesiredColumn(int32_t offset)
{
    if (LineCount() < 1)
        return;
    desiredColumnCharPos = offset < 0 ? mCaretPos : offset;
}

int32_t CustomEditField::caretDesiredColumn()
{
    const int32_t offset = desiredColumnCharPos < 0 ? mCaretPos : desiredColumnCharPos;
    int32_t x = 0;
    int32_t y = 0;
    XYAtCharPos(offset, x, y);
    return x - LineNumOffset() - mLeftMarginOffset + mScrollPositionX;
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
    // A closed control takes no more messages.
    if (closed || !msg)
        return;
    const fw::Variant &sender = msg->Sender();
    // The highlighter sends one message for every line it colours: its own are told apart
    // first, by the sender's identity alone.
    if (LineHighlighter *highlighter = mHighlighter.get();
        highlighter && sender.identity() == dynamic_cast<const void *>(static_cast<fw::Object *>(highlighter))) {
        receiveHighlighterMessage(*msg);
        return;
    }
    const int32_t code = infoInt(*msg, 1);
    if (LineManager *table = lines(); table && sender == fw::Variant(table)) {
        switch (code) {
        case 1: onLineCountChanged(infoInt(*msg, 2)); break;
        case 2: {
            const int32_t first = infoInt(*msg, 2);
            const int32_t count = infoInt(*msg, 3);
            // The changed rows are drawn at the very next paint, coloured or not: waiting for
            // the highlighter would leave a typed character off the screen until some later
            // paint. Many lines at once are a full refresh.
            if (count > 256) {
                InvalidateAllLines();
            } else {
                for (int32_t i = 0; i < count; ++i)
                    InvalidateLine(first + i);
            }
            // The caret's line is coloured at once, so typing never shows it uncoloured.
            if (first == mCaretline && mHighlighter && mHighlighter->State() == fw::CooperativeThread::Running)
                mHighlighter->HighlightLine(first, nullptr);
            if (!mSyntaxDefinition && loadingDocument)
                break;
            // Waits there for the highlighter, which the changing operation starts itself.
            modifiedLines()->AddRange(std::make_shared<ModifiedLineRange>(first, count));
            break;
        }
        case 3: onMaxLineLengthChanged(infoInt(*msg, 2)); break;
        case 4: LineSymbolsRemoved(msg->Info(2)); break;
        case 5: {
            // The waiting dirty runs, and the one a running pass works, go on naming the same
            // lines; the edited lines are queued next (code 2).
            const int32_t after = infoInt(*msg, 2);
            const int32_t delta = infoInt(*msg, 3);
            if (delta != 0)
                drawnLooks.clear();
            modifiedLines()->linesMoved(after, delta);
            if (mHighlighter)
                mHighlighter->linesMoved(after, delta);
            break;
        }
        default: break;
        }
        return;
    }
    // The open suggestion window's four messages (cancelled, options asked for, key typed,
    // option chosen).
    if (receiveSuggestionWindowMessage(msg))
        return;
    LineHighlighter *highlighter = highLighter();
    if (!highlighter || sender != fw::Variant(static_cast<fw::Object *>(highlighter)))
        return;
    receiveHighlighterMessage(*msg);
}

void CustomEditField::receiveHighlighterMessage(const Message &msg)
{
    switch (infoInt(msg, 1)) {
    case LineHighlighter::kHighlightingDone: emit HighlightingComplete(); break;
    case LineHighlighter::kLineHighlighted: LineHighlighted(infoInt(msg, 2)); break;
    case LineHighlighter::kDoneWithScreenLines: Redraw(); break;
    case LineHighlighter::kStartReindenting: ReindentLinesFrom(infoInt(msg, 2), infoInt(msg, 3)); break;
    default: break;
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
    // A caret placed before the first paint comes into view now that the rows are known.
    if (caretIntoViewAtPaint && mLines) {
        caretIntoViewAtPaint = false;
        const bool ignoring = mIgnorerepaint;
        mIgnorerepaint = true; // this pass draws the result
        ViewToCharPos(mCaretline, mCaretPos);
        mIgnorerepaint = ignoring;
    }

    // 1. The back buffer keeps its rows between passes; a new one is drawn in full. It is
    // opaque, so that the copy onto the control is a plain copy and not a blend.
    if (backBuffer.isNull() || backBuffer.width() != width() || backBuffer.height() != height()) {
        backBuffer = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        backBuffer.fill(qColor(mBackColor));
        CalculateMaxHorizontalSB();
        CalculateMaxVerticalSB();
        InvalidateAllLines();
    }
    // What this pass shows of the control, and what it changes there; a full refresh and a
    // scroll (which repaints the gutter's background) change everything.
    passRegion = eventRegion.value_or(QRegion(rect()));
    passChanged = QRegion();
    const FrameLook look = frameLook();
    if (fullRefresh || mscrollPosition != lastDrawnTopLine || drawnLook != look || look.overlay)
        passChanged = rect();
    if (fullRefresh || mscrollPosition != lastDrawnTopLine)
        drawnLooks.clear();
    const int32_t bufferWidth = backBuffer.width();
    const int32_t bufferHeight = backBuffer.height();
    const int32_t gutterWidth = LineNumOffset();
    LineManager *table = lines();
    const int32_t count = table ? table->Count() : 0;

    // 2.-3. The back buffer's graphics and the gutter picture.
    QPainter bufferPainter(&backBuffer);
    fw::QPainterGraphics g2(bufferPainter);
    std::unique_ptr<QPainter> gutterPainter;
    std::unique_ptr<fw::QPainterGraphics> gutter;
    if (mDisplayLineNumbers) {
        prepareGutter();
        gutterPainter = std::make_unique<QPainter>(&Gutter);
        gutter = std::make_unique<fw::QPainterGraphics>(*gutterPainter);
        gutter->TextFont = fontFamily(mLinenumberstextfont);
        gutter->TextSize = mLinenumberstextsize;
    }

    // 4. The selection as drawn in this pass.
    auto selection = std::make_shared<CharSelection>(-1, -1, -1, -1, mTextselectioncolor);
    if (mSelLength > 0 && table) {
        selection->Offset = mSelStart;
        selection->setLength(mSelLength);
        selection->StartLine = table->getLineNumberForOffset(mSelStart, 0);
        selection->EndLine = table->getLineNumberForOffset(mSelStart + mSelLength, 0);
    }

    // 5. Fonts and row geometry.
    fw::QPainterGraphics g(painter);
    g2.TextFont = g.TextFont = fontFamily(mTextFont);
    g2.TextSize = g.TextSize = mTextSize;
    const int32_t textHeight = g2.TextHeight();
    const int32_t ascent = g2.TextAscent();
    const int32_t pitch = TextHeight();
    const double textOrigin = double(gutterWidth) + mLeftMarginOffset - mScrollPositionX;
    double rowBottom = textHeight;

    // 6. The lines that can be on screen.
    int32_t first = mscrollPosition;
    int32_t last = count - 1;
    if (table && mEnablelinefoldings)
        first = table->getNumberOfLinesNeededToView(mscrollPosition);
    else
        last = std::min(count - 1, mscrollPosition + MaxVisibleLines());
    linesOnScreen = 0;

    // 7. Only rows marked, or under the current or the previous selection, are drawn anew.
    for (int32_t i = first; table && i <= last; ++i) {
        ++linesOnScreen;
        const auto line = table->getLine(i);
        if (!line || !line->visible)
            continue;
        const bool repaint = mInvalidlines.count(i) || fullRefresh || selection->IsLineIndexInRange(i)
            || (previouslyDrawnSelection && previouslyDrawnSelection->IsLineIndexInRange(i));
        if (repaint) {
            paintRow(g2, gutter.get(), i, *line, rowBottom, textHeight, ascent, textOrigin, *selection);
            if (const auto look = line->lookDigest())
                drawnLooks[i] = *look;
            else
                drawnLooks.erase(i);
            passChanged += QRect(0, fw::toInt32(rowBottom - textHeight), bufferWidth, pitch);
        }
        rowBottom += pitch;
        if (bufferHeight < rowBottom - textHeight)
            break;
    }

    // 8. The highlighter colours the lines on screen first.
    const auto range = VisibleLineRange();
    if (range->Offset != first) {
        range->Offset = first;
        range->ResetIndex();
    }
    range->setLength(linesOnScreen);

    // 9. Below the last row.
    const int32_t below = fw::toInt32(rowBottom - textHeight);
    if (below < bufferHeight) {
        g2.ForeColor = qColor(mBackColor);
        g2.FillRect(0, below, bufferWidth, bufferHeight - below);
    }
    if (below != drawnBelow)
        passChanged += QRect(0, std::min(below, std::max(drawnBelow, 0)), bufferWidth, bufferHeight);
    drawnBelow = below;

    // 10. The marks are used up; a matched bracket shows for this pass only. The top row is
    // noted with the gutter or without it: a pass drew the whole control when it changed.
    mInvalidlines.clear();
    fullRefresh = false;
    lastDrawnTopLine = mscrollPosition;
    previouslyDrawnSelection = selection;
    if (MatchingBlockHighlight) {
        InvalidateLine(MatchingBlockHighlight->StartLine);
        MatchingBlockHighlight.reset();
    }

    // 11.-12. The gutter over the left edge, then the border.
    if (gutter) {
        gutter.reset();
        gutterPainter.reset();
        g2.DrawPicture(Gutter, 0, 0);
    }
    if (mDrawFrame) {
        g2.ForeColor = qColor(mFrameColor);
        g2.DrawRect(0, 0, bufferWidth, bufferHeight);
    }
    bufferPainter.end();

    // 13. Onto the control, only what this pass shows of it; then what belongs to this moment
    // only. The caret and the bracket mark leave where they were when the copy covers it.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : passRegion.intersected(rect()))
        painter.drawImage(r.topLeft(), backBuffer, r);
    painter.restore();
    for (QRect *drawn : {&drawnCaret, &drawnBracket}) {
        if (drawn->isEmpty())
            continue;
        if ((QRegion(*drawn) - passRegion).isEmpty())
            *drawn = QRect();
        else if (passRegion.intersects(*drawn))
            passChanged += *drawn;
    }
    if (blockBeginPosX >= 0) {
        const QRect mark = bracketMarkRect().intersected(rect());
        PaintHighlightedBlock(g);
        if (HighlightMatchingBrackets) {
            passChanged += mark;
            drawnBracket = mark;
        }
        blockBeginPosX = -1;
        blockBeginPosY = -1;
    }
    if (mDisplayrightmarginmarker && RightMarginAtPixel() > 0) {
        const int32_t x = RightMarginAtPixel() - mScrollPositionX + mLeftMarginOffset + gutterWidth;
        painter.drawImage(QRect(x, 0, 1, g.Height()), *RightMarginLineImage(), QRect(0, 0, 1, 1));
    }
    PaintCaret(DragSource ? DragTextPos : mCaretPos, g);
    emit PaintOver(&g);
    if (MouseOverBlock)
        paintMouseOverBlock(painter);
    drawnLook = look;
    mRedrawEverything = false;
    mRedrawCaret = false;
}

void CustomEditField::paintRow(fw::Graphics &g2, fw::Graphics *gutter, int32_t index, TextLine &line, double rowBottom,
                               int32_t textHeight, int32_t ascent, double textOrigin, const CharSelection &selection)
{
    const int32_t pitch = TextHeight();
    const int32_t top = fw::toInt32(rowBottom - textHeight);
    const double baseline = rowBottom - (textHeight - ascent);
    const int32_t gutterWidth = LineNumOffset();
    const int32_t bufferWidth = backBuffer.width();

    if (gutter)
        paintGutterCell(*gutter, index, line, rowBottom, textHeight);

    Color background = mBackColor;
    if (!UseBackgroundColorForLine || !UseBackgroundColorForLine(index, background))
        background = mBackColor;
    g2.ForeColor = qColor(background);
    g2.FillRect(gutterWidth, top, bufferWidth - gutterWidth, pitch);

    // Later ranges lie over earlier ones: marks, segment backgrounds, the selection, the
    // matched bracket.
    std::vector<std::shared_ptr<CharSelection>> ranges = HighlightedRanges()->SelectionsForLine(index);
    line.AppendHighlightedWords(ranges, index);
    for (const auto &range : ranges)
        drawRange(g2, *range, index, top, pitch);
    drawRange(g2, selection, index, top, pitch);
    if (MatchingBlockHighlight)
        drawRange(g2, *MatchingBlockHighlight, index, top, pitch);

    emit PaintBelowLine(index, &g2, gutterWidth, top, bufferWidth - gutterWidth - 1, pitch);
    GapBuffer &buffer = *TextStorage();
    // The trail picture only for a folded line: loading it is a good part of a text's first frame.
    line.Paint(buffer, g2, textOrigin, baseline, mTextColor, mDisplayInvisibleCharacters, mSelStart, mSelLength, true,
               line.folded ? EditFieldGlobals::BlockFoldedTrailImage() : nullptr);
    emit PaintAboveLine(index, &g2, gutterWidth, top, bufferWidth - gutterWidth - 1, pitch);

    // A folded line shows the block's closing line after its trail picture, in italics.
    if (line.folded) {
        const auto end = lines()->getLine(lines()->nextBlockEndLine(index, false));
        if (end) {
            const QImage *trail = EditFieldGlobals::BlockFoldedTrailImage();
            end->Italic = true;
            end->Paint(buffer, g2, textOrigin + line.TotalWidth() + (trail ? trail->width() : 0) + 6, baseline,
                       mTextColor, false, mSelStart, mSelLength, false, EditFieldGlobals::BlockFoldedTrailImage());
            end->Italic = false;
        }
    }

    if (mSelLength == 0 && mCaretline == index && !trailingSuggestion.empty()) {
        g2.ForeColor = qColor(0xAAAAAA);
        g2.DrawString(trailingSuggestion, AutocompleteSuggestionInsertionX, fw::toInt32(baseline));
    }
}

void CustomEditField::drawRange(fw::Graphics &g2, const CharSelection &range, int32_t index, int32_t top,
                                int32_t rowHeight)
{
    if (!range.IsLineIndexInRange(index))
        return;
    const int32_t gutterWidth = LineNumOffset();
    const int32_t bufferWidth = backBuffer.width();
    g2.ForeColor = qColor(hasFocus || !range.LosesFocus ? range.SelectionColor : EditFieldGlobals::DarkerColor(mBackColor, 30));
    int32_t x1 = 0;
    int32_t x2 = 0;
    int32_t y = 0;
    XYAtCharPos(range.Offset, index, x1, y);
    XYAtCharPos(range.Offset + range.Length(), index, x2, y);
    const bool rounded = range.Rounded;
    int32_t x = 0;
    int32_t w = 0;
    if (range.StartLine < index && index < range.EndLine) {
        const auto line = lines()->getLine(index);
        x = gutterWidth;
        w = bufferWidth - (line ? line->indent : 0);
        g2.FillRect(x, top, w, rowHeight);
        return;
    }
    if (range.StartLine == index && range.StartLine != range.EndLine) {
        x = x1;
        w = bufferWidth - x1 + (rounded ? 10 : 0);
    } else if (range.EndLine == index && range.StartLine != range.EndLine) {
        x = gutterWidth - (rounded ? 10 : 0);
        w = x2 - gutterWidth + (rounded ? 10 : 0);
    } else {
        x = x1;
        w = x2 - x1;
    }
    if (rounded)
        g2.FillRoundRect(x, top, w, rowHeight, 8, 8);
    else
        g2.FillRect(x, top, w, rowHeight);
}

// ---- the gutter ---------------------------------------------------------------------------------

void CustomEditField::prepareGutter()
{
    const int32_t gutterWidth = LineNumOffset();
    const int32_t folding = FoldingOffset();
    if (Gutter.isNull() || Gutter.height() != backBuffer.height() || Gutter.width() != gutterWidth) {
        Gutter = QImage(std::max(gutterWidth, 1), backBuffer.height(), QImage::Format_RGB32);
        Gutter.fill(qColor(mGutterBackgroundColor));
    }
    if (!fullRefresh && mscrollPosition == lastDrawnTopLine)
        return;
    QPainter painter(&Gutter);
    fw::QPainterGraphics g(painter);
    g.ForeColor = qColor(EditFieldGlobals::LighterColor(mGutterBackgroundColor, 10));
    g.FillRect(gutterWidth - folding, 0, folding, Gutter.height());
    g.ForeColor = qColor(mGutterBackgroundColor);
    g.FillRect(0, 0, Gutter.width() - folding, Gutter.height());
    g.ForeColor = qColor(mGutterSeparationLineColor);
    g.FillRect(gutterWidth - 1, 0, 1, g.Height());
}

void CustomEditField::paintGutterCell(fw::Graphics &g, int32_t index, TextLine &line, double rowBottom,
                                      int32_t textHeight)
{
    const int32_t gutterWidth = LineNumOffset();
    const int32_t folding = FoldingOffset();
    const int32_t pitch = TextHeight();
    const double top = rowBottom - textHeight;

    if (mEnablelinefoldings) {
        g.ForeColor = qColor(EditFieldGlobals::LighterColor(mGutterBackgroundColor, 10));
        g.FillRect(gutterWidth - folding, top, folding - 1, pitch);
    }
    const bool caretLine = index == mCaretline;
    g.ForeColor = qColor(caretLine ? EditFieldGlobals::DarkerColor(mGutterBackgroundColor, 20) : mGutterBackgroundColor);
    g.FillRect(0, top, gutterWidth - 1 - folding, pitch);
    g.Bold = caretLine;

    if (mDisplaydirtylines && line.isDirty) {
        g.ForeColor = qColor(mDirtylinescolor);
        g.FillRect(gutterWidth - 4, top, 3, pitch);
    }
    if (BookmarkTable().count(index)) {
        const QImage *mark = UseBookmarkIconForLine ? UseBookmarkIconForLine(index) : nullptr;
        if (!mark)
            mark = BookmarkImage();
        if (mark)
            g.DrawPicture(*mark, 0, top + (textHeight - mark->height()) / 2.0);
    }
    if (const QImage &icon = line.icon(); !icon.isNull()) {
        g.DrawPicture(icon, Gutter.width() - icon.width() - 2 - folding, top + (textHeight - icon.height()) / 2.0);
    } else {
        const QString number = QString::number(index + 1);
        g.ForeColor = qColor(mLineNumbersColor);
        const double x = gutterWidth - 2 - g.StringWidth(number) - folding;
        g.DrawString(number, x, rowBottom - (pitch - g.TextAscent()) / 2.0);
    }
    if (mEnablelinefoldings) {
        const QImage *marker = nullptr;
        if (line.isBlockStart)
            marker = line.folded ? BlockFoldedImage() : BlockStartImage();
        else if (line.isBlockEnd)
            marker = BlockEndImage();
        if (marker)
            g.DrawPicture(*marker, gutterWidth - marker->width() - 1,
                          (rowBottom - pitch) + (pitch - marker->height()) / 2.0 + 1);
    }
    g.Bold = false;
}

void CustomEditField::paintMouseOverBlock(QPainter &painter)
{
    const auto value = [&](const char *key) { return fw::toInt32(double(MouseOverBlock->lookup(key).toInteger())); };
    const int32_t gutterWidth = LineNumOffset();
    const int32_t x = value("x");
    const int32_t y = value("y");
    const int32_t w = value("w");
    const int32_t h = value("h");
    // Black over the text area, about one third opaque; clear over the block, with a darker
    // border about half opaque (alpha = 255 - the mask's grey).
    QImage overlay(std::max(width() - gutterWidth, 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
    overlay.fill(QColor(0, 0, 0, 255 - 0xAA));
    {
        QPainter mask(&overlay);
        mask.setCompositionMode(QPainter::CompositionMode_Source);
        fw::QPainterGraphics g(mask);
        g.ForeColor = QColor(0, 0, 0, 0);
        g.FillRoundRect(x + 1, y + 1, w - 2, h - 2, 10, 10);
        g.ForeColor = QColor(0, 0, 0, 255 - 0x88);
        g.PenWidth = 2;
        g.PenHeight = 2;
        g.DrawRoundRect(x, y, w, h, 10, 10);
    }
    painter.drawImage(gutterWidth, 0, overlay);
}
