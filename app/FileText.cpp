#include "app/FileText.h"

#include "framework/Exception.h"

#include <QFile>
#include <QStringDecoder>

namespace fileText {

QString decode(const QByteArray &bytes)
{
    // Stateless: a sequence cut at the end is an error too, not left waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fw::IOException(QStringLiteral("Cannot open \"") + path + QStringLiteral("\": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fw::IOException(QStringLiteral("Cannot read \"") + path + QStringLiteral("\": ") + file.errorString());
    return decode(bytes);
}

} // namespace fileText
