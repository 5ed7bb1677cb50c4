#include "editor/model/MemoryBlockStorageWide.h"

#include "framework/Exception.h"

MemoryBlockStorageWide::MemoryBlockStorageWide(int32_t size)
{
    setSize(size);
}

void MemoryBlockStorageWide::raiseOutOfBounds(int32_t index) const
{
    throw fw::OutOfBoundsException(QStringLiteral("Storage cell %1 is outside the block of %2 cells.").arg(index).arg(size_));
}

const MemoryBlockStorageWide *MemoryBlockStorageWide::sameClass(const IBufferStorage &source) const
{
    const auto *src = dynamic_cast<const MemoryBlockStorageWide *>(&source);
    if (!src)
        throw fw::IllegalCastException(QStringLiteral("The source storage is not a MemoryBlockStorageWide."));
    return src;
}

int32_t MemoryBlockStorageWide::ByteAt(int32_t index) const
{
    if (index < 0 || index >= size_)
        raiseOutOfBounds(index);
    return static_cast<int32_t>(*cell(index) & 0xFF);
}

void MemoryBlockStorageWide::setSize(int32_t n)
{
    n = std::max(n, 0);
    // A new block only when the size leaves the current one or would waste over a quarter of
    // it; growth gets an eighth extra, so a buffer that grows by small steps is not copied
    // at each step.
    if (n > capacity_ || n < capacity_ - capacity_ / 4) {
        const int32_t capacity = n > capacity_ ? static_cast<int32_t>(std::min<int64_t>(int64_t(n) + n / 8, INT32_MAX)) : n;
        auto block = capacity > 0 ? std::make_unique_for_overwrite<char32_t[]>(static_cast<std::size_t>(capacity)) : nullptr;
        if (const int32_t keep = std::min(n, size_); keep > 0)
            std::memcpy(block.get(), Storage.get(), static_cast<std::size_t>(keep) * sizeof(char32_t));
        Storage = std::move(block);
        capacity_ = capacity;
    }
    if (n > size_)
        std::memset(cell(size_), 0, static_cast<std::size_t>(n - size_) * sizeof(char32_t));
    size_ = n;
}

std::u32string MemoryBlockStorageWide::StringValue(int32_t offset, int32_t length) const
{
    return std::u32string(StringView(offset, length));
}

void MemoryBlockStorageWide::writeCells(int32_t offset, int32_t n, std::u32string_view text)
{
    if (n <= 0)
        return;
    const int32_t fromText = std::min<int32_t>(n, static_cast<int32_t>(text.size()));
    if (fromText > 0)
        std::memcpy(cell(offset), text.data(), static_cast<std::size_t>(fromText) * sizeof(char32_t));
    if (n > fromText)
        std::memset(cell(offset + fromText), 0, static_cast<std::size_t>(n - fromText) * sizeof(char32_t));
}
