// The folding operations of LineManager: matching blocks, folding, and rows of visible lines.
#include "editor/model/LineManager.h"

#include "framework/CooperativeThread.h"

#include <algorithm>

namespace {

template <typename Line> bool isPureStart(const Line &line)
{
    return line.isBlockStart && !line.isBlockEnd;
}

template <typename Line> bool isPureEnd(const Line &line)
{
    return line.isBlockEnd && !line.isBlockStart;
}

} // namespace

int32_t LineManager::nextBlockEndLine(int32_t line, bool anyLine) const
{
    const auto from = getLine(line);
    if (!from || (!anyLine && !from->isBlockStart))
        return -1;
    int32_t depth = 0;
    for (int32_t i = line + 1; i < Count(); ++i) {
        const LineList::Marks l = lines.peek(i);
        if (depth == 0 && l.isBlockEnd)
            return i;
        if (isPureStart(l))
            ++depth;
        else if (isPureEnd(l))
            --depth;
    }
    return -1;
}

int32_t LineManager::previousBlockStartLine(int32_t line, bool anyLine) const
{
    const auto from = getLine(line);
    if (!from || (!anyLine && !from->isBlockEnd))
        return -1;
    int32_t depth = 0;
    for (int32_t i = line - 1; i >= 0; --i) {
        const LineList::Marks l = lines.peek(i);
        if (depth == 0 && l.isBlockStart)
            return i;
        if (isPureEnd(l))
            ++depth;
        else if (isPureStart(l))
            --depth;
    }
    return -1;
}

int32_t LineManager::toggleLineFolding(int32_t line)
{
    const auto l = getLine(line);
    if (!l || (!l->isBlockStart && !l->isBlockEnd))
        return -1;
    int32_t start = line;
    int32_t end = line;
    if (l->isBlockStart) {
        end = nextBlockEndLine(line, false);
        if (end < 0) {
            l->isBlockStart = false; // no longer foldable
            return -1;
        }
    } else {
        start = previousBlockStartLine(line, false);
        if (start < 0) {
            l->isBlockEnd = false;
            return -1;
        }
    }

    TextLine &startLine = *lines[start];
    startLine.folded = !startLine.folded;
    // By index, the size read afresh each pass: another thread may edit the table at a yield.
    if (startLine.folded) {
        for (int32_t i = start + 1; i <= end && i < Count(); ++i) {
            lines[i]->visible = false;
            fw::Yield();
        }
    } else {
        // Top of the stack: every block opened inside this one so far, and still open at
        // line i, is unfolded.
        std::vector<bool> shown{true};
        for (int32_t i = start + 1; i <= end && i < Count(); ++i) {
            TextLine &body = *lines[i];
            body.visible = shown.back();
            if (body.isBlockEnd && shown.size() > 1)
                shown.pop_back();
            // A line with both marks closes the block above and opens its own.
            if (body.isBlockStart)
                shown.push_back(shown.back() && !body.folded);
            fw::Yield();
        }
    }
    currentInvisibleLines = -1;
    NotifyLineCountChanged();
    return start;
}

void LineManager::foldAll()
{
    for (int32_t i = 0; i < Count(); ++i) {
        const LineList::Marks l = lines.peek(i);
        if (l.isBlockStart && !l.folded)
            toggleLineFolding(i);
    }
}

void LineManager::unfoldAll()
{
    const int32_t shownBefore = Count() - invisibleLines();
    // A line without an object is shown and unfolded already.
    for (int32_t i = 0; i < Count(); ++i) {
        if (TextLine *l = lines.existing(i)) {
            l->folded = false;
            l->visible = true;
        }
    }
    currentInvisibleLines = -1;
    if (Count() - invisibleLines() != shownBefore)
        NotifyLineCountChanged();
}

void LineManager::revealLine(int32_t line)
{
    for (int32_t n = std::min(line, Count() - 1); n >= 0; n = std::min(n - 1, Count() - 1)) {
        const auto l = lines[n];
        if (l->folded)
            toggleLineFolding(n);
        if (l->visible)
            return;
        fw::Yield();
    }
}

int32_t LineManager::invisibleLines() const
{
    if (currentInvisibleLines < 0)
        currentInvisibleLines = calcInvisibleLines();
    return currentInvisibleLines;
}

int32_t LineManager::calcInvisibleLines() const
{
    forgetRows();
    int32_t hidden = 0;
    for (int32_t i = 0; i < Count(); ++i)
        hidden += lines.peek(i).visible ? 0 : 1;
    return hidden;
}

void LineManager::forgetRows() const
{
    neededCache.clear();
    visibleCache.clear();
}

int32_t LineManager::nextVisibleLine(int32_t line) const
{
    if (invisibleLines() == 0)
        return line;
    for (int32_t i = std::max(line, 0); i < Count(); ++i) {
        if (lines.peek(i).visible)
            return i;
    }
    return previousVisibleLine(line);
}

int32_t LineManager::previousVisibleLine(int32_t line) const
{
    if (invisibleLines() == 0)
        return line;
    for (int32_t i = std::min(line, Count() - 1); i >= 0; --i) {
        if (lines.peek(i).visible)
            return i;
    }
    return -1;
}

int32_t LineManager::getNumberOfLinesNeededToView(int32_t row) const
{
    if (invisibleLines() == 0)
        return row;
    if (const auto known = neededCache.find(row); known != neededCache.end())
        return known->second;
    int32_t shown = 0;
    int32_t result = Count() - 1;
    for (int32_t i = 0; i < Count(); ++i) {
        if (lines.peek(i).visible && ++shown > row) {
            result = i;
            break;
        }
    }
    neededCache.emplace(row, result);
    return result;
}

int32_t LineManager::getNumberOfVisibleLinesUpToLine(int32_t line) const
{
    if (invisibleLines() == 0)
        return line;
    if (const auto known = visibleCache.find(line); known != visibleCache.end())
        return known->second;
    int32_t hidden = 0;
    for (int32_t i = 0; i <= line && i < Count(); ++i) {
        if (!lines.peek(i).visible)
            ++hidden;
    }
    visibleCache.emplace(line, line - hidden);
    return line - hidden;
}

void LineManager::refreshFolding(int32_t line)
{
    // Read without making the line's object: most lines whose marks change are in no fold.
    if (line < 0 || line >= Count())
        return;
    if (const LineList::Marks marks = lines.peek(line); marks.visible && !marks.folded)
        return; // no fold holds the line
    // The outermost fold around the line starts at the first shown line above it; the lines
    // hidden after that one are what the folds there covered so far.
    int32_t top = line;
    while (top > 0 && !lines.peek(top).visible)
        --top;
    int32_t hiddenEnd = top;
    while (hiddenEnd + 1 < Count() && !lines.peek(hiddenEnd + 1).visible)
        ++hiddenEnd;
    // A fold is opened when its block no longer closes, or closes only at a shown line (it
    // would swallow lines nobody folded), as when its start line itself loses its mark.
    bool opened = false;
    for (int32_t i = top; i <= hiddenEnd; ++i) {
        TextLine &l = *lines[i];
        if (!l.folded)
            continue;
        const int32_t end = l.isBlockStart ? nextBlockEndLine(i, false) : -1;
        if (end < 0 || lines.peek(end).visible) {
            l.folded = false;
            opened = true;
        }
    }
    // Show and hide the lines again from the top, as unfolding does, until past the lines
    // hidden so far and outside every fold: from there on nothing depends on this line.
    std::vector<bool> shown{true};
    bool moved = opened;
    for (int32_t i = top; i < Count(); ++i) {
        TextLine &l = *lines[i];
        const bool visible = i == top || shown.back();
        if (i > hiddenEnd && visible)
            break;
        if (l.visible != visible) {
            l.visible = visible;
            moved = true;
        }
        if (l.isBlockEnd && shown.size() > 1)
            shown.pop_back();
        if (l.isBlockStart)
            shown.push_back(shown.back() && !l.folded);
    }
    if (moved) {
        currentInvisibleLines = -1;
        NotifyLineCountChanged();
    }
}

void LineManager::unfoldForRebuild(int32_t first, int32_t last)
{
    bool folding = false;
    for (int32_t i = first; i <= last && !folding; ++i) {
        const LineList::Marks l = lines.peek(i);
        folding = l.folded || !l.visible;
    }
    if (!folding)
        return;
    // Open the blocks around the first line, then each folded block among the lines, top
    // down: each is visible by the time it is reached, so its body is shown correctly.
    revealLine(first);
    for (int32_t i = first; i <= last && i < Count(); ++i) {
        if (lines.peek(i).folded)
            toggleLineFolding(i);
    }
}
