// The database folder's lock file, through the built program: a lock file that is no regular
// file of ours to lock refuses the start with a message naming it, and so does another user's
// lock in a shared folder; only a folder the user cannot write opens without the lock.
//
// The cases of two users run the program as a second user (uid kOtherUser) and need root;
// elsewhere they are skipped, and CTest shows the test as skipped.

#include "app/Database.h"
#include "app/modBazaDeDate.h"
#include "tests/support/ProgramHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 54321;

const QByteArray kCannotLock = "message: Kolvane cannot lock the snippet database.\n";

// Gives path and everything below it to uid.
void giveTo(const QString &path, uid_t uid)
{
    QVERIFY(::lchown(QFile::encodeName(path).constData(), uid, uid) == 0);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY(::lchown(QFile::encodeName(it.next()).constData(), uid, uid) == 0);
}

// Whether another user can run the built program: every folder above it searchable by all.
bool othersCanRun(const QString &program)
{
    QString path = QFileInfo(program).absoluteFilePath();
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
        return false;
    for (path = QFileInfo(path).path(); path != QLatin1String("/"); path = QFileInfo(path).path())
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
    return true;
}

struct Home : testsupport::ProgramHome {
    void storeFolder(quint16 silentSitePort)
    {
        QDir().mkpath(dbFolder);
        writePrefs("dbLocation=" + dbFolder.toUtf8() + "\nwebSite=http://127.0.0.1:" + QByteArray::number(silentSitePort)
                   + "\n");
    }
};

// Starts the program with the input device that prints and answers its messages; as
// kOtherUser when asOther.
void startProgram(QProcess &program, const Home &home, bool asOther)
{
    QProcessEnvironment env = home.environment();
    env.insert("QT_PLUGIN_PATH", KOLVANE_DRIVER_PLUGINS);
    env.insert("QT_QPA_GENERIC_PLUGINS", "kolvanedriver");
    program.setProcessEnvironment(env);
    if (asOther)
        program.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
                ::_exit(125);
        });
    program.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
}

} // namespace

class TestDatabaseLock : public QObject {
    Q_OBJECT

private slots:
    void lockFileCases_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("asOther"); // the program runs as a second user
        QTest::addColumn<QString>("problem"); // empty: the program starts
        QTest::newRow("symbolic link") << "link" << false << "is a symbolic link.";
        QTest::newRow("FIFO") << "fifo" << false << "is not a regular file.";
        QTest::newRow("folder") << "folder" << false << "cannot be opened: Is a directory.";
        QTest::newRow("another user's lock in a shared folder") << "theirs" << true
                                                                << "cannot be opened: Permission denied.";
        QTest::newRow("read-only folder") << "read-only" << true << "";
    }
    void lockFileCases()
    {
        QFETCH(QString, kind);
        QFETCH(bool, asOther);
        QFETCH(QString, problem);
        if (asOther && ::geteuid() != 0)
            QSKIP("running the program as a second user needs root");
        if (asOther && !othersCanRun(QStringLiteral(KOLVANE_EXECUTABLE)))
            QSKIP("another user cannot reach the built program here");
        Home home;
        QTcpServer silentSite;
        QVERIFY(silentSite.listen(QHostAddress::LocalHost));
        home.storeFolder(silentSite.serverPort());
        const QString lock = home.dbFolder + "/kv2.db.lock";
        const QString elsewhere = home.dir.filePath("elsewhere");
        QFile::setPermissions(home.dir.path(), QFile::permissions(home.dir.path()) | QFile::ExeOther);
        if (asOther)
            giveTo(home.dir.path(), kOtherUser);

        if (kind == "link") {
            QVERIFY(QFile(elsewhere).open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(elsewhere, lock));
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(lock));
        } else if (kind == "theirs") {
            // A folder both may write, and the lock file of the other user's running copy.
            QVERIFY(::chown(QFile::encodeName(home.dbFolder).constData(), 0, 0) == 0);
            QVERIFY(::chmod(QFile::encodeName(home.dbFolder).constData(), 01777) == 0);
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        } else if (kind == "read-only") {
            // A database the user made there earlier, in a folder that is no longer theirs to write.
            QProcess maker;
            startProgram(maker, home, true);
            QVERIFY(maker.waitForStarted());
            const QString db = home.dbFolder + "/kv2.db";
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(db).size() > 0 && !QFile::exists(db + "-journal"), 10000);
            QTest::qWait(500);
            testsupport::endWithSignal(maker, SIGTERM);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(QFile::remove(lock));
            // A snippet, so that the input device has a row to click once the list shows.
            Database file;
            file.databaseFile = db;
            file.encryptionKey = modBazaDeDate::databaseKey();
            QVERIFY(file.connect());
            QVERIFY(file.execute(QStringLiteral("INSERT INTO tblCategories (CatID, Name, DefSyntax) VALUES (1, 'C', 'None')")));
            QVERIFY(file.execute(QStringLiteral(
                "INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                "VALUES (1, 1, 'read only', 'x', 'None', '2024-01-01 00:00:00', '2024-01-01 00:00:00')")));
            file.close();
            home.storeFolder(silentSite.serverPort()); // without the bounds the first run stored
            QVERIFY(::chown(QFile::encodeName(home.dbFolder).constData(), 0, 0) == 0);
            QVERIFY(::chmod(QFile::encodeName(home.dbFolder).constData(), 0755) == 0);
        }
        const QByteArray prefsBefore = home.prefsText();
        const QStringList folderBefore =
            QDir(home.dbFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        QProcess program;
        startProgram(program, home, asOther);
        QVERIFY(program.waitForStarted());
        if (problem.isEmpty()) {
            // Opened without the lock: the main window's list shows; a signal ends it in order.
            QByteArray output;
            QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput()).contains("pop-ups: "), 20000);
            testsupport::endWithSignal(program, SIGTERM);
            if (QTest::currentTestFailed())
                return;
            output += program.readAllStandardOutput();
            QVERIFY2(!output.contains("message: "), output.constData());
            QVERIFY(!QFileInfo::exists(lock));
            QVERIFY2(home.prefsText().contains("\nmainPos="), home.prefsText().constData());
            return;
        }
        // Refused, the message answered: nothing was written, the lock file is as it was.
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(program.readAllStandardOutput(), kCannotLock);
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(errors.contains("Kolvane: Kolvane cannot lock the snippet database. \"" + lock + "\" " + problem),
                 qPrintable(errors));
        QCOMPARE(home.prefsText(), prefsBefore);
        QCOMPARE(QDir(home.dbFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 folderBefore);
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(lock).constData(), &st) == 0);
        if (kind == "link")
            QVERIFY(S_ISLNK(st.st_mode) && QFileInfo(elsewhere).size() == 0);
        else if (kind == "fifo")
            QVERIFY(S_ISFIFO(st.st_mode));
        else if (kind == "theirs")
            QCOMPARE(st.st_uid, uid_t(0));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseLock)
#include "tst_databaselock.moc"
