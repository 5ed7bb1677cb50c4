#include "windows/tools/winKMonitor.h"

#include <QPointer>

namespace {
QPointer<winKMonitor> &current()
{
    static QPointer<winKMonitor> window;
    return window;
}
} // namespace

winKMonitor *winKMonitor::instance()
{
    if (!current()) {
        current() = new winKMonitor;
        current()->Open();
    }
    return current();
}

winKMonitor *winKMonitor::existing()
{
    return current();
}

winKMonitor::winKMonitor()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(""));
}

winKMonitor::~winKMonitor() = default;
