// The built program starts on the offscreen platform in a private home folder and keeps
// running: on a first run with the folder window, and with a stored folder, where it
// creates the database.

#include "app/EasyPrefs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void startsAndKeepsRunning_data()
    {
        QTest::addColumn<bool>("storedFolder");
        QTest::newRow("first run") << false;
        QTest::newRow("stored folder without a database") << true;
    }

    void startsAndKeepsRunning()
    {
        QFETCH(bool, storedFolder);
        QTemporaryDir home;
        const QString config = home.filePath(".config");
        const QString runtime = home.filePath("runtime");
        const QString dbFolder = home.filePath("db");
        QDir().mkpath(config);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString prefs = config + "/" + EasyPrefs::kBundleIdentifier;
        if (storedFolder) {
            QDir().mkpath(dbFolder);
            QFile f(prefs);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("dbLocation=" + dbFolder.toUtf8() + "\n");
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_DIRS"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        const QString expected = storedFolder ? dbFolder + "/kv2.db" : prefs;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(expected), 10000);
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(QFileInfo(home.filePath("Documents/Kolvane")).isDir());
        program.kill();
        program.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
