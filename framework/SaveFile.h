#pragma once
// Writing a file's new content so that a failure never replaces the old one.
//
// QSaveFile alone is not enough: on Qt 6.4 its commit() can report success after the flush of
// its own buffer failed (a full disk), and a short write leaves no reason behind. writeAll()
// writes the bytes straight to the save file's descriptor, checks every write, and on failure
// cancels the save file, so the caller never commits a file that was not written whole.

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace fw {

// Writes all of bytes into file, which is open for writing and has had nothing written through
// Qt. False when a write failed: file is then cancelled and reason (when given) holds the
// system's reason ("No space left on device").
bool writeAll(QSaveFile &file, const QByteArray &bytes, QString *reason = nullptr);

} // namespace fw
