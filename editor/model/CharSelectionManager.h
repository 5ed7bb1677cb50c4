#pragma once
// The highlighted character ranges an editor keeps for marks set from outside. A new range
// replaces the characters it covers in every stored range of another colour (which keep
// their parts before and after it) and absorbs the stored ranges of its own colour that it
// overlaps. Later ranges are drawn over earlier ones.
//
// Adding walks the stored ranges once, in order, comparing each with the new range as
// merged so far: a range passed over is not looked at again after a later merge widened the
// new one, so stored ranges may end up overlapping. Callers rely on exactly this.

#include "editor/model/CharSelection.h"

#include <cstdint>
#include <memory>
#include <vector>

class CharSelectionManager {
public:
    // Fits sel in, appends it and returns it; nullptr, storing nothing, when its length is 0.
    // sel itself may be widened. Raises NilObjectException for a null sel.
    std::shared_ptr<CharSelection> AddSelection(std::shared_ptr<CharSelection> sel);
    void Clear();
    // The stored ranges whose lines include line, in list order.
    std::vector<std::shared_ptr<CharSelection>> SelectionsForLine(int32_t line) const;
    int32_t SelectionCount() const { return mSelectioncount; }

protected: // for inspection by subclasses
    int32_t mSelectioncount = 0;
    std::vector<std::shared_ptr<CharSelection>> Selections;
};
