#pragma once
// The segments of one line in line order, placeholders included, together with the line's
// placeholder list: what a TextLine keeps as its words and placeholders, and what a syntax
// definition fills when it highlights a line.
//
// Lines are many and segments many more (a source text has about one segment for every three
// characters), so a segment is held in 16 bytes: its range, kind, colours and styles. What few
// segments need is kept apart and made only when it is needed:
// - a placeholder stays a TextPlaceholder object of its own, in the placeholder list; its
//   entry in the segment list refers to that object, and everything about it (range, colours,
//   measuring cache, ID) is read from and written to the object, so both lists hold the one
//   placeholder;
// - the measuring cache of the other segments (Width, and the font it was measured with), from
//   the first time one of them is measured; until then every Width is -1;
// - ID tags, from the first one set.
// Colours keep their 24 RGB bits (see Color.h) and Type its lowest 3 bits, all the kinds need.
//
// A segment is read by index at no cost. Reading one as a TextSegment object (at, front,
// back, iterating) makes an object for the purpose: a copy for a plain segment, whose changes
// do not reach the list, and the list's own object for a placeholder.

#include "editor/model/TextPlaceholder.h"
#include "editor/model/TextSegment.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TextSegments {
public:
    TextSegments() = default;
    // A work copy: the copy's placeholders are Clones of these (IDs left out, as Clone
    // does), its measuring caches are its own, and no ID of a plain segment is copied.
    TextSegments(const TextSegments &other);
    TextSegments &operator=(const TextSegments &other);
    TextSegments(TextSegments &&other) noexcept
        : records_(std::move(other.records_)), backgrounds_(std::exchange(other.backgrounds_, 0)),
          extra_(std::move(other.extra_))
    {
        other.records_.clear();
    }
    TextSegments &operator=(TextSegments &&other) noexcept
    {
        records_ = std::move(other.records_);
        other.records_.clear();
        backgrounds_ = std::exchange(other.backgrounds_, 0);
        extra_ = std::move(other.extra_);
        return *this;
    }
    ~TextSegments();

    int32_t size() const { return int32_t(records_.size()); }
    bool empty() const { return records_.empty(); }

    // ---- Building

    // Appends a segment as the TextSegment constructor makes it (Width -1). Inline: the
    // highlighting appends every segment of every line through it.
    void append(int32_t offset, int32_t length, int32_t type, Color textColor, Color backgroundColor,
                bool bold, bool italic, bool underline)
    {
        uint32_t text = (textColor & kColour) | (uint32_t(type) & kTypeBits) << kTypeShift;
        if (bold)
            text |= kBold;
        if (italic)
            text |= kItalic;
        if (underline)
            text |= kUnderline;
        if (backgroundColor != 0) {
            text |= kHasBackground;
            ++backgrounds_;
        }
        records_.push_back({offset, length, text, backgroundColor & kColour});
        if (extra_)
            keepMeasuresInStep();
    }
    // Appends the placeholder to the segment list and to the placeholder list.
    void appendPlaceholder(std::shared_ptr<TextPlaceholder> placeholder);
    // Removes the last segment; a placeholder stays in the placeholder list.
    void removeLast();
    // Empties the segment list; the placeholder list stays as it is.
    void clearSegments();
    // Empties both lists.
    void clear();
    // Takes over other's segments and placeholders and leaves other empty, keeping its room
    // for the next line; this list gets room for just what it holds.
    void takeFrom(TextSegments &other);
    // Keeps the first n segments, of which the first placeholders are placeholders, with what
    // they have apart; the rest go from both lists.
    void truncate(int32_t n, int32_t placeholders);
    // Room for n segments in all, so that appending them allocates nothing more.
    void reserve(int32_t n) { records_.reserve(size_t(n)); }
    // Cuts the plain segment i after its first n characters, as SplitAtLength does: both
    // pieces lose their measured width; the rest is inserted right after it, or dropped.
    // A placeholder is left as it is.
    void split(int32_t i, int32_t n, bool keepRest);

    // ---- One segment, by index (0 to size() - 1, not checked)

    int32_t Offset(int32_t i) const;
    int32_t Length(int32_t i) const;
    int32_t EndOffset(int32_t i) const { return Offset(i) + Length(i); }
    int32_t Type(int32_t i) const;
    Color TextColor(int32_t i) const;
    Color BackgroundColor(int32_t i) const;
    bool HasBackgroundColor(int32_t i) const;
    bool Bold(int32_t i) const;
    bool Italic(int32_t i) const;
    bool Underline(int32_t i) const;
    // The placeholder object of segment i; null when it is none.
    TextPlaceholder *placeholderAt(int32_t i) const;
    std::u32string ID(int32_t i) const;
    void setID(int32_t i, std::u32string id);

    // The measuring cache: -1 until measured.
    double Width(int32_t i) const;
    void setWidth(int32_t i, double width);
    MeasuredFont measuredWith(int32_t i) const;
    void setMeasuredWith(int32_t i, MeasuredFont font);

    // ---- Packed form: the line table keeps the segments of a line without an object as
    // ranges and style words of its own (LineManagerLines.h).

    // Nothing is kept apart: no placeholder, measured width or ID.
    bool plain() const
    {
        return !extra_ || (extra_->placeholders.empty() && extra_->measures.empty() && extra_->ids.empty());
    }
    // Segment i's range, read directly; of a plain segment only.
    int32_t plainOffset(int32_t i) const { return records_[size_t(i)].offset; }
    int32_t plainLength(int32_t i) const { return records_[size_t(i)].length; }
    // Segment i's style (colours, kind, styles) as two words; of a plain segment only.
    uint32_t styleWord(int32_t i) const { return records_[size_t(i)].text; }
    uint32_t backgroundWord(int32_t i) const { return records_[size_t(i)].back; }
    // Segment i here and segment j of other are plain and measure alike: the same range, kind
    // and styles (colours aside).
    bool measuresAs(int32_t i, const TextSegments &other, int32_t j) const
    {
        constexpr uint32_t shape = kTypeBits << kTypeShift | kBold | kItalic | kUnderline | kPlaceholder;
        const Record &a = records_[size_t(i)];
        const Record &b = other.records_[size_t(j)];
        return !(a.text & kPlaceholder) && a.offset == b.offset && a.length == b.length
            && (a.text & shape) == (b.text & shape);
    }
    // Appends a plain segment with the style words that styleWord and backgroundWord gave.
    void appendStyled(int32_t offset, int32_t length, uint32_t style, uint32_t background)
    {
        if (style & kHasBackground && !(style & kPlaceholder))
            ++backgrounds_;
        records_.push_back({offset, length, style, background});
        if (extra_)
            keepMeasuresInStep();
    }

    // Appends other's segments, all plain (a list for which plain() holds), in one copy.
    void appendPlain(const TextSegments &other)
    {
        records_.insert(records_.end(), other.records_.begin(), other.records_.end());
        backgrounds_ += other.backgrounds_;
        if (extra_ && !extra_->measures.empty())
            extra_->measures.resize(records_.size());
    }

    // ---- Edits of a long line

    // Puts the plain segments of middle in place of segments first to last - 1 and moves the
    // segments after them by shift characters; those keep their measured widths. For a list
    // without placeholders.
    void splice(int32_t first, int32_t last, const TextSegments &middle, int32_t shift);

    // The segments from first on as a build had them, kept apart to tell which of them a
    // later build of the line measures alike: range, kind and styles, with measured widths.
    class Tail;
    Tail tailFrom(int32_t first, bool widths = true) const;
    // How many segments at the end of this list measure as the last ones of tail (plain, the
    // same kind, length and styles) at their offset there plus shift, counting back to no
    // segment of tail that starts before from; with widths, their widths are taken over from
    // tail.
    int32_t takeSameTail(const Tail &tail, int32_t shift, int32_t from, bool widths);
    // The same with the segments of old (all of them, the list before a build anew). When
    // this list keeps no widths yet, it takes old's room for them (old keeps none then).
    int32_t takeSameTail(TextSegments &old, int32_t shift, int32_t from, bool widths);
    // The segments from first on are not measured.
    void forgetWidthsFrom(int32_t first);
    // Appends the segments of tail (or of other) from index from of the list it was taken
    // from on, moved by shift characters and not measured. For segments without placeholders.
    void appendMoved(const Tail &tail, int32_t from, int32_t shift);
    void appendMoved(const TextSegments &other, int32_t from, int32_t shift);
    // Some segment has an ID of its own (a placeholder's does not count).
    bool anyID() const { return extra_ && !extra_->ids.empty(); }

    // ---- As objects

    // Segment i as a TextSegment (see the header comment).
    std::shared_ptr<TextSegment> at(int32_t i) const;
    std::shared_ptr<TextSegment> front() const { return at(0); }
    std::shared_ptr<TextSegment> back() const { return at(size() - 1); }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<TextSegment>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator(const TextSegments *list, int32_t i) : list_(list), i_(i) {}
        value_type operator*() const { return list_->at(i_); }
        const_iterator &operator++()
        {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return i_ == other.i_; }

    private:
        const TextSegments *list_;
        int32_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The placeholders in line order.
    const std::vector<std::shared_ptr<TextPlaceholder>> &placeholders() const;
    // Some segment has a background colour: without one a very long line is not walked
    // for them.
    bool anyBackground() const;
    // A digest of how the segments look: ranges, kinds, colours and styles (placeholders only
    // by their place in the list). Equal digests mean the same look of the same text.
    uint64_t lookDigest() const;

private:
    // One segment. text: TextColor in bits 0-23, Type in 24-26, then Bold, Italic, Underline,
    // HasBackgroundColor and "is a placeholder". back: BackgroundColor, or for a placeholder
    // its index in the placeholder list.
    struct Record {
        int32_t offset;
        int32_t length;
        uint32_t text;
        uint32_t back;
    };
    static constexpr uint32_t kColour = 0xFFFFFFu;
    static constexpr int kTypeShift = 24;
    static constexpr uint32_t kTypeBits = 7u;
    static constexpr uint32_t kBold = 1u << 27;
    static constexpr uint32_t kItalic = 1u << 28;
    static constexpr uint32_t kUnderline = 1u << 29;
    static constexpr uint32_t kHasBackground = 1u << 30;
    static constexpr uint32_t kPlaceholder = 1u << 31;

    struct Measure {
        double width = -1;
        MeasuredFont font;
    };
    // The rarely needed parts.
    struct Extra {
        std::vector<std::shared_ptr<TextPlaceholder>> placeholders;
        std::vector<Measure> measures; // empty, or one for each segment
        std::vector<std::pair<int32_t, std::u32string>> ids; // by segment index
    };

public:
    class Tail {
    public:
        int32_t first() const { return first_; }
        bool empty() const { return records_.empty(); }

    private:
        friend class TextSegments;
        int32_t first_ = 0;
        std::vector<Record> records_;
        std::vector<Measure> measures_;
    };

private:
    Extra &extra();
    // The widths cache, made for every segment when it is empty.
    std::vector<Measure> &measuresOfAll();
    // A cache entry for the segment just appended, when the others have theirs.
    void keepMeasuresInStep();
    TextPlaceholder *placeholderOf(const Record &r) const;
    // Forgets what the segments from index first on had apart.
    void dropFrom(int32_t first);
    int32_t takeSameTail(const std::vector<Record> &records, const std::vector<Measure> &measures, int32_t shift,
                         int32_t from, bool widths);
    void appendMoved(const std::vector<Record> &records, size_t from, int32_t shift);

    std::vector<Record> records_;
    int32_t backgrounds_ = 0; // plain segments with a background colour
    std::unique_ptr<Extra> extra_;
};
