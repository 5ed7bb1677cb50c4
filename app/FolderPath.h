#pragma once
// The stored database location read as an absolute folder path.

#include <QString>

namespace folderPath {

// The location cleaned (QDir::cleanPath); empty when the text is empty or is not an
// absolute path once cleaned. Such a location names no folder.
QString fromLocation(const QString &location);

} // namespace folderPath
