#include "editor/model/LineManagerLines.h"

#include <algorithm>

std::pair<LineList::Run *, std::size_t> LineList::locate(int32_t i) const
{
    const int32_t r = runOf(i);
    return {runs[static_cast<std::size_t>(r)].get(), static_cast<std::size_t>(i - firsts[static_cast<std::size_t>(r)])};
}

const std::shared_ptr<TextLine> &LineList::operator[](int32_t i) const
{
    const auto [run, k] = locate(i);
    if (run->made.empty())
        run->made.resize(run->offsets.size());
    std::shared_ptr<TextLine> &slot = run->made[k];
    if (!slot) {
        // The object takes the raw offset and the run: its StartOffset adds the run's shift.
        slot = std::make_shared<TextLine>(run->offsets[k], run->lengths[k], run->delimiters[k], tabWidth, 0, -1);
        slot->run = &run->shift;
    }
    return slot;
}

TextLine *LineList::existing(int32_t i) const
{
    const auto [run, k] = locate(i);
    return run->made.empty() ? nullptr : run->made[k].get();
}

const TextLine &LineList::peek(int32_t i) const
{
    static const TextLine plain(0, 0, 0, 0, 0, -1);
    const TextLine *line = existing(i);
    return line ? *line : plain;
}

int32_t LineList::startOf(int32_t i) const
{
    const int32_t r = runOf(i);
    const auto ru = static_cast<std::size_t>(r);
    return runs[ru]->offsets[static_cast<std::size_t>(i - firsts[ru])] + shifts[ru];
}

int32_t LineList::lengthOf(int32_t i) const
{
    const auto [run, k] = locate(i);
    return run->lengths[k];
}

int32_t LineList::delimiterOf(int32_t i) const
{
    const auto [run, k] = locate(i);
    return run->delimiters[k];
}

int32_t LineList::runOf(int32_t i) const
{
    const auto n = static_cast<int32_t>(runs.size());
    // The last run looked at, or the one after it: walks in line order need no search.
    for (int32_t r = lastRun; r < n && r <= lastRun + 1; ++r) {
        const int32_t first = firsts[static_cast<std::size_t>(r)];
        if (i >= first && (i < first + runs[static_cast<std::size_t>(r)]->size() || r == n - 1)) {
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

void LineList::addRun(std::size_t at, int32_t first, int32_t shift)
{
    auto run = std::make_unique<Run>();
    run->shift.shifts = &shifts;
    run->offsets.reserve(kRun);
    run->lengths.reserve(kRun);
    run->delimiters.reserve(kRun);
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
    firsts.insert(firsts.begin() + static_cast<std::ptrdiff_t>(at), first);
    shifts.insert(shifts.begin() + static_cast<std::ptrdiff_t>(at), shift);
    longest.insert(longest.begin() + static_cast<std::ptrdiff_t>(at), -1);
    renumber(static_cast<int32_t>(at));
}

void LineList::insert(int32_t i, int32_t offset, int32_t length, int32_t delimiter)
{
    insertAt(i, offset, length, delimiter, nullptr);
}

void LineList::insert(int32_t i, std::shared_ptr<TextLine> line)
{
    const int32_t offset = line->StartOffset();
    const int32_t length = line->Length();
    const int32_t delimiter = line->delimiterLength;
    insertAt(i, offset, length, delimiter, std::move(line));
}

void LineList::insertAt(int32_t i, int32_t offset, int32_t length, int32_t delimiter, std::shared_ptr<TextLine> line)
{
    // Lines added at the end fill the last run up to kRun and then start a new one: setting a
    // text neither splits runs nor moves lines.
    if (runs.empty() || (i == count && runs.back()->size() >= kRun))
        addRun(runs.size(), count, 0);
    const int32_t r = runOf(i);
    const auto ru = static_cast<std::size_t>(r);
    Run &run = *runs[ru];
    const auto at = static_cast<std::ptrdiff_t>(i - firsts[ru]);
    const int32_t raw = offset - shifts[ru];
    run.offsets.insert(run.offsets.begin() + at, raw);
    run.lengths.insert(run.lengths.begin() + at, length);
    run.delimiters.insert(run.delimiters.begin() + at, static_cast<uint8_t>(delimiter));
    if (line || !run.made.empty()) {
        if (run.made.empty())
            run.made.resize(run.offsets.size() - 1);
        if (line) {
            line->run = &run.shift;
            line->Offset = raw;
        }
        run.made.insert(run.made.begin() + at, std::move(line));
    }
    longest[ru] = std::max(longest[ru], length);
    for (std::size_t k = ru + 1; k < firsts.size(); ++k)
        ++firsts[k];
    ++count;
    if (run.size() > 2 * kRun)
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
        const int32_t n = std::min(left, run.size() - at);
        bool lostLongest = false;
        for (int32_t k = at; k < at + n; ++k)
            lostLongest = lostLongest || run.lengths[static_cast<std::size_t>(k)] >= longest[ru];
        const auto b = static_cast<std::ptrdiff_t>(at);
        const auto e = static_cast<std::ptrdiff_t>(at + n);
        if (!run.made.empty()) {
            for (auto it = run.made.begin() + b; it != run.made.begin() + e; ++it)
                if (*it)
                    detach(**it);
            run.made.erase(run.made.begin() + b, run.made.begin() + e);
        }
        run.offsets.erase(run.offsets.begin() + b, run.offsets.begin() + e);
        run.lengths.erase(run.lengths.begin() + b, run.lengths.begin() + e);
        run.delimiters.erase(run.delimiters.begin() + b, run.delimiters.begin() + e);
        for (std::size_t k = ru + 1; k < firsts.size(); ++k)
            firsts[k] -= n;
        count -= n;
        left -= n;
        if (run.size() == 0) {
            removeRun(r); // the next run is now at r
        } else {
            if (lostLongest)
                recomputeLongest(r);
            ++r;
        }
    }
    // A run left short joins a neighbour, so the runs stay few.
    for (int32_t k = std::max(r - 1, 0); k <= r && k < static_cast<int32_t>(runs.size()); ++k) {
        if (runs.size() > 1 && runs[static_cast<std::size_t>(k)]->size() < kRun / 4) {
            joinRun(k);
            break;
        }
    }
    lastRun = 0;
}

void LineList::clear()
{
    for (const auto &run : runs)
        for (const auto &line : run->made)
            if (line)
                detach(*line);
    // The memory goes back, not only the lines: a large text's table is not kept for the next.
    std::vector<std::unique_ptr<Run>>().swap(runs);
    std::vector<int32_t>().swap(firsts);
    std::vector<int32_t>().swap(shifts);
    std::vector<int32_t>().swap(longest);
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
    const auto at = static_cast<std::size_t>(i - firsts[ru]);
    for (std::size_t k = at; k < run.offsets.size(); ++k)
        run.offsets[k] += delta;
    if (!run.made.empty())
        for (std::size_t k = at; k < run.made.size(); ++k)
            if (run.made[k])
                run.made[k]->Offset += delta;
    // Every later run: its pending shift, read by its lines on demand.
    for (std::size_t k = ru + 1; k < shifts.size(); ++k)
        shifts[k] += delta;
}

void LineList::place(int32_t i, int32_t offset)
{
    const auto [run, k] = locate(i);
    const int32_t raw = offset - shifts[static_cast<std::size_t>(run->shift.index)];
    run->offsets[k] = raw;
    if (!run->made.empty() && run->made[k])
        run->made[k]->Offset = raw;
}

void LineList::setLength(int32_t i, int32_t length)
{
    const auto [run, k] = locate(i);
    const int32_t old = run->lengths[k];
    if (old == length)
        return;
    // A changed line is dirty, which is state: it gets its object.
    (*this)[i]->setLength(length);
    run->lengths[k] = length;
    const auto ru = static_cast<std::size_t>(run->shift.index);
    if (length >= longest[ru])
        longest[ru] = length;
    else if (old >= longest[ru])
        recomputeLongest(run->shift.index);
}

void LineList::setDelimiter(int32_t i, int32_t delimiter)
{
    const auto [run, k] = locate(i);
    run->delimiters[k] = static_cast<uint8_t>(delimiter);
    if (!run->made.empty() && run->made[k])
        run->made[k]->delimiterLength = delimiter;
}

int32_t LineList::firstLongest() const
{
    if (runs.empty())
        return -1;
    const auto most = std::max_element(longest.begin(), longest.end()); // the first of them
    const auto ru = static_cast<std::size_t>(most - longest.begin());
    const auto &lengths = runs[ru]->lengths;
    for (std::size_t k = 0; k < lengths.size(); ++k)
        if (lengths[k] == *most)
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
        if (runs[mid]->offsets.front() + shifts[mid] <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return -1;
    const std::size_t ru = lo - 1;
    const auto &offsets = runs[ru]->offsets;
    const int32_t target = offset - shifts[ru]; // compared with the raw offsets of the run
    const auto it = std::upper_bound(offsets.begin(), offsets.end(), target);
    return firsts[ru] + static_cast<int32_t>(it - offsets.begin()) - 1;
}

void LineList::splitRun(int32_t r)
{
    const auto ru = static_cast<std::size_t>(r);
    const int32_t half = runs[ru]->size() / 2;
    // The same pending shift: the raw offsets stay.
    addRun(ru + 1, firsts[ru] + half, shifts[ru]);
    Run &run = *runs[ru];
    Run &next = *runs[ru + 1];
    const auto h = static_cast<std::ptrdiff_t>(half);
    next.offsets.assign(run.offsets.begin() + h, run.offsets.end());
    next.lengths.assign(run.lengths.begin() + h, run.lengths.end());
    next.delimiters.assign(run.delimiters.begin() + h, run.delimiters.end());
    run.offsets.erase(run.offsets.begin() + h, run.offsets.end());
    run.lengths.erase(run.lengths.begin() + h, run.lengths.end());
    run.delimiters.erase(run.delimiters.begin() + h, run.delimiters.end());
    if (!run.made.empty()) {
        next.made.assign(std::make_move_iterator(run.made.begin() + h), std::make_move_iterator(run.made.end()));
        run.made.erase(run.made.begin() + h, run.made.end());
        for (const auto &line : next.made)
            if (line)
                line->run = &next.shift;
    }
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
    if (target.size() + source.size() > 2 * kRun)
        return;
    const int32_t rebase = shifts[from] - shifts[into];
    if (!source.made.empty() || !target.made.empty()) {
        target.made.resize(target.offsets.size());
        source.made.resize(source.offsets.size());
        for (const auto &line : source.made) {
            if (line) {
                line->Offset += rebase;
                line->run = &target.shift;
            }
        }
        target.made.insert(target.made.end(), std::make_move_iterator(source.made.begin()),
                           std::make_move_iterator(source.made.end()));
    }
    for (const int32_t offset : source.offsets)
        target.offsets.push_back(offset + rebase);
    target.lengths.insert(target.lengths.end(), source.lengths.begin(), source.lengths.end());
    target.delimiters.insert(target.delimiters.end(), source.delimiters.begin(), source.delimiters.end());
    longest[into] = std::max(longest[into], longest[from]);
    removeRun(r);
}

void LineList::removeRun(int32_t r)
{
    runs.erase(runs.begin() + r);
    firsts.erase(firsts.begin() + r);
    shifts.erase(shifts.begin() + r);
    longest.erase(longest.begin() + r);
    // The vectors only shrank: the lines' pointer to them stays good.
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
    const auto &lengths = runs[static_cast<std::size_t>(r)]->lengths;
    longest[static_cast<std::size_t>(r)] = lengths.empty() ? -1 : *std::max_element(lengths.begin(), lengths.end());
}
