#pragma once
// A run of lines (Offset = first line, Length = number of lines) with a cursor that hands
// out its line numbers one at a time: the editor's dirty runs and its on-screen lines.
//
// Walk it as: while (r.NextIndex()) line = r.CurrentIndex(); The run is read at every step,
// so a run that moves while walked goes on from where its cursor stands. The cursor starts
// again at Offset on the next CurrentIndex after ResetIndex or after any change of Length;
// moving Offset alone does not restart it. The cursor always hands out at least the first
// line: a run of length 0 (or -1) gives its Offset once, then -1.

#include "editor/model/DataRange.h"

#include <cstdint>

class ModifiedLineRange : public DataRange {
public:
    ModifiedLineRange() : ModifiedLineRange(0, 0) {}
    // The cursor starts at firstLine.
    ModifiedLineRange(int32_t firstLine, int32_t count)
        : DataRange(firstLine, count), mCurrentIndex(firstLine)
    {
    }

    // The cursor's line, advancing the cursor; -1 once the run is exhausted.
    int32_t CurrentIndex();
    // True while CurrentIndex would still hand out a line.
    bool NextIndex() const { return mCurrentIndex >= 0 || NeedsReset > 0; }
    // How this run and other lie to each other: codes 0 to 7 as in RangeOverlap.h, then
    // 8 when exactly one line lies between this run's end and other's start, 9 the other
    // way round; runs that touch without a line between them get 0.
    int32_t OverlapsRange(const ModifiedLineRange &other) const;
    // The next CurrentIndex starts again at Offset.
    void ResetIndex() { ++NeedsReset; }
    // An edit rebuilt the lines before after (as numbered before it) and moved after and every
    // line after it by delta (the change of the line count): the run and its cursor go on
    // naming the same lines, without a restart. Of the rebuilt lines it keeps those that are
    // still there; the editor queues them anyway.
    void linesMoved(int32_t after, int32_t delta);

protected:
    void LengthChanged() override { ++NeedsReset; }

private:
    int32_t mCurrentIndex; // next line to hand out; -1 past the end
    int32_t NeedsReset = 0; // pending restarts
};
