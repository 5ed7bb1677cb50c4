#pragma once
// The picture that follows the pointer while text is dragged out of an editor.

#include <QImage>

class QDrag;

namespace DragImage {

// Makes picture the drag image of drag, its hot spot at the picture's top-left corner.
// A null picture leaves the drag's image as it is.
void SetImage(QDrag &drag, const QImage &picture);

} // namespace DragImage
