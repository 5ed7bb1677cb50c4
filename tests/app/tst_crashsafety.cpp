// Snippets written in transactions survive the writer dying at any moment. A child process
// writes snippets through the database module and reports each one after its commit has
// returned; it is killed (SIGKILL) at a random moment, fifty times over the same file. After
// each kill the file opens with the key, passes SQLite's integrity check, holds every
// snippet that was reported, and every snippet it holds is whole.
//
// Run as "tst_crashsafety --writer <folder> <prefix>" it is the child.

#include "app/Database.h"
#include "app/QuitHook.h"
#include "app/modBazaDeDate.h"
#include "framework/Dialogs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace {

// A snippet's code and attachment follow from its name, so a reader can tell a whole
// snippet from a torn one. Sizes vary from a few bytes to several pages.
QByteArray bytesFor(const QString &name, const char *part, int maxSize)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8() + part, QCryptographicHash::Sha256);
    quint32 seed[4];
    std::memcpy(seed, digest.constData(), sizeof seed);
    QRandomGenerator generator(seed, seed + 4);
    QByteArray out(qsizetype(generator.bounded(maxSize) & ~3u), Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32 *>(out.data()), out.size() / 4);
    return out;
}

QString contentOf(const QString &name)
{
    return QString::fromLatin1(bytesFor(name, "code", 3000).toHex());
}

QByteArray attachmentOf(const QString &name)
{
    return bytesFor(name, "file", 4000);
}

bool writeAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The child: opens or creates the database as the program does, then writes transactions
// of one to four snippets until it is killed, reporting the names after each commit.
int runWriter(const QString &folder, const QString &prefix)
{
    fw::FakeDialogs dialogs; // nothing may wait for a user
    quitHook::setQuitHandler([] { ::_exit(3); });
    modBazaDeDate::DBInit(folder);
    if (!modBazaDeDate::KolvaneDB || !modBazaDeDate::KolvaneDB->isConnected())
        return 2;
    Database &db = *modBazaDeDate::KolvaneDB;
    if (!writeAll("ready\n"))
        return 7;
    for (int n = 0;;) {
        if (!db.execute(QStringLiteral("begin transaction")))
            return 4;
        QByteArray report;
        for (int count = 1 + n % 4; count > 0; --count) {
            const QString name = prefix + QLatin1Char('-') + QString::number(n++);
            DatabaseRecord r;
            r.setInteger(QStringLiteral("CatID"), 1);
            r.setText(QStringLiteral("Name"), name);
            r.setText(QStringLiteral("Content"), contentOf(name));
            r.setBinary(QStringLiteral("AttachedFileContent"), attachmentOf(name));
            r.setDate(QStringLiteral("DateCreated"), QDateTime::currentDateTime());
            r.setDate(QStringLiteral("DateLastAccess"), QDateTime::currentDateTime());
            if (!db.insertRecord(QStringLiteral("tblSnippets"), r))
                return 5;
            report += name.toUtf8() + '\n';
        }
        if (!db.commit())
            return 6;
        if (!writeAll(report))
            return 7;
    }
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

    // Opens the file as the program would and checks it against what was reported.
    void checkFile(const QString &folder, const QSet<QString> &committed)
    {
        Database db;
        db.databaseFile = QDir(folder).filePath(QStringLiteral("kv2.db"));
        if (!QFile::exists(db.databaseFile)) {
            // Killed before the file was made.
            QVERIFY(committed.isEmpty());
            return;
        }
        db.encryptionKey = modBazaDeDate::databaseKey();
        QVERIFY2(db.connect(), qPrintable(db.errorMessage()));
        auto check = db.select(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check);
        QCOMPARE(check->field(QStringLiteral("integrity_check")).stringValue(), QStringLiteral("ok"));
        auto tables = db.select(QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE name = 'tblSnippets'"));
        QVERIFY(tables);
        if (tables->field(QStringLiteral("n")).integerValue() == 0) {
            // Killed while the file was being made: it is still empty, and nothing was reported.
            QVERIFY(committed.isEmpty());
            return;
        }
        auto rows = db.select(QStringLiteral("SELECT Name, Content, AttachedFileContent FROM tblSnippets"));
        QVERIFY(rows);
        QSet<QString> present;
        for (; !rows->eof(); rows->moveNext()) {
            const QString name = rows->field(QStringLiteral("Name")).stringValue();
            QVERIFY2(!present.contains(name), qPrintable(name));
            QVERIFY2(rows->field(QStringLiteral("Content")).stringValue() == contentOf(name), qPrintable(name));
            QVERIFY2(rows->field(QStringLiteral("AttachedFileContent")).value().toByteArray() == attachmentOf(name),
                     qPrintable(name));
            present << name;
        }
        for (const QString &name : committed)
            QVERIFY2(present.contains(name), qPrintable(QStringLiteral("committed but lost: ") + name));
    }

private slots:
    void killedWriterLosesNothingCommitted()
    {
        QTemporaryDir dir;
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seed);
        QRandomGenerator random(seed);
        QSet<QString> committed;
        int roundsWithCommits = 0;
        for (int round = 0; round < 50; ++round) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::SeparateChannels);
            writer.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--writer"), dir.path(), QStringLiteral("r%1").arg(round)});
            QVERIFY(writer.waitForStarted());
            // Mostly among the writes; one time in five anywhere from the start, so that
            // opening, key derivation and the file's creation take their turn too.
            const bool anywhere = random.bounded(5) == 0;
            if (!anywhere) {
                QVERIFY(writer.waitForReadyRead(20000));
                QVERIFY(writer.peek(6) == "ready\n");
            }
            const int moment = int(anywhere ? random.bounded(0, 400) : random.bounded(0, 150));
            QVERIFY2(!writer.waitForFinished(moment),
                     qPrintable(QStringLiteral("the writer ended by itself with %1: %2")
                                    .arg(writer.exitCode())
                                    .arg(QString::fromLocal8Bit(writer.readAllStandardError()))));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            // Only whole lines were reported; a line cut by the kill is not a report.
            QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            lines.removeLast();
            lines.removeAll("ready");
            if (!lines.isEmpty())
                ++roundsWithCommits;
            for (const QByteArray &line : lines)
                committed << QString::fromUtf8(line);
            checkFile(dir.path(), committed);
            if (QTest::currentTestFailed()) {
                qWarning("failed after round %d (seed %u)", round, seed);
                return;
            }
        }
        qInfo("%lld snippets committed, %d of 50 writers killed after a commit", qlonglong(committed.size()),
              roundsWithCommits);
        // Most kills must land among the writes, or the test shows little.
        QVERIFY(roundsWithCommits >= 10);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
