/*
 * Hands stamps from the calling thread to a background thread through a queue guarded by lock_.
 * stamp() queues and starts the thread when none is running; run() takes the whole queue at once,
 * and write() updates the rows file by file without holding the lock. finish() has the rest
 * drained and joins the thread; a later stamp() starts a new one.
 */
#include "app/LastAccessStamps.h"

#include "app/Database.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace lastAccessStamps {

namespace {

struct Stamp {
    QString file;
    QByteArray key;
    qint32 snipID = 0;
    QDateTime when;
};

// SQLite's primary result code for a lock held elsewhere.
constexpr int kBusy = 5;

class Writer {
public:
    // A program that ends without finish() still writes what it queued.
    ~Writer() { finish(); }

    void add(Stamp stamp)
    {
        // A replaced stamp keeps its place in the queue but takes the new key and time. One that
        // run() has already taken is out of reach here, so the newer stamp is queued and written
        // after it.
        std::lock_guard guard(lock_);
        bool replaced = false;
        for (Stamp &queued : queue_) {
            if (queued.snipID == stamp.snipID && queued.file == stamp.file) {
                queued = std::move(stamp);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            queue_.push_back(std::move(stamp));
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        wake_.notify_one();
    }

    void finish()
    {
        // Moved out under the lock but joined without it: run() needs lock_ to see stopping_ and
        // empty the queue, so joining while holding it would never return.
        std::thread ending;
        {
            std::lock_guard guard(lock_);
            if (!thread_.joinable())
                return;
            stopping_ = true;
            ending = std::move(thread_);
        }
        wake_.notify_one();
        ending.join();
        std::lock_guard guard(lock_);
        stopping_ = false;
    }

private:
    void run()
    {
        for (;;) {
            std::vector<Stamp> batch;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
                // Tests the queue and not stopping_, so a stop request ends the thread only once
                // nothing is waiting.
                if (queue_.empty())
                    return;
                batch.swap(queue_);
            }
            write(batch);
        }
    }

    void write(const std::vector<Stamp> &batch)
    {
        // One connection per file for the batch, closed after it: nothing stays open that
        // could keep the file busy or outlive it.
        QString busyFile;
        for (size_t i = 0; i < batch.size(); ++i) {
            const Stamp &first = batch[i];
            if (first.file.isEmpty() || first.file == busyFile)
                continue;
            // With files A, B, A, the first pass writes stamps 0 and 2, the second writes stamp 1,
            // and the third finds A already handled.
            bool seen = false;
            for (size_t j = 0; j < i && !seen; ++j)
                seen = batch[j].file == first.file;
            if (seen)
                continue;
            Database db;
            db.databaseFile = first.file;
            db.encryptionKey = first.key;
            if (!db.connect())
                continue;
            for (size_t j = i; j < batch.size(); ++j) {
                const Stamp &s = batch[j];
                if (s.file != first.file)
                    continue;
                if (db.execute(QStringLiteral("UPDATE tblSnippets SET DateLastAccess = ? WHERE SnipID = ?"),
                               {s.when, s.snipID}))
                    continue;
                // The low byte of an extended code is its primary code: 517 & 0xff is 5. Unless
                // the writer is stopping, the next stamp is tried even after a busy one.
                if ((db.errorCode() & 0xff) == kBusy && stoppingNow()) {
                    busyFile = first.file;
                    break;
                }
            }
            db.close();
        }
    }

    bool stoppingNow()
    {
        std::lock_guard guard(lock_);
        return stopping_;
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Stamp> queue_;
    std::thread thread_;
    bool stopping_ = false;
};

Writer &writer()
{
    static Writer w;
    return w;
}

} // namespace

void stamp(const QString &file, const QByteArray &key, qint32 snipID, const QDateTime &when)
{
    writer().add({file, key, snipID, when});
}

void finish()
{
    writer().finish();
}

} // namespace lastAccessStamps
