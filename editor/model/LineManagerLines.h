#pragma once
// The store behind the line table: its TextLines in text order, kept in runs of a few hundred
// lines, so that edits cost the same on a text of any size.
//
// - Adding or removing a line moves only the lines of its run (a run that grows too long is
//   split, one that shrinks to a few lines joins its neighbour).
// - Moving the lines after an edit changes the offsets of the rest of one run; every later
//   run only adds the change to its pending shift, which each line's StartOffset adds on read
//   (the line knows its run through TextLine::run). A line that leaves the store takes its
//   offset as it is then, and keeps it.
// - Each run knows its longest line, so the longest line of the text is found from the runs.
//
// Index look-ups are a binary search over the runs, and O(1) for the run of the last look-up
// or the one after it, so walking the lines in order costs no search.

#include "editor/model/TextLine.h"

#include <cstdint>
#include <memory>
#include <vector>

class LineList {
public:
    LineList() = default;
    // The lines may outlive the store: each takes its offset with it.
    ~LineList() { clear(); }
    LineList(const LineList &) = delete;
    LineList &operator=(const LineList &) = delete;

    int32_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The line at index i (0 <= i < size()).
    const std::shared_ptr<TextLine> &operator[](int32_t i) const;
    const std::shared_ptr<TextLine> &back() const { return runs.back()->lines.back(); }

    // Puts line at index i (0 <= i <= size()); it keeps the StartOffset it had.
    void insert(int32_t i, std::shared_ptr<TextLine> line);
    void push_back(std::shared_ptr<TextLine> line) { insert(count, std::move(line)); }
    // Removes the lines from .. to - 1; each keeps the StartOffset it had.
    void erase(int32_t from, int32_t to);
    void clear();

    // Moves the lines from i on by delta characters.
    void shift(int32_t i, int32_t delta);
    // Sets the offset of the line at i alone.
    void place(int32_t i, int32_t offset);
    // The Length of the line at i changed from oldLength: keeps its run's longest length.
    void lengthChanged(int32_t i, int32_t oldLength);
    // The first line of the greatest Length; -1 when there is none.
    int32_t firstLongest() const;
    // The last line whose StartOffset is at most offset; -1 when there is none.
    int32_t lastStartingAtOrBefore(int32_t offset) const;

private:
    struct Run {
        TextLine::RunShift shift; // what its lines point at; index = the run's position
        std::vector<std::shared_ptr<TextLine>> lines;
    };
    // Lines per run: a run is split past twice this, and joined to a neighbour below a
    // quarter of it.
    static constexpr int32_t kRun = 256;

    // The run holding line i (for i = size(), the last run), and i's place in it.
    int32_t runOf(int32_t i) const;
    void splitRun(int32_t r);
    // Joins run r into the run before it (or the one after it into r, for run 0).
    void joinRun(int32_t r);
    void removeRun(int32_t r);
    // The runs from r on learn their new positions.
    void renumber(int32_t r);
    void recomputeLongest(int32_t r);
    static void detach(TextLine &line);

    std::vector<std::unique_ptr<Run>> runs;
    std::vector<int32_t> firsts;  // index of the first line of each run
    std::vector<int32_t> shifts;  // pending shift of the offsets of each run's lines
    std::vector<int32_t> longest; // greatest Length of each run's lines
    int32_t count = 0;
    mutable int32_t lastRun = 0; // the run of the last look-up
};
