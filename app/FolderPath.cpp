#include "app/FolderPath.h"

#include <QDir>

namespace folderPath {

QString fromLocation(const QString &location)
{
    if (location.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(location);
    // Only a path from the root: Qt would also take ":name" (its resource system) as absolute.
    return clean.startsWith(QLatin1Char('/')) ? clean : QString();
}

} // namespace folderPath
