// Text and files dropped on the main window become new snippets.

#include "windows/main/winMain.h"

#include <QMimeData>

void winMain::Event_DropObject(const QMimeData &, int)
{
}
