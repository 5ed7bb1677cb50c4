#include "editor/model/TextSegment.h"

TextSegment::TextSegment(int32_t offset, int32_t length, int32_t type, Color textColor,
                         Color backgroundColor, bool bold, bool italic, bool underline)
    : DataRange(offset, length)
    , BackgroundColor(backgroundColor)
    , Bold(bold)
    , HasBackgroundColor(backgroundColor != 0)
    , Italic(italic)
    , TextColor(textColor)
    , Type(type)
    , Underline(underline)
    , Width(-1)
{
}

std::shared_ptr<TextSegment> TextSegment::Clone() const
{
    auto copy = std::make_shared<TextSegment>(Offset, Length());
    copy->BackgroundColor = BackgroundColor;
    copy->Bold = Bold;
    copy->HasBackgroundColor = HasBackgroundColor;
    copy->Italic = Italic;
    copy->lastFont = lastFont;
    copy->lastSize = lastSize;
    copy->TextColor = TextColor;
    copy->Type = Type;
    copy->Underline = Underline;
    copy->Width = Width;
    return copy;
}

std::shared_ptr<TextSegment> TextSegment::SplitAtLength(int32_t n)
{
    auto rest = Clone();
    rest->Offset = rest->Offset + n;
    rest->setLength(Length() - n);
    rest->Width = -1;
    setLength(n);
    Width = -1;
    return rest;
}
