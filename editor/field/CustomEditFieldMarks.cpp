// Bookmarks and line icons, highlighted ranges, dirty lines and document symbols.

#include "editor/field/CustomEditField.h"

#include "editor/model/CharSelection.h"
#include "editor/model/CharSelectionManager.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextSegment.h"
#include "editor/syntax/DocumentSymbol.h"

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

void CustomEditField::LineHighlighted(int32_t line)
{
    // The only way a freshly coloured line reaches the screen; no Redraw: the highlighter
    // asks for one when the lines on screen are done.
    InvalidateLine(line);
    // The line's symbols are recorded from here on.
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
