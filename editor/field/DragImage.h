#pragma once
// The picture that follows the pointer while text is dragged out of an editor.

#include <QImage>

class QDrag;

namespace DragImage {

// Makes picture the drag image of drag, centred on the pointer. A null picture leaves the
// drag without an image of its own.
void SetImage(QDrag &drag, const QImage &picture);

} // namespace DragImage
