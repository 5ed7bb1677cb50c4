// The built program starts on the offscreen platform in a private home folder and keeps
// running: on a first run with the folder window, and with a stored folder, where it
// creates the database. The signals that end a session quit it in order. A second copy on
// the same database folder is refused.

#include "app/Database.h"
#include "app/EasyPrefs.h"
#include "app/modBazaDeDate.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProgramHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A private home whose preferences name the database folder, and the web site at a local
// server that takes the update check's request and never answers.
struct Home : testsupport::ProgramHome {
    void storeFolder(quint16 silentSitePort)
    {
        QDir().mkpath(dbFolder);
        writePrefs("dbLocation=" + dbFolder.toUtf8() + "\nwebSite=http://127.0.0.1:" + QByteArray::number(silentSitePort)
                   + "\n");
    }
};

// The folders of the running copies' attachment copies, one for each copy.
QStringList runFolders(const QString &runtime)
{
    const QDir copies(runtime + "/Kolvane");
    QStringList folders;
    for (const QString &name : copies.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << copies.filePath(name);
    return folders;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The environment with the input device that answers messages and prints them.
QProcessEnvironment driven(QProcessEnvironment env)
{
    env.insert("QT_PLUGIN_PATH", KOLVANE_DRIVER_PLUGINS);
    env.insert("QT_QPA_GENERIC_PLUGINS", "kolvanedriver");
    return env;
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    // Logout, kill and Ctrl+C quit as closing the last window does: the windows store their
    // bounds, the settings are written, the database is closed, the copies are removed.
    void quitSignalsEndInOrder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("storedFolder");
        QTest::newRow("SIGTERM, folder window") << int(SIGTERM) << false;
        QTest::newRow("SIGINT, folder window") << int(SIGINT) << false;
        QTest::newRow("SIGHUP, folder window") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM, main window") << int(SIGTERM) << true;
    }
    void quitSignalsEndInOrder()
    {
        QFETCH(int, signal);
        QFETCH(bool, storedFolder);
        Home home;
        QTcpServer silentSite;
        QVERIFY(silentSite.listen(QHostAddress::LocalHost));
        if (storedFolder)
            home.storeFolder(silentSite.serverPort());
        const QString copies = home.runtime + "/Kolvane";
        QDir().mkpath(copies);
        QFile left(copies + "/left.txt");
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();

        QProcess program;
        program.setProcessEnvironment(home.environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        // Started: the preference file was read (and made), the first window is on its way.
        const QString ready = storedFolder ? home.dbFolder + "/kv2.db" : home.prefs;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 10000);
        QTest::qWait(300);
        testsupport::endWithSignal(program, signal);
        if (QTest::currentTestFailed())
            return;
        const QByteArray prefs = home.prefsText();
        QVERIFY2(prefs.contains("\nsortType=true\n") && prefs.contains("\ninfoPanelExpanded=true\n"), prefs.constData());
        if (storedFolder) {
            QVERIFY(prefs.contains("\nmainPos=")); // the window closed first
            QVERIFY(!QFile::exists(home.dbFolder + "/kv2.db-journal"));
        }
        QVERIFY(!QFileInfo::exists(copies));
    }

    // A full disk at quit: the preference file keeps its old content (the next start is no
    // first run), one line on the error stream says why, and the program still quits.
    void fullDiskAtQuitKeepsThePreferences()
    {
        Home home;
        const QByteArray old = "sortType=false\ninfoPanelExpanded=false\ncloseToTray=false\n"
                               "autoClipboard=true\nalwaysOnTop=false\n";
        {
            QFile f(home.prefs);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        QProcess program;
        program.setProcessEnvironment(home.environment());
        testsupport::limitFileSize(program, 64);
        program.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        // Started: the documents folder is made just before the preferences are read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.dir.filePath("Documents/Kolvane")).isDir(), 10000);
        QTest::qWait(500);
        testsupport::endWithSignal(program, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(home.prefsText(), old);
        QStringList ours;
        for (const QString &line : QString::fromLocal8Bit(program.readAllStandardError()).split('\n'))
            if (line.startsWith("Kolvane: "))
                ours << line;
        QCOMPARE(ours.size(), 1);
        QVERIFY2(ours.first().contains(home.prefs) && ours.first().endsWith(": File too large"), qPrintable(ours.first()));
        QCOMPARE(QDir(home.config).entryList(QDir::Files | QDir::Hidden), QStringList{EasyPrefs::kBundleIdentifier});
    }

    // A preference file that is no regular file of at most 1 MB is not read: the program
    // starts with the defaults, says which file it left alone, and leaves it so at quit.
    void refusedPreferenceFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"FIFO", "link to FIFO", "link to /dev/zero", "folder", "larger than 1 MB"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void refusedPreferenceFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        Home home;
        const QByteArray fifo = QFile::encodeName(home.dir.filePath("fifo"));
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        QByteArray large(1024 * 1024 + 1, 'x');
        large.prepend("sortType=false\r\n");
        if (kind == "FIFO")
            QVERIFY(::mkfifo(QFile::encodeName(home.prefs).constData(), 0600) == 0);
        else if (kind == "link to FIFO")
            QVERIFY(QFile::link(QString::fromLocal8Bit(fifo), home.prefs));
        else if (kind == "link to /dev/zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), home.prefs));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(home.prefs));
        else
            home.writePrefs(large);

        QProcess program;
        program.setProcessEnvironment(home.environment());
        program.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        // The documents folder is made just before the preferences are read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.dir.filePath("Documents/Kolvane")).isDir(), 10000);
        QTest::qWait(500);
        // A start held up in the file never gets to the event loop that ends it in order.
        testsupport::endWithSignal(program, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QStringList ours;
        for (const QString &line : QString::fromLocal8Bit(program.readAllStandardError()).split('\n'))
            if (line.startsWith("Kolvane: "))
                ours << line;
        QCOMPARE(ours.size(), 2); // at start, and at quit
        QVERIFY2(ours.first().contains(home.prefs) && ours.first().contains("defaults"), qPrintable(ours.first()));
        QVERIFY2(ours.last().contains(home.prefs), qPrintable(ours.last()));

        const QFileInfo after(home.prefs);
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(home.prefs).constData(), &st) == 0);
        if (kind == "FIFO")
            QVERIFY(S_ISFIFO(st.st_mode));
        else if (kind.startsWith("link to"))
            QVERIFY(after.isSymLink());
        else if (kind == "folder")
            QVERIFY(after.isDir() && QDir(home.prefs).isEmpty());
        else
            QCOMPARE(home.prefsText(), large);
    }

    // A second copy on the database folder of a running one says so and quits, leaving the
    // database, the preferences and the first's open attachment copies as they were. Once
    // the first has died without a word (SIGKILL), the next start gets the database.
    void secondCopyOnOneDatabaseIsRefused()
    {
        Home home;
        QTcpServer silentSite;
        QVERIFY(silentSite.listen(QHostAddress::LocalHost));
        home.storeFolder(silentSite.serverPort());
        const QString db = home.dbFolder + "/kv2.db";

        QProcess first;
        first.setProcessEnvironment(home.environment());
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(first.waitForStarted());
        // Started: the database is made, its schema written.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(db).size() > 0 && !QFile::exists(db + "-journal"), 10000);
        QTest::qWait(500);
        // An attachment the first opened after its start.
        QTRY_COMPARE_WITH_TIMEOUT(runFolders(home.runtime).size(), 1, 10000);
        const QString copy = runFolders(home.runtime).first() + "/Notă.txt";
        writeFile(copy, "deschis \xc3\xae\xc3\xa2\r\nla fel\r\n");
        const QByteArray dbBefore = fileBytes(db);
        const QByteArray prefsBefore = home.prefsText();
        const QStringList folderBefore = QDir(home.dbFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(!dbBefore.isEmpty());

        QProcess second;
        const QProcessEnvironment env = driven(home.environment());
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(second.waitForStarted());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QByteArray output = second.readAllStandardOutput();
        QVERIFY2(output == "message: The snippet database is already open in another Kolvane window.\n", output.constData());
        QVERIFY(QString::fromLocal8Bit(second.readAllStandardError()).contains("Kolvane: The snippet database is already open"));

        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(fileBytes(copy), QByteArray("deschis \xc3\xae\xc3\xa2\r\nla fel\r\n"));
        QCOMPARE(fileBytes(db), dbBefore);
        QCOMPARE(home.prefsText(), prefsBefore);
        QCOMPARE(QDir(home.dbFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), folderBefore);

        first.kill();
        QVERIFY(first.waitForFinished(30000));
        QProcess third;
        third.setProcessEnvironment(env);
        third.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(third.waitForStarted());
        // Past the check: the copies the dead run left are cleared at start.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(copy), 10000);
        QTest::qWait(500);
        testsupport::endWithSignal(third, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!third.readAllStandardOutput().contains("message: "), "the third start showed a message");
        QVERIFY2(home.prefsText().contains("\nmainPos="), home.prefsText().constData()); // its main window ran
    }

    // A copy refused its database ends at once on a signal while its message is up, without
    // writing anything; the first copy and its attachment copies go on as they were.
    void quitSignalEndsARefusedCopy_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void quitSignalEndsARefusedCopy()
    {
        QFETCH(int, signal);
        Home home;
        QTcpServer silentSite;
        QVERIFY(silentSite.listen(QHostAddress::LocalHost));
        home.storeFolder(silentSite.serverPort());
        const QString db = home.dbFolder + "/kv2.db";
        QProcess first;
        first.setProcessEnvironment(home.environment());
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(db).size() > 0 && !QFile::exists(db + "-journal"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(runFolders(home.runtime).size(), 1, 10000);
        const QString copy = runFolders(home.runtime).first() + "/open.txt";
        writeFile(copy, "deschis\r\n");
        const QByteArray prefsBefore = home.prefsText();

        // No input device: the message stays up until something ends the program.
        QProcess second;
        second.setProcessEnvironment(home.environment());
        second.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(second.waitForStarted());
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += second.readAllStandardError()).contains("is already open"), 20000);
        QTest::qWait(500);
        QCOMPARE(second.state(), QProcess::Running);
        ::kill(pid_t(second.processId()), signal);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(home.prefsText(), prefsBefore);
        QCOMPARE(fileBytes(copy), QByteArray("deschis\r\n"));
        QCOMPARE(runFolders(home.runtime).size(), 1);
        QCOMPARE(first.state(), QProcess::Running);
        testsupport::endWithSignal(first, SIGTERM);
    }

    // A database another program holds locked: the main window, still being made, says it
    // cannot load the categories; a signal then ends the program at once, in order.
    void quitSignalEndsTheLockedDatabaseMessage()
    {
        Home home;
        QTcpServer silentSite;
        QVERIFY(silentSite.listen(QHostAddress::LocalHost));
        home.storeFolder(silentSite.serverPort());
        Database other;
        other.databaseFile = home.dbFolder + "/kv2.db";
        other.encryptionKey = modBazaDeDate::databaseKey();
        QVERIFY(other.createDatabaseFile());
        // Held so that no other connection may even read, whatever the journal.
        QVERIFY(other.execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(other.execute(QStringLiteral("CREATE TABLE held (x)")));
        const QByteArray prefsBefore = home.prefsText();

        QProcess program;
        QProcessEnvironment env = driven(home.environment());
        env.insert("KOLVANE_DRIVER_KEEP_MESSAGES", "1");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput()).contains("message: "), 60000);
        QCOMPARE(output, QByteArray("message: We got an error while loading all your categories.\n"));
        testsupport::endWithSignal(program, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        // The settings were written as at any quit; the main window never showed.
        QVERIFY(!home.prefsText().contains("mainPos="));
        QVERIFY(home.prefsText().startsWith(prefsBefore));
        QVERIFY(other.execute(QStringLiteral("ROLLBACK")));
        other.close();
    }

    // The attachment copies a running copy has open stay whatever other copy starts and quits:
    // one with Shift held (the database-folder window, no look at the stored folder's lock),
    // and one on another database folder.
    void attachmentCopiesOfARunningCopyStay_data()
    {
        QTest::addColumn<bool>("shiftHeld");
        QTest::newRow("Shift held at start") << true;
        QTest::newRow("another database folder") << false;
    }
    void attachmentCopiesOfARunningCopyStay()
    {
        QFETCH(bool, shiftHeld);
        Home home;
        QTcpServer silentSite;
        QVERIFY(silentSite.listen(QHostAddress::LocalHost));
        home.storeFolder(silentSite.serverPort());
        QProcess first;
        first.setProcessEnvironment(home.environment());
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.dbFolder + "/kv2.db").size() > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(runFolders(home.runtime).size(), 1, 10000);
        const QString firstFolder = runFolders(home.runtime).first();
        const QString copy = firstFolder + "/Notă.txt";
        writeFile(copy, "deschis \xc3\xae\r\n");

        // The other copy: the same user, so the same private folder.
        Home other;
        other.storeFolder(silentSite.serverPort());
        QProcessEnvironment env = driven(shiftHeld ? home.environment() : other.environment());
        env.insert("XDG_RUNTIME_DIR", home.runtime);
        if (shiftHeld)
            env.insert("KOLVANE_DRIVER_SHIFT", "1");
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(second.waitForStarted());
        // Past its start-up clearing: its own folder is there.
        QTRY_COMPARE_WITH_TIMEOUT(runFolders(home.runtime).size(), 2, 10000);
        if (!shiftHeld)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(other.dbFolder + "/kv2.db").size() > 0, 10000);
        QTest::qWait(500);
        QCOMPARE(fileBytes(copy), QByteArray("deschis \xc3\xae\r\n"));
        testsupport::endWithSignal(second, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!second.readAllStandardOutput().contains("message: "), "the second start showed a message");
        // Its own copies went with it; the first's stay.
        QCOMPARE(runFolders(home.runtime), QStringList{firstFolder});
        QCOMPARE(fileBytes(copy), QByteArray("deschis \xc3\xae\r\n"));

        testsupport::endWithSignal(first, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!QFileInfo::exists(home.runtime + "/Kolvane"));
    }

    void startsAndKeepsRunning_data()
    {
        QTest::addColumn<bool>("storedFolder");
        QTest::newRow("first run") << false;
        QTest::newRow("stored folder without a database") << true;
    }

    void startsAndKeepsRunning()
    {
        QFETCH(bool, storedFolder);
        Home home;
        QTcpServer silentSite;
        QVERIFY(silentSite.listen(QHostAddress::LocalHost));
        if (storedFolder)
            home.storeFolder(silentSite.serverPort());
        const QString &prefs = home.prefs;
        const QString &dbFolder = home.dbFolder;
        const QProcessEnvironment env = home.environment();

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        const QString expected = storedFolder ? dbFolder + "/kv2.db" : prefs;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(expected), 10000);
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(QFileInfo(home.dir.filePath("Documents/Kolvane")).isDir());
        program.kill();
        program.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
