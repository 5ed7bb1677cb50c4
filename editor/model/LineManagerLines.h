#pragma once
// The store behind the line table: the lines in text order, kept in runs of a few hundred
// lines, so that edits cost the same on a text of any size.
//
// - A line is its start, its Length and its delimiter's length, held in the run's arrays (9
//   bytes a line). Its TextLine object is made the first time someone asks for it (operator[]).
//   Setting a text makes no objects.
// - Objects do not stay for lines that need none. Once the event loop runs again after
//   objects were made, each object that nobody but the table holds and that carries nothing
//   but what a highlighting pass leaves (its segments, open context, block marks) is packed
//   into its slot and dropped: the segments go to the table's pool as 4 bytes each (length
//   and a style number from the table's palette; 2 bytes when both fit a byte), the context
//   becomes a number. Asking for
//   the line again makes an object with the same state; contextOf reads a line's open
//   context from either without making one. storeHighlighting puts a highlighting found for a
//   line without an object straight into that packed form, making none. Lines that were drawn or carry other
//   state (icon, folding, symbols, placeholders, dirty, indent) keep their objects. A line
//   with neither object nor packed state is visible, unfolded, clean and unmarked; peek
//   reads the marks of both kinds without making objects.
// - Adding or removing a line moves only the lines of its run (a run that grows too long is
//   split, one that shrinks to a few lines joins its neighbour).
// - Moving the lines after an edit changes the offsets of the rest of one run; every later
//   run only adds the change to its pending shift, which each line's StartOffset adds on read
//   (an object knows its run through TextLine::run). An object that leaves the store takes
//   its offset as it is then, and keeps it.
// - Each run knows its longest line, so the longest line of the text is found from the runs.
// - The pool counts what is in use in each of its chunks and frees a chunk as soon as nothing
//   in it is: a text highlighted again gives the old segments' room back as it goes. What is
//   left scattered is moved into fresh chunks a slice at a time, one slice per event-loop
//   turn, so that no turn copies the whole pool.
//
// Index look-ups are a binary search over the runs, and O(1) for the run of the last look-up
// or the one after it, so walking the lines in order costs no search.

#include "editor/model/TextLine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QObject;

class LineList {
public:
    LineList();
    // The objects may outlive the store: each takes its offset with it.
    ~LineList();
    LineList(const LineList &) = delete;
    LineList &operator=(const LineList &) = delete;

    int32_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The object of the line at index i (0 <= i < size()), made when it has none yet.
    const std::shared_ptr<TextLine> &operator[](int32_t i) const;
    // The object of the line at i, or null when it has none (also when its state is packed).
    TextLine *existing(int32_t i) const;
    // The same, shared; makes none.
    std::shared_ptr<TextLine> heldObject(int32_t i) const;
    // What folding reads of a line, from its object or its packed state, making no object.
    struct Marks {
        bool visible = true;
        bool folded = false;
        bool isBlockStart = false;
        bool isBlockEnd = false;
    };
    Marks peek(int32_t i) const;
    // The context open at the end of the line at i, from its object or its packed state,
    // making no object; null when none.
    const std::shared_ptr<HighlightContext> &contextOf(int32_t i) const;

    // The range of the line at i, read without making its object.
    int32_t startOf(int32_t i) const;
    int32_t lengthOf(int32_t i) const;
    int32_t endOf(int32_t i) const { return startOf(i) + lengthOf(i); }
    int32_t delimiterOf(int32_t i) const;

    // Puts a line without an object at index i (0 <= i <= size()).
    void insert(int32_t i, int32_t offset, int32_t length, int32_t delimiter);
    void push_back(int32_t offset, int32_t length, int32_t delimiter) { insert(count, offset, length, delimiter); }
    // Puts n lines without objects after the last, the first at offset and each right after
    // the one before (a line's length counts its delimiter): what n push_backs do, a run at a
    // time.
    void append(int32_t offset, const int32_t *lengths, const uint8_t *delimiters, int32_t n);
    // Puts line at index i; it keeps the StartOffset, Length and delimiter it has.
    void insert(int32_t i, std::shared_ptr<TextLine> line);
    // Removes the lines from .. to - 1; each object keeps the StartOffset it had.
    void erase(int32_t from, int32_t to);
    // Drops every line and gives back the memory of the arrays.
    void clear();

    // Moves the lines from i on by delta characters.
    void shift(int32_t i, int32_t delta);
    // Sets the offset of the line at i alone.
    void place(int32_t i, int32_t offset);
    // Sets the Length of the line at i (its object, when it has one, marks itself dirty when
    // the length differs) and keeps its run's longest length.
    void setLength(int32_t i, int32_t length);
    void setDelimiter(int32_t i, int32_t delimiter);
    // The first line of the greatest Length; -1 when there is none.
    int32_t firstLongest() const;
    // The last line whose StartOffset is at most offset; -1 when there is none.
    int32_t lastStartingAtOrBefore(int32_t offset) const;

    // Stores what a highlighting gave the line at i, which has no object, in the packed form
    // packIdle would give an object holding it: its segments (plain, following each other from
    // the line's start), the context open at its end and its block marks. A text's first pass
    // so makes no object for most lines. False, changing nothing, when the line has an object
    // or the result needs one (see pack).
    bool storeHighlighting(int32_t i, const TextSegments &words, const std::shared_ptr<HighlightContext> &context,
                           bool blockStart, bool blockEnd);

    // The tab width given to the objects made from now on.
    void setTabWidth(int32_t n) { tabWidth = n; }
    // Packs the objects that need not stay (see above) now; the table does it by itself once
    // the event loop runs after objects were made. Returns how many objects it dropped.
    int32_t packIdle();
    // The pool's room for packed segments in bytes (what lines gave back included), and the
    // lines that have an object.
    int64_t packedBytes() const { return pool.used() * int64_t(sizeof(uint32_t)); }
    int32_t objectCount() const;
    // The objects made for lines so far.
    int64_t objectsMade() const { return made; }
    // Moving the packed segments into fresh chunks: whether it is under way, and the most
    // segments one slice moved since the table was made (or the figure was last reset).
    bool compacting() const { return compactingPool; }
    int32_t mostMovedInASlice() const { return mostMoved; }
    void resetMostMoved() { mostMoved = 0; }
    // Segments a slice moves at most, besides those of the run it stops in.
    static constexpr int32_t kMovesPerSlice = 1 << 15;

private:
    // A line's packed state while it has no object. Kept apart from the objects, which a
    // first pass makes for few lines: 12 bytes a line are all it writes.
    struct Slot {
        uint32_t segments = 0; // where its segments start in the pool
        uint32_t context = 0; // 0 = none, else contexts[context - 1]
        uint32_t segmentCount : 24 = 0; // at most Pool::kChunk
        uint32_t flags : 8 = 0;
        bool packed() const { return flags & kPacked; }
        // The pool words its segments take.
        uint32_t words() const { return flags & kNarrow ? (segmentCount + 1) / 2 : segmentCount; }
    };
    static constexpr uint8_t kPacked = 1;
    static constexpr uint8_t kHighlighted = 2;
    static constexpr uint8_t kBlockStart = 4;
    static constexpr uint8_t kBlockEnd = 8;
    // Two segments to a pool word (see Pool).
    static constexpr uint8_t kNarrow = 16;

    // The packed segments of all lines: each a 16-bit length and a 16-bit style number, in
    // chunks that are never moved; a line's segments lie in one chunk. A line whose lengths
    // and style numbers all fit in a byte (most lines of most texts) keeps two segments in a
    // word instead, the first in the low half, each its length and its style number a byte:
    // a pass writes half the memory. Each chunk counts its
    // entries in use and is freed when none is left (its number is given out again). When
    // what lines gave back still outweighs what is in use, the chunks of the time are marked
    // old and their segments moved to new ones in slices (see compactSlice).
    class Pool {
    public:
        static constexpr uint32_t kChunk = 1u << 16;
        uint32_t allocate(uint32_t n);
        // Where allocate(n) would put n entries (n > 0) when they fit in the chunk being
        // filled, else null: they can be written there first and allocated once they hold.
        uint32_t *room(uint32_t n) { return fill + n <= kChunk ? chunks[current].data.get() + fill : nullptr; }
        // Allocates the first n entries of a room given.
        uint32_t take(uint32_t n)
        {
            const uint32_t where = current * kChunk + fill;
            fill += n;
            chunks[current].live += n;
            live += n;
            return where;
        }
        uint32_t *at(uint32_t where) { return chunks[where / kChunk].data.get() + where % kChunk; }
        const uint32_t *at(uint32_t where) const { return chunks[where / kChunk].data.get() + where % kChunk; }
        void release(uint32_t where, uint32_t n);
        int64_t used() const { return int64_t(inUse) * kChunk; }
        // What lines gave back is more than half of what they use.
        bool wasteful() const { return used() > 4 * int64_t(kChunk) && 2 * used() > 3 * live; }
        // Marks every chunk old; what is allocated from now on goes to new ones.
        void markOld();
        bool isOld(uint32_t where) const { return chunks[where / kChunk].old; }
        // Old chunks not freed yet.
        int32_t oldLeft() const { return oldChunks; }
        void clear();

    private:
        struct Chunk {
            std::unique_ptr<uint32_t[]> data; // null once freed
            uint32_t live = 0;
            bool old = false;
        };
        std::vector<Chunk> chunks;
        std::vector<uint32_t> freed; // numbers of freed chunks, given out again
        uint32_t current = 0; // the chunk being filled, while fill < kChunk
        uint32_t fill = kChunk; // used entries of it
        int64_t live = 0;
        int32_t inUse = 0;
        int32_t oldChunks = 0;
    };

    struct Run {
        TextLine::RunShift shift; // what its objects point at; index = the run's position
        std::vector<int32_t> offsets; // less the run's pending shift
        std::vector<int32_t> lengths;
        std::vector<uint8_t> delimiters;
        // Empty while no line of the run has an object, else one per line.
        mutable std::vector<std::shared_ptr<TextLine>> objects;
        // Empty while no line of the run has packed state, else one slot per line.
        mutable std::vector<Slot> states;
        // Objects were made in the run since it was last packed.
        mutable bool fresh = false;
        int32_t size() const { return static_cast<int32_t>(offsets.size()); }
    };
    // Lines per run: a run is split past twice this, and joined to a neighbour below a
    // quarter of it. Setting a text fills runs to this.
    static constexpr int32_t kRun = 256;

    // The run holding line i (for i = size(), the last run), and i's place in it. Inline for
    // the lines of the last run looked at: a pass asks about each line several times.
    int32_t runOf(int32_t i) const { return i >= lastFirst && i < lastEnd ? lastRun : findRun(i); }
    int32_t findRun(int32_t i) const;
    // Line i's run and its index there.
    std::pair<Run *, std::size_t> locate(int32_t i) const
    {
        const auto r = static_cast<std::size_t>(runOf(i));
        return {runs[r].get(), static_cast<std::size_t>(i - firsts[r])};
    }
    // The runs or their lines changed: the last run's lines are looked up again.
    void forgetLastRun() const
    {
        lastFirst = 0;
        lastEnd = 0;
    }
    void insertAt(int32_t i, int32_t offset, int32_t length, int32_t delimiter, std::shared_ptr<TextLine> line);
    void addRun(std::size_t at, int32_t first, int32_t shift);
    void splitRun(int32_t r);
    // Joins run r into the run before it (or the one after it into r, for run 0).
    void joinRun(int32_t r);
    void removeRun(int32_t r);
    // The runs from r on learn their new positions.
    void renumber(int32_t r);
    void recomputeLongest(int32_t r);
    static void detach(TextLine &line);
    // Gives back what the slot holds packed.
    void unpackInto(Slot &slot, TextLine &line) const;
    void dropPacked(Slot &slot) const;
    // Packs the object of the run's line k and drops it, unless its state needs the object
    // (Kept) or someone else holds it (Held).
    enum class Packing { Dropped, Kept, Held };
    Packing pack(Run &run, std::size_t k) const;
    // The packed state of the run's line k, the run's slots made when it has none.
    static Slot &stateOf(Run &run, std::size_t k)
    {
        if (run.states.empty())
            run.states.resize(run.offsets.size());
        return run.states[k];
    }
    // The segments can be packed: plain, none too long, following each other from 0.
    static bool packable(const TextSegments &words);
    // The pool entries of words (length and style number each) into out, room for
    // words.size() of them, in the narrow form when they all fit it (then narrow is set);
    // false when they cannot be packed or the palette has no room for a new style.
    bool packedEntries(const TextSegments &words, uint32_t *out, bool &narrow) const;
    enum class Packed { Done, Failed, TooWide };
    // The entries in one form; TooWide when a segment does not fit the narrow one.
    template <bool Narrow>
    Packed packInto(const TextSegments &words, uint32_t *out) const;
    uint32_t contextNumber(const std::shared_ptr<HighlightContext> &context) const
    {
        // Lines in a row mostly end in the same context.
        return !context ? 0 : context.get() == lastContext ? lastContextNumber : numberContext(context);
    }
    uint32_t numberContext(const std::shared_ptr<HighlightContext> &context) const;
    // Replaces what the slot holds packed by the entries, context number and flags.
    void storePacked(Slot &slot, std::vector<uint32_t> &packed, bool narrow, uint32_t context, uint8_t flags) const;
    // The same for a slot holding no segments in the pool, the n entries allocated at where
    // (flags tell their form).
    void setPacked(Slot &slot, uint32_t where, uint32_t n, uint32_t context, uint8_t flags) const;
    // Moves the segments of old chunks into new ones, run after run, for about
    // kMovesPerSlice segments; returns true when no old chunk is left.
    bool compactSlice() const;
    void scheduleCompaction() const;
    // The packing runs from the event loop once objects were made.
    void schedulePacking() const;

    std::vector<std::unique_ptr<Run>> runs;
    std::vector<int32_t> firsts;  // index of the first line of each run
    std::vector<int32_t> shifts;  // pending shift of the offsets of each run's lines
    std::vector<int32_t> longest; // greatest Length of each run's lines
    int32_t count = 0;
    int32_t tabWidth = 0;
    mutable int32_t lastRun = 0; // the run of the last look-up
    // The lines that run holds (up to INT32_MAX for the last run); an empty range when unknown.
    mutable int32_t lastFirst = 0;
    mutable int32_t lastEnd = 0;

    // Packed state: the pool, the styles (TextSegments' two style words) by number, and the
    // open contexts by number.
    mutable Pool pool;
    mutable std::vector<std::pair<uint32_t, uint32_t>> styles;
    mutable std::unordered_map<uint64_t, uint16_t> styleNumbers;
    struct StyleCacheEntry {
        uint64_t key = 0;
        uint16_t number = 0;
        bool valid = false;
    };
    static constexpr int kStyleCacheBits = 8;
    mutable std::array<StyleCacheEntry, 1u << kStyleCacheBits> styleCache{};
    static std::size_t cacheIndex(uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> (64 - kStyleCacheBits); }
    // The number of a style not in the cache, given it when it is new, and cached; UINT32_MAX
    // when the palette is full.
    [[gnu::noinline]] uint32_t styleNumberOf(uint64_t key) const;
    mutable std::vector<std::shared_ptr<HighlightContext>> contexts;
    mutable std::unordered_map<const HighlightContext *, uint32_t> contextNumbers;
    // The context numbered last (contexts stay numbered until clear).
    mutable const HighlightContext *lastContext = nullptr;
    mutable uint32_t lastContextNumber = 0;
    // Receives the queued packing; gone with the table, and the call with it.
    std::unique_ptr<QObject> packer;
    mutable bool packingQueued = false;
    // The sliced moving of the pool: the run the next slice starts at.
    mutable bool compactingPool = false;
    mutable bool compactionQueued = false;
    mutable std::size_t compactRun = 0;
    mutable int32_t mostMoved = 0;
    mutable int64_t made = 0;
};

// Inline: a highlighting pass reads these several times for every line.
inline std::shared_ptr<TextLine> LineList::heldObject(int32_t i) const
{
    const auto [run, k] = locate(i);
    return run->objects.empty() ? nullptr : run->objects[k];
}

inline const std::shared_ptr<HighlightContext> &LineList::contextOf(int32_t i) const
{
    static const std::shared_ptr<HighlightContext> none;
    const auto [run, k] = locate(i);
    if (!run->objects.empty())
        if (const TextLine *line = run->objects[k].get())
            return line->Context;
    if (run->states.empty())
        return none;
    const Slot &slot = run->states[k];
    return slot.context ? contexts[slot.context - 1] : none;
}

inline int32_t LineList::startOf(int32_t i) const
{
    const auto r = static_cast<std::size_t>(runOf(i));
    return runs[r]->offsets[static_cast<std::size_t>(i - firsts[r])] + shifts[r];
}

inline int32_t LineList::lengthOf(int32_t i) const
{
    const auto [run, k] = locate(i);
    return run->lengths[k];
}
