#include "editor/field/DragImage.h"

#include <QDrag>
#include <QPixmap>

namespace DragImage {

void SetImage(QDrag &drag, const QImage &picture)
{
    if (picture.isNull())
        return;
    drag.setPixmap(QPixmap::fromImage(picture));
    drag.setHotSpot(QPoint(0, 0));
}

} // namespace DragImage
