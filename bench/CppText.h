#pragma once
// The text the editor benchmarks work on: the system's C++ headers (the newest
// /usr/include/c++/<version>/bits/*.h, in name order) and the bundled C++ definition.

#include "editor/syntax/HighlightDefinition.h"

#include <QByteArray>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace bench {

// Empty when no C++ headers are installed.
inline QByteArray cppHeaders()
{
    QStringList versions = QDir(QStringLiteral("/usr/include/c++")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (versions.isEmpty())
        return {};
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    const QDir bits(QStringLiteral("/usr/include/c++/") + versions.last() + QStringLiteral("/bits"));
    QByteArray text;
    for (const QString &name : bits.entryList({QStringLiteral("*.h")}, QDir::Files, QDir::Name)) {
        QFile f(bits.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += f.readAll();
    }
    return text;
}

// Loaded once; null when the file cannot be read.
inline std::shared_ptr<HighlightDefinition> cppDefinition()
{
    static std::shared_ptr<HighlightDefinition> definition = [] {
        auto d = std::make_shared<HighlightDefinition>();
        if (!d->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/CPP.lst"))))
            d.reset();
        return d;
    }();
    return definition;
}

} // namespace bench
