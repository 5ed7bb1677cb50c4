#pragma once
// How two ranges lie to each other, as the codes that the highlighted-range and dirty-line
// bookkeeping share. s is the range asked, o the other; the first rule that holds wins:
//   7  same offset and length
//   3  s starts inside o and both end together
//   6  both start together and s ends inside o
//   1  o starts inside s and does not end inside it
//   4  s starts inside o and does not end inside it
//   2  s starts and ends inside o
//   5  o starts and ends inside s
//   0  none of these (ranges that merely touch included)
// "Inside" is the plain range test: start included, end excluded.

#include "editor/model/DataRange.h"

inline int32_t rangeOverlapCode(const DataRange &s, const DataRange &o)
{
    const auto in = [](const DataRange &r, int32_t i) { return r.DataRange::InRange(i); };
    if (s.Offset == o.Offset && s.Length() == o.Length())
        return 7;
    if (in(o, s.Offset) && s.EndOffset() == o.EndOffset())
        return 3;
    if (s.Offset == o.Offset && in(o, s.EndOffset()))
        return 6;
    if (in(s, o.Offset) && !in(s, o.EndOffset()))
        return 1;
    if (in(o, s.Offset) && !in(o, s.EndOffset()))
        return 4;
    if (in(o, s.Offset) && in(o, s.EndOffset()))
        return 2;
    if (in(s, o.Offset) && in(s, o.EndOffset()))
        return 5;
    return 0;
}
