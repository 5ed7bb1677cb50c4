/*
 * Records a quit request and passes it to the installed handler, or to Qt's event loop when there
 * is none. The flags are set first, so the handler can already query them.
 */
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
bool unattended = false;
} // namespace

void quitProgram()
{
    requested = true;
    if (handler()) {
        handler()();
        return;
    }
    // Without an application object, only the flag records the request.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void quitUnattended()
{
    unattended = true;
    quitProgram();
}

bool quitIsUnattended()
{
    return unattended;
}

bool quitRequested()
{
    return requested;
}

void setQuitHandler(std::function<void()> h)
{
    handler() = std::move(h);
    requested = false;
    unattended = false;
}

} // namespace quitHook
