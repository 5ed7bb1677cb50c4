/*
 * Keeps key and value pairs in the order they were first added, in a vector, and finds them by a
 * plain scan while there are few. From kIndexFrom entries on, look-ups use a hash table of open
 * slots, built when first needed. A slot holds an entry's position plus one, with 0 for empty, and
 * hashes_ runs parallel to entries_. Changes that move positions drop the table, and changes to
 * the contents raise revision_. Even a const look-up may build the table, so threads sharing a
 * dictionary need a lock.
 */
#include "framework/Dictionary.h"

#include "framework/Exception.h"

namespace fw {

namespace {

// The slot a hash starts at: its top bits after a multiply, as the hashes of objects (their
// aligned addresses) and of small integers differ mostly in their low bits.
std::size_t firstSlot(std::size_t hash, int shift)
{
    // The shift is 64 less the bits of the table size: 16 slots give 60, which leaves 4 bits, a
    // slot from 0 to 15 without a mask.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> shift);
}

} // namespace

// Slots hold positions, not addresses, so the index stays right when the vectors move. Clearing
// the source makes its index flag agree with its emptied vectors.
Dictionary::Dictionary(Dictionary &&other) noexcept
    : entries_(std::move(other.entries_)), hashes_(std::move(other.hashes_)), slots_(std::move(other.slots_)),
      slotShift_(other.slotShift_), indexValid_(other.indexValid_), revision_(other.revision_)
{
    other.clear();
}

Dictionary &Dictionary::operator=(const Dictionary &other)
{
    if (this != &other) {
        entries_ = other.entries_;
        dropIndex();
        // The counter goes on from its own value and does not take the other's, which might equal
        // the one a caller last saw here.
        ++revision_;
    }
    return *this;
}

Dictionary &Dictionary::operator=(Dictionary &&other) noexcept
{
    if (this != &other) {
        entries_ = std::move(other.entries_);
        hashes_ = std::move(other.hashes_);
        slots_ = std::move(other.slots_);
        slotShift_ = other.slotShift_;
        indexValid_ = other.indexValid_;
        ++revision_;
        other.clear();
    }
    return *this;
}

void Dictionary::dropIndex()
{
    hashes_.clear();
    slots_.clear();
    indexValid_ = false;
}

// Needs the entry's hash in hashes_ and a free slot, or the loop would not end; buildIndex keeps
// at least half the slots empty. The mask wraps the search to slot 0 and works because the size is
// a power of two.
void Dictionary::placeInIndex(std::size_t position) const
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = firstSlot(hashes_[position], slotShift_);; s = (s + 1) & mask) {
        if (slots_[s] == 0) {
            slots_[s] = static_cast<std::uint32_t>(position + 1);
            return;
        }
    }
}

// Without hashKeys the stored hashes are reused, so there must already be one for each entry. The
// table doubles from 16 until it has two slots per entry: 20 entries give 64 slots, 6 bits and a
// shift of 58.
void Dictionary::buildIndex(bool hashKeys) const
{
    if (hashKeys) {
        hashes_.clear();
        hashes_.reserve(entries_.size());
        for (const Entry &e : entries_)
            hashes_.push_back(e.key.hash());
    }
    std::size_t size = 16;
    int bits = 4;
    while (size < 2 * entries_.size()) {
        size *= 2;
        ++bits;
    }
    slots_.assign(size, 0);
    slotShift_ = 64 - bits;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        placeInIndex(i);
    indexValid_ = true;
}

// Keys that compare equal must also hash equal, or the answer would change once the dictionary
// grows past the scan.
int Dictionary::find(const Variant &key) const
{
    if (entries_.size() < kIndexFrom) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key == key)
                return static_cast<int>(i);
        return -1;
    }
    return findIndexed(key, key.hash());
}

int Dictionary::findIndexed(const Variant &key, std::size_t hash) const
{
    if (!indexValid_)
        buildIndex(true);
    const std::size_t mask = slots_.size() - 1;
    // An empty slot ends the search, as the key would have been placed there. Comparing hashes
    // first spares most of the key comparisons.
    for (std::size_t s = firstSlot(hash, slotShift_); slots_[s] != 0; s = (s + 1) & mask) {
        const std::size_t p = slots_[s] - 1;
        if (hashes_[p] == hash && entries_[p].key == key)
            return static_cast<int>(p);
    }
    return -1;
}

// The reference points into the entry vector and holds only until an entry is added or removed.
const Variant &Dictionary::value(const Variant &key) const
{
    const int i = find(key);
    if (i < 0)
        throw KeyNotFoundException(QStringLiteral("The dictionary has no entry for the key \"%1\".").arg(key.toString()));
    return entries_[static_cast<std::size_t>(i)].value;
}

Variant Dictionary::lookup(const Variant &key, const Variant &fallback) const
{
    const int i = find(key);
    return i < 0 ? fallback : entries_[static_cast<std::size_t>(i)].value;
}

template <class K, class V>
void Dictionary::put(K &&key, V &&value)
{
    // The key is hashed once, for the look-up and for the index of a new entry.
    const bool indexed = entries_.size() >= kIndexFrom;
    const std::size_t hash = indexed ? key.hash() : 0;
    int i = -1;
    if (indexed) {
        i = findIndexed(key, hash);
    } else {
        for (std::size_t k = 0; k < entries_.size() && i < 0; ++k)
            if (entries_[k].key == key)
                i = static_cast<int>(k);
    }
    if (i >= 0) {
        // A known key keeps its position and its stored key; only the value changes.
        entries_[static_cast<std::size_t>(i)].value = std::forward<V>(value);
        ++revision_;
        return;
    }
    // The key is moved no earlier than here, since the search above still needed it.
    entries_.push_back({std::forward<K>(key), std::forward<V>(value)});
    ++revision_;
    if (!indexValid_)
        return;
    // key may be moved from by now, so a missing hash is taken from the stored entry.
    hashes_.push_back(indexed ? hash : entries_.back().key.hash());
    // With 16 slots the ninth entry makes 18 > 16 and the table is rebuilt with 32. The new hash
    // is already stored, so no key is hashed again.
    if (2 * entries_.size() > slots_.size())
        buildIndex(false);
    else
        placeInIndex(entries_.size() - 1);
}

void Dictionary::setValue(const Variant &key, const Variant &value)
{
    put(key, value);
}

void Dictionary::setValue(Variant &&key, Variant &&value)
{
    put(std::move(key), std::move(value));
}

void Dictionary::setValueAt(int index, Variant value)
{
    if (index < 0 || index >= count())
        throw OutOfBoundsException(QStringLiteral("Dictionary entry index %1 is outside 0 to %2.").arg(index).arg(count() - 1));
    // Neither key nor position changes, so the index stays valid.
    entries_[static_cast<std::size_t>(index)].value = std::move(value);
    ++revision_;
}

bool Dictionary::remove(const Variant &key)
{
    const int i = find(key);
    if (i < 0)
        return false;
    entries_.erase(entries_.begin() + i);
    // Later entries have moved down by one, so their slots would point at the wrong positions. The
    // next indexed look-up rebuilds the table, which makes alternating removals and look-ups
    // costly in a large dictionary.
    dropIndex();
    ++revision_;
    return true;
}

void Dictionary::clear()
{
    entries_.clear();
    dropIndex();
    ++revision_;
}

const Variant &Dictionary::key(int index) const
{
    if (index < 0 || index >= count())
        throw OutOfBoundsException(QStringLiteral("Dictionary key index %1 is outside 0 to %2.").arg(index).arg(count() - 1));
    return entries_[static_cast<std::size_t>(index)].key;
}

// Copies in entry order, so item i here belongs to item i of values() as long as nothing changes
// in between.
std::vector<Variant> Dictionary::keys() const
{
    std::vector<Variant> out;
    out.reserve(entries_.size());
    for (const Entry &e : entries_)
        out.push_back(e.key);
    return out;
}

std::vector<Variant> Dictionary::values() const
{
    std::vector<Variant> out;
    out.reserve(entries_.size());
    for (const Entry &e : entries_)
        out.push_back(e.value);
    return out;
}

} // namespace fw
