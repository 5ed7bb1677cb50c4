/*
 * Keeps a line's segments as compact records, with the rarer data in an extra block made on first
 * need. A plain record holds its own range, colours and style; a placeholder record holds an index
 * to a shared object, and the getters read from whichever applies. Widths are either absent or one
 * per record, so code that adds, removes or moves records must keep them in step, along with the
 * ID indices and the background count. After an edit, splice patches a list in place, while
 * takeSameTail matches a rebuilt list against the old one so that widths which still hold can be
 * reused.
 */
#include "editor/model/TextSegments.h"

#include <QHashFunctions>

#include <algorithm>

// Placeholders are cloned in order, so the indices in the copied records stay right and the two
// lists share no placeholder object. IDs are not copied, just as Clone leaves them empty.
TextSegments::TextSegments(const TextSegments &other) : records_(other.records_), backgrounds_(other.backgrounds_)
{
    if (!other.extra_)
        return;
    Extra &e = extra();
    e.measures = other.extra_->measures;
    e.placeholders.reserve(other.extra_->placeholders.size());
    for (const auto &p : other.extra_->placeholders)
        e.placeholders.push_back(std::static_pointer_cast<TextPlaceholder>(p->Clone()));
}

TextSegments &TextSegments::operator=(const TextSegments &other)
{
    // The copy is finished before this list is touched, and is then moved in.
    if (this != &other)
        *this = TextSegments(other);
    return *this;
}

TextSegments::~TextSegments() = default;

TextSegments::Extra &TextSegments::extra()
{
    if (!extra_)
        extra_ = std::make_unique<Extra>();
    return *extra_;
}

// Returns the widths with one entry per record, creating them on the first write. Placeholders get
// an entry too, though it goes unused, so that one index serves both lists. An empty list means
// that no widths are kept.
std::vector<TextSegments::Measure> &TextSegments::measuresOfAll()
{
    auto &measures = extra().measures;
    if (measures.empty()) {
        // The room the segments have, so that an edit that makes a few more (truncate) does
        // not move every width: on a long line that is a fresh block of tens of megabytes.
        measures.reserve(records_.capacity());
        measures.resize(records_.size());
    }
    return measures;
}

// For use after a record has been added, and only when extra_ exists, since it is not checked
// here.
void TextSegments::keepMeasuresInStep()
{
    if (!extra_->measures.empty())
        extra_->measures.emplace_back();
}

void TextSegments::appendPlaceholder(std::shared_ptr<TextPlaceholder> placeholder)
{
    Extra &e = extra();
    // The record's range stays 0/0 because the object holds the real one. The index is the list's
    // size before the push below, so the two lines must keep this order.
    records_.push_back({0, 0, kPlaceholder, uint32_t(e.placeholders.size())});
    e.placeholders.push_back(std::move(placeholder));
    if (!e.measures.empty())
        e.measures.emplace_back();
}

// Cuts widths and IDs down to the first segments. Placeholder objects are left alone; a caller
// that wants them gone trims them itself.
void TextSegments::dropFrom(int32_t first)
{
    if (!extra_)
        return;
    if (extra_->measures.size() > size_t(first))
        extra_->measures.resize(size_t(first));
    std::erase_if(extra_->ids, [first](const auto &id) { return id.first >= first; });
}

void TextSegments::removeLast()
{
    if (records_.empty())
        return;
    // backgrounds_ counts plain records only, so a placeholder must not lower it. This has to be
    // read before the record is popped.
    if (records_.back().text & kHasBackground && !(records_.back().text & kPlaceholder))
        --backgrounds_;
    records_.pop_back();
    dropFrom(size());
}

// Keeps the first n segments and the first placeholders objects. That second number must cover
// each index the kept records use. When n is not below the current size nothing changes, the
// placeholders included.
void TextSegments::truncate(int32_t n, int32_t placeholders)
{
    if (n >= size())
        return;
    // The segments cut off are usually made again, a few more: room for them, so that the
    // lists are not moved whole for one segment more.
    const size_t tight = records_.size() + 64;
    // With 1000 records, a capacity below 1064 is raised to 1189 (1000 + 125 + 64).
    const size_t room = records_.size() + records_.size() / 8 + 64;
    if (records_.capacity() < tight)
        records_.reserve(room);
    if (extra_ && !extra_->measures.empty() && extra_->measures.capacity() < tight)
        extra_->measures.reserve(room);
    // The count is lowered while the records about to be cut can still be read.
    for (size_t i = size_t(std::max(n, 0)); i < records_.size(); ++i)
        if (records_[i].text & kHasBackground && !(records_[i].text & kPlaceholder))
            --backgrounds_;
    records_.resize(size_t(std::max(n, 0)));
    dropFrom(size());
    if (extra_ && extra_->placeholders.size() > size_t(placeholders))
        extra_->placeholders.resize(size_t(std::max(placeholders, 0)));
}

// Unlike clear, this keeps the extra block and its placeholder objects.
void TextSegments::clearSegments()
{
    records_.clear();
    backgrounds_ = 0;
    dropFrom(0);
}

void TextSegments::clear()
{
    records_.clear();
    backgrounds_ = 0;
    extra_.reset();
}

// Records are copied, so this list can go on using its own storage, while widths, IDs and
// placeholders change owner. The other list ends up empty.
void TextSegments::takeFrom(TextSegments &other)
{
    if (this == &other)
        return;
    // assign gives a list that had too little room just enough for the new segments.
    records_.assign(other.records_.begin(), other.records_.end());
    backgrounds_ = other.backgrounds_;
    extra_ = std::move(other.extra_);
    other.records_.clear();
    other.backgrounds_ = 0;
}

// Cuts segment i after n characters; n is not checked, and a placeholder is left whole. Offset 10,
// length 5 and n 2 give 10/2 and 12/3. Without keepRest the second piece is dropped and later
// segments keep their indices.
void TextSegments::split(int32_t i, int32_t n, bool keepRest)
{
    Record &r = records_[size_t(i)];
    if (r.text & kPlaceholder)
        return;
    Record rest = r;
    rest.offset += n;
    rest.length = r.length - n;
    r.length = n;
    // The font is copied out now, because the insertions below may move the storage. The rest gets
    // the same font but no width.
    MeasuredFont font;
    if (extra_ && !extra_->measures.empty()) {
        extra_->measures[size_t(i)].width = -1;
        font = extra_->measures[size_t(i)].font;
    }
    if (!keepRest)
        return;
    // This insertion may invalidate r, so r must not be used from here on.
    records_.insert(records_.begin() + i + 1, rest);
    if (rest.text & kHasBackground)
        ++backgrounds_;
    if (extra_) {
        if (!extra_->measures.empty())
            extra_->measures.insert(extra_->measures.begin() + i + 1, Measure{-1, font});
        // The ID of segment i stays with its first piece; those of later segments move up by one.
        for (auto &id : extra_->ids)
            if (id.first > i)
                ++id.first;
    }
}

// Gives null for a plain record. The getters below must ask this first: in a placeholder record
// back is an index, not a colour, and the range fields do not hold its position. The pointer is
// borrowed from the list.
TextPlaceholder *TextSegments::placeholderOf(const Record &r) const
{
    return (r.text & kPlaceholder) ? extra_->placeholders[r.back].get() : nullptr;
}

TextPlaceholder *TextSegments::placeholderAt(int32_t i) const
{
    return placeholderOf(records_[size_t(i)]);
}

int32_t TextSegments::Offset(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    return p ? p->Offset : r.offset;
}

int32_t TextSegments::Length(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    return p ? p->Length() : r.length;
}

int32_t TextSegments::Type(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    // The shift binds tighter than the mask, so the kind is moved down first and then cut out of
    // the word it shares with the colour and style flags.
    return p ? p->Type : int32_t(r.text >> kTypeShift & kTypeBits);
}

Color TextSegments::TextColor(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    return p ? p->TextColor : r.text & kColour;
}

Color TextSegments::BackgroundColor(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    return p ? p->BackgroundColor : r.back;
}

bool TextSegments::HasBackgroundColor(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    return p ? p->HasBackgroundColor : (r.text & kHasBackground) != 0;
}

bool TextSegments::Bold(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    return p ? p->Bold : (r.text & kBold) != 0;
}

bool TextSegments::Italic(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    return p ? p->Italic : (r.text & kItalic) != 0;
}

bool TextSegments::Underline(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    const TextPlaceholder *p = placeholderOf(r);
    return p ? p->Underline : (r.text & kUnderline) != 0;
}

std::u32string TextSegments::ID(int32_t i) const
{
    if (const TextPlaceholder *p = placeholderAt(i))
        return p->ID.str();
    // IDs are kept as a short list of index and text pairs, so a search is enough.
    if (extra_)
        for (const auto &id : extra_->ids)
            if (id.first == i)
                return id.second;
    return {};
}

void TextSegments::setID(int32_t i, std::u32string id)
{
    if (TextPlaceholder *p = placeholderAt(i)) {
        p->ID = std::move(id);
        return;
    }
    // Clearing an ID that cannot exist should not create the extra block.
    if (!extra_ && id.empty())
        return;
    auto &ids = extra().ids;
    // The old entry goes first, so an index has at most one ID, and an empty text simply removes
    // it.
    std::erase_if(ids, [i](const auto &entry) { return entry.first == i; });
    if (!id.empty())
        ids.emplace_back(i, std::move(id));
}

double TextSegments::Width(int32_t i) const
{
    if (const TextPlaceholder *p = placeholderAt(i))
        return p->Width;
    // -1 also stands for a list that has no widths at all.
    return extra_ && !extra_->measures.empty() ? extra_->measures[size_t(i)].width : -1;
}

void TextSegments::setWidth(int32_t i, double width)
{
    if (TextPlaceholder *p = placeholderAt(i)) {
        p->Width = width;
        return;
    }
    // The first width set on a plain segment makes entries for the whole list.
    measuresOfAll()[size_t(i)].width = width;
}

MeasuredFont TextSegments::measuredWith(int32_t i) const
{
    if (const TextPlaceholder *p = placeholderAt(i))
        return p->measuredWith;
    return extra_ && !extra_->measures.empty() ? extra_->measures[size_t(i)].font : MeasuredFont();
}

void TextSegments::setMeasuredWith(int32_t i, MeasuredFont font)
{
    if (TextPlaceholder *p = placeholderAt(i)) {
        p->measuredWith = font;
        return;
    }
    measuresOfAll()[size_t(i)].font = font;
}

// For a placeholder this hands out the list's own object, so changes to it show in the list. Any
// other segment is built afresh, and changing it leaves the record as it was.
std::shared_ptr<TextSegment> TextSegments::at(int32_t i) const
{
    const Record &r = records_[size_t(i)];
    if (r.text & kPlaceholder)
        return extra_->placeholders[r.back];
    auto s = std::make_shared<TextSegment>(r.offset, r.length, Type(i), TextColor(i), r.back, Bold(i), Italic(i),
                                           Underline(i));
    // The constructor derives this flag from the colour being non-zero, so the record's own flag
    // is put back over it.
    s->HasBackgroundColor = HasBackgroundColor(i);
    s->Width = Width(i);
    s->measuredWith = measuredWith(i);
    s->ID = ID(i);
    return s;
}

// Covers the records alone. Widths, IDs and what a placeholder object holds do not affect the
// result, so a change to a placeholder's colour or label goes unnoticed here.
uint64_t TextSegments::lookDigest() const
{
    // The size check also guards against padding, whose bytes could differ between equal records.
    static_assert(sizeof(Record) == 16, "a record is hashed as its bytes");
    return qHashBits(records_.data(), records_.size() * sizeof(Record), 0x6B6F6C76);
}

bool TextSegments::anyBackground() const
{
    if (backgrounds_ > 0)
        return true;
    // Placeholders are outside the count and have to be asked one by one.
    for (const auto &p : placeholders())
        if (p->HasBackgroundColor)
            return true;
    return false;
}

const std::vector<std::shared_ptr<TextPlaceholder>> &TextSegments::placeholders() const
{
    static const std::vector<std::shared_ptr<TextPlaceholder>> none;
    return extra_ ? extra_->placeholders : none;
}

// Replaces segments first up to but not including last with those of middle, and adds shift to the
// record offsets after them. Only records are taken from middle: its placeholders, widths and IDs
// are not, so it should hold plain segments. A placeholder's own Offset is not shifted.
void TextSegments::splice(int32_t first, int32_t last, const TextSegments &middle, int32_t shift)
{
    for (int32_t i = first; i < last; ++i)
        if (records_[size_t(i)].text & kHasBackground)
            --backgrounds_;
    backgrounds_ += middle.backgrounds_;
    // Replacing segments 2 to 4 with five new ones gives added = 2: two slots open at 5, the new
    // records fill 2 to 6, and the old segment 5 is now 7.
    const int32_t added = middle.size() - (last - first);
    // Only the difference moves the segments after the range: one or two for a key.
    if (added > 0)
        records_.insert(records_.begin() + last, size_t(added), Record{});
    else if (added < 0)
        records_.erase(records_.begin() + last + added, records_.begin() + last);
    std::copy(middle.records_.begin(), middle.records_.end(), records_.begin() + first);
    const int32_t after = first + middle.size();
    if (shift != 0)
        for (size_t i = size_t(after); i < records_.size(); ++i)
            records_[i].offset += shift;
    if (!extra_)
        return;
    auto &measures = extra_->measures;
    if (!measures.empty()) {
        if (added > 0)
            measures.insert(measures.begin() + last, size_t(added), Measure{});
        else if (added < 0)
            measures.erase(measures.begin() + last + added, measures.begin() + last);
        // The new segments have not been measured, and old widths in these slots belong to other
        // text.
        std::fill(measures.begin() + first, measures.begin() + after, Measure{});
    }
    // IDs inside the range go before the later ones are renumbered; the other way round, a moved
    // index could fall inside the range and be erased.
    std::erase_if(extra_->ids, [&](const auto &id) { return id.first >= first && id.first < last; });
    for (auto &id : extra_->ids)
        if (id.first >= last)
            id.first += added;
}

TextSegments::Tail TextSegments::tailFrom(int32_t first, bool widths) const
{
    Tail tail;
    // The clamped start is remembered so that appendMoved can still take an index of the original
    // list.
    tail.first_ = std::clamp(first, 0, size());
    tail.records_.assign(records_.begin() + tail.first_, records_.end());
    if (widths && extra_ && !extra_->measures.empty())
        tail.measures_.assign(extra_->measures.begin() + tail.first_, extra_->measures.end());
    return tail;
}

int32_t TextSegments::takeSameTail(const Tail &tail, int32_t shift, int32_t from, bool widths)
{
    return takeSameTail(tail.records_, tail.measures_, shift, from, widths);
}

// Besides matching, this can take over the old list's width storage, which leaves the old list
// without widths.
int32_t TextSegments::takeSameTail(TextSegments &old, int32_t shift, int32_t from, bool widths)
{
    static const std::vector<Measure> none;
    const int32_t n = takeSameTail(old.records_, old.extra_ ? old.extra_->measures : none, shift, from, widths);
    if (extra_ && !extra_->measures.empty())
        return n;
    // Widths can be reused only if there is exactly one per old record.
    if (!old.extra_ || old.extra_->measures.size() != old.records_.size() || old.records_.empty())
        return n;
    // A list built whole has no widths yet, and on a long line making room for them costs more
    // than the measuring they are for: the old list's room is taken, the widths of the same
    // segments moved to their new places.
    std::vector<Measure> measures = std::move(old.extra_->measures);
    // A moved-from vector has no promised content, and here empty has to mean that no widths are
    // kept.
    old.extra_->measures.clear();
    const auto here = records_.size();
    const auto there = measures.size();
    const auto same = widths ? size_t(n) : 0;
    // The matching widths must end up at the end of the new size. With 10 old widths, 12 segments
    // and 4 matches, entries 6 to 9 move to 8 to 11. Source and target may overlap, so a move to
    // the right runs backwards.
    if (here >= there) {
        measures.resize(here);
        std::move_backward(measures.begin() + std::ptrdiff_t(there - same), measures.begin() + std::ptrdiff_t(there),
                           measures.end());
    } else {
        // Moving left runs forwards and comes before the cut: with 8 segments, entries 6 to 9 move
        // to 4 to 7, which resizing first would have lost.
        std::move(measures.begin() + std::ptrdiff_t(there - same), measures.end(),
                  measures.begin() + std::ptrdiff_t(here - same));
        measures.resize(here);
    }
    // Entries before the matching tail are leftovers of other segments. With widths off, same is 0
    // and the whole list is reset.
    std::fill(measures.begin(), measures.end() - std::ptrdiff_t(same), Measure{});
    extra().measures = std::move(measures);
    return n;
}

// Counts how many segments at the ends of both lists agree, where shift is the new offset minus
// the old. Old offsets 0, 4, 5 against new 0, 5, 6 with shift 1 match twice if lengths and styles
// agree, then stop at 0 against 1.
int32_t TextSegments::takeSameTail(const std::vector<Record> &records, const std::vector<Measure> &measures,
                                   int32_t shift, int32_t from, bool widths)
{
    // Colours are left out, so a recoloured segment still counts as the same and can keep its
    // width.
    constexpr uint32_t shape = kTypeBits << kTypeShift | kBold | kItalic | kUnderline | kPlaceholder;
    const auto here = records_.size();
    const auto there = records.size();
    size_t n = 0;
    while (n < here && n < there) {
        const Record &a = records_[here - 1 - n];
        const Record &b = records[there - 1 - n];
        // A placeholder ends the match, since its range is not in the record. So does an old
        // segment that starts before from.
        if ((a.text & kPlaceholder) || (b.text & kPlaceholder) || b.offset < from || a.offset != b.offset + shift
            || a.length != b.length || (a.text & shape) != (b.text & shape))
            break;
        ++n;
    }
    // Widths only into a list that keeps them already: a list built whole has none, and the
    // marks do without.
    if (widths && n > 0 && measures.size() == there && extra_ && extra_->measures.size() == here)
        std::copy(measures.end() - std::ptrdiff_t(n), measures.end(), extra_->measures.end() - std::ptrdiff_t(n));
    return int32_t(n);
}

// Resets the entries but keeps their number, so the widths stay in step with the records.
void TextSegments::forgetWidthsFrom(int32_t first)
{
    if (!extra_)
        return;
    auto &measures = extra_->measures;
    if (measures.size() > size_t(std::max(first, 0)))
        std::fill(measures.begin() + std::max(first, 0), measures.end(), Measure{});
}

void TextSegments::appendMoved(const Tail &tail, int32_t from, int32_t shift)
{
    // from counts in the list the tail was cut from: a tail starting at 5 with from 8 skips three
    // records, and a from before 5 takes the whole tail.
    appendMoved(tail.records_, size_t(std::max(from - tail.first_, 0)), shift);
}

void TextSegments::appendMoved(const TextSegments &other, int32_t from, int32_t shift)
{
    appendMoved(other.records_, size_t(std::max(from, 0)), shift);
}

// The source must be another list, as a vector cannot insert a range of itself. A placeholder
// record would arrive with its index unchanged, so that index must fit this list's placeholders.
void TextSegments::appendMoved(const std::vector<Record> &records, size_t from, int32_t shift)
{
    const size_t at = records_.size();
    if (from < records.size())
        records_.insert(records_.end(), records.begin() + std::ptrdiff_t(from), records.end());
    for (size_t i = at; i < records_.size(); ++i) {
        records_[i].offset += shift;
        if (records_[i].text & kHasBackground)
            ++backgrounds_;
    }
    // Widths do not come along; the new records get default entries, and only if this list keeps
    // widths.
    if (extra_ && !extra_->measures.empty())
        extra_->measures.resize(records_.size());
}
