#pragma once
// The text of a file dropped on the program to become a snippet's code. Bytes that are valid
// UTF-8 are taken as such, a byte-order mark and every line end kept; anything else is taken
// as Latin-1, so every byte stays a character of its own instead of a replacement mark.
//
// Only a regular file of at most kMaxBytes is read, checked on the descriptor that is read
// (opened without waiting), so a FIFO or a device put in the file's place since the drop can
// never hold the program up.

#include "framework/Exception.h"

#include <QByteArray>
#include <QString>

namespace fileText {

// The largest file read: 20 MiB.
inline constexpr qint64 kMaxBytes = qint64(20) * 1024 * 1024;

// A file that was not read. The message (for the error report) names the path and the
// reason; reason() is the reason alone, in words; userMessage() is what the user is told of
// a dropped file, naming the file by its name.
class ReadError : public fw::IOException {
public:
    ReadError(const QString &path, const QString &reason, bool tooLarge);
    const QString &reason() const { return reason_; }
    const QString &userMessage() const { return userMessage_; }
    bool tooLarge() const { return tooLarge_; }

private:
    QString reason_;
    QString userMessage_;
    bool tooLarge_;
};

// The text the bytes stand for, by the rule above.
QString decode(const QByteArray &bytes);
// The whole file by the rule above. Raises ReadError for a file that cannot be opened or read,
// is not a regular file, or is larger than kMaxBytes.
QString read(const QString &path);
// The bytes of a regular file of at most maxBytes, opened the same way; raises ReadError as
// read() does. Other files the program reads (syntax definitions, the preference file) go
// through this too.
QByteArray readBytes(const QString &path, qint64 maxBytes);

} // namespace fileText
