#include "framework/Dictionary.h"

#include "framework/Exception.h"

namespace fw {

Dictionary::Dictionary(Dictionary &&other) noexcept
    : entries_(std::move(other.entries_)), index_(std::move(other.index_)), indexValid_(other.indexValid_),
      revision_(other.revision_)
{
    other.clear();
}

Dictionary &Dictionary::operator=(const Dictionary &other)
{
    if (this != &other) {
        entries_ = other.entries_;
        index_.clear();
        indexValid_ = false;
        ++revision_;
    }
    return *this;
}

Dictionary &Dictionary::operator=(Dictionary &&other) noexcept
{
    if (this != &other) {
        entries_ = std::move(other.entries_);
        index_ = std::move(other.index_);
        indexValid_ = other.indexValid_;
        ++revision_;
        other.clear();
    }
    return *this;
}

int Dictionary::find(const Variant &key) const
{
    if (entries_.size() < kIndexFrom) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key == key)
                return static_cast<int>(i);
        return -1;
    }
    if (!indexValid_) {
        index_.clear();
        index_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            index_.emplace(entries_[i].key, i);
        indexValid_ = true;
    }
    auto it = index_.find(key);
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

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

void Dictionary::setValue(const Variant &key, const Variant &value)
{
    const int i = find(key);
    if (i >= 0) {
        entries_[static_cast<std::size_t>(i)].value = value;
        ++revision_;
        return;
    }
    entries_.push_back({key, value});
    ++revision_;
    if (indexValid_)
        index_.emplace(key, entries_.size() - 1);
}

void Dictionary::setValue(Variant &&key, Variant &&value)
{
    const int i = find(key);
    if (i >= 0) {
        entries_[static_cast<std::size_t>(i)].value = std::move(value);
        ++revision_;
        return;
    }
    entries_.push_back({std::move(key), std::move(value)});
    ++revision_;
    if (indexValid_)
        index_.emplace(entries_.back().key, entries_.size() - 1);
}

void Dictionary::setValueAt(int index, Variant value)
{
    if (index < 0 || index >= count())
        throw OutOfBoundsException(QStringLiteral("Dictionary entry index %1 is outside 0 to %2.").arg(index).arg(count() - 1));
    entries_[static_cast<std::size_t>(index)].value = std::move(value);
    ++revision_;
}

bool Dictionary::remove(const Variant &key)
{
    const int i = find(key);
    if (i < 0)
        return false;
    entries_.erase(entries_.begin() + i);
    index_.clear();
    indexValid_ = false;
    ++revision_;
    return true;
}

void Dictionary::clear()
{
    entries_.clear();
    index_.clear();
    indexValid_ = false;
    ++revision_;
}

const Variant &Dictionary::key(int index) const
{
    if (index < 0 || index >= count())
        throw OutOfBoundsException(QStringLiteral("Dictionary key index %1 is outside 0 to %2.").arg(index).arg(count() - 1));
    return entries_[static_cast<std::size_t>(index)].key;
}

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
