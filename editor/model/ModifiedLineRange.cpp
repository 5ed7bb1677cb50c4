#include "editor/model/ModifiedLineRange.h"

#include "editor/model/RangeOverlap.h"

int32_t ModifiedLineRange::CurrentIndex()
{
    if (NeedsReset > 0) {
        mCurrentIndex = Offset;
        NeedsReset = 0;
    }
    const int32_t result = mCurrentIndex;
    if (result < 0)
        return result;
    mCurrentIndex = result + 1;
    if (int64_t(Offset) + Length() <= mCurrentIndex)
        mCurrentIndex = -1;
    return result;
}

int32_t ModifiedLineRange::OverlapsRange(const ModifiedLineRange &other) const
{
    if (const int32_t code = rangeOverlapCode(*this, other))
        return code;
    if (int64_t(Offset) + Length() + 1 == other.Offset)
        return 8;
    if (int64_t(other.Offset) + other.Length() + 1 == Offset)
        return 9;
    return 0;
}
