#pragma once
// Secrets (the user's service keys) live in the platform's credential store, never in a
// plain file. The program reaches the store through this seam so tests can install a fake.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace fw {

class CredentialStore {
public:
    enum class Status {
        Ok,
        NotFound,    // nothing is stored under that name
        Unavailable, // no credential store answers on this system
        Failed,      // the store answered with an error (denied, locked, ...)
    };

    virtual ~CredentialStore() = default;
    virtual Status store(const QString &name, const QString &secret) = 0;
    // secret is emptied unless the result is Ok.
    virtual Status read(const QString &name, QString &secret) = 0;
    virtual Status remove(const QString &name) = 0;
    // Asks for the secret without waiting: done runs later, from the event loop, with the
    // status, the secret (empty unless Ok) and the text of a failure; never once context
    // is destroyed.
    using ReadDone = std::function<void(Status, const QString &secret, const QString &error)>;
    virtual void readLater(const QString &name, QObject *context, ReadDone done) = 0;
    // Text of the last failure, for logs and skipped tests; never holds a secret.
    virtual QString lastError() const = 0;
};

// The store in use: the real one unless a test installed another.
CredentialStore &credentialStore();
void setCredentialStore(CredentialStore *s); // not owned; nullptr restores the real one

// The service name under which the real store files the program's secrets.
QString credentialService();
void setCredentialService(const QString &service);

// The system's store through QtKeychain (Secret Service on Linux). A missing store is an
// error: secrets never fall back to a plain file. Each call but readLater waits for its job in
// a local event loop, so events (timers, input) are delivered meanwhile: for start and quit,
// never for a window's handler.
class KeychainCredentialStore : public CredentialStore {
public:
    // An empty service means credentialService() at the time of each call.
    explicit KeychainCredentialStore(QString service = {});
    Status store(const QString &name, const QString &secret) override;
    Status read(const QString &name, QString &secret) override;
    Status remove(const QString &name) override;
    void readLater(const QString &name, QObject *context, ReadDone done) override;
    QString lastError() const override { return lastError_; }

private:
    QString service() const;
    QString service_;
    QString lastError_;
};

// In-memory store for tests: installs itself while it lives. With failing set, every
// call answers that status and changes nothing.
class FakeCredentialStore : public CredentialStore {
public:
    FakeCredentialStore();
    ~FakeCredentialStore() override;

    QHash<QString, QString> secrets;
    // Every call, in order: "store name", "read name", "remove name".
    QStringList calls;
    bool failing = false;
    Status failure = Status::Unavailable;
    // readLater never answers (a keyring waiting on its unlock prompt); otherwise it answers
    // from the event loop as read would.
    bool silent = false;

    Status store(const QString &name, const QString &secret) override;
    Status read(const QString &name, QString &secret) override;
    Status remove(const QString &name) override;
    void readLater(const QString &name, QObject *context, ReadDone done) override;
    QString lastError() const override;

private:
    CredentialStore *previous_;
};

} // namespace fw
