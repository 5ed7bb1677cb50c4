#include "editor/model/ShortLineMemo.h"

#include "editor/model/TextSegments.h"

#include <algorithm>
#include <cstring>

namespace {

// Multiplies out to 128 bits and folds the halves: every bit of either word reaches the
// result. Two words of text each step keep the hash to a few cycles for a short line.
inline uint64_t fold(uint64_t a, uint64_t b)
{
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return uint64_t(r) ^ uint64_t(r >> 64);
}

inline uint64_t word(const char32_t *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

constexpr uint64_t kMix0 = 0xA0761D6478BD642Full;
constexpr uint64_t kMix1 = 0xE7037ED1A0B428DBull;
constexpr uint64_t kMix2 = 0x8EBC6AF09C88C6E3ull;

} // namespace

ShortLineMemo::ShortLineMemo() = default;
ShortLineMemo::~ShortLineMemo() = default;

size_t ShortLineMemo::slotOf(std::u32string_view text, const HighlightContext *open)
{
    if (text.size() > kLongest)
        return kNone;
    const char32_t *p = text.data();
    size_t n = text.size();
    uint64_t h = fold(uint64_t(reinterpret_cast<uintptr_t>(open)) ^ kMix0, uint64_t(n) ^ kMix1);
    if (n >= 8) {
        // Two lanes of four characters a step: the multiplies of a step do not wait for each
        // other.
        uint64_t g = h ^ kMix2;
        for (; n >= 8; n -= 8, p += 8) {
            h = fold(word(p) ^ kMix1, word(p + 2) ^ h);
            g = fold(word(p + 4) ^ kMix2, word(p + 6) ^ g);
        }
        h = fold(h ^ kMix1, g ^ kMix0);
    }
    if (n >= 4) {
        h = fold(word(p) ^ kMix1, word(p + 2) ^ h);
        n -= 4;
        p += 4;
    }
    if (n >= 2) {
        h = fold(word(p) ^ kMix2, h ^ kMix0);
        n -= 2;
        p += 2;
    }
    if (n == 1)
        h = fold(uint64_t(*p) ^ kMix2, h ^ kMix1);
    h = fold(h ^ kMix0, kMix1);
    return h == kNone ? 0 : h;
}

// Flattened: the appends of both forms' loops stay inline.
[[gnu::flatten]] const ShortLineMemo::Kept *ShortLineMemo::recall(size_t key, std::u32string_view text, const HighlightContext *open,
                                                 TextSegments &segments) const
{
    if (key == kNone || seen_.empty())
        return nullptr;
    if (++looks_ == kWindow) {
        // One line in eight given again pays for keeping every line.
        keepEvery_ = hits_ * 8 >= looks_;
        looks_ /= 2;
        hits_ /= 2;
    }
    if (slots_.empty())
        return nullptr;
    const Entry &e = slots_[key % kSlots];
    // A line not seen before is not kept: the large table is not searched for it. When it
    // will be kept after its highlighting, its slot is fetched meanwhile.
    if (seen_[seenIndex(key)] != tagOf(key)) {
        if (keepEvery_)
            __builtin_prefetch(&e, 1);
        return nullptr;
    }
    if (e.key != key || e.open.get() != open || e.textLength != text.size()
        || std::memcmp(e.block.get(), text.data(), text.size() * sizeof(char32_t)) != 0)
        return nullptr;
    ++hits_;
    segments.clear();
    segments.reserve(int32_t(e.segmentCount));
    const uint32_t *record = e.block.get() + e.textLength;
    if (e.compact) {
        int32_t offset = 0;
        for (uint32_t i = 0; i < e.segmentCount; ++i, record += 2) {
            const auto length = int32_t(record[1] >> 24);
            segments.appendStyled(offset, length, record[0], record[1] & 0xFFFFFFu);
            offset += length;
        }
    } else {
        for (uint32_t i = 0; i < e.segmentCount; ++i, record += 4)
            segments.appendStyled(int32_t(record[0]), int32_t(record[1]), record[2], record[3]);
    }
    return &e.kept;
}

void ShortLineMemo::keep(size_t key, std::u32string_view text, const std::shared_ptr<HighlightContext> &open,
                         const TextSegments &segments, const Kept &kept)
{
    static_assert(sizeof(char32_t) == sizeof(uint32_t));
    if (key == kNone || !segments.plain())
        return;
    if (seen_.empty())
        seen_.resize(kSeen);
    uint16_t &seen = seen_[seenIndex(key)];
    if (seen != tagOf(key)) {
        seen = tagOf(key);
        if (!keepEvery_)
            return;
    }
    const auto length = uint32_t(text.size());
    const auto count = uint32_t(segments.size());
    if (count > kMostSegments)
        return;
    if (slots_.empty())
        slots_.resize(kSlots);
    Entry &e = slots_[key % kSlots];
    const auto makeRoom = [&](uint32_t words) {
        if (words > e.room) {
            e.room = uint16_t(std::max(words, 64u));
            e.block.reset(new uint32_t[e.room]);
        }
        std::memcpy(e.block.get(), text.data(), length * sizeof(char32_t));
        return e.block.get() + length;
    };
    // Two words a segment while each starts where the one before ended and its length and
    // background fit beside each other; else four.
    uint32_t *record = makeRoom(length + 2 * count);
    bool compact = true;
    for (int32_t i = 0, next = 0; i < int32_t(count); ++i, record += 2) {
        const int32_t n = segments.plainLength(i);
        const uint32_t background = segments.backgroundWord(i);
        if (segments.plainOffset(i) != next || uint32_t(n) > 0xFFu || background > 0xFFFFFFu) {
            compact = false;
            break;
        }
        record[0] = segments.styleWord(i);
        record[1] = background | uint32_t(n) << 24;
        next += n;
    }
    if (!compact) {
        record = makeRoom(length + 4 * count);
        for (int32_t i = 0; i < int32_t(count); ++i, record += 4) {
            record[0] = uint32_t(segments.plainOffset(i));
            record[1] = uint32_t(segments.plainLength(i));
            record[2] = segments.styleWord(i);
            record[3] = segments.backgroundWord(i);
        }
    }
    e.key = key;
    // The same context again (the usual case) is not stored again: no count to move.
    if (e.open != open)
        e.open = open;
    if (e.kept.context != kept.context)
        e.kept.context = kept.context;
    e.kept.blockStart = kept.blockStart;
    e.kept.blockEnd = kept.blockEnd;
    e.textLength = uint16_t(length);
    e.segmentCount = uint16_t(count);
    e.compact = compact;
}
