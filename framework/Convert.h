#pragma once
// The one conversion from a computed double (a position, a width) to whole pixels or
// counts: truncated toward zero, NaN gives 0, values beyond the int32 range are clamped to it.

#include <cmath>
#include <cstdint>
#include <limits>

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

} // namespace fw
