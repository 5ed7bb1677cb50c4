// The built program starts on the offscreen platform in a private home folder and keeps
// running: on a first run with the folder window, and with a stored folder, where it
// creates the database. The signals that end a session quit it in order.

#include "app/EasyPrefs.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

// A private home for one run of the program.
struct Home {
    QTemporaryDir dir;
    QString config = dir.filePath(".config");
    QString runtime = dir.filePath("runtime");
    QString dbFolder = dir.filePath("db");
    QString prefs = config + "/" + EasyPrefs::kBundleIdentifier;

    Home()
    {
        QDir().mkpath(config);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The database folder, and the web site at a local server that takes the update check's
    // request and never answers: the main window's opening waits in the check (up to 8 s).
    void storeFolder(quint16 silentSitePort)
    {
        QDir().mkpath(dbFolder);
        QFile f(prefs);
        if (f.open(QIODevice::WriteOnly))
            f.write("dbLocation=" + dbFolder.toUtf8() + "\nwebSite=http://127.0.0.1:" + QByteArray::number(silentSitePort)
                    + "\n");
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_DIRS"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_DATA_HOME", dir.filePath(".local/share"));
        env.insert("XDG_CACHE_HOME", dir.filePath(".cache"));
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    QByteArray prefsText() const
    {
        QFile f(prefs);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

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
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(pid_t(program.processId()), signal);

        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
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
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(pid_t(program.processId()), SIGTERM);

        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(home.prefsText(), old);
        QStringList ours;
        for (const QString &line : QString::fromLocal8Bit(program.readAllStandardError()).split('\n'))
            if (line.startsWith("Kolvane: "))
                ours << line;
        QCOMPARE(ours.size(), 1);
        QVERIFY2(ours.first().contains(home.prefs) && ours.first().endsWith(": File too large"), qPrintable(ours.first()));
        QCOMPARE(QDir(home.config).entryList(QDir::Files | QDir::Hidden), QStringList{EasyPrefs::kBundleIdentifier});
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
