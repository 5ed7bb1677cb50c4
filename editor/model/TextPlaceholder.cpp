/*
 * Builds, copies and hit-tests placeholder segments, whose box colour is held apart from the
 * ordinary segment background.
 */
#include "editor/model/TextPlaceholder.h"

TextPlaceholder::TextPlaceholder(int32_t offset, int32_t length, int32_t labelOffset,
                                 int32_t labelLength, Color textColor, Color backgroundColor,
                                 bool bold, bool italic, bool underline)
    : TextSegment(offset, length, TypePlaceholder, textColor, 0, bold, italic, underline)
    , placeholderBackgroundColor(backgroundColor != 0 ? backgroundColor : DefaultBackgroundColor)
    , textRange(labelOffset, labelLength)
{
}

bool TextPlaceholder::InRange(int32_t i) const
{
    // The sum is taken in 64 bits, since Offset plus Length could pass the int32 limit. With
    // offset 5 and length 3, positions 6 and 7 are inside.
    return Offset < i && i < int64_t(Offset) + Length();
}

std::shared_ptr<TextSegment> TextPlaceholder::Clone() const
{
    auto copy = std::make_shared<TextPlaceholder>(Offset, Length(), textRange.Offset,
                                                  textRange.Length(), TextColor,
                                                  BackgroundColor, Bold, Italic, Underline);
    copy->measuredWith = measuredWith;
    copy->Type = Type;
    copy->Width = Width;
    // The constructor was given the segment background, not the box colour, so the box colour must
    // be set here.
    copy->placeholderBackgroundColor = placeholderBackgroundColor;
    return copy;
}
