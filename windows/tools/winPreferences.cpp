#include "windows/tools/winPreferences.h"

#include <QPointer>

namespace {
QPointer<winPreferences> &current()
{
    static QPointer<winPreferences> window;
    return window;
}
} // namespace

winPreferences *winPreferences::instance()
{
    if (!current()) {
        current() = new winPreferences;
        current()->Open();
    }
    return current();
}

winPreferences *winPreferences::existing()
{
    return current();
}

winPreferences::winPreferences()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preferences"));
}

winPreferences::~winPreferences() = default;

void winPreferences::ShowWithin(QWidget *parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags() | Qt::Window);
    show();
    raise();
}
