#include "app/Database.h"
#include "framework/Exception.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>
#include <QtTest>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
const QByteArray kKey = "test-key-1";

int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Runs statements on a bare SQLCipher connection: the library's own defaults, nothing else.
bool runRaw(const QString &file, const QStringList &statements)
{
    sqlite3 *h = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
    for (const QString &statement : statements) {
        if (!ok)
            break;
        if (statement.startsWith(QLatin1String("KEY ")))
            ok = sqlite3_key(h, statement.mid(4).toUtf8().constData(), int(statement.mid(4).toUtf8().size())) == SQLITE_OK;
        else
            ok = sqlite3_exec(h, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            qWarning() << statement << sqlite3_errmsg(h);
    }
    sqlite3_close_v2(h);
    return ok;
}

// SQLCipher 3 keeps process-wide defaults for new connections: set to other values they
// stand for a library whose defaults differ from those the files were written with.
class OtherCipherDefaults {
public:
    OtherCipherDefaults() { set(4000, "OFF", 1024); }
    ~OtherCipherDefaults() { set(64000, "ON", 1024); }

private:
    static void set(int kdfIter, const char *hmac, int pageSize)
    {
        runRaw(QStringLiteral(":memory:"), {QStringLiteral("PRAGMA cipher_default_kdf_iter = %1").arg(kdfIter),
                                            QStringLiteral("PRAGMA cipher_default_use_hmac = %1").arg(hmac),
                                            QStringLiteral("PRAGMA cipher_default_page_size = %1").arg(pageSize)});
    }
};

std::unique_ptr<Database> openNew(const QString &path, const QByteArray &key = kKey)
{
    auto db = std::make_unique<Database>();
    db->databaseFile = path;
    db->encryptionKey = key;
    if (!db->createDatabaseFile())
        qWarning() << db->errorMessage();
    return db;
}
} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void keyIsNeededToRead()
    {
        const QString file = path("keyed.db");
        {
            auto db = openNew(file);
            QVERIFY(db->isConnected());
            QVERIFY(db->execute("CREATE TABLE t (x TEXT)"));
            QVERIFY(db->execute("INSERT INTO t VALUES (?)", {QStringLiteral("secret words")}));
        }
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("secret words"));
        QVERIFY(bytes.size() > 0);
        QCOMPARE(bytes.size() % 4096, 0); // page size 4096, not the cipher's default

        for (const QByteArray &wrong : {QByteArray("other"), QByteArray()}) {
            Database db;
            db.databaseFile = file;
            db.encryptionKey = wrong;
            QVERIFY(!db.connect());
            QVERIFY(db.error());
            QCOMPARE(db.errorCode(), 26);
            QVERIFY(!db.isConnected());
        }
        Database db;
        db.databaseFile = file;
        db.encryptionKey = kKey;
        QVERIFY(db.connect());
        QVERIFY(!db.error());
        QVERIFY(db.connect()); // connected already: still a success
        auto rs = db.select("SELECT x FROM t");
        QVERIFY(rs);
        QCOMPARE(rs->field("x").stringValue(), QStringLiteral("secret words"));
    }

    // A lock another process holds for a moment is waited for, at the key check too; one
    // held past the wait fails with "database is locked" instead of hanging.
    void waitsForAShortLock_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("connected");
        QTest::newRow("one second") << 1000 << true;
        QTest::newRow("past the wait") << 6500 << false;
    }
    void waitsForAShortLock()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, connected);
        const QString file = path("locked.db");
        QFile::remove(file);
        {
            auto db = openNew(file);
            QVERIFY(db->execute("CREATE TABLE t (x TEXT)"));
        }
        // The other writer: a connection of its own on another thread, as another process's.
        std::atomic<int> state{0}; // 1 locked, -1 could not lock
        std::atomic<bool> releasing{false};
        std::thread holder([&] {
            Database other;
            other.databaseFile = file;
            other.encryptionKey = kKey;
            if (!other.connect() || !other.execute("BEGIN EXCLUSIVE")) {
                state = -1;
                return;
            }
            state = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            releasing = true;
            other.execute("COMMIT");
        });
        while (state == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

        Database db;
        db.databaseFile = file;
        db.encryptionKey = kKey;
        const bool ok = db.connect();
        const bool afterRelease = releasing;
        holder.join();
        QCOMPARE(state.load(), 1);
        QCOMPARE(ok, connected);
        if (connected) {
            // It waited for the lock to go rather than failing at once.
            QVERIFY(afterRelease);
            QVERIFY(db.select("SELECT x FROM t"));
        } else {
            QCOMPARE(db.errorCode(), SQLITE_BUSY);
            // It gave up while the lock was still held.
            QVERIFY(!afterRelease);
        }
    }

    void cipherStatementsFollowTheLibraryVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("statements");
        const QStringList common{"PRAGMA cipher_page_size = 4096", "PRAGMA kdf_iter = 64000", "PRAGMA fast_kdf_iter = 2",
                                 "PRAGMA cipher_use_hmac = ON"};
        const QStringList four = common + QStringList{"PRAGMA cipher_hmac_algorithm = HMAC_SHA1",
                                                      "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1"};
        QTest::newRow("3.4.1") << "3.4.1" << common;
        QTest::newRow("3.0") << "3.0" << common;
        QTest::newRow("4.0.0") << "4.0.0" << four;
        QTest::newRow("4.5.6 community") << "4.5.6 community" << four;
        QTest::newRow("10.1") << "10.1" << four;
        QTest::newRow("no codec") << "" << QStringList();
        QTest::newRow("not a version") << "community" << QStringList();
    }
    void cipherStatementsFollowTheLibraryVersion()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, statements);
        QCOMPARE(Database::cipherSettings(version), statements);
    }

    // Files written before every cipher setting was explicit had the key and the page size
    // only; the library's defaults did the rest. They open under other defaults now, and
    // what is written now opens the old way.
    void earlierFilesOpenWhateverTheLibraryDefaults()
    {
        const QString file = path("earlier.db");
        const QStringList earlierWay{"KEY " + QString::fromLatin1(kKey), "PRAGMA cipher_page_size = 4096"};
        QVERIFY(runRaw(file, earlierWay + QStringList{"CREATE TABLE t (x TEXT)", "INSERT INTO t VALUES ('earlier')"}));
        {
            OtherCipherDefaults other;
            Database db;
            db.databaseFile = file;
            db.encryptionKey = kKey;
            QVERIFY2(db.connect(), qPrintable(db.errorMessage()));
            auto rs = db.select("SELECT x FROM t");
            QVERIFY(rs);
            QCOMPARE(rs->field("x").stringValue(), QStringLiteral("earlier"));
            QVERIFY(db.execute("INSERT INTO t VALUES ('now')"));
            auto kdf = db.select("PRAGMA kdf_iter");
            QCOMPARE(kdf->field("kdf_iter").integerValue(), 64000);
        }
        QVERIFY(runRaw(file, earlierWay + QStringList{"SELECT x FROM t WHERE x = 'now'"}));
        QVERIFY(runRaw(file, earlierWay + QStringList{"PRAGMA integrity_check"}));
    }

    // The README tells users how to open their own file with the sqlcipher shell.
    void readmeSettingsOpenTheFileInTheShell()
    {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (shell.isEmpty())
            QSKIP("the sqlcipher shell is not installed");
        QFile readme(QStringLiteral(KOLVANE_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QStringList statements;
        for (const QString &line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
            const QString text = line.trimmed();
            if (text.startsWith(QLatin1String("PRAGMA key")))
                statements << QStringLiteral("PRAGMA key = '%1';").arg(QString::fromLatin1(kKey));
            else if (text.startsWith(QLatin1String("PRAGMA ")))
                statements << text;
        }
        QVERIFY(statements.size() >= 5);

        const QString file = path("shell.db");
        {
            auto db = openNew(file);
            QVERIFY(db->execute("CREATE TABLE t (x TEXT)"));
            QVERIFY(db->execute("INSERT INTO t VALUES ('seen in the shell')"));
        }
        QProcess process;
        process.start(shell, {file});
        QVERIFY(process.waitForStarted());
        process.write((statements.join(QLatin1Char('\n')) + QStringLiteral("\nSELECT x FROM t;\n")).toUtf8());
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
        QVERIFY2(output.contains("seen in the shell"), output.constData());
    }

    // Nobody else may read the snippets: a new file and its journal are the owner's only;
    // an existing file keeps the mode it has.
    void newFileAndJournalAreOwnerOnly()
    {
        const mode_t before = ::umask(022);
        const QString file = path("private.db");
        auto db = openNew(file);
        QVERIFY(db->isConnected());
        QCOMPARE(fileMode(file), 0600);
        QVERIFY(db->execute("begin transaction"));
        QVERIFY(db->execute("CREATE TABLE t (x TEXT)"));
        QVERIFY(db->execute("INSERT INTO t VALUES ('x')"));
        QVERIFY(QFile::exists(file + "-journal"));
        QCOMPARE(fileMode(file + "-journal"), 0600);
        QVERIFY(db->commit());
        db->close();

        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(db->connect());
        QVERIFY(db->execute("INSERT INTO t VALUES ('y')"));
        QCOMPARE(fileMode(file), 0640);
        db->close();
        ::umask(before);
    }

    // The write-ahead log keeps its pages encrypted, in files beside the database with the
    // database's mode; another connection reads while one writes. Going back to the rollback
    // journal folds the log into the file and removes its files, and is given up while
    // another connection has the file open.
    void writeAheadLog()
    {
        const mode_t before = ::umask(022);
        const QString file = path("logged.db");
        auto db = openNew(file);
        QVERIFY(db->execute("CREATE TABLE t (x TEXT)"));
        QVERIFY(db->useWriteAheadLog(true));
        QVERIFY(db->execute("INSERT INTO t VALUES (?)", {QStringLiteral("secret in the log")}));
        for (const char *suffix : {"-wal", "-shm"}) {
            QVERIFY2(QFile::exists(file + suffix), suffix);
            QCOMPARE(fileMode(file + suffix), 0600);
        }
        QFile log(file + "-wal");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.size() > 0);
        QVERIFY(!log.readAll().contains("secret in the log"));
        log.close();

        // A reader on its own connection is not held by a write under way.
        auto other = std::make_unique<Database>();
        other->databaseFile = file;
        other->encryptionKey = kKey;
        QVERIFY(other->connect());
        QVERIFY(db->execute("BEGIN"));
        QVERIFY(db->execute("INSERT INTO t VALUES ('not yet')"));
        auto seen = other->select("SELECT count(*) AS n FROM t");
        QVERIFY2(seen, qPrintable(other->errorMessage()));
        QCOMPARE(seen->field("n").integerValue(), 1);
        QVERIFY(db->commit());

        QVERIFY(!db->useWriteAheadLog(false)); // the other connection still has the file
        other->close();
        QVERIFY(db->useWriteAheadLog(false));
        QVERIFY(!QFile::exists(file + "-wal"));
        QVERIFY(!QFile::exists(file + "-shm"));
        db->close();

        QVERIFY(db->connect());
        auto mode = db->select("PRAGMA journal_mode");
        QVERIFY(mode && !mode->eof());
        QCOMPARE(mode->field("journal_mode").stringValue(), QStringLiteral("delete"));
        auto rows = db->select("SELECT x FROM t ORDER BY rowid");
        QVERIFY(rows && rows->recordCount() == 2);
        QCOMPARE(rows->field("x").stringValue(), QStringLiteral("secret in the log"));
        db->close();
        ::umask(before);
    }

    // A text given as UTF-8 bytes is stored as text, the bytes as they are.
    void utf8TextIsText()
    {
        auto db = openNew(path("utf8.db"));
        QVERIFY(db->execute("CREATE TABLE t (x TEXT)"));
        const QByteArray bytes("gr\xc3\xb6\xc3\x9f it''s\r\n\0end", 17);
        QVERIFY(db->execute("INSERT INTO t VALUES (?)", {QVariant::fromValue(Utf8Text{bytes})}));
        QVERIFY(db->execute("INSERT INTO t VALUES (?)", {QVariant::fromValue(Utf8Text{QByteArray()})}));
        auto rows = db->select("SELECT x, typeof(x) AS type, length(CAST(x AS BLOB)) AS size FROM t ORDER BY rowid");
        QVERIFY(rows && rows->recordCount() == 2);
        QCOMPARE(rows->field("type").stringValue(), QStringLiteral("text"));
        QCOMPARE(rows->field("size").integerValue(), bytes.size());
        QCOMPARE(*rows->field("x").bytesInPlace(), QByteArrayView(bytes));
        rows->moveNext();
        QCOMPARE(rows->field("type").stringValue(), QStringLiteral("text"));
        QVERIFY(!rows->field("x").isNull());
    }

    void emptyFileIsAnEmptyDatabase()
    {
        const QString file = path("empty.db");
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        auto db = openNew(file);
        QVERIFY(db->isConnected());
        QVERIFY(db->execute("CREATE TABLE t (x TEXT)"));
        db->close();
        QVERIFY(QFile(file).size() > 0);
        Database other;
        other.databaseFile = file;
        other.encryptionKey = "wrong";
        QVERIFY(!other.connect()); // written now, and encrypted
    }

    void connectNeverCreates()
    {
        Database db;
        db.databaseFile = path("missing.db");
        db.encryptionKey = kKey;
        QVERIFY(!db.connect());
        QCOMPARE(db.errorCode(), 14);
        QVERIFY(!QFile::exists(db.databaseFile));
        QVERIFY(!db.execute("SELECT 1"));
        QVERIFY(db.error()); // not connected
        QVERIFY(!db.select("SELECT 1"));
    }

    void errorStateFollowsEachOperation()
    {
        auto db = openNew(path("errors.db"));
        QVERIFY(db->execute("CREATE TABLE t (x INTEGER NOT NULL)"));
        QVERIFY(!db->execute("INSERT INTO t VALUES (NULL)"));
        QCOMPARE(db->errorCode(), 19);
        QVERIFY(db->errorMessage().contains("NOT NULL"));
        QVERIFY(db->execute("INSERT INTO t VALUES (1)"));
        QVERIFY(!db->error());
        QCOMPARE(db->errorCode(), 0);
        QVERIFY(db->errorMessage().isEmpty());

        QVERIFY(!db->select("SELECT nothing FROM t"));
        QVERIFY(db->error());
        // A second statement in the same text never runs.
        QVERIFY(!db->execute("DELETE FROM t; DROP TABLE t"));
        QVERIFY(db->error());
        auto rs = db->select("SELECT count(*) AS n FROM t");
        QVERIFY(rs);
        QCOMPARE(rs->field("n").integerValue(), 1);
        // Wrong number of values.
        QVERIFY(!db->execute("INSERT INTO t VALUES (?)"));
        QVERIFY(db->error());
    }

    void transactions()
    {
        auto db = openNew(path("tx.db"));
        QVERIFY(db->execute("CREATE TABLE t (x INTEGER)"));
        // With nothing open, both are successes that do nothing.
        QVERIFY(db->commit());
        QVERIFY(db->rollback());
        QVERIFY(!db->error());

        QVERIFY(db->execute("begin transaction"));
        QVERIFY(db->execute("INSERT INTO t VALUES (1)"));
        QVERIFY(db->rollback());
        QVERIFY(db->execute("begin transaction"));
        QVERIFY(db->execute("INSERT INTO t VALUES (2)"));
        QVERIFY(db->commit());
        QVERIFY(db->execute("INSERT INTO t VALUES (3)")); // autocommit, then a no-op commit
        QVERIFY(db->commit());

        auto rs = db->select("SELECT group_concat(x) AS xs FROM t");
        QCOMPARE(rs->field("xs").stringValue(), QStringLiteral("2,3"));
    }

    // The change mark moves with every row written through the connection, whatever wrote it
    // (a statement, a trigger, a record set's update, a rolled-back insert), stays with reads
    // and empty writes, and matches no earlier mark after a reconnect.
    void changeMarkFollowsWrites()
    {
        auto db = openNew(path("mark.db"));
        QVERIFY(db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT)"));
        QVERIFY(db->execute("CREATE TABLE log (x TEXT)"));
        QVERIFY(db->execute("INSERT INTO t (id, x) VALUES (1, 'a'), (2, 'b')"));
        std::optional<Database::ChangeMark> mark = db->changeMark();
        QVERIFY(mark);
        const auto moved = [&] {
            const auto now = db->changeMark();
            const bool changed = now != mark;
            mark = now;
            return changed;
        };
        QVERIFY(db->select("SELECT * FROM t"));
        QVERIFY(db->execute("UPDATE t SET x = 'c' WHERE id = 9"));
        QVERIFY(db->execute("begin transaction"));
        QVERIFY(db->commit());
        QVERIFY(!moved());

        QVERIFY(db->execute("UPDATE t SET x = 'd' WHERE id = 1"));
        QVERIFY(moved());
        QVERIFY(db->execute("DELETE FROM t WHERE id = 2"));
        QVERIFY(moved());
        QVERIFY(db->execute("begin transaction"));
        QVERIFY(db->execute("INSERT INTO t (id, x) VALUES (3, 'e')"));
        QVERIFY(db->rollback());
        QVERIFY(moved());
        QVERIFY(db->execute("CREATE TRIGGER logged AFTER INSERT ON log BEGIN UPDATE t SET x = 'f'; END"));
        QVERIFY(db->execute("INSERT INTO log VALUES ('g')"));
        QVERIFY(moved());
        auto rs = db->select("SELECT id, x FROM t WHERE id = 1");
        QVERIFY(rs && rs->edit());
        rs->field("x").setStringValue(QStringLiteral("h"));
        QVERIFY(rs->update());
        QVERIFY(moved());
        QVERIFY(db->execute("DELETE FROM t"));
        QVERIFY(moved());

        db->close();
        QVERIFY(!db->changeMark());
        QVERIFY(db->connect());
        QVERIFY(moved());
        QVERIFY(!moved());
    }

    void typedValuesRoundTrip()
    {
        auto db = openNew(path("types.db"));
        QVERIFY(db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT, n INTEGER, d TIMESTAMP, b BINARY, e TEXT, z TEXT)"));
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        const QString text = QStringLiteral("it's \"quoted\"; DROP TABLE t; -- \u00e9\u4e2d\U0001F600");
        const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));

        DatabaseRecord r;
        r.setText("s", text);
        r.setInteger("n", Q_INT64_C(9007199254740993));
        r.setDate("d", when);
        r.setBinary("b", all);
        r.setText("e", QString());
        QVERIFY(db->insertRecord("t", r));
        DatabaseRecord empty;
        empty.setBinary("b", QByteArray());
        empty.setText("e", QStringLiteral(""));
        QVERIFY(db->insertRecord("t", empty));

        auto rs = db->select("SELECT *, typeof(d) AS td, typeof(b) AS tb, typeof(e) AS te, typeof(z) AS tz FROM t ORDER BY id");
        QVERIFY(rs);
        QCOMPARE(rs->recordCount(), 2);
        QCOMPARE(rs->field("S").stringValue(), text);
        QCOMPARE(rs->field("n").integerValue(), Q_INT64_C(9007199254740993));
        QCOMPARE(rs->field("n").value(), QVariant(qlonglong(9007199254740993)));
        QCOMPARE(rs->field("d").stringValue(), QStringLiteral("2024-03-05 07:08:09"));
        QCOMPARE(rs->field("td").stringValue(), QStringLiteral("text"));
        QCOMPARE(rs->field("d").dateValue(), when);
        QCOMPARE(rs->field("b").value().toByteArray(), all);
        QCOMPARE(rs->field("tb").stringValue(), QStringLiteral("blob"));
        // A null QString is stored as the empty text, and NULL stays NULL.
        QCOMPARE(rs->field("te").stringValue(), QStringLiteral("text"));
        QVERIFY(!rs->field("e").isNull());
        QVERIFY(!rs->field("e").stringValue().isNull());
        QVERIFY(rs->field("z").isNull());
        QVERIFY(rs->field("z").stringValue().isNull());
        QVERIFY(!rs->field("z").value().isValid());
        QVERIFY(!rs->field("z").dateValue().isValid());
        QCOMPARE(rs->field("tz").stringValue(), QStringLiteral("null"));

        rs->moveNext();
        QVERIFY(!rs->eof());
        QCOMPARE(rs->field("tb").stringValue(), QStringLiteral("blob")); // empty blob, not NULL
        QCOMPARE(rs->field("b").value().toByteArray(), QByteArray());
        QVERIFY(rs->field("d").isNull());
        rs->moveNext();
        QVERIFY(rs->eof());
        QVERIFY(rs->field("s").isNull()); // no current row
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, rs->field("nope"));
    }

    void largeResults()
    {
        auto db = openNew(path("large.db"));
        QVERIFY(db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT, b BLOB)"));
        QVERIFY(db->execute("begin transaction"));
        const int rows = 5000; // more cells and bytes than one block of the record set holds
        for (int i = 0; i < rows; ++i)
            QVERIFY(db->execute("INSERT INTO t (s) VALUES (?)", {QStringLiteral("row %1 ").arg(i).repeated(3)}));
        QByteArray big(300000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        QVERIFY(db->execute("UPDATE t SET b = ? WHERE id = 2500", {big}));
        QVERIFY(db->commit());

        for (int pass = 0; pass < 2; ++pass) { // the second select reuses the first one's memory
            auto rs = db->select("SELECT id, s, b FROM t ORDER BY id");
            QCOMPARE(rs->recordCount(), rows);
            for (int i = 0; !rs->eof(); rs->moveNext(), ++i) {
                const bool edited = pass == 1 && i == 2499;
                QCOMPARE(rs->field("s").stringValue(),
                         edited ? QStringLiteral("edited") : QStringLiteral("row %1 ").arg(i).repeated(3));
                if (i == 2499 && pass == 0) {
                    QCOMPARE(rs->field("b").value().toByteArray(), big);
                    QVERIFY(rs->edit());
                    rs->field("s").setStringValue(QStringLiteral("edited"));
                    QVERIFY(rs->update());
                }
            }
        }
    }

    void datesSortInTimeOrder()
    {
        auto db = openNew(path("dates.db"));
        QVERIFY(db->execute("CREATE TABLE t (d TIMESTAMP)"));
        const QList<QDateTime> dates = {
            QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)),
            QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0)),
            QDateTime(QDate(2024, 1, 1), QTime(9, 0, 0)),
            QDateTime(QDate(999, 1, 1), QTime(9, 0, 0)),
        };
        for (const QDateTime &d : dates)
            QVERIFY(db->execute("INSERT INTO t VALUES (?)", {d}));
        auto rs = db->select("SELECT d FROM t ORDER BY d DESC");
        QCOMPARE(rs->field("d").dateValue(), dates[2]);
        rs->moveNext();
        QCOMPARE(rs->field("d").dateValue(), dates[1]);
        rs->moveNext();
        QCOMPARE(rs->field("d").dateValue(), dates[0]);
        rs->moveNext();
        QCOMPARE(rs->field("d").dateValue(), dates[3]);
    }

    void editAndUpdate()
    {
        auto db = openNew(path("edit.db"));
        QVERIFY(db->execute("CREATE TABLE s (SnipID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Name TEXT, N INTEGER, D TIMESTAMP)"));
        QVERIFY(db->execute("INSERT INTO s (Name, N) VALUES ('a', 1), ('b', 2)"));

        auto rs = db->select("SELECT * FROM s WHERE SnipID = ?", {2});
        QVERIFY(rs->edit());
        const QDateTime now(QDate(2025, 6, 7), QTime(8, 9, 10));
        rs->field("D").setDateValue(now);
        rs->field("Name").setStringValue("b2");
        rs->field("N").setIntegerValue(20);
        QVERIFY(rs->update());
        QVERIFY(!db->error());
        QVERIFY(db->commit());
        QCOMPARE(rs->field("Name").stringValue(), QStringLiteral("b2"));

        auto check = db->select("SELECT SnipID, Name, N, D FROM s ORDER BY SnipID");
        QCOMPARE(check->field("Name").stringValue(), QStringLiteral("a"));
        QVERIFY(check->field("D").isNull());
        check->moveNext();
        QCOMPARE(check->field("Name").stringValue(), QStringLiteral("b2"));
        QCOMPARE(check->field("N").integerValue(), 20);
        QCOMPARE(check->field("D").dateValue(), now);

        // Without the table's key the row cannot be found again.
        auto noKey = db->select("SELECT Name FROM s");
        QVERIFY(!noKey->edit());
        QVERIFY(db->error());
        QVERIFY(!noKey->update());
        auto computed = db->select("SELECT count(*) AS n FROM s");
        QVERIFY(!computed->edit());
        QVERIFY(db->error());
    }
};

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
