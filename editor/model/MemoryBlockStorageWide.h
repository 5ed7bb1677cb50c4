#pragma once
// The storage of the gap buffer: one block of 32-bit cells, each a code point in the
// machine's byte order. The block may hold more than Size() cells, spare ones before the
// first cell and after the last, so that resizing rarely needs a new block, and opening or
// closing cells in the middle moves the shorter of the two sides. Reads and writes are clipped
// at the end of the block; a negative offset raises OutOfBoundsException instead of touching
// memory outside it. A character of code 0 is kept like any other.
//
// The class is final and its per-edit operations are inline: the gap buffer holds its storage
// by this class, so every edit runs without virtual calls.

#include "editor/model/IBufferStorage.h"

#include <algorithm>
#include <cstring>
#include <memory>

class MemoryBlockStorageWide final : public IBufferStorage {
public:
    // A block of size cells, all 0.
    explicit MemoryBlockStorageWide(int32_t size);

    int32_t ByteAt(int32_t index) const override;

    // Raises IllegalCastException for a source of another class; a source of size 0 or a
    // count of 0 copies nothing. The piece is read whole before it is written, so
    // overlapping ranges of one storage copy correctly.
    void Copy(const IBufferStorage &source, int32_t sourceOffset, int32_t targetOffset, int32_t count) override
    {
        const MemoryBlockStorageWide *src = &source == this ? this : sameClass(source);
        if (src->size_ == 0 || count <= 0)
            return;
        src->checkOffset(sourceOffset);
        checkOffset(targetOffset);
        const int32_t n = std::min({count, src->size_ - sourceOffset, size_ - targetOffset});
        if (n == 1) // the gap moving by one character, as when deleting backwards
            *cell(targetOffset) = *src->cell(sourceOffset);
        else if (n > 0)
            std::memmove(cell(targetOffset), src->cell(sourceOffset), static_cast<std::size_t>(n) * sizeof(char32_t));
    }

    int32_t Size() const override { return size_; }
    // Keeps the cells that fit; new cells are 0.
    void setSize(int32_t n) override;
    // Drops every cell and gives n new ones, not cleared, in a block of its own with the spare
    // room setSize gives a growing block (the old block is freed); returns cell 0. The caller
    // writes all n: setting a whole text touches its memory once.
    char32_t *replaceAll(int32_t n);
    // Opens delta cells at cell at (delta > 0), or drops the -delta cells before it
    // (delta < 0); the cells from at on are then found delta cells further. Either the cells
    // before at or those after it move, whichever are fewer (when the block has room on that
    // side). The cells opened are not cleared: the caller writes them or leaves them unused.
    void resizeAt(int32_t at, int32_t delta);
    // Cell 0, to write cells in place (nullptr when there are none); valid until the storage
    // changes.
    char32_t *cells() { return size_ > 0 ? cell(0) : nullptr; }

    // "" for length < 1 or offset >= Size.
    std::u32string StringValue(int32_t offset, int32_t length) const override;
    // The same cells in place, valid until the storage changes.
    std::u32string_view StringView(int32_t offset, int32_t length) const
    {
        if (length < 1 || offset >= size_)
            return {};
        checkOffset(offset);
        return {cell(offset), static_cast<std::size_t>(std::min(length, size_ - offset))};
    }

    // Nothing for length < 1; cells past the text's end (up to length) are written as 0.
    void setStringValue(int32_t offset, int32_t length, std::u32string_view text) override
    {
        if (length < 1)
            return;
        checkOffset(offset);
        const int32_t n = std::min(length, size_ - offset);
        if (n == 1 && !text.empty()) { // typing: one character
            *cell(offset) = text[0];
            return;
        }
        writeCells(offset, n, text);
    }

private:
    char32_t *cell(int32_t index) const { return Storage.get() + front_ + index; }
    void checkOffset(int32_t offset) const
    {
        if (offset < 0) [[unlikely]]
            raiseOutOfBounds(offset);
    }
    [[noreturn, gnu::cold]] void raiseOutOfBounds(int32_t index) const;
    const MemoryBlockStorageWide *sameClass(const IBufferStorage &source) const;
    void writeCells(int32_t offset, int32_t n, std::u32string_view text);

    struct FreeBlock {
        void operator()(char32_t *block) const;
    };
    using Block = std::unique_ptr<char32_t[], FreeBlock>;
    // A block of capacity cells, not cleared.
    static Block allocate(int32_t capacity);

    Block Storage; // capacity_ cells; cell 0 is the front_-th of them, size_ are in use
    int32_t front_ = 0;
    int32_t size_ = 0;
    int32_t capacity_ = 0;
};
