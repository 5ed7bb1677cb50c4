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

    // Each stored run is compared with the new run as widened so far. A stored run that lies
    // more than a line away from it cannot merge: it is passed over without the comparison and
    // without a yield, which matters when many such runs pile up (the highlighter adds a
    // one-line run after each multi-line context it carried, and while it works a long run,
    // those wait). Only runs of positive length are told apart this way. Other threads get a
    // turn after every run compared; the bound is read afresh because they may change the
    // list meanwhile.
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(Ranges.size()); ++i) {
        const ModifiedLineRange &e = *Ranges[size_t(i)];
        if (e.Length() > 0 && r.Length() > 0
            && (int64_t(e.Offset) > int64_t(r.Offset) + r.Length() + 1
                || int64_t(r.Offset) > int64_t(e.Offset) + e.Length() + 1))
            continue;
        if (e.OverlapsRange(r) != 0) {
            const int32_t start = std::min(e.Offset, r.Offset);
            const int32_t end = std::max(e.EndOffset(), r.EndOffset());
            r.Offset = start;
            r.setLength(end - start); // restarts r's cursor only when the length changes
            Ranges.erase(Ranges.begin() + i);
            --i;
        }
        fw::Yield();
    }

    Ranges.push_back(range);
    return range;
}

bool ModifiedLineRangeManager::containsLine(int32_t line) const
{
    return std::any_of(Ranges.begin(), Ranges.end(),
                       [line](const auto &r) { return r->InRange(line); });
}

void ModifiedLineRangeManager::linesMoved(int32_t after, int32_t delta)
{
    for (const auto &run : Ranges)
        run->linesMoved(after, delta);
}

std::shared_ptr<ModifiedLineRange> ModifiedLineRangeManager::NextRange()
{
    if (Ranges.empty())
        throw fw::OutOfBoundsException(QStringLiteral("NextRange: no dirty line range left"));
    auto last = std::move(Ranges.back());
    Ranges.pop_back();
    return last;
}
