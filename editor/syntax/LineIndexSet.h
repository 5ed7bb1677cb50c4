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

    // An edit rebuilt the lines before after (as numbered before it) and moved after and every
    // line after it by delta: the lines after it move along, and when lines went away, the
    // rebuilt lines that no longer stand where they stood are taken out.
    void linesMoved(int32_t after, int32_t delta)
    {
        if (delta == 0)
            return;
        const int32_t keptEnd = delta < 0 ? after + delta : after;
        std::vector<Run> moved;
        moved.reserve(runs_.size() + 1);
        const auto add = [&](int32_t first, int32_t end) {
            if (first >= end)
                return;
            if (!moved.empty() && moved.back().end >= first)
                moved.back().end = std::max(moved.back().end, end);
            else
                moved.push_back(Run{first, end});
        };
        for (const Run &r : runs_) {
            add(r.first, std::min(r.end, keptEnd));
            add(std::max(r.first, after) + delta, r.end + delta);
        }
        runs_ = std::move(moved);
    }

private:
    struct Run {
        int32_t first;
        int32_t end; // one past the last line
    };
    std::vector<Run> runs_;
};
