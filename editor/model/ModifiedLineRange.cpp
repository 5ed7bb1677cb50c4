#include "editor/model/ModifiedLineRange.h"

#include "editor/model/RangeOverlap.h"

#include <algorithm>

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

void ModifiedLineRange::linesMoved(int32_t after, int32_t delta)
{
    if (delta == 0)
        return;
    // A line after the edit moves; one inside it stays, or ends up at the last rebuilt line
    // when fewer remain. Monotonic, so the run stays a run and the cursor inside it.
    const auto map = [&](int32_t line) {
        return line >= after ? line + delta : std::min(line, after + delta - 1);
    };
    if (mCurrentIndex >= 0)
        mCurrentIndex = map(mCurrentIndex);
    if (Length() <= 0) {
        Offset = map(Offset);
        return;
    }
    const int32_t first = map(Offset);
    const int32_t last = map(EndOffset() - 1);
    Offset = first;
    // Not a change of the lines to walk: the cursor keeps its place.
    const int32_t pending = NeedsReset;
    setLength(last - first + 1);
    NeedsReset = pending;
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
