#include "editor/model/LineManagerLines.h"

#include <algorithm>

const std::shared_ptr<TextLine> &LineList::operator[](int32_t i) const
{
    const int32_t r = runOf(i);
    return runs[static_cast<std::size_t>(r)]->lines[static_cast<std::size_t>(i - firsts[static_cast<std::size_t>(r)])];
}

int32_t LineList::runOf(int32_t i) const
{
    const auto n = static_cast<int32_t>(runs.size());
    // The last run looked at, or the one after it: walks in line order need no search.
    for (int32_t r = lastRun; r < n && r <= lastRun + 1; ++r) {
        const int32_t first = firsts[static_cast<std::size_t>(r)];
        if (i >= first && (i < first + static_cast<int32_t>(runs[static_cast<std::size_t>(r)]->lines.size()) || r == n - 1)) {
            lastRun = r;
            return r;
        }
    }
    const auto it = std::upper_bound(firsts.begin(), firsts.end(), i);
    lastRun = std::max(static_cast<int32_t>(it - firsts.begin()) - 1, 0);
    return lastRun;
}

void LineList::detach(TextLine &line)
{
    line.Offset = line.StartOffset();
    line.run = nullptr;
}

void LineList::insert(int32_t i, std::shared_ptr<TextLine> line)
{
    if (runs.empty()) {
        auto run = std::make_unique<Run>();
        run->shift.shifts = &shifts;
        run->shift.index = 0;
        runs.push_back(std::move(run));
        firsts.push_back(0);
        shifts.push_back(0);
        longest.push_back(-1);
        lastRun = 0;
    }
    const int32_t r = runOf(i);
    const auto ru = static_cast<std::size_t>(r);
    Run &run = *runs[ru];
    const int32_t offset = line->StartOffset();
    line->run = &run.shift;
    line->Offset = offset - shifts[ru];
    longest[ru] = std::max(longest[ru], line->Length());
    run.lines.insert(run.lines.begin() + (i - firsts[ru]), std::move(line));
    for (std::size_t k = ru + 1; k < firsts.size(); ++k)
        ++firsts[k];
    ++count;
    if (static_cast<int32_t>(run.lines.size()) > 2 * kRun)
        splitRun(r);
}

void LineList::erase(int32_t from, int32_t to)
{
    from = std::max(from, 0);
    to = std::min(to, count);
    if (from >= to)
        return;
    int32_t r = runOf(from);
    int32_t left = to - from;
    while (left > 0) {
        const auto ru = static_cast<std::size_t>(r);
        Run &run = *runs[ru];
        const int32_t at = from - firsts[ru];
        const int32_t n = std::min(left, static_cast<int32_t>(run.lines.size()) - at);
        bool lostLongest = false;
        for (int32_t k = at; k < at + n; ++k) {
            TextLine &line = *run.lines[static_cast<std::size_t>(k)];
            lostLongest = lostLongest || line.Length() >= longest[ru];
            detach(line);
        }
        run.lines.erase(run.lines.begin() + at, run.lines.begin() + at + n);
        for (std::size_t k = ru + 1; k < firsts.size(); ++k)
            firsts[k] -= n;
        count -= n;
        left -= n;
        if (run.lines.empty()) {
            removeRun(r); // the next run is now at r
        } else {
            if (lostLongest)
                recomputeLongest(r);
            ++r;
        }
    }
    // A run left short joins a neighbour, so the runs stay few.
    for (int32_t k = std::max(r - 1, 0); k <= r && k < static_cast<int32_t>(runs.size()); ++k) {
        if (runs.size() > 1 && static_cast<int32_t>(runs[static_cast<std::size_t>(k)]->lines.size()) < kRun / 4) {
            joinRun(k);
            break;
        }
    }
    lastRun = 0;
}

void LineList::clear()
{
    for (const auto &run : runs)
        for (const auto &line : run->lines)
            detach(*line);
    runs.clear();
    firsts.clear();
    shifts.clear();
    longest.clear();
    count = 0;
    lastRun = 0;
}

void LineList::shift(int32_t i, int32_t delta)
{
    if (delta == 0 || i >= count)
        return;
    const int32_t r = runOf(i);
    const auto ru = static_cast<std::size_t>(r);
    Run &run = *runs[ru];
    for (auto it = run.lines.begin() + (i - firsts[ru]); it != run.lines.end(); ++it)
        (*it)->Offset += delta;
    // Every later run: its pending shift, read by its lines on demand.
    for (std::size_t k = ru + 1; k < shifts.size(); ++k)
        shifts[k] += delta;
}

void LineList::place(int32_t i, int32_t offset)
{
    const int32_t r = runOf(i);
    const auto ru = static_cast<std::size_t>(r);
    runs[ru]->lines[static_cast<std::size_t>(i - firsts[ru])]->Offset = offset - shifts[ru];
}

void LineList::lengthChanged(int32_t i, int32_t oldLength)
{
    const int32_t r = runOf(i);
    const auto ru = static_cast<std::size_t>(r);
    const int32_t length = runs[ru]->lines[static_cast<std::size_t>(i - firsts[ru])]->Length();
    if (length >= longest[ru])
        longest[ru] = length;
    else if (oldLength >= longest[ru])
        recomputeLongest(r);
}

int32_t LineList::firstLongest() const
{
    if (runs.empty())
        return -1;
    const auto most = std::max_element(longest.begin(), longest.end()); // the first of them
    const auto ru = static_cast<std::size_t>(most - longest.begin());
    const auto &lines = runs[ru]->lines;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k]->Length() == *most)
            return firsts[ru] + static_cast<int32_t>(k);
    return -1;
}

int32_t LineList::lastStartingAtOrBefore(int32_t offset) const
{
    if (runs.empty())
        return -1;
    // The last run whose first line starts at or before offset.
    std::size_t lo = 0;
    std::size_t hi = runs.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (runs[mid]->lines.front()->StartOffset() <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return -1;
    const std::size_t ru = lo - 1;
    const auto &lines = runs[ru]->lines;
    const int32_t target = offset - shifts[ru]; // compared with the raw offsets of the run
    const auto it = std::upper_bound(lines.begin(), lines.end(), target,
                                     [](int32_t value, const std::shared_ptr<TextLine> &l) { return value < l->Offset; });
    return firsts[ru] + static_cast<int32_t>(it - lines.begin()) - 1;
}

void LineList::splitRun(int32_t r)
{
    const auto ru = static_cast<std::size_t>(r);
    Run &run = *runs[ru];
    auto next = std::make_unique<Run>();
    next->shift.shifts = &shifts;
    const auto half = static_cast<std::ptrdiff_t>(run.lines.size() / 2);
    next->lines.assign(std::make_move_iterator(run.lines.begin() + half), std::make_move_iterator(run.lines.end()));
    run.lines.erase(run.lines.begin() + half, run.lines.end());
    // The same pending shift: the raw offsets stay.
    for (const auto &line : next->lines)
        line->run = &next->shift;
    runs.insert(runs.begin() + r + 1, std::move(next));
    firsts.insert(firsts.begin() + r + 1, firsts[ru] + static_cast<int32_t>(half));
    shifts.insert(shifts.begin() + r + 1, shifts[ru]);
    longest.insert(longest.begin() + r + 1, -1);
    renumber(r + 1);
    recomputeLongest(r);
    recomputeLongest(r + 1);
}

void LineList::joinRun(int32_t r)
{
    if (r == 0)
        ++r; // run 1 joins run 0
    const auto into = static_cast<std::size_t>(r - 1);
    const auto from = static_cast<std::size_t>(r);
    Run &target = *runs[into];
    Run &source = *runs[from];
    if (target.lines.size() + source.lines.size() > static_cast<std::size_t>(2 * kRun))
        return;
    const int32_t rebase = shifts[from] - shifts[into];
    for (const auto &line : source.lines) {
        line->Offset += rebase;
        line->run = &target.shift;
    }
    target.lines.insert(target.lines.end(), std::make_move_iterator(source.lines.begin()),
                        std::make_move_iterator(source.lines.end()));
    source.lines.clear();
    longest[into] = std::max(longest[into], longest[from]);
    removeRun(r);
}

void LineList::removeRun(int32_t r)
{
    const auto ru = static_cast<std::size_t>(r);
    runs.erase(runs.begin() + r);
    firsts.erase(firsts.begin() + r);
    shifts.erase(shifts.begin() + r);
    longest.erase(longest.begin() + r);
    // The vectors only shrank: the lines' pointer to them stays good.
    (void)ru;
    renumber(r);
    lastRun = 0;
}

void LineList::renumber(int32_t r)
{
    for (std::size_t k = static_cast<std::size_t>(r); k < runs.size(); ++k)
        runs[k]->shift.index = static_cast<int32_t>(k);
}

void LineList::recomputeLongest(int32_t r)
{
    int32_t most = -1;
    for (const auto &line : runs[static_cast<std::size_t>(r)]->lines)
        most = std::max(most, line->Length());
    longest[static_cast<std::size_t>(r)] = most;
}
