#include "editor/model/LineManager.h"
#include "framework/CooperativeThread.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "framework/Exception.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kLineCountChanged = 1;
constexpr int32_t kLinesChanged = 2;
constexpr int32_t kLinesMoved = 5;
constexpr int32_t kLongestLineChanged = 3;
constexpr int32_t kLineSymbolsRemoved = 4;

bool isLineBreak(char32_t c)
{
    return c == U'\r' || c == U'\n';
}

// The first CR or LF from p on, or end. Opening a large text runs this over all of it, so it
// looks at eight characters a step where it can.
const char32_t *findLineBreak(const char32_t *p, const char32_t *end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi32(U'\n');
    const __m128i cr = _mm_set1_epi32(U'\r');
    while (end - p >= 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 4));
        const __m128i inA = _mm_or_si128(_mm_cmpeq_epi32(a, lf), _mm_cmpeq_epi32(a, cr));
        const __m128i inB = _mm_or_si128(_mm_cmpeq_epi32(b, lf), _mm_cmpeq_epi32(b, cr));
        // Two bits for each of the eight characters.
        if (const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi32(inA, inB))))
            return p + __builtin_ctz(found) / 2;
        p += 8;
    }
#endif
    while (p != end && !isLineBreak(*p))
        ++p;
    return p;
}

} // namespace

LineManager::LineManager(std::shared_ptr<GapBuffer> buffer, int32_t tabWidth)
    : lineEnding(U"\n"), TextStorage(std::move(buffer)), self(this)
{
    if (!TextStorage)
        throw fw::NilObjectException(QStringLiteral("A line table needs a text buffer."));
    setTabWidth(tabWidth);
}

int32_t LineManager::TextLength() const
{
    return TextStorage->Length();
}

void LineManager::setTabWidth(int32_t n)
{
    mTabwidth = n;
    lines.setTabWidth(n);
    // By index, read afresh each pass: another thread may edit the table at a yield. Lines
    // without an object get the width when one is made. The line is held while it yields:
    // the table may pack an object nobody holds.
    for (int32_t i = 0; i < lines.size(); ++i) {
        if (lines.existing(i)) {
            const std::shared_ptr<TextLine> line = lines[i];
            line->setTabWidth(n);
            fw::Yield();
        }
    }
}

// --- messages -----------------------------------------------------------------------------

std::shared_ptr<Message> LineManager::newMessage()
{
    // A message that nobody kept after its delivery is filled anew: typing sends one or two
    // messages per key, and making each would cost more than the rest of the edit.
    if (lastMessage && lastMessage.use_count() == 1) {
        lastMessage->clear();
        return lastMessage;
    }
    lastMessage = std::make_shared<Message>(self, self);
    lastMessage->reserve(3);
    return lastMessage;
}

void LineManager::send(int32_t code, const fw::Variant &a, const fw::Variant &b)
{
    const auto msg = newMessage();
    msg->AddInfo(1, code);
    msg->AddInfo(2, a);
    if (!b.isNil())
        msg->AddInfo(3, b);
    MessageCenter::sendMessage(msg);
}

void LineManager::NotifyLineCountChanged()
{
    send(kLineCountChanged, Count());
}

void LineManager::NotifyLineChangedRange(int32_t first, int32_t count)
{
    send(kLinesChanged, first, count);
}

void LineManager::NotifyLinesMoved(int32_t after, int32_t delta)
{
    if (delta != 0)
        send(kLinesMoved, after, delta);
}

void LineManager::NotifyMaxLineLengthChanged(int32_t index)
{
    send(kLongestLineChanged, index);
}

void LineManager::RemoveLineSymbols(int32_t first, int32_t last)
{
    std::shared_ptr<fw::Dictionary> removed; // made only when a line has symbols
    for (int32_t i = std::max(first, 0); i <= last && i < Count(); ++i) {
        // Only a line with an object can carry symbols.
        const TextLine *line = lines.existing(i);
        if (!line || !line->LineSymbols || line->LineSymbols->count() == 0)
            continue;
        if (!removed)
            removed = std::make_shared<fw::Dictionary>();
        removed->setValue(fw::Variant(lines[i]), fw::Variant());
    }
    if (!removed)
        return;
    const auto msg = newMessage();
    msg->AddInfo(1, kLineSymbolsRemoved);
    msg->AddInfo(2, fw::Variant(removed));
    // A large edit should not stop for the editor's symbol bookkeeping.
    if (int64_t(last) - first <= 2)
        MessageCenter::sendMessage(msg);
    else
        MessageCenter::queueMessage(msg);
}

void LineManager::MarkAllLinesAsChanged()
{
    NotifyLineChangedRange(0, Count());
}

void LineManager::clearDirtyLines()
{
    for (int32_t i = 0; i < lines.size(); ++i) {
        if (TextLine *line = lines.existing(i)) {
            line->isDirty = false;
            fw::Yield();
        }
    }
}

// --- the table ----------------------------------------------------------------------------

std::shared_ptr<TextLine> LineManager::getLine(int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return lines[index];
}

std::shared_ptr<TextLine> LineManager::getLongestLine() const
{
    return getLine(longestLineIndex);
}

void LineManager::appendLine(int32_t offset, int32_t length, int32_t delimiter)
{
    lines.push_back(offset, length, delimiter);
    if (length > longestLineLength) {
        longestLineIndex = Count() - 1;
        longestLineLength = length;
        NotifyMaxLineLengthChanged(longestLineIndex);
    }
}

void LineManager::insertLine(int32_t index, int32_t offset, int32_t length, int32_t delimiter,
                             std::shared_ptr<TextLine> line)
{
    if (line)
        lines.insert(index, std::move(line));
    else
        lines.insert(index, offset, length, delimiter);
    // The recorded longest line moves up with the lines after the new one.
    if (longestLineIndex >= index)
        ++longestLineIndex;
    if (length > longestLineLength) {
        longestLineIndex = index;
        longestLineLength = length;
        NotifyMaxLineLengthChanged(longestLineIndex);
    }
}

void LineManager::removeLine(int32_t index)
{
    RemoveLineSymbols(index, index);
    lines.erase(index, index + 1);
    if (index == longestLineIndex)
        needsLongestRescan = true;
    else if (index < longestLineIndex)
        --longestLineIndex;
}

void LineManager::RemoveLineSlice(int32_t from, int32_t to)
{
    const int32_t c = Count();
    if (from < 0)
        from += c;
    if (to < 1)
        to += c;
    if (from >= to)
        return;
    RemoveLineSymbols(from, to - 1);
    if (from <= longestLineIndex && longestLineIndex <= to)
        needsLongestRescan = true;
    // The recorded longest line moves down with the lines after the slice.
    if (longestLineIndex >= to)
        longestLineIndex -= to - from;
    lines.erase(from, std::min(to, c));
}

void LineManager::rescanLengths()
{
    // The store knows the longest line of each run: no line is visited but those of one run.
    longestLineIndex = lines.firstLongest();
    longestLineLength = longestLineIndex >= 0 ? lines.lengthOf(longestLineIndex) : -1;
    needsLongestRescan = false;
    if (longestLineIndex >= 0)
        NotifyMaxLineLengthChanged(longestLineIndex);
}

void LineManager::fixOffsets(int32_t index, int32_t start)
{
    // Lazily: the lines after index keep their places relative to each other, so they all
    // move by one amount, which the store applies to one run and leaves pending on the rest.
    if (index < 0 || index >= Count())
        return;
    lines.shift(index, start - lines.startOf(index));
}

void LineManager::setLineLength(int32_t index, int32_t length)
{
    lines.setLength(index, length);
}

// --- scanning -----------------------------------------------------------------------------

void LineManager::FindLineLengths(std::u32string_view text, std::vector<int32_t> &lengths,
                                  std::vector<int32_t> &delimiters)
{
    std::u32string remembered = std::move(lineEnding);
    lineEnding.clear();
    const auto size = static_cast<int32_t>(text.size());
    int32_t start = 0; // the first character of the current line
    for (int32_t i = 0; i < size; ++i) {
        const char32_t c = text[static_cast<std::size_t>(i)];
        if (!isLineBreak(c))
            continue;
        int32_t delimiter = 1;
        const char32_t *found = U"\n";
        if (c == U'\r') {
            if (i + 1 < size && text[static_cast<std::size_t>(i) + 1] == U'\n') {
                delimiter = 2;
                found = U"\r\n";
            } else {
                found = U"\r";
            }
        }
        if (lineEnding.empty())
            lineEnding = found;
        i += delimiter - 1;
        lengths.push_back(i + 1 - start);
        delimiters.push_back(delimiter);
        start = i + 1;
    }
    lengths.push_back(size - start);
    delimiters.push_back(0);
    if (lineEnding.empty())
        lineEnding = remembered.empty() ? std::u32string(U"\n") : std::move(remembered);
}

int32_t LineManager::createLines(int32_t index, int32_t offset, int32_t length, int32_t indent,
                                 int32_t continuedFromLine)
{
    // Lines without state need no object; an indent or a continuation is state.
    const bool plain = indent == 0 && continuedFromLine == -1;
    int32_t made = 0;
    // Plain lines after the last one (a whole text) go to the table a batch at a time.
    const bool appending = plain && index == Count();
    constexpr int32_t kBatch = 512;
    std::array<int32_t, kBatch> batchLengths;
    std::array<uint8_t, kBatch> batchDelimiters;
    int32_t pending = 0;
    int32_t batchOffset = 0;
    const auto flush = [&] {
        const int32_t first = Count();
        lines.append(batchOffset, batchLengths.data(), batchDelimiters.data(), pending);
        for (int32_t k = 0; k < pending; ++k) {
            if (batchLengths[static_cast<std::size_t>(k)] > longestLineLength) {
                longestLineIndex = first + k;
                longestLineLength = batchLengths[static_cast<std::size_t>(k)];
                NotifyMaxLineLengthChanged(longestLineIndex);
            }
        }
        pending = 0;
    };
    const auto add = [&](int32_t start, int32_t lineLength, int32_t delimiter) {
        if (appending) {
            if (pending == 0)
                batchOffset = start;
            batchLengths[static_cast<std::size_t>(pending)] = lineLength;
            batchDelimiters[static_cast<std::size_t>(pending)] = static_cast<uint8_t>(delimiter);
            ++made;
            if (++pending == kBatch)
                flush();
            return;
        }
        std::shared_ptr<TextLine> line;
        if (!plain)
            line = std::make_shared<TextLine>(start, lineLength, delimiter, mTabwidth, indent, continuedFromLine);
        if (Count() - 1 < index + made && !line)
            appendLine(start, lineLength, delimiter);
        else
            insertLine(index + made, start, lineLength, delimiter, std::move(line));
        ++made;
    };
    // The buffer is read in place, the parts before and after its gap, with no copy.
    const auto [front, back] = TextStorage->views(offset, length);
    const auto scanned = static_cast<int32_t>(front.size() + back.size());
    const auto charAt = [&](int32_t i) {
        const auto k = static_cast<std::size_t>(i);
        return k < front.size() ? front[k] : back[k - front.size()];
    };
    std::u32string remembered = std::move(lineEnding);
    lineEnding.clear();
    int32_t start = 0; // the first character of the current line, relative to offset
    int32_t i = 0;
    while (i < scanned) {
        // The piece holding i, searched for the next line break.
        const bool inFront = static_cast<std::size_t>(i) < front.size();
        const std::u32string_view piece = inFront ? front : back;
        const int32_t base = inFront ? 0 : static_cast<int32_t>(front.size());
        const char32_t *end = piece.data() + piece.size();
        const char32_t *p = findLineBreak(piece.data() + (i - base), end);
        i = base + static_cast<int32_t>(p - piece.data());
        if (p == end)
            continue;
        int32_t delimiter = 1;
        if (*p == U'\r' && i + 1 < scanned && charAt(i + 1) == U'\n')
            delimiter = 2;
        if (lineEnding.empty())
            lineEnding = delimiter == 2 ? U"\r\n" : *p == U'\r' ? U"\r" : U"\n";
        i += delimiter;
        add(offset + start, i - start, delimiter);
        start = i;
    }
    if (lineEnding.empty())
        lineEnding = remembered.empty() ? std::u32string(U"\n") : std::move(remembered);
    // The text after the last delimiter is a line of its own only at the end of the table;
    // callers rebuilding lines in the middle pass ranges that end with a delimiter.
    if (Count() + pending - 1 < index + made)
        add(offset + start, length - start, 0);
    if (pending > 0)
        flush();
    return made;
}

void LineManager::setText(int32_t length)
{
    clear();
    NotifyLineChangedRange(0, createLines(0, 0, length, 0, -1));
    NotifyLineCountChanged();
    NotifyMaxLineLengthChanged(longestLineIndex);
}

void LineManager::clear()
{
    RemoveLineSymbols(0, Count() - 1);
    lines.clear();
    longestLineIndex = -1;
    longestLineLength = 0;
    lineEnding = U"\n";
    currentInvisibleLines = -1;
}

// --- finding lines ------------------------------------------------------------------------

int32_t LineManager::getLineNumberForOffset(int32_t offset, int32_t adjust) const
{
    if (offset == 0)
        return 0;
    if (int64_t(offset) == int64_t(adjust) + TextLength()) {
        if (lines.empty())
            return 0;
        return lines.delimiterOf(Count() - 1) < 1 ? Count() - 1 : Count();
    }
    return findLineNumberForOffset(offset);
}

int32_t LineManager::findLineNumberForOffset(int32_t offset) const
{
    // The last line starting at or before offset: what the binary search over the line
    // offsets gives, searched over the runs of the store first.
    return lines.lastStartingAtOrBefore(offset);
}

int32_t LineManager::getNumberOfAffectedLines(int32_t line, int32_t offset, int32_t length) const
{
    if (length == 0)
        return 1;
    if (lines.delimiterOf(line) == 0)
        return 1;
    const int64_t end = int64_t(offset) + length;
    const int32_t lineEnd = lines.endOf(line);
    if (end < lineEnd)
        return 1;
    if (end == lineEnd)
        return 2;
    // end is a position in the text before the edit: search it directly (the end-of-text
    // rule of getLineNumberForOffset looks at the edited text's length).
    return findLineNumberForOffset(static_cast<int32_t>(end)) - line + 1;
}

// --- editing ------------------------------------------------------------------------------

bool LineManager::endsWithLoneCR(int32_t line) const
{
    if (lines.delimiterOf(line) != 1)
        return false;
    const int32_t at = lines.endOf(line) - 1;
    return TextStorage->getByteAt(at) == '\r' && TextStorage->getCharAt(at) == U"\r";
}

void LineManager::replace(int32_t offset, int32_t length, std::u32string_view text)
{
    int32_t line = getLineNumberForOffset(offset, length);
    const int32_t countBefore = Count();
    if (line < 0 || line >= countBefore)
        throw fw::NilObjectException(QStringLiteral("The line table holds no line at offset %1.").arg(offset));
    TextLine *first = lines[line].get();
    const auto n = static_cast<int32_t>(text.size());
    // Where the edit starts inside the line's delimiter: on it (a removed character is a line
    // end), or strictly inside it (between the CR and the LF of a pair).
    const int32_t delimiterStart = first->EndOffset() - first->delimiterLength;
    const bool removesLineEnd = offset >= delimiterStart;
    const bool insideDelimiter = offset > delimiterStart;

    // An LF now at the start of the line right after a line that ends with a lone CR: the two
    // become one CR LF, so the line before is rebuilt as well.
    const bool joinsCR = line > 0 && offset == first->StartOffset() && offset < TextLength()
        && TextStorage->getByteAt(offset) == '\n' && TextStorage->getCharAt(offset) == U"\n"
        && endsWithLoneCR(line - 1);
    // Typing or deleting one character that is not a line end only changes one line's length.
    const bool typing = length == 0 && n == 1 && text != lineEnding && !isLineBreak(text[0]) && !insideDelimiter;
    const bool deleting = !typing && length == 1 && n == 0 && !removesLineEnd && !joinsCR;
    // The lines whose text the edit touches; more than one only for the general path.
    const int32_t number = length > 0 ? getNumberOfAffectedLines(line, offset, length) : 1;
    // The first line after those, as numbered before the edit: it and the lines after it
    // only move.
    const int32_t after = line + number;
    // One character typed or deleted is no new text: the delimiter the editor inserts stays.
    const bool singleCharacter = length <= 1 && n <= 1;
    const std::u32string keptLineEnding = singleCharacter ? lineEnding : std::u32string();

    // One line-break character, or one whole line end, removed: the lines it touches are
    // joined in place, so the first keeps its object (icon, indent, marks) and is marked
    // changed. No text came in, so the delimiter the editor inserts stays as well.
    const bool joining = n == 0 && length > 0 && !deleting
        && (length == 1 || (length == first->delimiterLength && offset == delimiterStart));
    if (joining) {
        const std::u32string ending = lineEnding;
        joinLines(joinsCR ? line - 1 : line, line + number - 1, length);
        lineEnding = ending;
        finishEdit(countBefore);
        return;
    }
    if (!typing && !deleting) {
        // Rebuilt lines are new, visible and unfolded: open what folds or hides the old ones
        // first, so no body line is left hidden without its fold.
        unfoldForRebuild(joinsCR ? line - 1 : line, line + number - 1);
        first = lines[line].get();
    }

    std::shared_ptr<HighlightContext> carried = first->Context;
    if (length > 0) {
        // Merge the lines that the removed range touches into the first.
        const TextLine &last = *lines[line + number - 1];
        carried = last.Context;
        setLineLength(line, last.StartOffset() + last.Length() - first->StartOffset());
        lines.setDelimiter(line, last.delimiterLength);
        RemoveLineSlice(line + 1, line + number);
    }

    if (typing) {
        // Typing one character: the line grows by one.
        RemoveLineSymbols(line, line);
        first->textEdited(offset - first->StartOffset(), 0, 1);
        setLineLength(line, first->Length() + 1);
        fixOffsets(line + 1, first->EndOffset());
        NotifyLineChangedRange(line, 1);
        if (first->Length() > longestLineLength) {
            longestLineIndex = line;
            longestLineLength = first->Length();
            NotifyMaxLineLengthChanged(line);
        }
    } else if (deleting) {
        // Deleting one character that is not a line end: the line shrinks by one.
        RemoveLineSymbols(line, line);
        first->textEdited(offset - first->StartOffset(), 1, 0);
        setLineLength(line, first->Length() - 1);
        fixOffsets(line + 1, first->EndOffset());
        NotifyLineChangedRange(line, 1);
        if (line == longestLineIndex)
            needsLongestRescan = true;
    } else {
        if (joinsCR) {
            --line;
            TextLine &before = *lines[line];
            setLineLength(line, before.Length() + first->Length());
            lines.setDelimiter(line, first->delimiterLength);
            RemoveLineSlice(line + 1, line + 2);
            first = &before;
        }
        const int32_t start = first->StartOffset();
        const int32_t newLength = first->Length() + n - length;
        const int32_t indent = first->indent;
        const int32_t continuedFrom = first->isContinuedFromLine;
        removeLine(line);
        const int32_t made = createLines(line, start, newLength, indent, continuedFrom);
        if (newLength != 0)
            fixOffsets(line + made, lines.endOf(std::max(line + made - 1, 0)));
        // The last rebuilt line ends where the old lines ended: it takes the context that was
        // open there, so the highlighter sees whether the line after it must follow.
        if (carried && made > 0)
            lines[line + made - 1]->Context = carried;
        // Told once the table is whole again: the editor may have the caret's line
        // highlighted at once, and the lines after the edit must stand where they are.
        NotifyLinesMoved(after, Count() - countBefore);
        NotifyLineChangedRange(line, made);
        // For a removal the editor is told once more about the line that took the context.
        if (carried && made > 0 && length > 0)
            NotifyLineChangedRange(line + made - 1, 1);
        if (singleCharacter)
            lineEnding = keptLineEnding;
    }

    finishEdit(countBefore);
}

void LineManager::finishEdit(int32_t countBefore)
{
    if (needsLongestRescan)
        rescanLengths();
    if (Count() != countBefore) {
        // The rows after the edit moved; the hidden lines stayed as they were, since the
        // rebuilt ones were unfolded first.
        forgetRows();
        NotifyLineCountChanged();
    }
}

void LineManager::joinLines(int32_t first, int32_t last, int32_t removed)
{
    unfoldForRebuild(first, last);
    TextLine &kept = *lines[first];
    // The removed line break lies at or after the kept line's own line end.
    kept.textChangedFrom(kept.Length() - kept.delimiterLength);
    const TextLine &end = *lines[last];
    const int32_t start = kept.StartOffset();
    const std::shared_ptr<HighlightContext> carried = end.Context;
    // The touched lines less the removed characters, scanned again: one line break fewer, or
    // a CR LF pair that became a lone line break.
    std::vector<int32_t> lengths;
    std::vector<int32_t> delimiters;
    FindLineLengths(TextStorage->getText(start, end.EndOffset() - start - removed), lengths, delimiters);
    // Inside the table the range ends with a line break, so the text after it is empty.
    if (last + 1 < Count()) {
        lengths.pop_back();
        delimiters.pop_back();
    }
    const auto made = static_cast<int32_t>(lengths.size());
    if (made < last - first + 1)
        RemoveLineSlice(first + made, last + 1);
    RemoveLineSymbols(first, first + made - 1);
    int32_t offset = start;
    for (int32_t k = 0; k < made; ++k) {
        TextLine &l = *lines[first + k];
        // A line after the kept one now holds other text.
        if (k > 0)
            l.textChangedFrom(0);
        lines.place(first + k, offset);
        setLineLength(first + k, lengths[static_cast<std::size_t>(k)]);
        lines.setDelimiter(first + k, delimiters[static_cast<std::size_t>(k)]);
        l.isDirty = true; // joined, even when its length came out the same
        offset += l.Length();
        if (first + k == longestLineIndex && l.Length() < longestLineLength)
            needsLongestRescan = true;
    }
    lines[first + made - 1]->Context = carried;
    fixOffsets(first + made, offset);
    NotifyLinesMoved(last + 1, made - (last - first + 1));
    NotifyLineChangedRange(first, made);
    for (int32_t k = 0; k < made && !needsLongestRescan; ++k) {
        if (lines.lengthOf(first + k) > longestLineLength) {
            longestLineIndex = first + k;
            longestLineLength = lines.lengthOf(first + k);
            NotifyMaxLineLengthChanged(longestLineIndex);
        }
    }
}
