// Bookmarks and line icons, highlighted ranges, dirty lines and document symbols.

#include "editor/field/CustomEditField.h"

#include "editor/model/CharSelection.h"
#include "editor/model/CharSelectionManager.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextSegment.h"
#include "editor/syntax/DocumentSymbol.h"
#include "framework/CooperativeThread.h"
#include "framework/Dictionary.h"

#include <algorithm>

// ---- bookmarks and line icons --------------------------------------------------------------------

void CustomEditField::AddBookmark(int32_t line)
{
    BookmarkTable().insert(line);
    InvalidateLine(line);
    Redraw();
}

void CustomEditField::ClearBookmark(int32_t line)
{
    if (BookmarkTable().erase(line)) {
        InvalidateLine(line);
        Redraw();
    }
}

void CustomEditField::ClearBookmarks()
{
    BookmarkTable().clear();
    InvalidateAllLines();
    Redraw();
}

bool CustomEditField::LineHasBookmark(int32_t line)
{
    return BookmarkTable().count(line) != 0;
}

std::vector<int32_t> CustomEditField::BookmarkList()
{
    // The table is ordered, so the copy comes sorted.
    return {BookmarkTable().begin(), BookmarkTable().end()};
}

QImage CustomEditField::LineIcon(int32_t line) const
{
    const auto item = mLines ? mLines->getLine(line) : nullptr;
    return item ? item->icon() : QImage();
}

void CustomEditField::setLineIcon(int32_t line, const QImage &picture)
{
    const auto item = lines() ? lines()->getLine(line) : nullptr;
    if (!item)
        return;
    item->setIcon(picture);
    InvalidateLine(line);
    Redraw();
}

void CustomEditField::ClearLineIcons()
{
    // The count is read at every step: the highlighter may run at the yield and change it.
    for (int32_t line = 0; mLines && line < mLines->Count(); ++line, fw::Yield())
        if (const auto item = mLines->getLine(line))
            item->setIcon(QImage());
    InvalidateAllLines();
}

// ---- highlighted ranges and dirty lines ----------------------------------------------------------

void CustomEditField::HighlightCharacterRange(int32_t start, int32_t length, Color color, bool rounded)
{
    const int32_t textLength = TextLength();
    // A negative start or length would give a range that no line or paint pass can place.
    if (start < 0 || length <= 0 || start >= textLength)
        return;
    if (int64_t(start) + length >= textLength)
        length = textLength - start;

    auto range = std::make_shared<CharSelection>();
    range->Offset = start;
    range->setLength(length);
    range->StartLine = LineNumAtCharPos(start);
    range->EndLine = LineNumAtCharPos(start + length);
    range->SelectionColor = color;
    range->Rounded = rounded;
    range->LosesFocus = false;
    if (const auto stored = HighlightedRanges()->AddSelection(range))
        for (int32_t line = stored->StartLine; line <= stored->EndLine; ++line, fw::Yield())
            InvalidateLine(line);
}

void CustomEditField::ClearHighlightedCharacterRanges()
{
    if (HighlightedRanges()->SelectionCount() != 0) {
        HighlightedRanges()->Clear();
        InvalidateAllLines();
    }
}

void CustomEditField::ClearDirtyLines()
{
    if (LineManager *table = lines())
        table->clearDirtyLines();
    InvalidateAllLines();
    Redraw();
}

// ---- document symbols ---------------------------------------------------------------------------

namespace {

// The line's first symbol, as a new object with an absolute offset; null when the line is
// missing or holds none.
std::shared_ptr<DocumentSymbol> firstSymbolCopy(const std::shared_ptr<TextLine> &line)
{
    if (!line || !line->LineSymbols || line->LineSymbols->count() == 0)
        return nullptr;
    const auto *symbol = line->LineSymbols->begin()->value.toObject<DocumentSymbol>();
    if (!symbol)
        return nullptr;
    return std::make_shared<DocumentSymbol>(symbol->Name, line->StartOffset() + symbol->Offset, symbol->Type);
}

} // namespace

bool CustomEditField::rowShowsLineAsItIs(int32_t line) const
{
    // A changed text marks its lines itself (the line table's change message).
    const auto drawn = drawnLooks.find(line);
    if (drawn == drawnLooks.end() || !mLines || fullRefresh)
        return false;
    const auto item = mLines->existingLine(line);
    const auto look = item ? item->lookDigest() : std::nullopt;
    return look && *look == drawn->second;
}

void CustomEditField::LineHighlighted(int32_t line)
{
    // New colours may bring other styles, and with them another width.
    if (mLines && line == mLines->LongestLineIdx())
        onMaxLineLengthChanged(line);
    // A line coloured on screen shows its colours at once, not at the next caret blink. One
    // off the screen needs no mark: what brings it on screen (scrolling, folding, a changed
    // line count) draws every row, and a first pass over a large text would mark every line.
    // A line coloured again as its row shows it (the highlighter also passes over lines whose
    // colours an edit above them could have changed) is left as it is on screen.
    if (const ModifiedLineRange &range = visibleLines();
        line >= range.Offset && line < range.Offset + range.Length() && !rowShowsLineAsItIs(line)) {
        InvalidateLine(line);
        Redraw();
    }
    // A line with symbols keeps its object; one without needs none made to say so.
    auto item = mLines ? mLines->existingLine(line) : nullptr;
    if (!item || !item->LineSymbols || item->LineSymbols->count() == 0)
        return;
    if (!CurrentDocumentSymbols)
        CurrentDocumentSymbols = std::make_shared<fw::Dictionary>();
    CurrentDocumentSymbols->setValue(fw::Variant(std::move(item)), fw::Variant());
}

void CustomEditField::LineSymbolsRemoved(const fw::Variant &lines)
{
    const auto *removed = lines.toObject<fw::Dictionary>();
    if (!CurrentDocumentSymbols || !removed || removed->count() == 0)
        return;
    // A few lines (an edit) come out one by one; a whole text's worth is filtered in one
    // pass, as one removal at a time would cost the size of the record each.
    if (removed->count() <= 3) {
        for (const auto &entry : *removed)
            CurrentDocumentSymbols->remove(entry.key);
        return;
    }
    std::vector<fw::Variant> kept;
    kept.reserve(std::size_t(CurrentDocumentSymbols->count()));
    for (const auto &entry : *CurrentDocumentSymbols)
        if (!removed->hasKey(entry.key))
            kept.push_back(entry.key);
    if (int(kept.size()) == CurrentDocumentSymbols->count())
        return;
    CurrentDocumentSymbols->clear();
    CurrentDocumentSymbols->reserve(int(kept.size()));
    for (const auto &key : kept)
        CurrentDocumentSymbols->setValue(key, fw::Variant());
}

std::optional<std::vector<std::shared_ptr<DocumentSymbol>>> CustomEditField::DocumentSymbols() const
{
    if (!CurrentDocumentSymbols)
        return std::nullopt;
    std::vector<std::shared_ptr<DocumentSymbol>> symbols;
    for (const auto &recorded : *CurrentDocumentSymbols) {
        const auto *line = recorded.key.toObject<TextLine>();
        if (!line || !line->LineSymbols)
            continue;
        const int32_t base = line->StartOffset();
        for (const auto &entry : *line->LineSymbols)
            if (const auto *symbol = entry.value.toObject<DocumentSymbol>())
                symbols.push_back(std::make_shared<DocumentSymbol>(symbol->Name, base + symbol->Offset, symbol->Type));
    }
    return symbols;
}

int32_t CustomEditField::SymbolCount() const
{
    return CurrentDocumentSymbols ? CurrentDocumentSymbols->count() : 0;
}

std::shared_ptr<DocumentSymbol> CustomEditField::SymbolAtLine(int32_t line) const
{
    // Walks out block by block. A loop, not a call per block: a text of many nested or
    // stacked openers would otherwise take a stack frame per opener.
    while (mLines && line >= 0 && line < mLines->Count()) {
        const auto item = mLines->getLine(line);
        if (auto symbol = firstSymbolCopy(item))
            return symbol;
        // An opener on its own line below its declaration.
        if (item->isBlockStart)
            if (auto symbol = firstSymbolCopy(mLines->getLine(line - 1)))
                return symbol;
        const int32_t opener = OpeningBlockLineForLine(line);
        if (opener < 0)
            return nullptr;
        const auto openerLine = mLines->getLine(opener);
        if (!openerLine)
            return nullptr;
        if (auto symbol = firstSymbolCopy(openerLine))
            return symbol;
        if (auto symbol = firstSymbolCopy(mLines->getLine(opener - 1)))
            return symbol;
        // The opener is never below the line; the min keeps the walk going upward anyway.
        line = std::min(opener, line) - 1;
    }
    return nullptr;
}

std::shared_ptr<DocumentSymbol> CustomEditField::CaretSymbol() const
{
    return SymbolAtLine(mCaretline);
}
