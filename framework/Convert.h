#pragma once
// The one conversion from a computed double (a position, a width) to whole pixels or
// counts: truncated toward zero, NaN gives 0, values beyond the int32 range are clamped to it.
// And the one reading of a number from the start of a text (settings, definitions, replies).

#include <cmath>
#include <cstdint>
#include <limits>

class QString;

namespace fw {

constexpr int32_t toInt32(double value)
{
    if (value != value) // NaN
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value); // truncates
}

// The number a text starts with: leading white space (space, tab, line ends) skipped, an
// optional sign, decimal digits with an optional fraction and exponent; what follows is
// ignored. A text that starts with no number gives 0; a number beyond double's range gives
// infinity of its sign (toInt32 clamps it), one too small for it gives 0.
double leadingNumber(const QString &text);

} // namespace fw
