/*
 * Stores, reads and deletes named secrets in the system keychain through QtKeychain, or in an
 * in-memory map that replaces it while a fake store object lives. Callers reach the active store
 * through one accessor, which consults a shared pointer and falls back to the keychain. Keychain
 * calls either block in a local event loop until their job finishes or, for a deferred read, hand
 * the outcome to a callback. Both kinds of store report through the same status values.
 */
#include "framework/CredentialStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>

namespace fw {

namespace {
// Not owned; null selects the keychain store.
CredentialStore *current = nullptr;

QString &serviceName()
{
    static QString name;
    return name;
}

CredentialStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return CredentialStore::Status::Ok;
    case QKeychain::EntryNotFound: return CredentialStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return CredentialStore::Status::Unavailable;
    default: return CredentialStore::Status::Failed;
    }
}

// Starts the job and waits for it in a local loop; the job may also finish at once.
void runJob(QKeychain::Job &job)
{
    // A job that finishes inside start() calls quit() before exec(), which has no effect on the
    // later exec(); without this flag the wait would then never end. While the loop runs, other
    // events are delivered, so the caller can be re-entered.
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done)
        loop.exec();
}

template <class Job>
std::unique_ptr<Job> makeJob(const QString &service, const QString &name)
{
    auto job = std::make_unique<Job>(service);
    // The callers still read the job's error and text after it has finished, and the unique_ptr
    // deletes it.
    job->setAutoDelete(false);
    // With no keychain backend the job fails rather than keeping the secret in plain text.
    job->setInsecureFallback(false);
    job->setKey(name);
    return job;
}
} // namespace

CredentialStore &credentialStore()
{
    static KeychainCredentialStore real;
    return current ? *current : real;
}

void setCredentialStore(CredentialStore *s)
{
    current = s;
}

QString credentialService()
{
    return serviceName();
}

void setCredentialService(const QString &service)
{
    serviceName() = service;
}

KeychainCredentialStore::KeychainCredentialStore(QString service) : service_(std::move(service)) {}

QString KeychainCredentialStore::service() const
{
    // Looked up on every call, so without a name of its own the store follows later changes made
    // by setCredentialService.
    return service_.isEmpty() ? credentialService() : service_;
}

CredentialStore::Status KeychainCredentialStore::store(const QString &name, const QString &secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service(), name);
    job->setTextData(secret);
    runJob(*job);
    lastError_ = job->error() == QKeychain::NoError ? QString() : job->errorString();
    return statusOf(job->error());
}

CredentialStore::Status KeychainCredentialStore::read(const QString &name, QString &secret)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service(), name);
    runJob(*job);
    lastError_ = job->error() == QKeychain::NoError ? QString() : job->errorString();
    // Any failure, a missing entry included, empties the caller's string.
    secret = job->error() == QKeychain::NoError ? job->textData() : QString();
    return statusOf(job->error());
}

void KeychainCredentialStore::readLater(const QString &name, QObject *context, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(service());
    // No one waits here, so the job deletes itself after finished; the handler takes all it needs
    // from it before that. If context is destroyed first, done is never called. lastError_ stays
    // untouched: the error text goes to done.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(name);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
        const bool ok = job->error() == QKeychain::NoError;
        done(statusOf(job->error()), ok ? job->textData() : QString(), ok ? QString() : job->errorString());
    });
    job->start();
}

CredentialStore::Status KeychainCredentialStore::remove(const QString &name)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service(), name);
    runJob(*job);
    lastError_ = job->error() == QKeychain::NoError ? QString() : job->errorString();
    return statusOf(job->error());
}

// Remembers the store it replaces, so fakes nest: with A then B, destroying B makes A current
// again. They must be destroyed in reverse order of creation.
FakeCredentialStore::FakeCredentialStore() : previous_(current)
{
    setCredentialStore(this);
}

FakeCredentialStore::~FakeCredentialStore()
{
    setCredentialStore(previous_);
}

CredentialStore::Status FakeCredentialStore::store(const QString &name, const QString &secret)
{
    // Logged before the failure check, so refused calls are recorded too.
    calls << QStringLiteral("store ") + name;
    if (failing)
        return failure;
    secrets.insert(name, secret);
    return Status::Ok;
}

CredentialStore::Status FakeCredentialStore::read(const QString &name, QString &secret)
{
    calls << QStringLiteral("read ") + name;
    secret.clear();
    if (failing)
        return failure;
    const auto it = secrets.constFind(name);
    if (it == secrets.constEnd())
        return Status::NotFound;
    secret = *it;
    return Status::Ok;
}

CredentialStore::Status FakeCredentialStore::remove(const QString &name)
{
    calls << QStringLiteral("remove ") + name;
    if (failing)
        return failure;
    return secrets.remove(name) ? Status::Ok : Status::NotFound;
}

void FakeCredentialStore::readLater(const QString &name, QObject *context, ReadDone done)
{
    calls << QStringLiteral("read later ") + name;
    // The call is logged, but done never runs, like a keychain that does not answer.
    if (silent)
        return;
    QString secret;
    Status status = Status::Unavailable;
    if (failing) {
        status = failure;
    } else {
        const auto it = secrets.constFind(name);
        status = it == secrets.constEnd() ? Status::NotFound : Status::Ok;
        if (it != secrets.constEnd())
            secret = *it;
    }
    const QString error = status == Status::Ok || status == Status::NotFound ? QString() : lastError();
    // The outcome is settled now but delivered from the event loop, so done never runs inside this
    // call, and not at all once context is gone.
    QTimer::singleShot(0, context, [status, secret, error, done = std::move(done)] { done(status, secret, error); });
}

QString FakeCredentialStore::lastError() const
{
    return failing ? QStringLiteral("credential store unavailable (test)") : QString();
}

} // namespace fw
