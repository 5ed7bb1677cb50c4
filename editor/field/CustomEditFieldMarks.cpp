// What the control lays over the text: folding, bracket matching, indentation, autocomplete
// and placeholders, bookmarks and line icons, highlighted ranges, dirty lines and symbols.

#include "editor/field/CustomEditField.h"

#include "editor/model/CharSelection.h"
#include "editor/model/CharSelectionManager.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextSegment.h"
#include "editor/syntax/DocumentSymbol.h"

#include <algorithm>

// ---- folding ------------------------------------------------------------------------------------

void CustomEditField::ToggleLineFold(int32_t line)
{
    if (!mEnablelinefoldings || !lines())
        return;
    if (lines()->toggleLineFolding(line) >= 0) {
        InvalidateAllLines();
        Redraw();
    }
}

void CustomEditField::FoldBlockAtCaretPos()
{
    const int32_t start = OpeningBlockLineForLine(mCaretline);
    if (start >= 0)
        ToggleLineFold(start);
}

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
    if (!lines())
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
    if (item->isBlockStart)
        return line;
    return mLines->previousBlockStartLine(line, true);
}

void CustomEditField::CreateMouseOverBlockHighlight(int32_t)
{
}

// ---- brackets -----------------------------------------------------------------------------------

namespace {
constexpr std::u32string_view kOpeners = U"([{";
constexpr std::u32string_view kClosers = U")]}";
} // namespace

bool CustomEditField::IsBlockChar(std::u32string_view s)
{
    return s.size() == 1 && (kOpeners.find(s[0]) != kOpeners.npos || kClosers.find(s[0]) != kClosers.npos);
}

int32_t CustomEditField::NextBlockChar(std::u32string_view bracket, int32_t position, std::u32string &match) const
{
    if (bracket.size() != 1 || kOpeners.find(bracket[0]) == kOpeners.npos || !mTextstorage)
        return -1;
    const char32_t open = bracket[0];
    const char32_t close = kClosers[kOpeners.find(open)];
    int32_t depth = 0;
    for (int32_t i = position + 1; i < mTextstorage->Length(); ++i) {
        const char32_t c = mTextstorage->getCharAt(i)[0];
        if (c == open) {
            ++depth;
        } else if (c == close && depth-- == 0) {
            match = std::u32string(1, close);
            return i;
        }
    }
    return -1;
}

int32_t CustomEditField::PreviousBlockChar(std::u32string_view bracket, int32_t position, std::u32string &match) const
{
    if (bracket.size() != 1 || kClosers.find(bracket[0]) == kClosers.npos || !mTextstorage)
        return -1;
    const char32_t close = bracket[0];
    const char32_t open = kOpeners[kClosers.find(close)];
    int32_t depth = 0;
    for (int32_t i = std::min(position, mTextstorage->Length()) - 1; i >= 0; --i) {
        const char32_t c = mTextstorage->getCharAt(i)[0];
        if (c == close) {
            ++depth;
        } else if (c == open && depth-- == 0) {
            match = std::u32string(1, open);
            return i;
        }
    }
    return -1;
}

std::u32string CustomEditField::Reverse(std::u32string_view s)
{
    return std::u32string(s.rbegin(), s.rend());
}

void CustomEditField::HighlightClosingBlock(std::u32string_view bracket, int32_t position)
{
    std::u32string match;
    const int32_t found = NextBlockChar(bracket, position, match);
    if (found >= 0)
        emit BlockCharsMatched(std::u32string(bracket), position, match, found);
}

void CustomEditField::HighlightOpeningBlock(std::u32string_view bracket, int32_t position)
{
    std::u32string match;
    const int32_t found = PreviousBlockChar(bracket, position, match);
    if (found >= 0)
        emit BlockCharsMatched(match, found, std::u32string(bracket), position);
}

void CustomEditField::PaintHighlightedBlock(fw::Graphics &)
{
}

// ---- indentation --------------------------------------------------------------------------------

bool CustomEditField::IndentLine_private(int32_t, bool)
{
    return false;
}

std::u32string CustomEditField::indentStr(int32_t n)
{
    return n <= 0 ? std::u32string() : std::u32string(std::size_t(n), U'\t');
}

void CustomEditField::ReindentText()
{
    ReindentText(0, LineCount() - 1);
}

void CustomEditField::ReindentText(int32_t first, int32_t last)
{
    for (int32_t line = std::max(0, first); line <= last && line < LineCount(); ++line)
        IndentLine_private(line, true);
}

void CustomEditField::ReindentLinesFrom(int32_t first, int32_t last)
{
    ReindentText(first, last);
}

// ---- autocomplete and placeholders ---------------------------------------------------------------

std::shared_ptr<TextSegment> CustomEditField::CurrentWord() const
{
    const int32_t start = previousNonAlpha(mCaretPos);
    return std::make_shared<TextSegment>(start, mCaretPos - start);
}

bool CustomEditField::fetchAutocompleteOptions()
{
    if (!AutocompleteOptionsForPrefix || !mTextstorage)
        return false;
    const auto word = CurrentWord();
    mCurrentAutocompleteOptions = AutocompleteOptionsForPrefix(mTextstorage->getText(word->Offset, word->Length()));
    return mCurrentAutocompleteOptions != nullptr;
}

void CustomEditField::AutocompleteEOL()
{
}

void CustomEditField::AutocompleteManual()
{
}

void CustomEditField::AutocompleteOptionSelected(const std::u32string &option)
{
    const auto word = CurrentWord();
    Replace_private(word->Offset, word->Length(), option, -1, false, false);
}

void CustomEditField::AutocompleteCancelled(bool)
{
    trailingSuggestion.clear();
}

void CustomEditField::SelectNextPlaceholder()
{
    for (int32_t line = std::max(0, mCaretline); line < LineCount(); ++line) {
        const auto item = mLines->getLine(line);
        const auto placeholder = item->NextPlaceholderFromOffset(line == mCaretline ? mCaretPos : item->StartOffset() - 1);
        if (placeholder) {
            changeSelection(item->StartOffset() + placeholder->Offset, placeholder->Length(), false);
            Redraw();
            return;
        }
    }
}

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
    for (int32_t line = 0; line < LineCount(); ++line)
        mLines->getLine(line)->setIcon(QImage());
    InvalidateAllLines();
}

// ---- highlighted ranges and dirty lines ----------------------------------------------------------

void CustomEditField::HighlightCharacterRange(int32_t start, int32_t length, Color color, bool rounded)
{
    auto range = std::make_shared<CharSelection>(start, length, LineNumAtCharPos(start),
                                                 LineNumAtCharPos(start + length), color);
    range->Rounded = rounded;
    if (const auto stored = HighlightedRanges()->AddSelection(range))
        for (int32_t line = stored->StartLine; line <= stored->EndLine; ++line)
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

void CustomEditField::LineHighlighted(int32_t)
{
}

void CustomEditField::LineSymbolsRemoved(const fw::Variant &)
{
}

std::vector<std::shared_ptr<DocumentSymbol>> CustomEditField::DocumentSymbols() const
{
    std::vector<std::shared_ptr<DocumentSymbol>> symbols;
    for (int32_t line = 0; line < LineCount(); ++line) {
        const auto item = mLines->getLine(line);
        if (!item->LineSymbols)
            continue;
        for (int i = 0; i < item->LineSymbols->count(); ++i)
            if (auto *symbol = item->LineSymbols->lookup(item->LineSymbols->key(i)).toObject<DocumentSymbol>())
                symbols.push_back(std::shared_ptr<DocumentSymbol>(item->LineSymbols, symbol));
    }
    return symbols;
}

int32_t CustomEditField::SymbolCount() const
{
    return int32_t(DocumentSymbols().size());
}

std::shared_ptr<DocumentSymbol> CustomEditField::SymbolAtLine(int32_t line) const
{
    const auto item = mLines ? mLines->getLine(line) : nullptr;
    if (!item || !item->LineSymbols || item->LineSymbols->count() == 0)
        return nullptr;
    auto *symbol = item->LineSymbols->lookup(item->LineSymbols->key(0)).toObject<DocumentSymbol>();
    return symbol ? std::shared_ptr<DocumentSymbol>(item->LineSymbols, symbol) : nullptr;
}

std::shared_ptr<DocumentSymbol> CustomEditField::CaretSymbol() const
{
    return SymbolAtLine(mCaretline);
}
