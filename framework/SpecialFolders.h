#pragma once
// The platform's special folders, and the Resources folder (pictures, syntax definitions):
// "Resources" beside the executable in the build tree, else ../share/kolvane from it when
// installed. Tests point them at temporary folders.
//
// Runtime is the user's private runtime folder ($XDG_RUNTIME_DIR); it is empty when the
// session names none (or names no absolute path), and is never made up.

#include <QString>

namespace fw {

enum class SpecialFolder { Documents, Preferences, Desktop, Temporary, Resources, Runtime };

// Absolute path of the folder (it may not exist yet); Runtime may be empty.
QString specialFolder(SpecialFolder which);
// Points the folder at path; an empty path restores the platform's folder.
void setSpecialFolder(SpecialFolder which, const QString &path);
// Path of the named file inside the Resources folder (it may not exist).
QString resourceFile(const QString &name);

} // namespace fw
