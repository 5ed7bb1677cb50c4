#include "windows/editing/winDroppedFiles.h"

#include <QPointer>

namespace {
QPointer<winDroppedFiles> &current()
{
    static QPointer<winDroppedFiles> window;
    return window;
}
} // namespace

winDroppedFiles *winDroppedFiles::instance()
{
    if (!current()) {
        current() = new winDroppedFiles;
        current()->Open();
    }
    return current();
}

winDroppedFiles *winDroppedFiles::existing()
{
    return current();
}

winDroppedFiles::winDroppedFiles()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Multiple files operation"));
}

winDroppedFiles::~winDroppedFiles() = default;
