#pragma once
// Colours of the text model (segment text and backgrounds, placeholder boxes, highlighted
// ranges, syntax contexts): a 24-bit RGB value packed as 0xRRGGBB in the low bits, compared
// as whole values. 0 is black, and as a background it means "no background".
//
// The shade helpers live here, below both the line painting and the editor's drawing
// helpers (EditFieldGlobals names them too), so that either can use them.

#include <algorithm>
#include <cstdint>

using Color = std::uint32_t;

namespace colorDetail {
constexpr int64_t part(Color colour, int shift) { return int64_t((colour >> shift) & 0xFF); }
constexpr Color rgb(int64_t r, int64_t g, int64_t b)
{
    auto channel = [](int64_t v) { return Color(std::clamp<int64_t>(v, 0, 255)); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}
} // namespace colorDetail

// Each of red, green and blue reduced by amount, kept within 0..255.
constexpr Color DarkerColor(Color colour, int32_t amount)
{
    using namespace colorDetail;
    return rgb(part(colour, 16) - amount, part(colour, 8) - amount, part(colour, 0) - amount);
}

// (255 - red, 255 - green, 255 - blue).
constexpr Color InvertColor(Color colour)
{
    using namespace colorDetail;
    return rgb(255 - part(colour, 16), 255 - part(colour, 8), 255 - part(colour, 0));
}
