#include "windows/tools/winKSearch.h"

#include <QPointer>

namespace {
QPointer<winKSearch> &current()
{
    static QPointer<winKSearch> window;
    return window;
}
} // namespace

winKSearch *winKSearch::instance()
{
    if (!current()) {
        current() = new winKSearch;
        current()->Open();
    }
    return current();
}

winKSearch *winKSearch::existing()
{
    return current();
}

winKSearch::winKSearch()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(""));
}

winKSearch::~winKSearch() = default;
