#pragma once
// The highlightings of short lines that a syntax definition has given, kept to be given again
// to a line of the same text that starts in the same open context. A source text repeats many
// of its short lines (braces, blank lines, the lines of its comments, "#endif"): a file of
// C++ headers repeats more than half of them within a few thousand lines.
//
// Only what a line's text and open context decide is kept: the segments (plain ones: a line
// with placeholders or symbols keeps objects of its own, and is not kept here), the context
// left open and the block marks. A definition whose answers depend on nothing else, and never
// change once it is in use, asks for the memo (LineSyntax::memoizesShortLines).
//
// A fixed table, one entry per slot, a new line taking the slot of the one it hashes with: a
// pass over a large text neither grows it nor walks long chains, and a slot reused keeps its
// room. A small table of tags notes the lines seen: a line never seen is not looked for in
// the large table. While few lines are given again (a text that does not repeat), a line is
// kept only when it comes a second time, so that such a text costs a hash and one look in
// the small table per line, not a copy of every line; while many are, every line is kept.
//
// A pass asks once per line and the table is larger than the processor's nearest caches, so
// an entry is one cache line holding the line's whole key, and its text and segments lie
// together in one block of its own: a slot held by another line is told apart without
// reading further, and a line given again is read from two places. Segments that follow each
// other from the line's start, as a definition's usually do, are kept in two words each, so
// that a keep writes and a recall reads fewer cache lines of the block.

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HighlightContext;
class TextSegments;

class ShortLineMemo {
public:
    // The longest line kept, in characters (its line end not counted).
    static constexpr size_t kLongest = 96;
    static constexpr size_t kSlots = 4096;
    // Lines seen once, by a tag of their hash.
    static constexpr size_t kSeen = 16384;

    ShortLineMemo();
    ~ShortLineMemo();

    struct Kept {
        std::shared_ptr<HighlightContext> context;
        bool blockStart = false;
        bool blockEnd = false;
    };

    // The key of text starting in open (its slot and its tag), found once for a recall and the
    // keep after it; none for a text too long to be kept.
    static constexpr size_t kNone = SIZE_MAX;
    static size_t slotOf(std::u32string_view text, const HighlightContext *open);
    // What was kept under key for text starting in open: appends its segments to segments
    // (emptied first); null when nothing is kept for it.
    const Kept *recall(size_t key, std::u32string_view text, const HighlightContext *open,
                       TextSegments &segments) const;
    // Notes a line seen the first time; keeps its highlighting under key when it was seen
    // before and its segments are all plain.
    void keep(size_t key, std::u32string_view text, const std::shared_ptr<HighlightContext> &open,
              const TextSegments &segments, const Kept &kept);

private:
    // Segments of a line kept at most: a short line has far fewer.
    static constexpr size_t kMostSegments = 4096;
    struct alignas(64) Entry {
        size_t key = kNone;
        std::shared_ptr<HighlightContext> open; // holds the key's context: its address stays its own
        Kept kept;
        // The text's characters, then each segment: compact, its style word and its background
        // word with its length in the top byte (its offset is where the one before ended);
        // else four words (offset, length, style words).
        std::unique_ptr<uint32_t[]> block;
        uint16_t textLength = 0;
        uint16_t segmentCount = 0;
        uint16_t room = 0; // of block, in words
        bool compact = false;
    };
    static_assert(sizeof(Entry) == 64);
    static size_t seenIndex(size_t key) { return (key >> 16) % kSeen; }
    static uint16_t tagOf(size_t key) { return uint16_t(key >> 48) | 1; } // 0 marks a free place
    std::vector<uint16_t> seen_; // made at the first line noted
    // Lines looked for and lines given again, lately (halved every kWindow looks).
    static constexpr uint32_t kWindow = 1024;
    mutable uint32_t looks_ = 0;
    mutable uint32_t hits_ = 0;
    mutable bool keepEvery_ = true; // keep lines at their first sighting
    std::vector<Entry> slots_; // made at the first keep
};
