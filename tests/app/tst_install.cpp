// `cmake --install` into a temporary prefix, then the installed program: its resources,
// desktop entry and icon in the places a Linux desktop looks, and the program started from
// bin/ in a private home, finding its syntax definitions in share/kolvane.

#include "app/modBazaDeDate.h"
#include "tests/support/ProgramHome.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

QStringList fileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir prefix;
    QString path(const QString &relative) const { return prefix.filePath(relative); }

private slots:
    void initTestCase()
    {
        QVERIFY(prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(KOLVANE_CMAKE), {"--install", KOLVANE_BUILD_DIR, "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void placesFollowTheDesktopConventions()
    {
        QVERIFY(QFileInfo(path("bin/kolvane")).isExecutable());
        QVERIFY(!QFileInfo::exists(path("bin/Resources")));
        // Every picture and definition, nothing else.
        QCOMPARE(fileNames(path("share/kolvane")), fileNames(KOLVANE_SOURCE_DIR "/resources"));
        QImageReader icon(path("share/icons/hicolor/128x128/apps/org.kolvane.Kolvane.png"));
        QCOMPARE(icon.format(), QByteArray("png"));
        QCOMPARE(icon.size(), QSize(128, 128));
    }

    void desktopEntryIsValid()
    {
        const QString entry = path("share/applications/org.kolvane.Kolvane.desktop");
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("[Desktop Entry]"));
        for (const char *line : {"Type=Application", "Name=Kolvane", "Exec=kolvane", "Icon=org.kolvane.Kolvane",
                                 "Categories=Development;", "StartupWMClass=Kolvane"})
            QVERIFY2(lines.contains(line), line);
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("Comment=") && l.size() > 8; }));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: scripts/setup installs desktop-file-utils");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {entry});
        QVERIFY(validate.waitForFinished(30000));
        const QByteArray report = validate.readAll();
        // Hints too: two main categories, for one, may list the program twice in a menu.
        QVERIFY2(validate.exitCode() == 0 && report.trimmed().isEmpty(), report.constData());
    }

    // The installed program opens its main window on a prepared database and shows a C++
    // snippet with the bundled C++ definition, which only share/kolvane holds; SIGTERM then
    // ends it in order.
    void installedProgramRunsFromThePrefix()
    {
        testsupport::ProgramHome home;
        QVERIFY(QDir().mkpath(home.dbFolder));
        modBazaDeDate::DBInit(home.dbFolder);
        Database &db = modBazaDeDate::connection();
        QVERIFY(db.isConnected());
        QVERIFY(db.execute("INSERT INTO tblCategories (Name, sID) VALUES ('Kód', NULL)"));
        QVERIFY(db.execute("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                           "VALUES (1, 'Grüße', ?, 'C++', '2024-01-01 10:00:00', '2024-01-01 10:00:00')",
                           {QStringLiteral("int main()\r\n{\r\n    return 0; // café ✓\r\n}\r\n")}));
        QVERIFY(db.commit());
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();

        // No update check; were there one, it would meet a closed port on this machine.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QByteArray site = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
        closed.close();
        home.writePrefs("dbLocation=" + home.dbFolder.toUtf8() + "\nsilentUpdate=false\nwebSite=" + site + "\n");

        QProcess program;
        QProcessEnvironment env = home.environment();
        env.insert("QT_PLUGIN_PATH", KOLVANE_DRIVER_PLUGINS);
        env.insert("QT_QPA_GENERIC_PLUGINS", "kolvanedriver");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(path("bin/kolvane"), {});
        QVERIFY(program.waitForStarted());

        QByteArray output;
        const auto showsCpp = [&] {
            output += program.readAllStandardOutput();
            for (const QByteArray &line : output.split('\n'))
                if (line.startsWith("pop-ups: ") && line.mid(9).split('|').contains("C++"))
                    return true;
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(showsCpp() || program.state() != QProcess::Running, output.constData(), 60000);
        QVERIFY2(showsCpp(), output.constData());

        testsupport::endWithSignal(program, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(home.prefsText().contains("\nmainPos="), home.prefsText().constData()); // the main window closed
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
