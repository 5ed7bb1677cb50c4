#pragma once
// The dirty line runs an editor still has to re-highlight. The editor and the highlighter add
// runs; the highlighter takes them out newest first.
//
// Adding merges the new run with every stored run it overlaps or that lies at most one line
// away (the line between is taken in). The stored runs are walked once, in order, each
// compared with the new run as widened so far; a run passed over is not looked at again
// after a later merge widened the new one, so stored runs may end up overlapping. Callers
// rely on exactly this.

#include "editor/model/ModifiedLineRange.h"

#include <cstdint>
#include <memory>
#include <vector>

class ModifiedLineRangeManager {
public:
    // Merges range with the stored runs, appends it and returns it (possibly widened, its
    // cursor then restarted at the new first line); nullptr, storing nothing, when its length
    // is 0. Raises NilObjectException for a null range.
    std::shared_ptr<ModifiedLineRange> AddRange(std::shared_ptr<ModifiedLineRange> range);
    void Clear() { Ranges.clear(); }
    // True when one of the runs holds line.
    bool containsLine(int32_t line) const;
    // Every stored run follows an edit that moved the lines from after on by delta
    // (ModifiedLineRange::linesMoved).
    void linesMoved(int32_t after, int32_t delta);
    // Removes and returns the most recently appended run. Raises OutOfBoundsException when
    // there is none: callers test RangeCount first.
    std::shared_ptr<ModifiedLineRange> NextRange();
    int32_t RangeCount() const { return int32_t(Ranges.size()); }

protected: // for inspection by subclasses
    std::vector<std::shared_ptr<ModifiedLineRange>> Ranges;
};
