#pragma once
// The whole text of one editor as code points with a movable gap, so that edits at or near
// the same place cost little. The line table, the lines and the highlighter share one buffer
// and read it with getText and getCharAt; the editor changes it with setText, replace and
// remove. Offsets and lengths count characters (code points).
//
// Layout: the character at logical offset i is in cell i before the gap and in cell
// i + GapLength() after it. Before each edit the gap is brought back into 32..256 cells:
// below 32 (or too small for the n new characters) it grows to max(n, 256), above 256 it is
// cut back to max(n, 32); only then do the removed characters join it. A resize moves the
// text after the gap (the storage keeps some spare capacity, so it seldom reallocates).
// setText stores exactly the text, with an empty gap in its middle.

#include "editor/model/MemoryBlockStorageWide.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class GapBuffer {
public:
    GapBuffer();

    // Replaces the whole text.
    void setText(std::u32string_view text);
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
