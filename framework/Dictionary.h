#pragma once
// A dictionary from Variant to Variant that keeps its keys in insertion order: key(0) is the
// oldest key still present, and setting an existing key keeps its place. Keys compare as
// Variants do (objects by identity, numbers by value, texts without regard to case).
//
// A dictionary is an fw::Object, so it can itself be held in a Variant (through a shared_ptr)
// and compared by identity. Small dictionaries (most of them: message entries, registries)
// are searched linearly; larger ones build a hash index on demand.

#include "framework/Variant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fw {

class Dictionary : public Object {
public:
    struct Entry {
        Variant key;
        Variant value;
    };

    Dictionary() = default;
    Dictionary(const Dictionary &other) = default;
    Dictionary(Dictionary &&other) noexcept;
    Dictionary &operator=(const Dictionary &other);
    Dictionary &operator=(Dictionary &&other) noexcept;
    ~Dictionary() override = default;

    int count() const { return static_cast<int>(entries_.size()); }
    // Changes with every change of this dictionary's entries (assignments included), so that
    // what was worked out from them can be kept until they change. Compare it only with an
    // earlier revision of the same dictionary.
    std::uint64_t revision() const { return revision_; }
    bool hasKey(const Variant &key) const { return find(key) >= 0; }

    // The value under key; raises KeyNotFoundException when there is none.
    const Variant &value(const Variant &key) const;
    // The value under key, or fallback when there is none.
    Variant lookup(const Variant &key, const Variant &fallback = {}) const;
    // Adds the entry at the end, or replaces the value of an existing key in place.
    void setValue(const Variant &key, const Variant &value);
    void setValue(Variant &&key, Variant &&value);
    // Replaces the value of the entry at an index (0 to count() - 1), as setValue(key(index),
    // value) does, without looking the key up; raises OutOfBoundsException outside that range.
    void setValueAt(int index, Variant value);
    // Removes the entry; false when there was none.
    bool remove(const Variant &key);
    void clear();
    // Makes room for n entries, so that filling a dictionary of known size allocates once.
    void reserve(int n) { entries_.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }

    // The key at an index (0 to count() - 1); raises OutOfBoundsException outside that range.
    const Variant &key(int index) const;
    std::vector<Variant> keys() const;
    std::vector<Variant> values() const;

    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }

private:
    static constexpr std::size_t kIndexFrom = 9; // below this many entries a scan is faster

    int find(const Variant &key) const;
    // The same through the index, for the key's hash; builds the index when it is not there.
    int findIndexed(const Variant &key, std::size_t hash) const;
    template <class K, class V>
    void put(K &&key, V &&value);
    void buildIndex(bool hashKeys) const;
    void placeInIndex(std::size_t position) const;
    void dropIndex();

    std::vector<Entry> entries_;
    // The hash index, built when needed and dropped on removal: the hash of every entry's key,
    // and an open-addressed table of positions + 1 (0 = free), at most half full, so that a
    // key is found without a node per entry or a copy of the key.
    mutable std::vector<std::size_t> hashes_;
    mutable std::vector<std::uint32_t> slots_;
    mutable int slotShift_ = 64;
    mutable bool indexValid_ = false;
    std::uint64_t revision_ = 0;
};

} // namespace fw
