#include "editor/model/ModifiedLineRangeManager.h"
#include "framework/CooperativeThread.h"

#include "framework/Exception.h"

#include <algorithm>

std::shared_ptr<ModifiedLineRange> ModifiedLineRangeManager::AddRange(std::shared_ptr<ModifiedLineRange> range)
{
    if (!range)
        throw fw::NilObjectException(QStringLiteral("AddRange: no range"));
    ModifiedLineRange &r = *range;
    if (r.Length() == 0)
        return nullptr;

    // Most often nothing stored lies within a line of the new run (the highlighter adds a
    // one-line run after each multi-line context it carried, and those pile up while a long
    // run is worked): then the walk below would merge nothing, and the run is appended
    // without it. Only runs of positive length can be told apart this cheaply.
    const auto far = [&r](const std::shared_ptr<ModifiedLineRange> &stored) {
        const ModifiedLineRange &e = *stored;
        return e.Length() > 0 && r.Length() > 0
            && (int64_t(e.Offset) > int64_t(r.Offset) + r.Length() + 1 || int64_t(r.Offset) > int64_t(e.Offset) + e.Length() + 1);
    };
    if (std::all_of(Ranges.begin(), Ranges.end(), far)) {
        Ranges.push_back(std::move(range));
        return Ranges.back();
    }

    // Other threads get a turn at the end of every pass (continue included); the bound is
    // read afresh because they may change the list meanwhile.
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(Ranges.size()); ++i, fw::Yield()) {
        const ModifiedLineRange &e = *Ranges[size_t(i)];
        if (e.OverlapsRange(r) == 0)
            continue;
        const int32_t start = std::min(e.Offset, r.Offset);
        const int32_t end = std::max(e.EndOffset(), r.EndOffset());
        r.Offset = start;
        r.setLength(end - start); // restarts r's cursor only when the length changes
        Ranges.erase(Ranges.begin() + i);
        --i;
    }

    Ranges.push_back(range);
    return range;
}

bool ModifiedLineRangeManager::containsLine(int32_t line) const
{
    return std::any_of(Ranges.begin(), Ranges.end(),
                       [line](const auto &r) { return r->InRange(line); });
}

std::shared_ptr<ModifiedLineRange> ModifiedLineRangeManager::NextRange()
{
    if (Ranges.empty())
        throw fw::OutOfBoundsException(QStringLiteral("NextRange: no dirty line range left"));
    auto last = std::move(Ranges.back());
    Ranges.pop_back();
    return last;
}
