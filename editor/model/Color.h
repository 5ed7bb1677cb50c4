#pragma once
// Colours of the text model (segment text and backgrounds, placeholder boxes, highlighted
// ranges, syntax contexts): a 24-bit RGB value packed as 0xRRGGBB in the low bits, compared
// as whole values. 0 is black, and as a background it means "no background".

#include <cstdint>

using Color = std::uint32_t;
