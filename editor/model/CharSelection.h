#pragma once
// A stretch of characters painted with a background colour (a search hit, a mark set from
// outside, the matching bracket, the drawn selection, a segment's own background), with the
// lines it touches. Offset is absolute in the text. Held in shared_ptrs: the manager and
// the painter share them.

#include "editor/model/Color.h"
#include "editor/model/DataRange.h"

#include <cstdint>

class CharSelection : public DataRange {
public:
    // The bare range forms: lines 0, colour 0, LosesFocus False.
    using DataRange::DataRange;
    // LosesFocus starts True, Rounded False.
    CharSelection(int32_t offset, int32_t length, int32_t startLine, int32_t endLine,
                  Color color)
        : DataRange(offset, length), EndLine(endLine), LosesFocus(true), SelectionColor(color),
          StartLine(startLine)
    {
    }

    // StartLine <= line <= EndLine.
    bool IsLineIndexInRange(int32_t line) const { return StartLine <= line && line <= EndLine; }
    // How this range and other lie to each other: 0 to 7, see RangeOverlap.h.
    int32_t OverlapsSelection(const CharSelection &other) const;

    int32_t EndLine = 0;
    // When True the painter uses SelectionColor only while the editor has the focus.
    bool LosesFocus = false;
    bool Rounded = false;
    Color SelectionColor = 0;
    int32_t StartLine = 0;
};
