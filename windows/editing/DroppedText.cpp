/*
 * Turns a file's bytes into text, trying UTF-8 first and falling back to Latin-1.
 */
#include "windows/editing/DroppedText.h"

#include "framework/Exception.h"

#include <QFile>
#include <QStringDecoder>

namespace droppedText {

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // A lone byte E9 is invalid UTF-8, so the whole input is decoded again as Latin-1 and gives
    // "é".
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fw::IOException(QStringLiteral("The file could not be opened: ") + path);
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself, so the file is asked.
    if (file.error() != QFileDevice::NoError)
        throw fw::IOException(QStringLiteral("The file could not be read: ") + path);
    return decode(bytes);
}

} // namespace droppedText
