#pragma once
// One styled run of characters inside a line: a word, a space, a tab, the line end or a
// placeholder. Offset is relative to the start of the line; the segment keeps no reference
// to its line and means something only together with it. Segments are made by the
// highlighting and by a line's plain splitting, always in shared_ptrs: a line's segment list
// and its placeholder list hold the same placeholder objects.

#include "editor/model/Color.h"
#include "editor/model/DataRange.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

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

    Color BackgroundColor = 0;
    bool Bold = false;
    bool HasBackgroundColor = false;
    std::u32string ID; // free tag, not carried over by Clone
    bool Italic = false;
    // Font name and whole-point size that Width was last measured with; written and read by
    // the line's painting and measuring.
    QString lastFont;
    int32_t lastSize = 0;
    Color TextColor = 0;
    int32_t Type = TypeText;
    bool Underline = false;
    // Pixel width of the run as drawn; -1 = not measured.
    double Width = 0;
};
