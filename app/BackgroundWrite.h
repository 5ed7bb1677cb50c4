#pragma once
// Runs a write that the window must not wait for (a large snippet's save) on a thread of its
// own, over a connection of its own to the same file with the same key, and hands its outcome
// back to the GUI thread.
//
// The connection is opened for the write and closed after it, so nothing stays open that
// could keep the file busy. With the write-ahead log the window's connection reads on while
// the write runs; a lock another connection holds is waited for as by any statement (the
// busy time-out). One write runs at a time: a second waits for the first. DBClose waits for
// a write under way.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class Database;
class QObject;

namespace backgroundWrite {

struct Outcome {
    bool ok = false;
    int code = 0;           // the database's error code when not ok
    QString message;        // and its message
    qint64 rowsChanged = 0; // by the work's last INSERT, UPDATE or DELETE
};

// The statements, run on the writer's connection; false after a failure, which the
// connection then holds. It must touch nothing the GUI thread uses.
using Work = std::function<bool(Database &)>;

// Runs work on the writer's thread; done(outcome) runs afterwards on the GUI thread, from the
// event loop, unless receiver is gone by then.
void start(const QString &file, const QByteArray &key, Work work, QObject *receiver,
           std::function<void(const Outcome &)> done);

// A write whose connection is opened on the writer's thread at once, while the caller still
// makes the work (a large text being encoded); run hands it over, as start would. Given up
// unrun (destroyed), the connection closes and nothing is told. Run it, or let it go, before
// the event loop runs again: finish waits for it.
class Opening {
public:
    struct Job;
    Opening(const QString &file, const QByteArray &key);
    ~Opening();
    Opening(const Opening &) = delete;
    Opening &operator=(const Opening &) = delete;

    void run(Work work, QObject *receiver, std::function<void(const Outcome &)> done);

private:
    std::shared_ptr<Job> job_;
};

// Runs work on db, on this thread, and tells how it went as start would. After a failure a
// transaction left open is rolled back.
Outcome runHere(Database &db, const Work &work);

// Waits until the write under way is done. Its outcome is still handed over once the event
// loop runs (to a receiver that still exists).
void finish();

} // namespace backgroundWrite
