// Saving an attachment when the disk is full. The save runs in a child process whose files may
// not grow past a limit (a write past it fails as on a full disk): the chosen file keeps its old
// content, the user is told which file could not be written and why, and nothing is opened.
//
// Run as "tst_writefailures --child <save|open> <path> <bytes>" it is the child: it saves
// <bytes> bytes with modBazaDeDate::StringToData, to the file <path> ("Save To Disk") or into
// the attachment folder under the runtime folder <path> ("Open File"), and prints what the user
// was shown.

#include "app/modBazaDeDate.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"
#include "tests/support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

int runChild(const QStringList &args)
{
    if (args.size() != 3)
        return 2;
    fw::FakeDialogs dialogs;
    fw::FakeDesktop desktop;
    const QByteArray data(args.at(2).toInt(), 'n');
    if (args.at(0) == QLatin1String("save")) {
        modBazaDeDate::StringToData(QStringLiteral("a.bin"), data, args.at(1), 1);
    } else {
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, args.at(1));
        modBazaDeDate::StringToData(QStringLiteral("notes.txt"), data, QString(), 0);
    }
    QTextStream out(stdout);
    for (const fw::MessageDialog &d : dialogs.shown)
        out << "message: " << d.message << "\nexplanation: " << d.explanation << "\n";
    for (const QUrl &url : desktop.openedUrls)
        out << "opened: " << url.toLocalFile() << "\n";
    return 0;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestWriteFailures : public QObject {
    Q_OBJECT
private slots:
    void attachmentOnAFullDisk_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("limit"); // largest file the child may write
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("written");
        QTest::newRow("save, room enough") << "save" << 1 << 8000 << true; // limit in MiB below
        // Fits the write buffer: only the flush at the end fails.
        QTest::newRow("save, buffered write fails") << "save" << 1000 << 8000 << false;
        QTest::newRow("save, direct write fails") << "save" << 1000 << 100000 << false;
        QTest::newRow("open, buffered write fails") << "open" << 1000 << 8000 << false;
    }
    void attachmentOnAFullDisk()
    {
        QFETCH(QString, mode);
        QFETCH(int, limit);
        QFETCH(int, bytes);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QByteArray old(3000, 'o');
        QString target = dir.filePath("chosen.bin");
        if (mode == "save") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }

        QProcess child;
        testsupport::limitFileSize(child, written ? rlim_t(limit) << 20 : rlim_t(limit));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", mode, mode == "save" ? target : dir.path(), QString::number(bytes)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QString shown = QString::fromUtf8(child.readAllStandardOutput());
        if (mode != "save") {
            // The child's own folder inside the private one.
            const QStringList runs = QDir(dir.filePath("Kolvane")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            QCOMPARE(runs.size(), 1);
            target = dir.filePath("Kolvane/" + runs.first() + "/notes.txt");
        }

        if (written) {
            QCOMPARE(contentOf(target), QByteArray(bytes, 'n'));
            QCOMPARE(shown, QString());
            return;
        }
        QVERIFY2(shown.startsWith("message: There was a problem saving the file to disk!\n"), qPrintable(shown));
        QVERIFY2(shown.contains("explanation: \"" + target + "\" could not be written: " + QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(shown));
        QVERIFY(!shown.contains("opened:"));
        if (mode == "save")
            QCOMPARE(contentOf(target), old);
        else
            QVERIFY(!QFile::exists(target)); // nothing half written is left to open later
        // No temporary file is left beside it.
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 mode == "save" ? QStringList{"chosen.bin"} : QStringList{});
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--child"))
        return runChild(args.mid(1));
    TestWriteFailures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_writefailures.moc"
