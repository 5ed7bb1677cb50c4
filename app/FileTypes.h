#pragma once
// The two file-type sets: FileTypes1, the text files a drop on the main window accepts,
// and FileTypes2, any file (the attachment save dialog).

#include <QList>
#include <QString>

struct FileType {
    QString Name;       // MIME-like type name
    QString Extensions; // ".txt;.sh;..." (empty: any)
    QString MacType;    // four characters
    QString MacCreator; // four characters, "????" for any
};

namespace FileTypes1 {
const QList<FileType> &types();
// The type names, each followed by ";".
QString All();
// The file's extension (after its last dot, any case) is one of the set's.
bool accepts(const QString &path);
} // namespace FileTypes1

namespace FileTypes2 {
const QList<FileType> &types();
QString All();
// Any file.
bool accepts(const QString &path);
} // namespace FileTypes2
