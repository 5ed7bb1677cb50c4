/*
 * Returns rangeOverlapCode's result with this range first and other second.
 */
#include "editor/model/CharSelection.h"

#include "editor/model/RangeOverlap.h"

int32_t CharSelection::OverlapsSelection(const CharSelection &other) const
{
    return rangeOverlapCode(*this, other);
}
