#include "app/QuitHook.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quitHook {

namespace {
std::function<void()> &handler()
{
    static std::function<void()> current;
    return current;
}
} // namespace

void quitProgram()
{
    if (handler()) {
        handler()();
        return;
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void setQuitHandler(std::function<void()> h)
{
    handler() = std::move(h);
}

} // namespace quitHook
