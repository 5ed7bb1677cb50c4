// Line folding, the block frame under the mouse, and bracket matching.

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
