#pragma once
// How a file dropped on the program becomes a snippet's code: its bytes are UTF-8 text; a
// file that is not valid UTF-8 is taken as Latin-1, so every byte keeps its character and
// none is replaced. The single-file drop and the multiple-files import read files the same
// way.

#include <QByteArray>
#include <QString>

namespace droppedText {

// The bytes as text, by the rule above.
QString decode(const QByteArray &bytes);
// The whole file as text. A file that cannot be opened or read throws fw::IOException.
QString readFile(const QString &path);

} // namespace droppedText
