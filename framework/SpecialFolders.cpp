/*
 * Answers a folder lookup from a process-wide table of overrides first, and from the platform or
 * the program's location second. Only the overrides are kept, so every lookup works its answer out
 * anew.
 */
#include "framework/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace fw {

namespace {
QHash<int, QString> &overrides()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static QHash<int, QString> map;
    return map;
}
} // namespace

QString specialFolder(SpecialFolder which)
{
    // A folder without an entry yields an empty string here, the same as no override.
    const QString forced = overrides().value(int(which));
    if (!forced.isEmpty())
        return forced;
    switch (which) {
    case SpecialFolder::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case SpecialFolder::Preferences:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case SpecialFolder::Desktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case SpecialFolder::Temporary:
        return QDir::tempPath();
    case SpecialFolder::Resources: {
        // Beside the executable in the build tree; <prefix>/share/kolvane once installed.
        const QString program = QCoreApplication::applicationDirPath();
        const QString beside = program + QStringLiteral("/Resources");
        // cleanPath folds the "..": a program in /usr/bin gives /usr/share/kolvane.
        const QString installed = QDir::cleanPath(program + QStringLiteral("/../share/kolvane"));
        // The installed folder is chosen only if it exists and the one beside the program does
        // not; with neither there, the answer is still the one beside.
        return !QFileInfo(beside).isDir() && QFileInfo(installed).isDir() ? installed : beside;
    }
    case SpecialFolder::Runtime: {
        // Not QStandardPaths: where the variable is missing it makes up a folder of its own.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return runtime.startsWith(QLatin1Char('/')) ? QDir::cleanPath(runtime) : QString();
    }
    }
    return {};
}

void setSpecialFolder(SpecialFolder which, const QString &path)
{
    if (path.isEmpty())
        overrides().remove(int(which));
    else
        overrides().insert(int(which), path);
}

QString resourceFile(const QString &name)
{
    // An absolute name comes back unchanged; only a relative one is placed inside the folder.
    return QDir(specialFolder(SpecialFolder::Resources)).filePath(name);
}

} // namespace fw
