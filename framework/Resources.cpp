/*
 * Builds paths from one process-wide override, read at every call, so a change reaches later
 * lookups but not paths already handed out.
 */
#include "framework/Resources.h"

#include <QCoreApplication>
#include <QDir>

namespace fw {

namespace {
QString &forced()
{
    static QString path;
    return path;
}
} // namespace

QString resourcesFolder()
{
    if (!forced().isEmpty())
        return forced();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Resources");
}

void setResourcesFolder(const QString &path)
{
    forced() = path;
}

QString resourceFile(const QString &name)
{
    return QDir(resourcesFolder()).filePath(name);
}

} // namespace fw
