#pragma once
// The text of a file dropped on the program to become a snippet's code. Bytes that are valid
// UTF-8 are taken as such, a byte-order mark and every line end kept; anything else is taken
// as Latin-1, so every byte stays a character of its own instead of a replacement mark.

#include <QByteArray>
#include <QString>

namespace fileText {

// The text the bytes stand for, by the rule above.
QString decode(const QByteArray &bytes);
// The whole file by the rule above. A file that cannot be opened or read raises
// fw::IOException naming the path and the system's reason.
QString read(const QString &path);

} // namespace fileText
