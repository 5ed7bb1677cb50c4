#include "app/BackgroundWrite.h"

#include "app/Database.h"

#include <QCoreApplication>
#include <QPointer>

#include <condition_variable>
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

struct Opening::Job {
    std::mutex lock;
    std::condition_variable handed;
    bool given = false; // run or given up
    Work work;
    QPointer<QObject> receiver;
    std::function<void(const Outcome &)> done;

    void give(Work w, QObject *r, std::function<void(const Outcome &)> d)
    {
        {
            std::lock_guard guard(lock);
            if (given)
                return;
            given = true;
            work = std::move(w);
            receiver = r;
            done = std::move(d);
        }
        handed.notify_one();
    }
};

Opening::Opening(const QString &file, const QByteArray &key)
    : job_(std::make_shared<Job>())
{
    // One at a time: an earlier write ends first.
    writer().finish();
    std::lock_guard guard(writer().lock);
    writer().thread = std::thread([file, key, job = job_]() mutable {
        Database db;
        db.databaseFile = file;
        db.encryptionKey = key;
        // The key derivation and the first read run while the work is being made.
        const bool connected = db.connect();
        Work work;
        QPointer<QObject> receiver;
        std::function<void(const Outcome &)> done;
        {
            std::unique_lock guard(job->lock);
            job->handed.wait(guard, [&] { return job->given; });
            work = std::move(job->work);
            receiver = job->receiver;
            done = std::move(job->done);
        }
        job.reset();
        if (!work) // given up
            return;
        Outcome outcome;
        if (connected) {
            // The log is copied into the file after the window has heard, not before.
            db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
            outcome = runHere(db, work);
        } else {
            outcome.code = db.errorCode();
            outcome.message = db.errorMessage();
        }
        // What the work held (a large text) goes now, not with the thread object.
        work = nullptr;
        tell(receiver, done, outcome);
        if (db.isConnected())
            db.execute(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        db.close();
    });
}

Opening::~Opening()
{
    job_->give(nullptr, nullptr, nullptr);
}

void Opening::run(Work work, QObject *receiver, std::function<void(const Outcome &)> done)
{
    job_->give(std::move(work), receiver, std::move(done));
}

void start(const QString &file, const QByteArray &key, Work work, QObject *receiver,
           std::function<void(const Outcome &)> done)
{
    Opening(file, key).run(std::move(work), receiver, std::move(done));
}

void finish()
{
    writer().finish();
}

} // namespace backgroundWrite
