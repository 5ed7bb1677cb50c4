#pragma once
// Drawing helpers shared by the code editor and its line painting: colour shades and the
// marker picture drawn after the text of a folded line.

#include "editor/model/Color.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace EditFieldGlobals {

// The colour shades (editor/model/Color.h), under the names the editor's code uses.
using ::DarkerColor;
using ::InvertColor;

// "blockFoldedTrailMarker.bmp" from the Resources folder as a masked picture, loaded on
// first use and kept for the rest of the program. nullptr while the file cannot be loaded;
// the next call tries again.
const QImage *BlockFoldedTrailImage();

// A picture file whose left half is the image and whose right half is its grey mask, as an
// ARGB picture of half the file's width: alpha = 255 - the mask's grey (black opaque, white
// transparent). A null image when the file cannot be read or is narrower than 2 pixels.
QImage loadMaskedPicture(const QString &path);

} // namespace EditFieldGlobals
