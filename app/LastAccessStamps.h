#pragma once
// Writes snippets' last-access stamps on a thread of its own, over a connection of its own
// to the same file with the same key.
//
// Updating one column makes SQLite read and rewrite the whole row, content and attachment
// included: for a large snippet that takes seconds, which the window must not wait for. The
// database runs on the write-ahead log meanwhile, so the window's own reads go on while a
// stamp is written.
// Only the stamp column is written (an UPDATE of that column alone), so a stamp never
// undoes a change made to the snippet's other columns in the meantime. A stamp waits for a
// lock like any statement (the connection's busy time-out) and gives up after it; a failure
// is not reported. The writer holds no lock between stamps.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace lastAccessStamps {

// Queues the stamp of a snippet of the database file encrypted with key. A stamp of the
// same snippet still waiting is replaced.
void stamp(const QString &file, const QByteArray &key, qint32 snipID, const QDateTime &when);

// Waits until every queued stamp has been written or has failed; the writer's thread ends.
// After a stamp that found the file locked for the whole time-out, the others of that file
// are dropped, so quitting waits for one time-out at most.
void finish();

} // namespace lastAccessStamps
