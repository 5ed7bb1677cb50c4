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
