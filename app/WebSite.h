#pragma once
// The product's web site: the one place that names its address. The About window links to
// its root page; the update check and the help pages live under it.

#include <QString>

namespace webSite {

// The root page, ending with "/".
QString address();

} // namespace webSite
