#include "editor/model/GapBuffer.h"

#include "framework/Exception.h"

#include <algorithm>
#include <cstring>

namespace {
// The bounds of the gap for a text of small (below kLargeText characters) and of large size;
// see GapBuffer.h.
constexpr int32_t kMinGap = 32;
constexpr int32_t kMaxGap = 256;
constexpr int32_t kLargeText = 4096;

struct GapBounds {
    int32_t low;     // a smaller gap grows...
    int32_t grownTo; // ...to this
    int32_t high;    // a larger gap is cut back...
    int32_t cutTo;   // ...to this
};

GapBounds boundsFor(int32_t length)
{
    if (length < kLargeText)
        return {kMinGap, kMaxGap, kMaxGap, kMinGap};
    return {length / 128, length / 16, length / 4, length / 16};
}
}

GapBuffer::GapBuffer() : buffer(getBufferStorage(0))
{
}

std::unique_ptr<MemoryBlockStorageWide> GapBuffer::getBufferStorage(int32_t size) const
{
    return std::make_unique<MemoryBlockStorageWide>(size);
}

void GapBuffer::resizeStorage(int32_t n)
{
    buffer->setSize(n);
    cells = buffer->Size();
}

void GapBuffer::raiseOutOfBounds(int32_t index) const
{
    throw fw::OutOfBoundsException(QStringLiteral("Tried to access the buffer at invalid index.\nLogic length = %1, index = %2")
                                           .arg(Length())
                                           .arg(index));
}

void GapBuffer::setText(std::u32string_view text)
{
    const auto n = static_cast<int32_t>(text.size());
    char32_t *cell = buffer->replaceAll(n);
    if (n > 0)
        std::memcpy(cell, text.data(), text.size() * sizeof(char32_t));
    cells = n;
    gapStart = n / 2;
    mgapEnd = n / 2;
}

void GapBuffer::setText(std::u32string_view first, std::u32string_view second)
{
    const auto n = static_cast<int32_t>(first.size() + second.size());
    char32_t *cell = buffer->replaceAll(n);
    if (!first.empty())
        std::memcpy(cell, first.data(), first.size() * sizeof(char32_t));
    if (!second.empty())
        std::memcpy(cell + first.size(), second.data(), second.size() * sizeof(char32_t));
    cells = n;
    gapStart = n / 2;
    mgapEnd = n / 2;
}

void GapBuffer::setText(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype size = text.size();
    // One pass over the text: a cell for every code unit, the few a surrogate pair leaves over
    // dropped at the end. A block is widened and checked for surrogates in the same loop, of a
    // fixed length so that the compiler makes it a vector loop; a block that has one (rare) is
    // written again a character at a time.
    char32_t *const first = buffer->replaceAll(static_cast<int32_t>(size));
    char32_t *cell = first;
    constexpr qsizetype kBlock = 64;
    qsizetype i = 0;
    const auto slowly = [&](qsizetype end) {
        // Each pair is one character (one may reach into the next block); a lone surrogate
        // is kept as the code it has.
        for (; i < end; ++i) {
            if (i + 1 < size && QChar::isHighSurrogate(p[i]) && QChar::isLowSurrogate(p[i + 1])) {
                *cell++ = QChar::surrogateToUcs4(p[i], p[i + 1]);
                ++i;
            } else {
                *cell++ = p[i];
            }
        }
    };
    while (i + kBlock <= size) {
        // cell lags i by the pairs so far, so the block's cells lie inside the text's.
        unsigned surrogates = 0;
        for (qsizetype k = 0; k < kBlock; ++k) {
            const char16_t c = p[i + k];
            cell[k] = c;
            surrogates |= unsigned((c & 0xF800) == 0xD800);
        }
        if (surrogates) {
            slowly(i + kBlock);
        } else {
            cell += kBlock;
            i += kBlock;
        }
    }
    slowly(size);
    const auto n = static_cast<int32_t>(cell - first);
    if (n < size)
        buffer->setSize(n);
    cells = n;
    gapStart = n / 2;
    mgapEnd = n / 2;
}

namespace {
// The characters of well-formed UTF-8 (every byte not a continuation starts one).
qsizetype countUtf8Characters(const unsigned char *p, qsizetype size)
{
    qsizetype continuations = 0, i = 0;
    // Blocks of 64 bytes in a fixed loop the compiler vectorizes, then eight bytes a step.
    for (; i + 64 <= size; i += 64) {
        unsigned char inBlock = 0;
        for (int k = 0; k < 64; ++k)
            inBlock += (p[i + k] & 0xC0) == 0x80;
        continuations += inBlock;
    }
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        // Bit 7 set and bit 6 clear: 10xxxxxx. A 0 or 1 per byte, summed into the top byte by
        // the multiplication (no population-count instruction is assumed).
        const uint64_t marks = (w & ~(w << 1) & 0x8080808080808080ULL) >> 7;
        continuations += qsizetype((marks * 0x0101010101010101ULL) >> 56);
    }
    for (; i < size; ++i)
        continuations += (p[i] & 0xC0) == 0x80;
    return size - continuations;
}

bool isNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Decodes into out; false at the first sequence that is not well-formed (overlong, a
// surrogate, past U+10FFFF, cut short) or that decodes to a noncharacter: those are left to
// Qt's own decoder, whose answer for them is the one to keep.
bool decodeUtf8(const unsigned char *p, qsizetype size, char32_t *out)
{
    qsizetype i = 0;
    while (i < size) {
        // Plain ASCII runs go a block of 64 bytes a step (fixed loops the compiler vectorizes:
        // the block is checked before it is written, as out has room for characters, not
        // bytes), then eight bytes a step.
        while (i + 64 <= size) {
            unsigned char high = 0;
            for (int k = 0; k < 64; ++k)
                high |= p[i + k];
            if (high & 0x80)
                break;
            for (int k = 0; k < 64; ++k)
                out[k] = p[i + k];
            out += 64;
            i += 64;
        }
        while (i + 8 <= size) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = p[i + k];
            out += 8;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned c = p[i];
        if (c < 0x80) {
            *out++ = c;
            ++i;
            continue;
        }
        const auto follows = [&](qsizetype k) { return i + k < size && (p[i + k] & 0xC0) == 0x80; };
        char32_t code;
        if (c >= 0xC2 && c < 0xE0) {
            if (!follows(1))
                return false;
            code = (char32_t(c & 0x1F) << 6) | (p[i + 1] & 0x3F);
            i += 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            if (!follows(1) || !follows(2) || (c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0))
                return false;
            code = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            i += 3;
        } else if (c >= 0xF0 && c < 0xF5) {
            if (!follows(1) || !follows(2) || !follows(3) || (c == 0xF0 && p[i + 1] < 0x90)
                || (c == 0xF4 && p[i + 1] >= 0x90))
                return false;
            code = (char32_t(c & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12) | (char32_t(p[i + 2] & 0x3F) << 6)
                | (p[i + 3] & 0x3F);
            i += 4;
        } else {
            return false;
        }
        if (isNonCharacter(code))
            return false;
        *out++ = code;
    }
    return true;
}
} // namespace

void GapBuffer::setUtf8Text(QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype size = utf8.size();
    // A leading byte order mark is Qt's to keep or drop.
    const bool bom = size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    const qsizetype n = bom ? -1 : countUtf8Characters(p, size);
    if (n >= 0 && n <= INT32_MAX) {
        char32_t *cell = buffer->replaceAll(static_cast<int32_t>(n));
        if (n == 0 || decodeUtf8(p, size, cell)) {
            cells = static_cast<int32_t>(n);
            gapStart = cells / 2;
            mgapEnd = cells / 2;
            return;
        }
        buffer->replaceAll(0); // the cells go before Qt's copy of the text is made
    }
    setText(QStringView(QString::fromUtf8(utf8)));
}

void GapBuffer::rewriteInPlace(const std::function<int32_t(char32_t *, int32_t)> &rewrite)
{
    const int32_t n = Length();
    if (n == 0)
        return;
    placeGap(n);
    resizeStorage(n);
    const int32_t kept = std::clamp(rewrite(buffer->cells(), n), 0, n);
    if (kept < n)
        resizeStorage(kept);
    gapStart = kept / 2;
    mgapEnd = kept / 2;
}

std::pair<std::u32string_view, std::u32string_view> GapBuffer::views(int32_t offset, int32_t length) const
{
    offset = std::clamp(offset, 0, Length());
    length = std::clamp(length, 0, Length() - offset);
    if (length == 0)
        return {};
    const int32_t end = offset + length;
    if (end <= gapStart)
        return {buffer->StringView(offset, length), {}};
    if (offset >= gapStart)
        return {buffer->StringView(offset + GapLength(), length), {}};
    return {buffer->StringView(offset, gapStart - offset), buffer->StringView(gapEnd(), end - gapStart)};
}

void GapBuffer::replace(int32_t offset, int32_t length, std::u32string_view text)
{
    const auto n = static_cast<int32_t>(text.size());
    checkBounds(offset);
    placeGap(offset);
    ensureBufferSize(n);
    // Room is made before the removed characters join the gap.
    setGapEnd(int64_t(gapEnd()) + std::max(length, 0));
    buffer->setStringValue(offset, n, text);
    gapStart += n;
}

bool GapBuffer::remove(int32_t offset, int32_t length)
{
    if (offset < 0 || offset > Length() || Length() == 0)
        return false;
    replace(offset, length, {});
    return true;
}

void GapBuffer::placeGap(int32_t offset)
{
    if (offset == gapStart && GapLength() > 0)
        return;
    if (cells == 0)
        return;
    if (GapLength() == 0) { // nothing lies between the two places
        gapStart = offset;
        mgapEnd = offset;
        return;
    }
    if (offset < gapStart) {
        const int32_t c = gapStart - offset;
        buffer->Copy(*buffer, offset, offset + GapLength(), c);
        gapStart -= c;
        mgapEnd -= c;
    } else if (const int32_t c = offset - gapStart; c > 0) {
        buffer->Copy(*buffer, gapEnd(), gapStart, c);
        gapStart += c;
        mgapEnd += c;
    }
}

void GapBuffer::ensureBufferSize(int32_t n)
{
    const int32_t gap = GapLength();
    const GapBounds bounds = boundsFor(Length());
    int32_t delta;
    if (gap < n || gap < bounds.low)
        delta = std::max(n, bounds.grownTo) - gap;
    else if (gap > bounds.high)
        delta = std::max(n, bounds.cutTo) - gap;
    else
        return;
    // The cells are opened or dropped at the end of the gap; the shorter side of the text moves.
    buffer->resizeAt(gapEnd(), delta);
    cells = buffer->Size();
    mgapEnd += delta;
}

std::u32string GapBuffer::getText(int32_t offset, int32_t length) const
{
    std::u32string text;
    appendText(offset, length, text);
    return text;
}

void GapBuffer::appendText(int32_t offset, int32_t length, std::u32string &text) const
{
    if (length < 1 || Length() == 0)
        return;
    checkBounds(offset);
    if (int64_t(offset) + length < gapStart) {
        text += buffer->StringView(offset, length);
        return;
    }
    if (offset > gapStart) {
        text += buffer->StringView(offset + GapLength(), length);
        return;
    }
    // The range touches the gap: the part before it, then the part after it, copied once
    // (opening a large text reads all of it so).
    const std::u32string_view before = buffer->StringView(offset, gapStart - offset);
    const int64_t after = int64_t(offset) + length - gapStart;
    const std::u32string_view rest =
        after > 0 ? buffer->StringView(gapEnd(), static_cast<int32_t>(std::min<int64_t>(after, cells - gapEnd())))
                  : std::u32string_view();
    text.reserve(text.size() + before.size() + rest.size());
    text += before;
    text += rest;
}

std::u32string GapBuffer::getCharAt(int32_t index) const
{
    return buffer->StringValue(index < gapStart ? index : index + GapLength(), 1);
}

int32_t GapBuffer::getByteAt(int32_t index) const
{
    return buffer->ByteAt(index < gapStart ? index : index + GapLength());
}

QString GapBuffer::Stats() const
{
    return QStringLiteral("buffer physical: %1, logical: %2, gap: %3, lastOp µs: %4")
        .arg(cells)
        .arg(Length())
        .arg(GapLength())
        .arg(lastOpMicros);
}
