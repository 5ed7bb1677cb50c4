#pragma once
// A record of searches from many positions, to tell two ways of searching the same pattern
// apart: what each found, and what each left a budget that runs out along the text.

#include "framework/RegEx.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// Searches of text by re from every step-th position, each made by search(re, at): where the
// match and each group lie, and under a budget of steps (none for -1) what it left and how far
// it reached; "spent" where it ran out.
inline QStringList searchesFromEveryPosition(fw::RegEx &re, const std::shared_ptr<const std::u32string> &text,
                                             std::int64_t steps,
                                             const std::function<std::optional<fw::RegExMatch>(fw::RegEx &, int)> &search,
                                             int step = 1)
{
    std::optional<fw::RegExBudget> budget;
    if (steps > 0)
        budget.emplace(steps);
    QStringList made;
    for (int at = 0; at <= int(text->size()); at += step) {
        QString entry;
        try {
            const auto m = search(re, at);
            for (int i = 0; m && i < m->SubExpressionCount(); ++i)
                entry += QStringLiteral("%1+%2 ").arg(m->SubExpressionStart(i)).arg(m->SubExpressionLength(i));
        } catch (const fw::RegExException &) {
            entry += QStringLiteral("spent ");
        }
        if (budget)
            entry += QStringLiteral("left %1 reach %2").arg(budget->remaining()).arg(budget->reach());
        made << entry;
    }
    return made;
}

} // namespace testsupport
