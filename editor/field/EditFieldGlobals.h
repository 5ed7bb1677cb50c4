#pragma once
// Drawing helpers shared by the code editor and its line painting: colour shades and the
// marker picture drawn after the text of a folded line.

#include "editor/model/Color.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <string_view>

namespace EditFieldGlobals {

// The colour shades (editor/model/Color.h), under the names the editor's code uses.
using ::DarkerColor;
using ::InvertColor;

// Each of red, green and blue raised by amount, kept within 0..255.
constexpr Color LighterColor(Color colour, int32_t amount)
{
    using namespace colorDetail;
    return rgb(part(colour, 16) + amount, part(colour, 8) + amount, part(colour, 0) + amount);
}

// The number of leading characters first and second share, letters compared without regard
// to case: also the index of the first character in which they differ.
int32_t LongestCommonPrefixIndex(std::u32string_view first, std::u32string_view second);

// "blockFoldedTrailMarker.bmp" from the Resources folder as a masked picture, loaded on
// first use and kept for the rest of the program. nullptr while the file cannot be loaded;
// the next call tries again.
const QImage *BlockFoldedTrailImage();

// A picture file whose left half is the image and whose right half is its grey mask, as an
// ARGB picture of half the file's width: alpha = 255 - the mask's grey (black opaque, white
// transparent). A null image when the file cannot be read or is narrower than 2 pixels.
QImage loadMaskedPicture(const QString &path);
// The same for a picture already loaded; a null image for a null or too narrow source.
QImage loadMaskedPicture(const QImage &source);

} // namespace EditFieldGlobals
