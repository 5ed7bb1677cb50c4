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
bool requested = false;
} // namespace

void quitProgram()
{
    requested = true;
    if (handler()) {
        handler()();
        return;
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool quitRequested()
{
    return requested;
}

void setQuitHandler(std::function<void()> h)
{
    handler() = std::move(h);
    requested = false;
}

} // namespace quitHook
