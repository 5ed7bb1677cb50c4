#include "framework/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace fw {

QString installedFontOrFixed(const QString &name)
{
    if (name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0)
        return name;
    if (!name.isEmpty()) {
        for (const QString &family : QFontDatabase::families()) {
            if (family.compare(name, Qt::CaseInsensitive) == 0)
                return family;
        }
    }
    // The family fontconfig answers for the fixed-width font, not the generic "Monospace".
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

} // namespace fw
