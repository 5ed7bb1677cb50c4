#include "app/Database.h"
#include "framework/Exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QByteArray kKey = "test-key-1";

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
