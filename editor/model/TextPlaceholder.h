#pragma once
// A placeholder: a segment (Type 4) that is drawn as a rounded box showing only its label,
// a part of its own text. The label range (textRange) is relative to the line start, like
// Offset, and belongs to this placeholder alone.

#include "editor/model/TextSegment.h"

class TextPlaceholder : public TextSegment {
public:
    // The segment part gets Type 4 and no background (BackgroundColor 0,
    // HasBackgroundColor False); the given background fills the box instead, the default
    // box colour when it is 0.
    TextPlaceholder(int32_t offset, int32_t length, int32_t labelOffset, int32_t labelLength,
                    Color textColor, Color backgroundColor, bool bold, bool italic,
                    bool underline);

    static constexpr Color DefaultBackgroundColor = 0xE9EFFA;

    // Offset < i < EndOffset, i relative to the line start: a caret just before the
    // placeholder is not inside it (a segment includes its start).
    bool InRange(int32_t i) const override;
    // A placeholder with the same range, label, style, box colour and measuring cache, and a
    // label range of its own; ID stays empty.
    std::shared_ptr<TextSegment> Clone() const override;

    Color placeholderBackgroundColor;
    DataRange textRange;
};
