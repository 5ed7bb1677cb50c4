#pragma once
// The cells behind a GapBuffer: one Unicode code point per cell. Offsets and counts are cells.

#include <cstdint>
#include <string>
#include <string_view>

class IBufferStorage {
public:
    virtual ~IBufferStorage() = default;

    // The lowest 8 bits of the code in cell index.
    virtual int32_t ByteAt(int32_t index) const = 0;
    // Copies count cells of source from sourceOffset to targetOffset of this storage; the
    // source may be this storage, with overlapping ranges.
    virtual void Copy(const IBufferStorage &source, int32_t sourceOffset, int32_t targetOffset, int32_t count) = 0;
    virtual int32_t Size() const = 0;
    virtual void setSize(int32_t n) = 0;
    // The text of the cells offset to offset + length - 1.
    virtual std::u32string StringValue(int32_t offset, int32_t length) const = 0;
    // Writes the first length characters of text into the cells from offset.
    virtual void setStringValue(int32_t offset, int32_t length, std::u32string_view text) = 0;
};
