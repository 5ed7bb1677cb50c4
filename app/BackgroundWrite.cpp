#include "app/BackgroundWrite.h"

#include "app/Database.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>
#include <thread>

namespace backgroundWrite {

namespace {

struct Writer {
    std::mutex lock;
    std::thread thread;

    // A program that ends without finish() still completes the write.
    ~Writer() { finish(); }

    void finish()
    {
        std::thread ending;
        {
            std::lock_guard guard(lock);
            ending = std::move(thread);
        }
        if (ending.joinable())
            ending.join();
    }
};

Writer &writer()
{
    static Writer w;
    return w;
}

// Hands outcome to done on the GUI thread, once the event loop runs, while receiver lives.
void tell(const QPointer<QObject> &receiver, const std::function<void(const Outcome &)> &done, const Outcome &outcome)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [receiver, done, outcome] {
                if (receiver)
                    done(outcome);
            },
            Qt::QueuedConnection);
}

} // namespace

Outcome runHere(Database &db, const Work &work)
{
    Outcome outcome;
    outcome.ok = work(db) && !db.error();
    outcome.rowsChanged = db.rowsChanged();
    if (!outcome.ok) {
        outcome.code = db.errorCode();
        outcome.message = db.errorMessage();
        // Nothing of a failed write stays open on the connection.
        db.rollback();
    }
    return outcome;
}

void start(const QString &file, const QByteArray &key, Work work, QObject *receiver,
           std::function<void(const Outcome &)> done)
{
    // One at a time: an earlier write ends first.
    writer().finish();
    QPointer<QObject> watched(receiver);
    std::lock_guard guard(writer().lock);
    writer().thread = std::thread([file, key, work = std::move(work), watched, done = std::move(done)]() mutable {
        Database db;
        db.databaseFile = file;
        db.encryptionKey = key;
        Outcome outcome;
        if (db.connect()) {
            // The log is copied into the file after the window has heard, not before.
            db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
            outcome = runHere(db, work);
        } else {
            outcome.code = db.errorCode();
            outcome.message = db.errorMessage();
        }
        // What the work held (a large text) goes now, not with the thread object.
        work = nullptr;
        tell(watched, done, outcome);
        if (db.isConnected())
            db.execute(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        db.close();
    });
}

void finish()
{
    writer().finish();
}

} // namespace backgroundWrite
