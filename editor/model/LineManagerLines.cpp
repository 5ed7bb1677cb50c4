/*
 * Stores the lines of a table as runs of parallel arrays of offsets, lengths and delimiters, with
 * a TextLine object or a packed slot beside them for lines that need one. operator[] turns a slot
 * into an object, and a queued packIdle turns idle objects back into slots, whose segments lie in
 * a pool as lengths and style numbers. A line starts at its raw offset plus the entry of its run
 * in shifts, so moving the lines after an edit changes the offsets of one run and one number for
 * each later run. The edits keep runs, firsts, shifts and longest matching index by index. A
 * wasteful pool is compacted in slices run from the event loop.
 */
#include "editor/model/LineManagerLines.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>

// The QObject is the context of the queued packing and compaction calls: Qt runs them on the
// thread it lives in and discards those still pending when it is destroyed, so their captured
// pointer to this list does not outlive the list.
LineList::LineList() : packer(std::make_unique<QObject>()) {}

LineList::~LineList()
{
    // Lines that others still hold outlive the runs, so their pointers into them must be cut
    // before the runs are freed.
    clear();
}

// Makes the object on first use. The returned reference points into the run's object vector, which
// inserts, erases and idle packing change or free; a caller that goes on to any of these needs its
// own copy of the shared_ptr. Such a copy also raises the use count, which makes pack leave the
// object in place.
const std::shared_ptr<TextLine> &LineList::operator[](int32_t i) const
{
    const auto [run, k] = locate(i);
    if (run->objects.empty())
        run->objects.resize(run->offsets.size());
    std::shared_ptr<TextLine> &line = run->objects[k];
    if (!line) {
        // The object takes the raw offset and the run: its StartOffset adds the run's shift.
        line = std::make_shared<TextLine>(run->offsets[k], run->lengths[k], run->delimiters[k], tabWidth, 0, -1);
        // The run sits behind a unique_ptr, so this address stays good while runs are inserted or
        // removed around it; the index stored there is what renumber corrects.
        line->run = &run->shift;
        if (!run->states.empty() && run->states[k].packed())
            unpackInto(run->states[k], *line);
        // packIdle skips runs without this mark, so its cost follows the runs in use and not the
        // size of the text.
        run->fresh = true;
        ++made;
        schedulePacking();
    }
    return line;
}

// The raw pointer does not count as a holder: the next idle packing may drop the object, so it
// must not be kept across a return to the event loop.
TextLine *LineList::existing(int32_t i) const
{
    const auto [run, k] = locate(i);
    return run->objects.empty() ? nullptr : run->objects[k].get();
}

// The object answers when there is one, because its slot was emptied when the object was made.
// Scans over all lines use this to avoid making objects.
LineList::Marks LineList::peek(int32_t i) const
{
    const auto [run, k] = locate(i);
    if (!run->objects.empty())
        if (const TextLine *line = run->objects[k].get())
            return {line->visible, line->folded, line->isBlockStart, line->isBlockEnd};
    if (run->states.empty())
        return {};
    const Slot &slot = run->states[k];
    // Visible and not folded can be given as constants: pack keeps the object of a hidden or
    // folded line, so such a line has no packed slot.
    return {true, false, (slot.flags & kBlockStart) != 0, (slot.flags & kBlockEnd) != 0};
}

// ---- Packing ---------------------------------------------------------------------------------

uint32_t LineList::Pool::allocate(uint32_t n)
{
    // A block is not split across chunks: when it does not fit, the rest of the chunk is given up.
    // That is why n may be at most kChunk, which the packing code checks beforehand.
    if (fill + n > kChunk) {
        if (freed.empty()) {
            current = uint32_t(chunks.size());
            chunks.emplace_back();
        } else {
            current = freed.back();
            freed.pop_back();
        }
        // Left uninitialised: a page costs memory only once it is written.
        chunks[current].data.reset(new uint32_t[kChunk]);
        ++inUse;
        fill = 0;
    }
    // Chunk and place in one number: word 10 of chunk 2 is 2 * kChunk + 10, and release finds
    // chunk 2 again by dividing by kChunk.
    const uint32_t where = current * kChunk + fill;
    fill += n;
    chunks[current].live += n;
    live += n;
    return where;
}

void LineList::Pool::release(uint32_t where, uint32_t n)
{
    // A slot without segments has position 0 but owns nothing there; going on could touch a chunk
    // that does not exist.
    if (n == 0)
        return;
    const uint32_t c = where / kChunk;
    Chunk &chunk = chunks[c];
    chunk.live -= n;
    live -= n;
    if (chunk.live != 0)
        return;
    // A fill of kChunk means the chunk is full or was closed by markOld; it is then freed below
    // like any other, and the next allocate picks a new one.
    if (c == current && fill < kChunk) {
        // The chunk being filled starts again from its beginning.
        fill = 0;
        return;
    }
    chunk.data.reset();
    --inUse;
    if (chunk.old) {
        chunk.old = false;
        --oldChunks;
    }
    // The number of the chunk is kept for reuse instead of erasing its entry, since erasing would
    // renumber the later chunks and make the positions stored in slots wrong.
    freed.push_back(c);
}

void LineList::Pool::markOld()
{
    oldChunks = 0;
    for (Chunk &chunk : chunks) {
        chunk.old = chunk.data != nullptr;
        oldChunks += chunk.old ? 1 : 0;
    }
    // Closes the current chunk, which has just been marked old too. Otherwise the first moved
    // segments could land in a chunk that is being emptied.
    fill = kChunk;
}

void LineList::Pool::clear()
{
    std::vector<Chunk>().swap(chunks);
    std::vector<uint32_t>().swap(freed);
    current = 0;
    // Makes the first allocate afterwards open a chunk, as there is none to fill.
    fill = kChunk;
    live = 0;
    inUse = 0;
    oldChunks = 0;
}

// At most one packing call waits at a time, however many objects are made before the event loop
// runs. Without a QCoreApplication nothing is queued and the objects stay until packIdle is called
// directly.
void LineList::schedulePacking() const
{
    if (packingQueued || !QCoreApplication::instance())
        return;
    packingQueued = true;
    auto *self = const_cast<LineList *>(this);
    QMetaObject::invokeMethod(
        packer.get(),
        [self] {
            // Cleared before the work, so that objects made from now on can queue the next pass.
            self->packingQueued = false;
            self->packIdle();
        },
        Qt::QueuedConnection);
}

// Packs what it can in the runs marked fresh, gives back arrays that no longer hold anything, and
// starts a compaction when the pool asks for one. Returns how many objects it dropped.
int32_t LineList::packIdle()
{
    int32_t dropped = 0;
    for (const auto &run : runs) {
        if (!run->fresh)
            continue;
        bool held = false;
        bool kept = false; // objects
        const std::size_t n = run->objects.size();
        for (std::size_t k = 0; k < n; ++k) {
            // The objects were made a while ago and are out of the cache: ask for the ones
            // ahead early.
            if (k + 4 < n)
                if (const TextLine *ahead = run->objects[k + 4].get())
                    for (int part = 0; part < int(sizeof(TextLine)); part += 64)
                        __builtin_prefetch(reinterpret_cast<const char *>(ahead) + part);
            if (run->objects[k]) {
                switch (pack(*run, k)) {
                case Packing::Dropped: ++dropped; break;
                case Packing::Held: held = true; break;
                case Packing::Kept: break;
                }
            }
            // Counts held objects as well as kept ones: pack resets the pointer when it drops an
            // object, so whatever is left here needs the vector.
            kept = kept || run->objects[k];
        }
        // A held object is looked at again after the next objects are made.
        run->fresh = held;
        if (!kept)
            std::vector<std::shared_ptr<TextLine>>().swap(run->objects);
        // Lines without packed state need no slots; an empty vector also lets peek and operator[]
        // skip the lookup.
        if (std::none_of(run->states.begin(), run->states.end(), [](const Slot &slot) { return slot.packed(); }))
            std::vector<Slot>().swap(run->states);
    }
    if (!compactingPool && pool.wasteful()) {
        pool.markOld();
        compactingPool = true;
        compactRun = 0;
        scheduleCompaction();
    }
    return dropped;
}

// Moves a line's state from its object to its slot. Since operator[] later rebuilds the object
// from the arrays, the table's tab width and the slot alone, any field that these do not restore
// must still have its default value, or the object is kept. A new field of TextLine that carries
// state needs a test here.
LineList::Packing LineList::pack(Run &run, std::size_t k) const
{
    std::shared_ptr<TextLine> &object = run.objects[k];
    const TextLine &l = *object;
    // Anything beyond what a highlighting pass leaves keeps the object.
    if (l.folded || !l.visible || l.isDirty || l.LineSymbols || l.indent != 0 || l.isContinuedFromLine != -1
        || l.mIcon || l.mTabWidth != std::max(tabWidth, 0) || l.showInvisible || l.widthPartial || l.Width != 0
        || l.BackgroundColor != 0 || l.TextColor != 0 || l.Type != TextSegment::TypeText || l.Bold
        || l.HasBackgroundColor || l.Italic || l.Underline || !(l.measuredWith == MeasuredFont()) || !l.ID.empty() || l.widthMarks)
        return Packing::Kept;
    const TextSegments &words = l.words;
    if (!packable(words))
        return Packing::Kept;
    // Someone else holds it: the same object must answer while they do.
    if (object.use_count() > 1)
        return Packing::Held;
    // The style numbers, new ones included, before anything is written.
    thread_local std::vector<uint32_t> packed;
    // One word per segment is the wide form's need; the narrow form fills only about half of it.
    packed.resize(size_t(words.size()));
    bool narrow = false;
    if (!packedEntries(words, packed.data(), narrow))
        return Packing::Kept;
    storePacked(stateOf(run, k), packed, narrow, contextNumber(l.Context),
                uint8_t((l.highlighted ? kHighlighted : 0) | (l.isBlockStart ? kBlockStart : 0)
                        | (l.isBlockEnd ? kBlockEnd : 0)));
    // Comes last: l and words refer into the object, and the slot has to be complete before the
    // object goes.
    object.reset();
    return Packing::Dropped;
}

// Tells whether the segments can be rebuilt from their lengths alone. Lengths 4, 1, 7 must start
// at 0, 4 and 5; a gap, an overlap, an empty segment or one longer than 65535 fails.
bool LineList::packable(const TextSegments &words)
{
    const int32_t n = words.size();
    if (!words.plain() || uint32_t(n) > Pool::kChunk)
        return false;
    // The segments must follow each other from the line's start: a packed segment keeps only
    // its length.
    int32_t next = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t length = words.plainLength(i);
        if (words.plainOffset(i) != next || length <= 0 || length > 0xFFFF)
            return false;
        next += length;
    }
    return true;
}

// Writes the segments as entries of length and style number. Narrow puts two in a word, 8 bits for
// each value: length 5 with style 2 is 0x0205, and a following length 3 with style 0 makes the
// word 0x00030205. Wide uses a word per segment with 16 bits each: length 300 with style 2 is
// 0x0002012C.
template <bool Narrow>
LineList::Packed LineList::packInto(const TextSegments &words, uint32_t *out) const
{
    const int32_t n = words.size();
    int32_t next = 0;
    uint32_t pending = 0; // the narrow entry of an even segment, until the odd one joins it
    for (int32_t i = 0; i < n; ++i) {
        // The segments must follow each other from the line's start: a packed segment keeps
        // only its length.
        const int32_t length = words.plainLength(i);
        if (words.plainOffset(i) != next || length <= 0 || length > 0xFFFF)
            return Packed::Failed;
        next += length;
        const uint64_t key = uint64_t(words.styleWord(i)) << 32 | words.backgroundWord(i);
        // A line has few styles and the text few more: most are found in the small cache.
        const StyleCacheEntry &cached = styleCache[cacheIndex(key)];
        uint32_t number = cached.number;
        // Different keys can share a cache place, so the key is compared; valid tells an unused
        // entry from a real key of 0.
        if (!cached.valid || cached.key != key) [[unlikely]] {
            number = styleNumberOf(key);
            // The number does not fit even the wide form, so this ends the attempt instead of
            // asking for the wide one.
            if (number > 0xFFFF)
                return Packed::Failed;
        }
        if constexpr (Narrow) {
            if (uint32_t(length) > 0xFF || number > 0xFF)
                return Packed::TooWide;
            const uint32_t half = uint32_t(length) | number << 8;
            if (i & 1)
                out[i >> 1] = pending | half << 16;
            else
                pending = half;
        } else {
            out[i] = uint32_t(length) | number << 16;
        }
    }
    // With an odd count the last entry has no partner yet: for 3 segments it goes alone into the
    // low half of out[1].
    if constexpr (Narrow)
        if (n & 1)
            out[n >> 1] = pending;
    return Packed::Done;
}

// out needs room for one word per segment even when the result is narrow, because the wide pass
// may follow and overwrites from the start. Styles numbered in the first pass keep their numbers
// and are found again in the second.
bool LineList::packedEntries(const TextSegments &words, uint32_t *out, bool &narrow) const
{
    const int32_t n = words.size();
    // Checked here as well, so that storing a highlighting walks the segments once.
    if (!words.plain() || uint32_t(n) > Pool::kChunk)
        return false;
    // Narrow while every segment fits; from the start again in the wide form once one does not.
    narrow = true;
    switch (packInto<true>(words, out)) {
    case Packed::Done: return true;
    case Packed::Failed: return false;
    case Packed::TooWide: break;
    }
    narrow = false;
    return packInto<false>(words, out) == Packed::Done;
}

// Numbers styles in the order they are first met; the number is the index into styles, from which
// unpackInto reads the pair back. Up to 65536 styles fit (0 to 65535); beyond that a new key gets
// UINT32_MAX and its line cannot be packed.
uint32_t LineList::styleNumberOf(uint64_t key) const
{
    auto it = styleNumbers.find(key);
    if (it == styleNumbers.end()) {
        if (styles.size() > 0xFFFF)
            return UINT32_MAX;
        it = styleNumbers.emplace(key, uint16_t(styles.size())).first;
        styles.emplace_back(uint32_t(key >> 32), uint32_t(key));
    }
    styleCache[cacheIndex(key)] = {key, it->second, true};
    return it->second;
}

// Numbers start at 1, as the size is taken after the push, which leaves 0 for a line without a
// context. contexts holds a reference until clear, so the address used as key cannot be taken over
// by another context meanwhile.
uint32_t LineList::numberContext(const std::shared_ptr<HighlightContext> &context) const
{
    auto it = contextNumbers.find(context.get());
    if (it == contextNumbers.end()) {
        contexts.push_back(context);
        it = contextNumbers.emplace(context.get(), uint32_t(contexts.size())).first;
    }
    lastContext = context.get();
    lastContextNumber = it->second;
    return it->second;
}

void LineList::storePacked(Slot &slot, std::vector<uint32_t> &packed, bool narrow, uint32_t context,
                           uint8_t flags) const
{
    const auto n = uint32_t(packed.size());
    // The old room goes back first, so the new block may reuse it; packed is a separate buffer, so
    // nothing still needed is overwritten.
    dropPacked(slot);
    uint32_t where = 0;
    if (n > 0) {
        // Two narrow entries share a word, rounded up: 5 segments take 3 words.
        const uint32_t used = narrow ? (n + 1) / 2 : n;
        where = pool.allocate(used);
        std::copy_n(packed.data(), used, pool.at(where));
    }
    // The slot is already empty here, so the drop inside setPacked releases nothing a second time.
    setPacked(slot, where, n, context, uint8_t(flags | (narrow && n > 0 ? kNarrow : 0)));
}

void LineList::setPacked(Slot &slot, uint32_t where, uint32_t n, uint32_t context, uint8_t flags) const
{
    dropPacked(slot);
    slot.segments = where;
    slot.segmentCount = n;
    slot.context = context;
    slot.flags = flags;
    // A line with nothing to keep is just a line without an object.
    if (n > 0 || slot.flags || context)
        slot.flags |= kPacked;
}

// Keeps a highlighting without making an object. A line that has its object is refused, since
// state in both places could disagree; the caller must then write to the object. On failure the
// line's slot is left as it was.
bool LineList::storeHighlighting(int32_t i, const TextSegments &words, const std::shared_ptr<HighlightContext> &context,
                                 bool blockStart, bool blockEnd)
{
    const auto [run, k] = locate(i);
    if (!run->objects.empty() && run->objects[k])
        return false;
    const auto flags = uint8_t(kHighlighted | (blockStart ? kBlockStart : 0) | (blockEnd ? kBlockEnd : 0));
    // A line that holds no segments yet (a first pass) has its entries written straight into
    // the pool, in the place they are then allocated at.
    const auto n = uint32_t(words.size());
    if (n > Pool::kChunk)
        return false;
    const bool holdsNone = run->states.empty() || !run->states[k].packed() || run->states[k].segmentCount == 0;
    bool narrow = false;
    // Room is asked for the wide form, the worst case, but only what was used is taken below. If
    // packing fails, nothing has been taken and the pool needs no undoing.
    if (uint32_t *out = holdsNone && n > 0 ? pool.room(n) : nullptr) {
        if (!packedEntries(words, out, narrow))
            return false;
        // The slot held nothing in the pool: what setPacked would give back is nothing.
        Slot &slot = stateOf(*run, k);
        slot.segments = pool.take(narrow ? (n + 1) / 2 : n);
        slot.segmentCount = n;
        slot.context = contextNumber(context);
        slot.flags = uint8_t(flags | kPacked | (narrow ? kNarrow : 0));
        return true;
    }
    thread_local std::vector<uint32_t> packed;
    packed.resize(size_t(n));
    if (!packedEntries(words, packed.data(), narrow))
        return false;
    storePacked(stateOf(*run, k), packed, narrow, contextNumber(context), flags);
    return true;
}

// Rebuilds the offsets by adding up the lengths and empties the slot, so from here on the object
// alone holds the line's state.
void LineList::unpackInto(Slot &slot, TextLine &line) const
{
    if (slot.context)
        line.Context = contexts[slot.context - 1];
    line.highlighted = slot.flags & kHighlighted;
    line.isBlockStart = slot.flags & kBlockStart;
    line.isBlockEnd = slot.flags & kBlockEnd;
    line.words.reserve(int32_t(slot.segmentCount));
    const uint32_t *packed = slot.segmentCount ? pool.at(slot.segments) : nullptr;
    const bool narrow = slot.flags & kNarrow;
    int32_t offset = 0;
    for (uint32_t i = 0; i < slot.segmentCount; ++i) {
        int32_t length;
        uint32_t number;
        if (narrow) {
            // Odd entries are shifted down by 16 bits, and the masks cut off a neighbour in the
            // upper half: 0x00030205 gives length 5, style 2 for entry 0 and length 3, style 0 for
            // entry 1.
            const uint32_t entry = packed[i / 2] >> (i % 2 * 16);
            length = int32_t(entry & 0xFFu);
            number = entry >> 8 & 0xFFu;
        } else {
            length = int32_t(packed[i] & 0xFFFF);
            number = packed[i] >> 16;
        }
        const auto &[style, background] = styles[number];
        line.words.appendStyled(offset, length, style, background);
        offset += length;
    }
    // Must follow the loop, as releasing the last block of a chunk can free the memory that packed
    // points to.
    dropPacked(slot);
}

void LineList::dropPacked(Slot &slot) const
{
    if (slot.packed())
        pool.release(slot.segments, slot.words());
    slot.segments = 0;
    slot.segmentCount = 0;
    slot.context = 0;
    slot.flags = 0;
}

// Moves segments out of old chunks; a chunk is freed when its last block leaves. The limit is
// tested between runs, so a slice can pass it by the rest of one run. Returns true when no old
// chunk is left.
bool LineList::compactSlice() const
{
    if (!compactingPool)
        return true;
    int32_t moved = 0;
    // At most one sweep of the runs per slice: the runs before the cursor have nothing old
    // left, unless an edit joined an unswept run to one of them (then it is swept again).
    for (std::size_t visited = 0; moved < kMovesPerSlice && pool.oldLeft() > 0 && visited < runs.size(); ++visited) {
        if (compactRun >= runs.size())
            compactRun = 0;
        for (Slot &slot : runs[compactRun]->states) {
            if (!slot.packed() || slot.segmentCount == 0 || !pool.isOld(slot.segments))
                continue;
            const uint32_t words = slot.words();
            const uint32_t where = pool.allocate(words);
            std::copy_n(pool.at(slot.segments), words, pool.at(where));
            // Only after the copy, because this release may free the old chunk.
            pool.release(slot.segments, words);
            slot.segments = where;
            moved += int32_t(slot.segmentCount);
        }
        ++compactRun;
    }
    mostMoved = std::max(mostMoved, moved);
    if (pool.oldLeft() > 0)
        return false;
    compactingPool = false;
    return true;
}

// Queues one slice at a time, so other events run between slices. Without a QCoreApplication the
// whole compaction is done at once.
void LineList::scheduleCompaction() const
{
    if (compactionQueued)
        return;
    if (!QCoreApplication::instance()) {
        while (!compactSlice()) {
        }
        return;
    }
    compactionQueued = true;
    auto *self = const_cast<LineList *>(this);
    QMetaObject::invokeMethod(
        packer.get(),
        [self] {
            self->compactionQueued = false;
            if (!self->compactSlice())
                self->scheduleCompaction();
        },
        Qt::QueuedConnection);
}

int32_t LineList::objectCount() const
{
    int32_t n = 0;
    for (const auto &run : runs)
        for (const auto &line : run->objects)
            n += line ? 1 : 0;
    return n;
}

int32_t LineList::delimiterOf(int32_t i) const
{
    const auto [run, k] = locate(i);
    return run->delimiters[k];
}

int32_t LineList::findRun(int32_t i) const
{
    const auto n = static_cast<int32_t>(runs.size());
    const auto found = [&](int32_t r) {
        lastRun = r;
        const int32_t first = firsts[static_cast<std::size_t>(r)];
        lastFirst = r == 0 ? INT32_MIN : first;
        lastEnd = r == n - 1 ? INT32_MAX : first + runs[static_cast<std::size_t>(r)]->size();
        return r;
    };
    // The last run looked at, or the one after it: walks in line order need no search.
    for (int32_t r = lastRun; r < n && r <= lastRun + 1; ++r) {
        const int32_t first = firsts[static_cast<std::size_t>(r)];
        if (i >= first && (i < first + runs[static_cast<std::size_t>(r)]->size() || r == n - 1))
            return found(r);
    }
    const auto it = std::upper_bound(firsts.begin(), firsts.end(), i);
    const int32_t r = std::max(static_cast<int32_t>(it - firsts.begin()) - 1, 0);
    if (n == 0) {
        lastRun = 0;
        return 0;
    }
    return found(r);
}

void LineList::detach(TextLine &line)
{
    // Turns the raw offset into the real start while the run can still be asked for its shift, so
    // a holder of the removed line keeps reading the right start.
    line.Offset = line.StartOffset();
    line.run = nullptr;
}

// Adds an empty run and keeps the four parallel vectors in step. Lines reach their shift through
// the address of the shifts vector and an index, so growing it is harmless, but the indexes after
// at must be renumbered.
void LineList::addRun(std::size_t at, int32_t first, int32_t shift)
{
    auto run = std::make_unique<Run>();
    run->shift.shifts = &shifts;
    run->offsets.reserve(kRun);
    run->lengths.reserve(kRun);
    run->delimiters.reserve(kRun);
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
    // Keeps the cursor on the run it was at; a run added exactly at the cursor is swept next.
    if (compactingPool && at < compactRun)
        ++compactRun;
    firsts.insert(firsts.begin() + static_cast<std::ptrdiff_t>(at), first);
    shifts.insert(shifts.begin() + static_cast<std::ptrdiff_t>(at), shift);
    longest.insert(longest.begin() + static_cast<std::ptrdiff_t>(at), -1);
    renumber(static_cast<int32_t>(at));
    forgetLastRun();
}

void LineList::insert(int32_t i, int32_t offset, int32_t length, int32_t delimiter)
{
    insertAt(i, offset, length, delimiter, nullptr);
}

// Adds n lines that follow each other from offset, without making objects. With offset 100, a
// pending shift of 20 and lengths 10 and 5, the raw offsets are 80 and 90 and the next line starts
// at 115.
void LineList::append(int32_t offset, const int32_t *lengths, const uint8_t *delimiters, int32_t n)
{
    for (int32_t k = 0; k < n;) {
        if (runs.empty() || runs.back()->size() >= kRun)
            addRun(runs.size(), count, 0);
        const std::size_t ru = runs.size() - 1;
        Run &run = *runs[ru];
        const int32_t take = std::min(n - k, kRun - run.size());
        const std::size_t at = run.offsets.size();
        run.offsets.resize(at + std::size_t(take));
        run.lengths.resize(at + std::size_t(take));
        run.delimiters.resize(at + std::size_t(take));
        int32_t raw = offset - shifts[ru];
        int32_t most = longest[ru];
        for (int32_t j = 0; j < take; ++j) {
            const int32_t length = lengths[k + j];
            const uint8_t delimiter = delimiters[k + j];
            run.offsets[at + std::size_t(j)] = raw;
            run.lengths[at + std::size_t(j)] = length;
            run.delimiters[at + std::size_t(j)] = delimiter;
            raw += length;
            most = std::max(most, length);
        }
        longest[ru] = most;
        offset = raw + shifts[ru];
        if (!run.objects.empty())
            run.objects.resize(run.offsets.size());
        if (!run.states.empty())
            run.states.resize(run.offsets.size());
        count += take;
        k += take;
    }
    forgetLastRun();
}

// The values are read before the line is moved away and while it still has its old run, if any,
// for its start.
void LineList::insert(int32_t i, std::shared_ptr<TextLine> line)
{
    const int32_t offset = line->StartOffset();
    const int32_t length = line->Length();
    const int32_t delimiter = line->delimiterLength;
    insertAt(i, offset, length, delimiter, std::move(line));
}

// Puts a line into the run that holds index i. The lines after it only get new indexes; moving
// their offsets is left to the caller, through shift.
void LineList::insertAt(int32_t i, int32_t offset, int32_t length, int32_t delimiter, std::shared_ptr<TextLine> line)
{
    // Lines added at the end fill the last run up to kRun and then start a new one: setting a
    // text neither splits runs nor moves lines.
    if (runs.empty() || (i == count && runs.back()->size() >= kRun))
        addRun(runs.size(), count, 0);
    const int32_t r = runOf(i);
    const auto ru = static_cast<std::size_t>(r);
    Run &run = *runs[ru];
    const auto at = static_cast<std::ptrdiff_t>(i - firsts[ru]);
    const int32_t raw = offset - shifts[ru];
    run.offsets.insert(run.offsets.begin() + at, raw);
    run.lengths.insert(run.lengths.begin() + at, length);
    run.delimiters.insert(run.delimiters.begin() + at, static_cast<uint8_t>(delimiter));
    if (line || !run.objects.empty()) {
        // The new offset is already in, so the vector is brought to the size before it; the insert
        // below then lines it up again.
        if (run.objects.empty())
            run.objects.resize(run.offsets.size() - 1);
        if (line) {
            line->run = &run.shift;
            line->Offset = raw;
            run.fresh = true;
            schedulePacking();
        }
        run.objects.insert(run.objects.begin() + at, std::move(line));
    }
    if (!run.states.empty())
        run.states.insert(run.states.begin() + at, Slot{});
    longest[ru] = std::max(longest[ru], length);
    for (std::size_t k = ru + 1; k < firsts.size(); ++k)
        ++firsts[k];
    ++count;
    forgetLastRun();
    if (run.size() > 2 * kRun)
        splitRun(r);
}

// Takes lines out run by run. from stays the same throughout, because the later lines slide down
// to it: erasing 4 to 13 from runs starting at 0 and 10 takes 6 lines from the first, and the
// second then starts at 4. Offsets of the remaining lines do not move.
void LineList::erase(int32_t from, int32_t to)
{
    from = std::max(from, 0);
    to = std::min(to, count);
    if (from >= to)
        return;
    int32_t r = runOf(from);
    int32_t left = to - from;
    while (left > 0) {
        const auto ru = static_cast<std::size_t>(r);
        Run &run = *runs[ru];
        const int32_t at = from - firsts[ru];
        const int32_t n = std::min(left, run.size() - at);
        bool lostLongest = false;
        // The run needs a new search for its longest length only if a line of that length goes.
        for (int32_t k = at; k < at + n; ++k)
            lostLongest = lostLongest || run.lengths[static_cast<std::size_t>(k)] >= longest[ru];
        const auto b = static_cast<std::ptrdiff_t>(at);
        const auto e = static_cast<std::ptrdiff_t>(at + n);
        if (!run.objects.empty()) {
            for (auto it = run.objects.begin() + b; it != run.objects.begin() + e; ++it)
                if (*it)
                    detach(**it);
            run.objects.erase(run.objects.begin() + b, run.objects.begin() + e);
        }
        if (!run.states.empty()) {
            // Gives the pool room back before the slot disappears; nothing else would release it.
            for (auto it = run.states.begin() + b; it != run.states.begin() + e; ++it)
                dropPacked(*it);
            run.states.erase(run.states.begin() + b, run.states.begin() + e);
        }
        run.offsets.erase(run.offsets.begin() + b, run.offsets.begin() + e);
        run.lengths.erase(run.lengths.begin() + b, run.lengths.begin() + e);
        run.delimiters.erase(run.delimiters.begin() + b, run.delimiters.begin() + e);
        for (std::size_t k = ru + 1; k < firsts.size(); ++k)
            firsts[k] -= n;
        count -= n;
        left -= n;
        if (run.size() == 0) {
            removeRun(r); // the next run is now at r
        } else {
            if (lostLongest)
                recomputeLongest(r);
            ++r;
        }
    }
    // A run left short joins a neighbour, so the runs stay few.
    for (int32_t k = std::max(r - 1, 0); k <= r && k < static_cast<int32_t>(runs.size()); ++k) {
        if (runs.size() > 1 && runs[static_cast<std::size_t>(k)]->size() < kRun / 4) {
            joinRun(k);
            break;
        }
    }
    lastRun = 0;
    forgetLastRun();
}

// The styles and contexts can go because no slot with their numbers is left. A packing or
// compaction call still queued then finds no runs and no compaction under way.
void LineList::clear()
{
    for (const auto &run : runs)
        for (const auto &line : run->objects)
            if (line)
                detach(*line);
    // The memory goes back, not only the lines: a large text's table is not kept for the next.
    std::vector<std::unique_ptr<Run>>().swap(runs);
    std::vector<int32_t>().swap(firsts);
    std::vector<int32_t>().swap(shifts);
    std::vector<int32_t>().swap(longest);
    pool.clear();
    compactingPool = false;
    compactRun = 0;
    std::vector<std::pair<uint32_t, uint32_t>>().swap(styles);
    std::unordered_map<uint64_t, uint16_t>().swap(styleNumbers);
    styleCache = {};
    std::vector<std::shared_ptr<HighlightContext>>().swap(contexts);
    std::unordered_map<const HighlightContext *, uint32_t>().swap(contextNumbers);
    lastContext = nullptr;
    lastContextNumber = 0;
    count = 0;
    lastRun = 0;
    forgetLastRun();
}

void LineList::shift(int32_t i, int32_t delta)
{
    if (delta == 0 || i >= count)
        return;
    const int32_t r = runOf(i);
    const auto ru = static_cast<std::size_t>(r);
    Run &run = *runs[ru];
    const auto at = static_cast<std::size_t>(i - firsts[ru]);
    // Lines before i in the same run must stay, so the pending shift of this run cannot be used
    // and its offsets are changed one by one, in the array and in the objects alike.
    for (std::size_t k = at; k < run.offsets.size(); ++k)
        run.offsets[k] += delta;
    if (!run.objects.empty())
        for (std::size_t k = at; k < run.objects.size(); ++k)
            if (run.objects[k])
                run.objects[k]->Offset += delta;
    // Every later run: its pending shift, read by its lines on demand.
    for (std::size_t k = ru + 1; k < shifts.size(); ++k)
        shifts[k] += delta;
}

// Moves this line alone; keeping the starts in ascending order, which the offset search relies on,
// is up to the caller.
void LineList::place(int32_t i, int32_t offset)
{
    const auto [run, k] = locate(i);
    const int32_t raw = offset - shifts[static_cast<std::size_t>(run->shift.index)];
    run->offsets[k] = raw;
    if (!run->objects.empty() && run->objects[k])
        run->objects[k]->Offset = raw;
}

void LineList::setLength(int32_t i, int32_t length)
{
    const auto [run, k] = locate(i);
    const int32_t old = run->lengths[k];
    if (old == length)
        return;
    // A changed line is dirty, which is state: it gets its object.
    (*this)[i]->setLength(length);
    // Written after the object was made and changed, so a new object starts with the old length
    // and its setLength sees a real change.
    run->lengths[k] = length;
    const auto ru = static_cast<std::size_t>(run->shift.index);
    // Growing to the top or beyond needs no search. Shrinking the longest line does: with lengths
    // 80 and 80, cutting one to 79 must still give 80.
    if (length >= longest[ru])
        longest[ru] = length;
    else if (old >= longest[ru])
        recomputeLongest(run->shift.index);
}

void LineList::setDelimiter(int32_t i, int32_t delimiter)
{
    const auto [run, k] = locate(i);
    run->delimiters[k] = static_cast<uint8_t>(delimiter);
    if (!run->objects.empty() && run->objects[k])
        run->objects[k]->delimiterLength = delimiter;
}

int32_t LineList::firstLongest() const
{
    if (runs.empty())
        return -1;
    const auto most = std::max_element(longest.begin(), longest.end()); // the first of them
    const auto ru = static_cast<std::size_t>(most - longest.begin());
    const auto &lengths = runs[ru]->lengths;
    for (std::size_t k = 0; k < lengths.size(); ++k)
        if (lengths[k] == *most)
            return firsts[ru] + static_cast<int32_t>(k);
    return -1;
}

// Finds the run by real starts, then the line by raw offsets. With a shift of 20 and raw offsets
// 100, 110, 118, offset 131 becomes 111 and gives the second line, which starts at 130. Needs
// ascending starts and no empty run, since the first offset of each probed run is read.
int32_t LineList::lastStartingAtOrBefore(int32_t offset) const
{
    if (runs.empty())
        return -1;
    // The last run whose first line starts at or before offset.
    std::size_t lo = 0;
    std::size_t hi = runs.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (runs[mid]->offsets.front() + shifts[mid] <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return -1;
    const std::size_t ru = lo - 1;
    const auto &offsets = runs[ru]->offsets;
    const int32_t target = offset - shifts[ru]; // compared with the raw offsets of the run
    const auto it = std::upper_bound(offsets.begin(), offsets.end(), target);
    return firsts[ru] + static_cast<int32_t>(it - offsets.begin()) - 1;
}

void LineList::splitRun(int32_t r)
{
    const auto ru = static_cast<std::size_t>(r);
    const int32_t half = runs[ru]->size() / 2;
    // The same pending shift: the raw offsets stay.
    addRun(ru + 1, firsts[ru] + half, shifts[ru]);
    Run &run = *runs[ru];
    Run &next = *runs[ru + 1];
    const auto h = static_cast<std::ptrdiff_t>(half);
    next.offsets.assign(run.offsets.begin() + h, run.offsets.end());
    next.lengths.assign(run.lengths.begin() + h, run.lengths.end());
    next.delimiters.assign(run.delimiters.begin() + h, run.delimiters.end());
    run.offsets.erase(run.offsets.begin() + h, run.offsets.end());
    run.lengths.erase(run.lengths.begin() + h, run.lengths.end());
    run.delimiters.erase(run.delimiters.begin() + h, run.delimiters.end());
    if (!run.objects.empty()) {
        next.objects.assign(std::make_move_iterator(run.objects.begin() + h), std::make_move_iterator(run.objects.end()));
        run.objects.erase(run.objects.begin() + h, run.objects.end());
        // These objects now belong to the new run; the old pointer would give them the shift of
        // the run they left as soon as the two differ.
        for (const auto &line : next.objects)
            if (line)
                line->run = &next.shift;
        next.fresh = run.fresh;
    }
    if (!run.states.empty()) {
        // The copies take over the pool room, so the old slots are erased without releasing it.
        next.states.assign(run.states.begin() + h, run.states.end());
        run.states.erase(run.states.begin() + h, run.states.end());
    }
    recomputeLongest(r);
    recomputeLongest(r + 1);
    forgetLastRun();
}

// Appends run r to the one before it, unless both together exceed the size at which insertAt
// splits. The caller makes sure there are at least two runs.
void LineList::joinRun(int32_t r)
{
    if (r == 0)
        ++r; // run 1 joins run 0
    const auto into = static_cast<std::size_t>(r - 1);
    const auto from = static_cast<std::size_t>(r);
    Run &target = *runs[into];
    Run &source = *runs[from];
    if (target.size() + source.size() > 2 * kRun)
        return;
    // Keeps the real starts: raw 100 under a shift of 30 is 130, so under a target shift of 10 it
    // becomes 120.
    const int32_t rebase = shifts[from] - shifts[into];
    if (!source.objects.empty() || !target.objects.empty()) {
        // The objects and slots are joined before the offsets, whose sizes still tell how many
        // lines each run had.
        target.objects.resize(target.offsets.size());
        source.objects.resize(source.offsets.size());
        for (const auto &line : source.objects) {
            if (line) {
                line->Offset += rebase;
                line->run = &target.shift;
            }
        }
        target.fresh = target.fresh || source.fresh;
        target.objects.insert(target.objects.end(), std::make_move_iterator(source.objects.begin()),
                              std::make_move_iterator(source.objects.end()));
    }
    if (!source.states.empty() || !target.states.empty()) {
        target.states.resize(target.offsets.size());
        source.states.resize(source.offsets.size());
        target.states.insert(target.states.end(), source.states.begin(), source.states.end());
    }
    for (const int32_t offset : source.offsets)
        target.offsets.push_back(offset + rebase);
    target.lengths.insert(target.lengths.end(), source.lengths.begin(), source.lengths.end());
    target.delimiters.insert(target.delimiters.end(), source.delimiters.begin(), source.delimiters.end());
    longest[into] = std::max(longest[into], longest[from]);
    removeRun(r);
}

// Drops the run from the parallel vectors without touching count or the starts of later runs: the
// caller has already erased its lines or moved them to another run.
void LineList::removeRun(int32_t r)
{
    runs.erase(runs.begin() + r);
    // The run before the cursor is swept again: it may have taken in the removed run's lines.
    if (compactingPool && std::size_t(r) <= compactRun && compactRun > 0)
        --compactRun;
    firsts.erase(firsts.begin() + r);
    shifts.erase(shifts.begin() + r);
    longest.erase(longest.begin() + r);
    // The vectors only shrank: the lines' pointer to them stays good.
    renumber(r);
    lastRun = 0;
    forgetLastRun();
}

// A line finds its pending shift by this index, so a stale one would give it the shift of another
// run.
void LineList::renumber(int32_t r)
{
    for (std::size_t k = static_cast<std::size_t>(r); k < runs.size(); ++k)
        runs[k]->shift.index = static_cast<int32_t>(k);
}

void LineList::recomputeLongest(int32_t r)
{
    const auto &lengths = runs[static_cast<std::size_t>(r)]->lengths;
    longest[static_cast<std::size_t>(r)] = lengths.empty() ? -1 : *std::max_element(lengths.begin(), lengths.end());
}
