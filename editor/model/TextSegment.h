#pragma once
// One styled run of characters inside a line: a word, a space, a tab, the line end or a
// placeholder. Offset is relative to the start of the line; the segment keeps no reference
// to its line and means something only together with it.
//
// A line does not keep its segments as objects of this class: it holds them compactly in a
// TextSegments list (TextSegments.h), which makes a TextSegment only when one is asked for.
// The class is what such a reader gets, what Clone and SplitAtLength make, and the base of
// TextPlaceholder (kept as objects, in shared_ptrs, by the lines) and of TextLine.

#include "editor/model/Color.h"
#include "editor/model/DataRange.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

// The font a width was measured with: its name and whole-point size. Each pair met is kept
// once for the whole program and named by a 4-byte key, so a measuring cache costs a segment
// no string of its own. The default is the font of nothing measured yet: "" and 0.
class MeasuredFont {
public:
    MeasuredFont() = default;
    MeasuredFont(const QString &name, int32_t size);

    QString name() const;
    int32_t size() const;
    // The same name without regard to case, and the same size: a width measured with one
    // holds for the other.
    bool sameAs(const MeasuredFont &other) const { return key_ == other.key_ || sameSlow(other); }

    friend bool operator==(const MeasuredFont &, const MeasuredFont &) = default;

private:
    bool sameSlow(const MeasuredFont &other) const;
    uint32_t key_ = 0;
};

// A free text tag that costs one pointer while it is empty, as it almost always is.
class SegmentID {
public:
    SegmentID() = default;
    SegmentID(const SegmentID &other) : text_(other.text_ ? std::make_unique<std::u32string>(*other.text_) : nullptr) {}
    SegmentID(SegmentID &&) noexcept = default;
    SegmentID &operator=(const SegmentID &other)
    {
        if (this != &other)
            *this = other.str();
        return *this;
    }
    SegmentID &operator=(SegmentID &&) noexcept = default;
    SegmentID &operator=(std::u32string text)
    {
        text_ = text.empty() ? nullptr : std::make_unique<std::u32string>(std::move(text));
        return *this;
    }

    bool empty() const { return !text_; }
    std::u32string str() const { return text_ ? *text_ : std::u32string(); }
    friend bool operator==(const SegmentID &a, const SegmentID &b) { return a.str() == b.str(); }

private:
    std::unique_ptr<std::u32string> text_;
};

class TextSegment : public DataRange {
public:
    // Kinds of run (Type).
    static constexpr int32_t TypeText = 0;        // any other run, 1 or more characters
    static constexpr int32_t TypeSpace = 1;       // one space
    static constexpr int32_t TypeTab = 2;         // one tab
    static constexpr int32_t TypeLineEnd = 3;     // LF, CR or CR LF
    static constexpr int32_t TypePlaceholder = 4; // always a TextPlaceholder

    // All zero / False, and Width -1 (not measured).
    TextSegment() : TextSegment(0, 0, 0, 0, 0, false, false, false) {}
    // The bare range form: everything else keeps its default, Width included (0).
    TextSegment(int32_t offset, int32_t length) : DataRange(offset, length) {}
    // HasBackgroundColor follows the background (0 = none); Width starts at -1.
    TextSegment(int32_t offset, int32_t length, int32_t type, Color textColor,
                Color backgroundColor, bool bold, bool italic, bool underline);

    // A new segment with the same range, style, kind and measuring cache; ID stays empty.
    virtual std::shared_ptr<TextSegment> Clone() const;
    // Cuts this segment after its first n characters and returns the rest (a clone moved by
    // n). Both pieces lose their measured width. n is not checked: 0 leaves this segment
    // empty, Length() gives an empty rest.
    std::shared_ptr<TextSegment> SplitAtLength(int32_t n);

    // Font name and whole-point size that Width was last measured with; written and read by
    // the line's painting and measuring (measuredWith holds both).
    QString lastFont() const { return measuredWith.name(); }
    int32_t lastSize() const { return measuredWith.size(); }

    Color BackgroundColor = 0;
    Color TextColor = 0;
    int32_t Type = TypeText;
    bool Bold = false;
    bool HasBackgroundColor = false;
    bool Italic = false;
    bool Underline = false;
    MeasuredFont measuredWith;
    SegmentID ID; // free tag, not carried over by Clone
    // Pixel width of the run as drawn; -1 = not measured.
    double Width = 0;
};
