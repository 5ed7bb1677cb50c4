#pragma once
// Test helper: the rules every line table keeps while folding. A folded line starts a block
// that closes, and a line is hidden exactly when a folded block covers it (after its start, up
// to and including its end); the hidden-line count agrees.

#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace testsupport {

// Empty when the table keeps the rules, else the first rule it breaks.
inline QString foldRuleBreach(const LineManager &table)
{
    std::vector<bool> covered(std::size_t(table.Count()), false);
    for (int s = 0; s < table.Count(); ++s) {
        if (!table.getLine(s)->folded)
            continue;
        const int e = table.nextBlockEndLine(s, false);
        if (e < 0)
            return QStringLiteral("line %1 is folded but its block does not close").arg(s);
        for (int i = s + 1; i <= e; ++i)
            covered[std::size_t(i)] = true;
    }
    for (int i = 0; i < table.Count(); ++i)
        if (table.getLine(i)->visible == covered[std::size_t(i)])
            return QStringLiteral("line %1 is %2").arg(i).arg(covered[std::size_t(i)] ? QStringLiteral("shown under a fold")
                                                                                    : QStringLiteral("hidden without a fold"));
    if (table.invisibleLines() != int(std::count(covered.begin(), covered.end(), true)))
        return QStringLiteral("invisibleLines %1").arg(table.invisibleLines());
    return {};
}

} // namespace testsupport
