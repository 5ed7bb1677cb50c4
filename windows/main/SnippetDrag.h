#pragma once
// The drag data of a snippet row, shared by the snippet list (which starts the drag) and the
// category tree (which takes the drop): the SnipID in decimal under the type "text", and beside
// it a mark that only this run of the program knows. The mark keeps the data private to the
// program: a drop that carries it came from the list's own drag, also where the platform
// delivers the drop without naming the drag's source.

#include <QByteArray>
#include <QMimeData>
#include <QString>

namespace snippetDrag {

// The type of the SnipID.
inline const QString kIdType = QStringLiteral("text");
// The type of the run's mark.
inline const QString kMarkType = QStringLiteral("application/x-kolvane-own-drag");

// The run's mark: random, made on first use.
QByteArray mark();
// True when data carries the run's mark.
bool isOwn(const QMimeData &data);

} // namespace snippetDrag
