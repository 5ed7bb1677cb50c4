#pragma once
// A set of line indexes, kept as sorted runs of consecutive lines. The background highlighter
// enters every line it highlights in one, once per dirty run; it goes through the lines mostly
// in order, so a run of a whole text is held as one or a few runs, whatever its length, and
// entering the next line is a step, not an allocation.

#include <algorithm>
#include <cstdint>
#include <vector>

class LineIndexSet {
public:
    bool contains(int32_t line) const
    {
        const auto after = std::upper_bound(runs_.begin(), runs_.end(), line,
                                            [](int32_t l, const Run &r) { return l < r.first; });
        return after != runs_.begin() && line < std::prev(after)->end;
    }

    void insert(int32_t line)
    {
        // The usual case first: the line right after the last run, or inside it.
        if (!runs_.empty() && runs_.back().first <= line && line <= runs_.back().end) {
            runs_.back().end = std::max(runs_.back().end, line + 1);
            return;
        }
        auto after = std::upper_bound(runs_.begin(), runs_.end(), line,
                                      [](int32_t l, const Run &r) { return l < r.first; });
        if (after != runs_.begin()) {
            Run &before = *std::prev(after);
            if (line < before.end)
                return;
            if (line == before.end) {
                before.end = line + 1;
                if (after != runs_.end() && after->first == before.end) { // the gap is closed
                    before.end = after->end;
                    runs_.erase(after);
                }
                return;
            }
        }
        if (after != runs_.end() && after->first == line + 1) {
            after->first = line;
            return;
        }
        runs_.insert(after, Run{line, line + 1});
    }

private:
    struct Run {
        int32_t first;
        int32_t end; // one past the last line
    };
    std::vector<Run> runs_;
};
