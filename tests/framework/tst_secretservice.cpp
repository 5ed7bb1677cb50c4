// The credential store against a real Secret Service. CTest runs this under
// with-secret-service, which starts a private session bus with an unlocked gnome-keyring.

#include "framework/CredentialStore.h"

#include <QtTest>

using Status = fw::CredentialStore::Status;

class TestSecretService : public QObject {
    Q_OBJECT
private slots:
    // A skip raised here skips the whole class. The environment variable only says that a service
    // was started, so a trial write follows: Unavailable still skips, while any other status
    // except Ok fails the run.
    void initTestCase()
    {
        if (qEnvironmentVariable("KOLVANE_SECRET_SERVICE") != QLatin1String("1"))
            QSKIP("No Secret Service: dbus-run-session or gnome-keyring-daemon is missing or did not start, "
                  "or the test was not started through with-secret-service");
        fw::KeychainCredentialStore probe(QStringLiteral("org.kolvane.Kolvane.test"));
        const Status s = probe.store(QStringLiteral("probe"), QStringLiteral("x"));
        if (s == Status::Unavailable)
            QSKIP(qPrintable(QStringLiteral("No Secret Service answers: ") + probe.lastError()));
        QVERIFY2(s == Status::Ok, qPrintable(probe.lastError()));
        QCOMPARE(probe.remove(QStringLiteral("probe")), Status::Ok);
    }

    void storeReadReplaceRemove()
    {
        fw::setCredentialService(QStringLiteral("org.kolvane.Kolvane.test"));
        fw::CredentialStore &store = fw::credentialStore();
        const QString name = QStringLiteral("snipplrApiKey");
        // A non-empty start value shows that a read which finds nothing also clears the output.
        QString secret = QStringLiteral("left over");

        QCOMPARE(store.read(name, secret), Status::NotFound);
        QCOMPARE(secret, QString());

        // The euro sign lies outside Latin-1, so a store that narrowed the text to it would fail
        // here.
        QCOMPARE(store.store(name, QStringLiteral("k3y-ü€")), Status::Ok);
        QCOMPARE(store.read(name, secret), Status::Ok);
        QCOMPARE(secret, QStringLiteral("k3y-ü€"));

        QCOMPARE(store.store(name, QStringLiteral("second")), Status::Ok);
        QCOMPARE(store.read(name, secret), Status::Ok);
        QCOMPARE(secret, QStringLiteral("second"));

        // Another service does not see it.
        fw::KeychainCredentialStore other(QStringLiteral("org.kolvane.Other"));
        // The entry "second" still exists under the first service, so NotFound can only come from
        // the differing service name.
        QCOMPARE(other.read(name, secret), Status::NotFound);

        // Removing the entry also lets a repeated run on the same keyring pass its first NotFound
        // check.
        QCOMPARE(store.remove(name), Status::Ok);
        QCOMPARE(store.read(name, secret), Status::NotFound);
    }
};

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secretservice.moc"
