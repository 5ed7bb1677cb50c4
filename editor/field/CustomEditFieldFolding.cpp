// Line folding, the block frame under the mouse, and bracket matching.

#include "editor/field/CustomEditField.h"

#include "editor/model/CharSelection.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "framework/Desktop.h"
#include "framework/Dictionary.h"
#include "framework/Graphics.h"

#include <algorithm>

// ---- folding ------------------------------------------------------------------------------------

void CustomEditField::ToggleLineFold(int32_t line)
{
    if (!mEnablelinefoldings || !lines())
        return;
    const int32_t start = lines()->toggleLineFolding(line);
    if (start < 0) {
        // Not foldable (the table may just have dropped an unmatched mark): that line only.
        InvalidateLine(line);
        return;
    }
    // A fold that swallowed the caret puts it where the block is still seen.
    const auto caretLine = lines()->getLine(lines()->getLineNumberForOffset(mCaretPos, 0));
    if (caretLine && !caretLine->visible)
        changeSelection(lines()->getLine(start)->StartOffset(), 0, false);
    InvalidateAllLines();
}

void CustomEditField::FoldBlockAtCaretPos()
{
    if (!mEnablelinefoldings || !lines())
        return;
    const int32_t start = OpeningBlockLineForLine(mCaretline);
    if (start >= 0)
        ToggleLineFold(start);
}

// Any gutter marker may change, also where nothing folds: a block start without an end
// loses its mark.
void CustomEditField::FoldAllLines()
{
    if (!mEnablelinefoldings || !lines())
        return;
    lines()->foldAll();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::UnfoldAllLines()
{
    if (!mEnablelinefoldings || !lines())
        return;
    lines()->unfoldAll();
    InvalidateAllLines();
    Redraw();
}

int32_t CustomEditField::OpeningBlockLineForLine(int32_t line) const
{
    if (!mLines)
        return -1;
    const auto item = mLines->getLine(line);
    if (!item)
        return -1;
    const int32_t above = mLines->previousBlockStartLine(line, true);
    // A block opening inside the block of line 0 answers itself: the whole text is rarely
    // what the caller means.
    if (above <= 0 && item->isBlockStart)
        return line;
    return above;
}

void CustomEditField::CreateMouseOverBlockHighlight(int32_t line)
{
    LineManager *table = lines();
    const auto item = table ? table->getLine(line) : nullptr;
    if (!item)
        return;
    const int32_t start = item->isBlockStart ? line : OpeningBlockLineForLine(line);
    if (start < 0)
        return;
    const int32_t end = table->nextBlockEndLine(start, false);
    if (end < 0)
        return;
    int32_t x = 0;
    int32_t y1 = 0;
    int32_t y2 = 0;
    XYAtCharPos(table->getLine(start)->StartOffset(), start, x, y1);
    XYAtCharPos(table->getLine(end)->StartOffset(), end, x, y2);
    const int32_t rowHeight = TextHeight();
    const int32_t top = y1 - rowHeight - 2;
    const int32_t frameHeight = y2 - y1 + rowHeight + 4;
    // Moving within one block repaints nothing.
    if (MouseOverBlock && MouseOverBlock->value(fw::Variant("y")).toInteger() == top &&
        MouseOverBlock->value(fw::Variant("h")).toInteger() == frameHeight)
        return;
    auto frame = std::make_shared<fw::Dictionary>();
    frame->setValue(fw::Variant("startLine"), fw::Variant(start));
    frame->setValue(fw::Variant("x"), fw::Variant(mLeftMarginOffset - 3));
    frame->setValue(fw::Variant("y"), fw::Variant(top));
    frame->setValue(fw::Variant("w"), fw::Variant(width() - LineNumOffset() - mLeftMarginOffset));
    frame->setValue(fw::Variant("h"), fw::Variant(frameHeight));
    MouseOverBlock = std::move(frame);
    Redraw();
}

void CustomEditField::clearMouseOverBlock()
{
    if (!MouseOverBlock)
        return;
    MouseOverBlock.reset();
    Redraw();
}

// ---- brackets -----------------------------------------------------------------------------------

namespace {
constexpr std::u32string_view kOpeners = U"([{";
constexpr std::u32string_view kClosers = U")]}";

// Whether any of the n cells from p holds a or b; no early exit, and the flags gathered in a
// word (not a bool), so that the compiler does several cells at once.
template <std::size_t n>
bool holdsEither(const char32_t *p, char32_t a, char32_t b)
{
    unsigned any = 0;
    for (std::size_t i = 0; i < n; ++i)
        any |= unsigned(p[i] == a) | unsigned(p[i] == b);
    return any != 0;
}

// Walks the cells away from a bracket (forwards, or backwards from their end): "same" (the
// searched-from kind) adds one to depth, "partner" at depth 0 is the answer, else takes one
// away. The index in cells of the answer, or npos with depth carried on to the next cells.
template <bool forwards>
std::size_t findPartner(std::u32string_view cells, char32_t same, char32_t partner, int32_t &depth)
{
    constexpr std::size_t kStride = 32;
    const std::size_t n = cells.size();
    std::size_t done = 0; // cells looked at, counted from the starting end
    while (done < n) {
        if (n - done >= kStride) {
            const char32_t *block = forwards ? cells.data() + done : cells.data() + n - done - kStride;
            if (!holdsEither<kStride>(block, same, partner)) {
                done += kStride;
                continue;
            }
        }
        const std::size_t i = forwards ? done : n - 1 - done;
        if (cells[i] == partner) {
            if (depth == 0)
                return i;
            --depth;
        } else if (cells[i] == same) {
            ++depth;
        }
        ++done;
    }
    return std::u32string_view::npos;
}
} // namespace

bool CustomEditField::IsBlockChar(std::u32string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char32_t c) {
        return kOpeners.find(c) != kOpeners.npos || kClosers.find(c) != kClosers.npos;
    });
}

// Both searches count every bracket of the one kind in the raw text, strings and comments
// included, as the highlighting does not know about pairs.
int32_t CustomEditField::NextBlockChar(std::u32string_view bracket, int32_t position, std::u32string &match,
                                       int32_t limit) const
{
    match.clear();
    const std::size_t kind = bracket.size() == 1 ? kOpeners.find(bracket[0]) : kOpeners.npos;
    if (kind == kOpeners.npos)
        return -1;
    const char32_t open = kOpeners[kind];
    const char32_t close = kClosers[kind];
    match.assign(1, close);
    if (!mTextstorage || position < 0 || position + 1 >= mTextstorage->Length())
        return -1;
    // The text after the bracket, read in place on either side of the gap.
    const int32_t rest = mTextstorage->Length() - position - 1;
    const auto [front, back] = mTextstorage->views(position + 1, std::min(rest, std::max(limit, 0)));
    int32_t depth = 0;
    if (const std::size_t i = findPartner<true>(front, open, close, depth); i != front.npos)
        return position + 1 + int32_t(i);
    if (const std::size_t i = findPartner<true>(back, open, close, depth); i != back.npos)
        return position + 1 + int32_t(front.size() + i);
    return limit < rest ? -2 : -1;
}

int32_t CustomEditField::PreviousBlockChar(std::u32string_view bracket, int32_t position, std::u32string &match,
                                           int32_t limit) const
{
    match.clear();
    const std::size_t kind = bracket.size() == 1 ? kClosers.find(bracket[0]) : kClosers.npos;
    if (kind == kClosers.npos)
        return -1;
    const char32_t open = kOpeners[kind];
    const char32_t close = kClosers[kind];
    match.assign(1, open);
    if (!mTextstorage || position <= 0 || position > mTextstorage->Length())
        return -1;
    // The text before the bracket, nearest first: the part after the gap, then the one before.
    const int32_t start = position - std::min(position, std::max(limit, 0));
    const auto [front, back] = mTextstorage->views(start, position - start);
    int32_t depth = 0;
    if (const std::size_t i = findPartner<false>(back, close, open, depth); i != back.npos)
        return start + int32_t(front.size() + i);
    if (const std::size_t i = findPartner<false>(front, close, open, depth); i != front.npos)
        return start + int32_t(i);
    return start > 0 ? -2 : -1;
}

// Characters are whole code points here, so reversing never splits one.
std::u32string CustomEditField::Reverse(std::u32string_view s)
{
    return std::u32string(s.rbegin(), s.rend());
}

void CustomEditField::markMatchedBracket(int32_t offset)
{
    if (HighlightMatchingBracketsMode == 0) {
        XYAtCharPos(offset, blockBeginPosX, blockBeginPosY);
        return;
    }
    const int32_t line = LineNumAtCharPos(offset);
    MatchingBlockHighlight = std::make_shared<CharSelection>(offset, 1, line, line, BracketHighlightColor);
    InvalidateLine(line);
}

void CustomEditField::HighlightClosingBlock(std::u32string_view bracket, int32_t position)
{
    std::u32string match;
    const int32_t found = NextBlockChar(bracket, position, match, kTypedBracketReach);
    if (found < 0)
        return;
    markMatchedBracket(found);
    emit BlockCharsMatched(std::u32string(bracket), position, match, found);
}

void CustomEditField::HighlightOpeningBlock(std::u32string_view bracket, int32_t position)
{
    std::u32string match;
    const int32_t found = PreviousBlockChar(bracket, position, match, kTypedBracketReach);
    if (found < 0) {
        // Beyond the reach the opener may still be there: no beep for what was not looked at.
        if (found == -1)
            fw::desktop().beep();
        return;
    }
    markMatchedBracket(found);
    emit BlockCharsMatched(match, found, std::u32string(bracket), position);
}

void CustomEditField::PaintHighlightedBlock(fw::Graphics &g)
{
    if (!HighlightMatchingBrackets || blockBeginPosX < 0)
        return;
    g.PenWidth = 2;
    g.PenHeight = 2;
    g.ForeColor = QColor::fromRgb(0x44, 0x44, 0xFF);
    const int32_t size = g.TextHeight() + 4;
    const double left = blockBeginPosX - 2 - g.StringWidth(QStringLiteral("(")) / 2;
    // An outlined round rectangle whose corners are as large as it is: the oval.
    g.DrawRoundRect(left, blockBeginPosY - g.TextHeight() - 1, size, size, size, size);
    g.PenWidth = 1;
    g.PenHeight = 1;
}

QRect CustomEditField::bracketMarkRect()
{
    // The oval of PaintHighlightedBlock is the editor font's height + 4 across and stands
    // about half a character left of blockBeginPosX; a margin takes the pen and any wider
    // character.
    const int32_t size = TextHeight() + 4;
    return QRect(blockBeginPosX - size, blockBeginPosY - size - 2, 2 * size, size + 8);
}
