#include "editor/model/ShortLineMemo.h"

#include "editor/model/TextSegments.h"

#include <functional>

struct ShortLineMemo::Entry {
    std::u32string text;
    std::shared_ptr<HighlightContext> open; // holds the key's context: its address stays its own
    Kept kept;
    TextSegments segments;
    bool used = false;
};

ShortLineMemo::ShortLineMemo() = default;
ShortLineMemo::~ShortLineMemo() = default;

size_t ShortLineMemo::slotOf(std::u32string_view text, const HighlightContext *open)
{
    if (text.size() > kLongest)
        return kNone;
    const size_t h = std::hash<std::u32string_view>()(text) ^ (reinterpret_cast<uintptr_t>(open) >> 4) * 0x9E3779B97F4A7C15ull;
    return (h ^ (h >> 32)) == kNone ? 0 : h ^ (h >> 32);
}

const ShortLineMemo::Kept *ShortLineMemo::recall(size_t key, std::u32string_view text, const HighlightContext *open,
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
    // A line not seen before is not kept: the large table is not searched for it.
    if (slots_.empty() || seen_[seenIndex(key)] != tagOf(key))
        return nullptr;
    const Entry &e = slots_[key % kSlots];
    if (!e.used || e.open.get() != open || e.text != text)
        return nullptr;
    ++hits_;
    segments.clear();
    segments.appendPlain(e.segments);
    return &e.kept;
}

void ShortLineMemo::keep(size_t key, std::u32string_view text, const std::shared_ptr<HighlightContext> &open,
                         const TextSegments &segments, const Kept &kept)
{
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
    if (slots_.empty())
        slots_.resize(kSlots);
    Entry &e = slots_[key % kSlots];
    e.text.assign(text);
    e.open = open;
    e.kept = kept;
    e.segments.clearSegments();
    e.segments.appendPlain(segments);
    e.used = true;
}
