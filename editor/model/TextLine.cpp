#include "editor/model/TextLine.h"
#include "framework/CooperativeThread.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineSyntax.h"

#include <cmath>
#include <limits>

TextLine::TextLine(int32_t offset, int32_t length, int32_t delimiterLength, int32_t tabWidth,
                   int32_t indent, int32_t continuedFromLine)
    : TextSegment(offset, length)
    , delimiterLength(delimiterLength)
    , isContinuedFromLine(continuedFromLine)
    , indent(indent)
{
    setTabWidth(tabWidth);
}

void TextLine::LengthChanged()
{
    isDirty = true;
}

void TextLine::setTabWidth(int32_t n)
{
    TABCHAR = n < 1 ? QString() : QString(n, QLatin1Char(' '));
    // By index, read afresh each pass: another thread may rebuild the line at a yield.
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i]->Width = -1;
        fw::Yield();
    }
}

void TextLine::addWord(std::shared_ptr<TextSegment> segment)
{
    if (segment->Length() != 0)
        words.push_back(std::move(segment));
}

void TextLine::ParseLine(const GapBuffer &buffer, Color colour)
{
    words.clear();
    const std::u32string text = buffer.getText(StartOffset(), Length());
    const auto size = static_cast<int32_t>(text.size());
    auto piece = [&](int32_t offset, int32_t length, int32_t type) {
        addWord(std::make_shared<TextSegment>(offset, length, type, colour, 0, false, false, false));
    };
    // The same pieces as a search for "[ ]|\t|\x0A|(?:\x0D\x0A?)" match after match: each
    // white-space character, and CR LF as one line end.
    int32_t pos = 0;
    for (int32_t i = 0; i < size; ++i) {
        int32_t n = 1;
        int32_t type;
        switch (text[static_cast<std::size_t>(i)]) {
        case U' ':
            type = TypeSpace;
            break;
        case U'\t':
            type = TypeTab;
            break;
        case U'\n':
            type = TypeLineEnd;
            break;
        case U'\r':
            type = TypeLineEnd;
            if (i + 1 < size && text[static_cast<std::size_t>(i) + 1] == U'\n')
                n = 2;
            break;
        default:
            continue;
        }
        piece(pos, i - pos, TypeText);
        piece(i, n, type);
        pos = i + n;
        i += n - 1;
        fw::Yield();
    }
    if (pos < size)
        piece(pos, size - pos, TypeText);
}

std::shared_ptr<HighlightContext> TextLine::Highlight(LineSyntax *definition, const GapBuffer &buffer,
                                                      const std::shared_ptr<HighlightContext> &openContext,
                                                      Color defaultColor)
{
    words.clear();
    placeholders.clear();
    LineSymbols = nullptr;
    highlighted = false;
    if (Length() == 0)
        return nullptr;
    if (!definition) {
        ParseLine(buffer, defaultColor);
        return nullptr;
    }
    // Both texts are handed over shared, so the definition searches them without copies.
    const auto text = std::make_shared<const std::u32string>(buffer.getText(StartOffset(), Length()));
    auto withEnd = std::make_shared<std::u32string>();
    withEnd->reserve(text->size() + 1);
    *withEnd += *text;
    *withEnd += U'\r';
    Context = definition->Highlight(std::shared_ptr<const std::u32string>(std::move(withEnd)), words,
                                    placeholders, openContext);
    // The definition always ends with the segment of the CR added above.
    if (!words.empty())
        words.pop_back();
    isBlockStart = definition->IsBlockStart(*text) != 0;
    isBlockEnd = definition->IsBlockEnd(*text);
    LineSymbols = definition->ScanSymbols(text);
    highlighted = true;
    return Context;
}

void TextLine::AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int32_t lineIndex) const
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::shared_ptr<TextSegment> s = words[i];
        if (s->HasBackgroundColor)
            list.push_back(std::make_shared<CharSelection>(StartOffset() + s->Offset, s->Length(), lineIndex,
                                                           lineIndex, s->BackgroundColor));
        fw::Yield();
    }
}

std::shared_ptr<TextPlaceholder> TextLine::PlaceholderForOffset(int32_t offset) const
{
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
        const std::shared_ptr<TextPlaceholder> p = placeholders[i];
        if (p->InRange(offset - StartOffset()))
            return p;
        fw::Yield();
    }
    return nullptr;
}

std::shared_ptr<TextPlaceholder> TextLine::NextPlaceholderFromOffset(int32_t offset) const
{
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
        const std::shared_ptr<TextPlaceholder> p = placeholders[i];
        if (int64_t(StartOffset()) + p->Offset > offset)
            return p;
        fw::Yield();
    }
    return nullptr;
}

int32_t TextLine::TotalWidth() const
{
    // Truncation, NaN as 0, clamped to the Int32 range.
    if (std::isnan(Width))
        return 0;
    if (Width >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (Width <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Width);
}
