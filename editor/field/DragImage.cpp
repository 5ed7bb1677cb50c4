/*
 * Turns a QImage into a QDrag's pixmap and hot spot, both in the picture's own pixels.
 */
#include "editor/field/DragImage.h"

#include <QDrag>
#include <QPixmap>

namespace DragImage {

void SetImage(QDrag &drag, const QImage &picture)
{
    if (picture.isNull())
        return;
    drag.setPixmap(QPixmap::fromImage(picture));
    drag.setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
}

} // namespace DragImage
