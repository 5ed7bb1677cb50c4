#include "windows/tools/winShellApp.h"

#include <QPointer>

namespace {
QPointer<winShellApp> &current()
{
    static QPointer<winShellApp> window;
    return window;
}
} // namespace

winShellApp *winShellApp::instance()
{
    if (!current()) {
        current() = new winShellApp;
        current()->Open();
    }
    return current();
}

winShellApp *winShellApp::existing()
{
    return current();
}

winShellApp::winShellApp()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ShellSnippet Results"));
}

winShellApp::~winShellApp() = default;
