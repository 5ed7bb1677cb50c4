#pragma once
// The Resources folder beside the executable, where the program's pictures and bundled
// syntax definitions live. Tests point it at the checkout's resources folder.

#include <QString>

namespace fw {

// Absolute path of the Resources folder: applicationDirPath() + "/Resources" unless a
// test set another.
QString resourcesFolder();
// Points the Resources folder at path; an empty path restores the one beside the executable.
void setResourcesFolder(const QString &path);
// Path of the named file inside the Resources folder (it may not exist).
QString resourceFile(const QString &name);

} // namespace fw
