#pragma once
// The whole text of one editor as code points with a movable gap, so that edits at or near
// the same place cost little. The line table, the lines and the highlighter share one buffer
// and read it with getText and getCharAt; the editor changes it with setText, replace and
// remove. Offsets and lengths count characters (code points).
//
// Layout: the character at logical offset i is in cell i before the gap and in cell
// i + GapLength() after it. setText stores exactly the text, with an empty gap in its middle.
//
// Gap size: before each edit the gap is brought into bounds that depend on the length L of
// the text, and only then do the removed characters join it.
// - Below 4096 characters: 32..256 cells. Below 32 (or too small for the n new characters)
//   the gap grows to max(n, 256), above 256 it is cut back to max(n, 32).
// - From 4096 characters on: L/128..L/4 cells. Below L/128 (or too small for n) the gap
//   grows to max(n, L/16), above L/4 it is cut back to max(n, L/16). At 4096 the lower bound
//   and the growth meet the small rule's 32 and 256.
// A resize moves the shorter side of the text around the gap, so it costs O(L); for a large
// text about L/20 characters or more must then be inserted or removed (this edit's included)
// before the gap leaves its bounds again, so resizing costs O(1) amortized per character at
// any size, and a gap is kept under a quarter of the text. The storage keeps spare cells at both ends, an eighth of the
// text in all when it reallocates (which copies the text once): the first growth of the gap
// after setText, L/16, fits on either side. Moving the gap costs the characters between the
// old and the new edit position: typing at one place moves nothing, and an empty gap (as
// setText leaves it) moves without moving any character.

#include "editor/model/MemoryBlockStorageWide.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class GapBuffer {
public:
    GapBuffer();

    // Replaces the whole text.
    void setText(std::u32string_view text);
    // The two parts one after the other (as views() gives a text).
    void setText(std::u32string_view first, std::u32string_view second);
    // The same from UTF-16, decoded straight into the cells (a lone surrogate is kept as the
    // code it has), so a text from a QString is not copied whole on its way in.
    void setText(QStringView text);
    // The same from UTF-8, decoded straight into cells sized once for it, to exactly the
    // characters QString::fromUtf8 gives (bytes that are not well-formed are left to it).
    void setUtf8Text(QByteArrayView utf8);
    // Hands the whole text to rewrite as one run of cells, to change in place; it returns how
    // many characters it kept at the start of the run (at most all), and the text is then those.
    void rewriteInPlace(const std::function<int32_t(char32_t *text, int32_t length)> &rewrite);
    // Replaces the length characters at offset by text; a length running past the end removes
    // up to the end, a negative length removes nothing. Raises OutOfBoundsException when
    // offset < 0 or offset > Length(); the buffer is then unchanged.
    void replace(int32_t offset, int32_t length, std::u32string_view text);
    void insert(int32_t offset, std::u32string_view text) { replace(offset, 0, text); }
    // False, changing nothing, when offset is outside 0..Length() or the buffer is empty.
    bool remove(int32_t offset, int32_t length);

    // The characters offset to offset + length - 1 ("" for length < 1 or an empty buffer).
    // Raises OutOfBoundsException when offset < 0 or offset > Length(). Callers keep the
    // range inside the text.
    std::u32string getText(int32_t offset, int32_t length) const;
    // The same characters appended to text, which may have room for them already.
    void appendText(int32_t offset, int32_t length, std::u32string &text) const;
    // The characters offset to offset + length - 1 in place: the part before the gap and the
    // part after it (either may be empty), valid until the buffer changes. The range is
    // clipped to the text.
    std::pair<std::u32string_view, std::u32string_view> views(int32_t offset, int32_t length) const;
    // The character at index; "" when index lies past the end. Callers pass 0 <= index < Length().
    std::u32string getCharAt(int32_t index) const;
    // The lowest 8 bits of the code of the character at index.
    int32_t getByteAt(int32_t index) const;

    int32_t Length() const { return cells - GapLength(); }
    int32_t GapLength() const { return gapEnd() - gapStart; }
    // "buffer physical: <cells>, logical: <Length>, gap: <GapLength>, lastOp µs: 0"
    QString Stats() const;

protected:
    void checkBounds(int32_t index) const
    {
        if (index < 0 || index > Length()) [[unlikely]]
            raiseOutOfBounds(index);
    }
    void placeGap(int32_t offset);
    void ensureBufferSize(int32_t n);
    std::unique_ptr<MemoryBlockStorageWide> getBufferStorage(int32_t size) const;

    int32_t gapEnd() const { return mgapEnd; }
    // Stores the value, but at most the storage's size.
    void setGapEnd(int64_t value) { mgapEnd = static_cast<int32_t>(value < cells ? value : cells); }
    // Resizes the storage (and keeps cells in step).
    void resizeStorage(int32_t n);

    // Held by its concrete class so that the storage operations of an edit are inlined.
    std::unique_ptr<MemoryBlockStorageWide> buffer;
    int32_t cells = 0; // buffer->Size(), kept here because every operation needs it
    int32_t gapStart = 0;
    int32_t mgapEnd = 0;
    double lastOpMicros = 0;

private:
    [[noreturn, gnu::cold]] void raiseOutOfBounds(int32_t index) const;
};
