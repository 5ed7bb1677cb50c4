#pragma once
// The store behind the line table: the lines in text order, kept in runs of a few hundred
// lines, so that edits cost the same on a text of any size.
//
// - A line is its start, its Length and its delimiter's length, held in the run's arrays (9
//   bytes a line). Its TextLine object is made the first time someone asks for it (operator[])
//   and then kept: only lines that are drawn, highlighted or carry state (icon, marks, folding,
//   dirty) have one. A line without an object is visible, unfolded, clean and unmarked, which
//   is what peek gives for it. Setting a text makes no objects.
// - Adding or removing a line moves only the lines of its run (a run that grows too long is
//   split, one that shrinks to a few lines joins its neighbour).
// - Moving the lines after an edit changes the offsets of the rest of one run; every later
//   run only adds the change to its pending shift, which each line's StartOffset adds on read
//   (an object knows its run through TextLine::run). An object that leaves the store takes
//   its offset as it is then, and keeps it.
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
    // The objects may outlive the store: each takes its offset with it.
    ~LineList() { clear(); }
    LineList(const LineList &) = delete;
    LineList &operator=(const LineList &) = delete;

    int32_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The object of the line at index i (0 <= i < size()), made when it has none yet.
    const std::shared_ptr<TextLine> &operator[](int32_t i) const;
    // The object of the line at i, or null when it has none.
    TextLine *existing(int32_t i) const;
    // The line's object, or for a line without one a stand-in holding the state such a line
    // has (visible, unfolded, clean, no marks, no context). For reading its state only: its
    // range is not the line's.
    const TextLine &peek(int32_t i) const;

    // The range of the line at i, read without making its object.
    int32_t startOf(int32_t i) const;
    int32_t lengthOf(int32_t i) const;
    int32_t endOf(int32_t i) const { return startOf(i) + lengthOf(i); }
    int32_t delimiterOf(int32_t i) const;

    // Puts a line without an object at index i (0 <= i <= size()).
    void insert(int32_t i, int32_t offset, int32_t length, int32_t delimiter);
    void push_back(int32_t offset, int32_t length, int32_t delimiter) { insert(count, offset, length, delimiter); }
    // Puts line at index i; it keeps the StartOffset, Length and delimiter it has.
    void insert(int32_t i, std::shared_ptr<TextLine> line);
    // Removes the lines from .. to - 1; each object keeps the StartOffset it had.
    void erase(int32_t from, int32_t to);
    // Drops every line and gives back the memory of the arrays.
    void clear();

    // Moves the lines from i on by delta characters.
    void shift(int32_t i, int32_t delta);
    // Sets the offset of the line at i alone.
    void place(int32_t i, int32_t offset);
    // Sets the Length of the line at i (its object, when it has one, marks itself dirty when
    // the length differs) and keeps its run's longest length.
    void setLength(int32_t i, int32_t length);
    void setDelimiter(int32_t i, int32_t delimiter);
    // The first line of the greatest Length; -1 when there is none.
    int32_t firstLongest() const;
    // The last line whose StartOffset is at most offset; -1 when there is none.
    int32_t lastStartingAtOrBefore(int32_t offset) const;

    // The tab width given to the objects made from now on.
    void setTabWidth(int32_t n) { tabWidth = n; }
    // Calls f(index, object) for every line that has an object, in order.
    template <typename F> void forEachExisting(F f) const
    {
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const Run &run = *runs[r];
            for (std::size_t k = 0; k < run.made.size(); ++k)
                if (run.made[k])
                    f(firsts[r] + static_cast<int32_t>(k), *run.made[k]);
        }
    }

private:
    struct Run {
        TextLine::RunShift shift; // what its objects point at; index = the run's position
        std::vector<int32_t> offsets; // less the run's pending shift
        std::vector<int32_t> lengths;
        std::vector<uint8_t> delimiters;
        // Empty while no line of the run has an object, else one slot per line.
        mutable std::vector<std::shared_ptr<TextLine>> made;
        int32_t size() const { return static_cast<int32_t>(offsets.size()); }
    };
    // Lines per run: a run is split past twice this, and joined to a neighbour below a
    // quarter of it. Setting a text fills runs to this.
    static constexpr int32_t kRun = 256;

    // The run holding line i (for i = size(), the last run), and i's place in it.
    int32_t runOf(int32_t i) const;
    // Line i's run and its index there.
    std::pair<Run *, std::size_t> locate(int32_t i) const;
    void insertAt(int32_t i, int32_t offset, int32_t length, int32_t delimiter, std::shared_ptr<TextLine> line);
    void addRun(std::size_t at, int32_t first, int32_t shift);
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
    int32_t tabWidth = 0;
    mutable int32_t lastRun = 0; // the run of the last look-up
};
