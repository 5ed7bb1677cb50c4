#include "app/WebSite.h"

namespace webSite {

QString address()
{
    return QStringLiteral("https://www.kolvane.org/");
}

} // namespace webSite
