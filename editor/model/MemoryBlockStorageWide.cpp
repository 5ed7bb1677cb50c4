#include "editor/model/MemoryBlockStorageWide.h"

#include "framework/Exception.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {
// Blocks from this size on are asked to be backed by huge pages, so that filling a large
// new block (loading a text, growing the gap) takes a few page faults rather than thousands.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugeBlock = 2 * kHugePage;
}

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

void MemoryBlockStorageWide::FreeBlock::operator()(char32_t *block) const
{
    std::free(block);
}

MemoryBlockStorageWide::Block MemoryBlockStorageWide::allocate(int32_t capacity)
{
    if (capacity <= 0)
        return nullptr;
    std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(char32_t);
    void *block;
    if (bytes >= kHugeBlock) {
        bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        block = std::aligned_alloc(kHugePage, bytes);
        if (block)
            madvise(block, bytes, MADV_HUGEPAGE); // advice only: without huge pages it still works
    } else {
        block = std::malloc(bytes);
    }
    if (!block)
        throw std::bad_alloc();
    return Block(static_cast<char32_t *>(block));
}

void MemoryBlockStorageWide::setSize(int32_t n)
{
    const int32_t old = size_;
    resizeAt(size_, std::max(n, 0) - size_);
    if (size_ > old)
        std::memset(cell(old), 0, static_cast<std::size_t>(size_ - old) * sizeof(char32_t));
}

char32_t *MemoryBlockStorageWide::replaceAll(int32_t n)
{
    n = std::max(n, 0);
    Storage.reset(); // before the new block: the two are never held at once
    capacity_ = static_cast<int32_t>(std::min<int64_t>(int64_t(n) + n / 8, INT32_MAX));
    Storage = allocate(capacity_);
    front_ = (capacity_ - n) / 2;
    size_ = n;
    return n > 0 ? cell(0) : nullptr;
}

void MemoryBlockStorageWide::resizeAt(int32_t at, int32_t delta)
{
    checkOffset(at);
    at = std::min(at, size_);
    delta = std::max(delta, -at);
    if (delta == 0)
        return;
    const int32_t n = size_ + delta;
    const int32_t head = std::min(at, at + delta); // the cells before at that stay
    const int32_t tail = size_ - at;
    const auto bytes = [](int32_t cells) { return static_cast<std::size_t>(cells) * sizeof(char32_t); };
    // In the current block, either the head or the tail moves by delta, whichever is shorter
    // and has room to go; the block stays unless it would be over a quarter empty.
    if (n >= capacity_ - capacity_ / 4) {
        const bool headFits = delta < 0 || front_ >= delta;
        const bool tailFits = front_ + n <= capacity_;
        if (headFits && (head <= tail || !tailFits)) {
            std::memmove(Storage.get() + front_ - delta, cell(0), bytes(head));
            front_ -= delta;
            size_ = n;
            return;
        }
        if (tailFits) {
            std::memmove(cell(at + delta), cell(at), bytes(tail));
            size_ = n;
            return;
        }
    }
    // A new block, an eighth larger than needed when growing, the spare cells split between
    // its two ends; head and tail are copied once, straight to their places.
    const int32_t capacity = delta > 0 ? static_cast<int32_t>(std::min<int64_t>(int64_t(n) + n / 8, INT32_MAX)) : n;
    Block block = allocate(capacity);
    const int32_t front = (capacity - n) / 2;
    if (head > 0)
        std::memcpy(block.get() + front, cell(0), bytes(head));
    if (tail > 0)
        std::memcpy(block.get() + front + at + delta, cell(at), bytes(tail));
    Storage = std::move(block);
    capacity_ = capacity;
    front_ = front;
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
