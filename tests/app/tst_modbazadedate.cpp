/*
 * Runs the database module against real encrypted files in temporary folders, from creating and
 * opening the database to deleting, copying and compacting, and also covers quoting, attachment
 * files and stack clean-up. Dialogs, the desktop and quitting are replaced by recorders, so a test
 * can read which message was shown, what was opened and how often a quit was asked for. The module
 * keeps its connection and records in globals; init and cleanup reset these around every test, and
 * a test that needs a database calls DBInit itself. Several tests close and reopen the file,
 * because what is on disk then is what they check.
 */
#include "tests/support/FileAttributes.h"
#include "app/QuitHook.h"
#include "app/modBazaDeDate.h"
#include "app/modErr.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"
#include "framework/SpecialFolders.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <string>

// Lets Qt Test carry std::u32string as a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(std::u32string)

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

using namespace modBazaDeDate;

namespace {

const QString kTitle = QStringLiteral("Houston we have a problem...");
const QString kSend = QStringLiteral("Please send this error message to the developer.");

// Listed in creation order and compared character by character with what SQLite stores, so a
// change of spacing or case in the program's schema must be made here too. SQLite keeps no closing
// semicolon; the test adds it before comparing.
const QStringList kSchema = {
    "CREATE TABLE tblCategories (CatID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Name TEXT(40) NOT NULL, DefSyntax TEXT(20) NOT NULL DEFAULT None, sID INTEGER);",
    "CREATE TABLE tblSnippets (SnipID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, CatID INTEGER NOT NULL, Name TEXT(150) NOT NULL, Content TEXT NOT NULL, Notes TEXT(500), Syntax TEXT(20) NOT NULL DEFAULT None, Tags TEXT(100), Url TEXT(150), ShellAppContent TEXT, AttachedFileName TEXT(25), AttachedFileContent BINARY, DateCreated TIMESTAMP NOT NULL, DateLastAccess TIMESTAMP NOT NULL);",
    "CREATE TABLE tblSmartCategories (SmartID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Name TEXT(50) NOT NULL, Command BLOB NOT NULL);",
    "CREATE INDEX categ_idx ON tblCategories (Name ASC);",
    "CREATE INDEX snip_idx ON tblSnippets (Name ASC, Tags ASC);",
    "CREATE INDEX smart_idx ON tblSmartCategories (Name ASC);",
};


// Gives the permission bits alone, without the file type. lstat looks at a link itself, not at its
// target, and a missing path gives 0, which fails a comparison with 0600 or 0700.
int modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return int(st.st_mode & 07777);
}

} // namespace

class TestModBazaDeDate : public QObject {
    Q_OBJECT
private:
    // Optional, so that init can make a fresh folder for each test and cleanup can delete it at a
    // chosen moment, after the database is closed.
    std::optional<QTemporaryDir> dbDir;
    std::optional<QTemporaryDir> tempDir;
    // How often the quit handler ran. The handler just counts, so the code under test goes on
    // running after it has asked to quit.
    int quits = 0;

    QString dbPath() const { return dbDir->filePath("kv2.db"); }

    // Adds a row through the module's shared record and returns its id. The ids of an
    // AUTOINCREMENT column rise, so the highest one belongs to the row just added; -1 means the
    // query failed. Category 1 need not exist, since the schema declares no foreign key.
    int addSnippet(const QString &name, const QString &content, int catID = 1)
    {
        dr = std::make_shared<DatabaseRecord>();
        dr->setInteger("CatID", catID);
        dr->setText("Name", name);
        dr->setText("Content", content);
        dr->setDate("DateCreated", QDateTime::currentDateTime());
        dr->setDate("DateLastAccess", QDateTime::currentDateTime());
        if (!KolvaneDB->insertRecord("tblSnippets", *dr))
            qWarning() << KolvaneDB->errorMessage();
        KolvaneDB->commit();
        auto last = KolvaneDB->select("SELECT max(SnipID) AS id FROM tblSnippets");
        return last ? int(last->field("id").integerValue()) : -1;
    }

    // Returns -1 when the query fails, which keeps a failure apart from an empty table's 0.
    int snippetCount()
    {
        auto r = KolvaneDB->select("SELECT count(*) AS n FROM tblSnippets");
        return r ? int(r->field("n").integerValue()) : -1;
    }

private slots:
    void init()
    {
        dbDir.emplace();
        tempDir.emplace();
        // Keeps attachment copies out of the real temporary folder, and lets tests list everything
        // that lands in this one.
        fw::setSpecialFolder(fw::SpecialFolder::Temporary, tempDir->path());
        // Attachments go to the temporary folder unless a test gives a runtime folder.
        qunsetenv("XDG_RUNTIME_DIR");
        quits = 0;
        // The handler holds a pointer to this object; cleanup takes it off again.
        quitHook::setQuitHandler([this] { ++quits; });
        KolvaneDB.reset();
        rs.reset();
        dr.reset();
    }
    void cleanup()
    {
        // Closes the connection before the folder under it is deleted. This also runs after tests
        // that opened no database or have already dropped KolvaneDB.
        DBClose();
        KolvaneDB.reset();
        rs.reset();
        quitHook::setQuitHandler({});
        fw::setSpecialFolder(fw::SpecialFolder::Temporary, QString());
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, QString());
        // The immutable mark goes first: while it is set, the file refuses both the change of
        // permissions and its own removal. Some tests end with no database file, hence the check.
        if (QFile::exists(dbPath()))
            testsupport::setImmutable(dbPath(), false);
        QFile(dbPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        dbDir.reset();
        tempDir.reset();
    }

    // Follows one database from creation through a wrong opening and a first category to a second
    // start, so the later steps depend on the earlier ones.
    void newFolderGetsEncryptedSchema()
    {
        fw::FakeDialogs dialogs;
        DBInit(dbDir->path());
        QCOMPARE(dbFile, dbPath());
        QVERIFY(QFile::exists(dbPath()));
        QCOMPARE(modeOf(dbPath()), 0600);
        QVERIFY(KolvaneDB->isConnected());
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(quits, 0);

        // An underscore matches any character in LIKE, so it is escaped to mean itself. The filter
        // drops SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings.
        // Ordering by rowid gives the order of creation.
        auto master = KolvaneDB->select(
            "SELECT sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
        QStringList found;
        for (; !master->eof(); master->moveNext())
            found << master->field("sql").stringValue() + ";";
        QCOMPARE(found, kSchema);

        // Unreadable without the key.
        Database plain;
        plain.databaseFile = dbPath();
        QVERIFY(!plain.connect());
        // 26 is SQLite's NOTADB: without the key, the encrypted bytes do not read as a database.
        QCOMPARE(plain.errorCode(), 26);

        // A category gets the default syntax "None" and no parent.
        dr = std::make_shared<DatabaseRecord>();
        dr->setText("Name", metSaveSAFESQL("Bob's"));
        QVERIFY(KolvaneDB->insertRecord("tblCategories", *dr));
        QVERIFY(KolvaneDB->commit());
        rs = KolvaneDB->select("SELECT * FROM tblCategories");
        QCOMPARE(rs->field("DefSyntax").stringValue(), QStringLiteral("None"));
        QVERIFY(rs->field("sID").isNull());
        // The token stands where the quote was: "Bob", then "safe-single_quotes", then the last
        // "s" of "Bob's", which gives the double s at the end.
        QCOMPARE(rs->field("Name").stringValue(), QStringLiteral("Bobsafe-single_quotess"));
        QCOMPARE(metLoadSAFESQL(rs->field("Name").stringValue()), QStringLiteral("Bob's"));

        // The next start finds the file and runs no schema (which would fail and quit).
        const int id = addSnippet("kept", "code");
        DBClose();
        DBInit(dbDir->path());
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(quits, 0);
        QVERIFY(KolvaneDB->isConnected());
        rs = KolvaneDB->select("SELECT Name FROM tblSnippets WHERE SnipID = ?", {id});
        QCOMPARE(rs->field("Name").stringValue(), QStringLiteral("kept"));
    }

    // What an interrupted creation leaves: an empty file, maybe with the journal of the
    // first transaction. Both are a new database.
    void emptyFileIsANewDatabase_data()
    {
        QTest::addColumn<bool>("hotJournal");
        QTest::newRow("empty file") << false;
        QTest::newRow("creation cut short") << true;
    }
    // Both rows must end like a first start: no dialog, no quit, and a schema that accepts a
    // snippet.
    void emptyFileIsANewDatabase()
    {
        QFETCH(bool, hotJournal);
        fw::FakeDialogs dialogs;
        if (hotJournal) {
            // The schema's transaction as it stood when the process died: its pages half
            // written into the file, the journal that undoes them beside it.
            DBInit(dbDir->path());
            DBClose();
            QFile db(dbPath());
            QVERIFY(db.open(QIODevice::ReadWrite));
            // Cuts a finished database down to its first 4096 bytes, so the file is neither empty
            // nor complete and cannot be used as it is.
            QVERIFY(db.resize(4096));
            db.close();
            QFile journal(dbPath() + "-journal");
            QVERIFY(journal.open(QIODevice::WriteOnly));
            // A rollback journal's header: magic, no page records, original size 0 pages,
            // sector size 512, page size 4096 (numbers big-endian).
            QByteArray header(512, '\0');
            const uchar magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
            std::memcpy(header.data(), magic, 8);
            // Bytes 8 to 19 stay zero; they hold the page count, a nonce and the original size.
            // The sector size follows at offset 20 and the page size at 24. An original size of 0
            // makes the rollback shrink the file to nothing.
            qToBigEndian<quint32>(512, header.data() + 20);
            qToBigEndian<quint32>(4096, header.data() + 24);
            journal.write(header);
            journal.close();
        } else {
            // Opening for writing is enough to create the file with no bytes in it.
            QFile empty(dbPath());
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        DBInit(dbDir->path());
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(quits, 0);
        QVERIFY(KolvaneDB->isConnected());
        // A journal left behind could be played back at a later opening and undo what was written
        // since.
        QVERIFY(!QFile::exists(dbPath() + "-journal"));
        const int id = addSnippet("after", "code");
        // The insert works only if the tables were made, so this shows that the schema ran on the
        // leftover file.
        QVERIFY(id > 0);
        QCOMPARE(snippetCount(), 1);
    }

    void keyComesFromTheSetting()
    {
        // databaseKey looks at the environment at each call: the value set here is seen at once,
        // and the default returns as soon as the variable is removed.
        qputenv("KOLVANE_DB_KEY", "another key");
        QCOMPARE(databaseKey(), QByteArray("another key"));
        DBInit(dbDir->path());
        QVERIFY(KolvaneDB->isConnected());
        DBClose();
        qunsetenv("KOLVANE_DB_KEY");
        QCOMPARE(databaseKey(), QByteArray("V362H8Jc"));
        Database withDefault;
        withDefault.databaseFile = dbPath();
        withDefault.encryptionKey = databaseKey();
        // The file was made under the other key. Failing to open it with the default shows that
        // DBInit used the setting and did not merely report it.
        QVERIFY(!withDefault.connect());
    }

    // Covers the path where creating the tables goes wrong: one message, one quit, and no
    // half-made file left for the next start to find.
    void schemaFailureRemovesFileAndQuits()
    {
        fw::FakeDialogs dialogs;
        DBInit(dbDir->path());
        QVERIFY(dialogs.shown.isEmpty());
        // Running the schema a second time fails at its first table.
        CreateDBSchema();
        QCOMPARE(dialogs.shown.size(), 1);
        const fw::MessageDialog &d = dialogs.shown.first();
        QCOMPARE(d.title, kTitle);
        QCOMPARE(d.icon, 2);
        QCOMPARE(d.message, QStringLiteral("There was a problem creating the database tables!"));
        // The explanation is SQLite's own text, its error code in brackets (1 is the general SQL
        // error), a blank line and the closing request.
        QCOMPARE(d.explanation, QStringLiteral("table tblCategories already exists (1)\n\n") + kSend);
        // The quit is only counted here, so the test can go on to check that code running after it
        // leaves the deleted file alone.
        QCOMPARE(quits, 1);
        QVERIFY(!QFile::exists(dbPath()));
        QVERIFY(!QFile::exists(dbPath() + "-journal"));
        // Whatever runs next does not bring the file back.
        UpdateDBSchema();
        QVERIFY(!QFile::exists(dbPath()));
    }

    void lockedFileQuits_data()
    {
        QTest::addColumn<bool>("immutable");
        QTest::newRow("immutable") << true;
        QTest::newRow("not writable") << false;
    }
    // The database is made and closed first, because DBInit would simply create a missing file.
    // The lock is then put on the finished file, and the second DBInit has to notice it.
    void lockedFileQuits()
    {
        QFETCH(bool, immutable);
        DBInit(dbDir->path());
        DBClose();
        if (immutable) {
            if (!testsupport::setImmutable(dbPath(), true))
                QSKIP("this file system or user cannot set the immutable attribute");
        } else {
            // Root is not bound by permission bits, so the read-only file would open and the row
            // would test nothing.
            if (::geteuid() == 0)
                QSKIP("root can open any file for writing");
            QVERIFY(QFile(dbPath()).setPermissions(QFile::ReadOwner));
        }
        fw::FakeDialogs dialogs;
        DBInit(dbDir->path());
        QCOMPARE(quits, 1);
        QCOMPARE(dialogs.shown.size(), 1);
        const fw::MessageDialog &d = dialogs.shown.first();
        QCOMPARE(d.message, QStringLiteral("Kolvane has detected that the database file is locked and cannot continue."));
        QCOMPARE(d.explanation,
                 QStringLiteral("Possible reasons for this error are: \nAn antivirus product is blocking the access to the "
                                "database file;\nKolvane wasn't closed properly last time when it was used;\n\n")
                     + kSend);
        QCOMPARE(d.icon, 2);
        QCOMPARE(d.title, kTitle);
        // Even after a refused start KolvaneDB points to an object, so callers can ask it whether
        // it is connected; it just names no file.
        QVERIFY(KolvaneDB->databaseFile.isEmpty());
        QVERIFY(!KolvaneDB->isConnected());
    }

    // Each row gives a text and three results: quotes doubled for SQL, quotes replaced by the
    // token, and the text as read back. Reading back turns both a doubled quote and either token
    // into one quote, so "''" is doubled to four quotes but reads back as one.
    void quoteConventions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("doubled");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("it's") << "it's" << "it''s" << "itsafe-single_quotess" << "it's";
        QTest::newRow("two quotes") << "''" << "''''" << "safe-single_quotessafe-single_quotes" << "'";
        QTest::newRow("empty") << "" << "" << "" << "";
        QTest::newRow("tokens in any case") << "a SAFE-Single_Quotes b apostrofulaches c ApostroFULACHES"
                                            << "a SAFE-Single_Quotes b apostrofulaches c ApostroFULACHES"
                                            << "a SAFE-Single_Quotes b apostrofulaches c ApostroFULACHES"
                                            << "a ' b ' c '";
        // The closing "s" is absent, so this is no token and passes through unchanged.
        QTest::newRow("token cut short") << "x safe-single_quote" << "x safe-single_quote" << "x safe-single_quote"
                                         << "x safe-single_quote";
        QTest::newRow("token at the end") << "xSafe-single_quotes" << "xSafe-single_quotes" << "xSafe-single_quotes"
                                          << "x'";
        QTest::newRow("lone quote") << "a'b" << "a''b" << "asafe-single_quotesb" << "a'b";
        QTest::newRow("not ASCII, CR LF") << QString::fromUtf8("Înc\xc4\x83 apostrofulaches \xc8\x9b\r\n")
                                          << QString::fromUtf8("Înc\xc4\x83 apostrofulaches \xc8\x9b\r\n")
                                          << QString::fromUtf8("Înc\xc4\x83 apostrofulaches \xc8\x9b\r\n")
                                          << QString::fromUtf8("Înc\xc4\x83 ' \xc8\x9b\r\n");
        // The long s folds to "s": the token matches without regard to case beyond ASCII too.
        QTest::newRow("token with a long s") << QString::fromUtf8("a\xc5\xbf" "afe-single_quotesb\r\n")
                                             << QString::fromUtf8("a\xc5\xbf" "afe-single_quotesb\r\n")
                                             << QString::fromUtf8("a\xc5\xbf" "afe-single_quotesb\r\n")
                                             << QStringLiteral("a'b\r\n");
        QTest::newRow("not ASCII, no quote") << QString::fromUtf8("\xe2\x80\x9cghilimele\xe2\x80\x9d \xc8\x99i\r\n")
                                             << QString::fromUtf8("\xe2\x80\x9cghilimele\xe2\x80\x9d \xc8\x99i\r\n")
                                             << QString::fromUtf8("\xe2\x80\x9cghilimele\xe2\x80\x9d \xc8\x99i\r\n")
                                             << QString::fromUtf8("\xe2\x80\x9cghilimele\xe2\x80\x9d \xc8\x99i\r\n");
        // Pairs are taken from the left: the first two quotes become one and the third stays,
        // which leaves two.
        QTest::newRow("three quotes") << "'''" << "''''''"
                                      << "safe-single_quotessafe-single_quotessafe-single_quotes" << "''";
        // The first token's pass takes the "s" the second would have ended with.
        QTest::newRow("tokens sharing a letter") << "apostrofulachesafe-single_quotes\r\n"
                                                 << "apostrofulachesafe-single_quotes\r\n"
                                                 << "apostrofulachesafe-single_quotes\r\n" << "apostrofulache'\r\n";
    }
    void quoteConventions()
    {
        QFETCH(QString, text);
        QFETCH(QString, doubled);
        QFETCH(QString, token);
        QFETCH(QString, readBack);
        QCOMPARE(mSanitizeSql(text), doubled);
        QCOMPARE(metSaveSAFESQL(text), token);
        // "safe-single_quotes" is replaced before "apostrofulaches". In
        // "apostrofulachesafe-single_quotes" it takes the shared "s" and leaves "apostrofulache'";
        // the other order would give "'afe-single_quotes".
        QCOMPARE(metLoadSAFESQL(text), readBack);
        QCOMPARE(mDeSanitizeSql(text), readBack);
        // The same in place over code points, as the snippet editor reads a stored row.
        std::u32string cells = text.toStdU32String();
        // The call returns the new length, and the cells past it are leftovers to be cut off. The
        // result fits in the same buffer because each replacement is shorter than what it
        // replaces: "it''s" goes from five cells to four.
        cells.resize(size_t(deSanitizeInPlace(cells.data(), int32_t(cells.size()))));
        QCOMPARE(QString::fromStdU32String(cells), readBack);
        // The doubled form made straight from code points, in two parts as an editor's buffer
        // holds them, is the text mSanitizeSql gives, in UTF-8.
        const std::u32string points = text.toStdU32String();
        const std::u32string_view view(points);
        // Splits at the start, middle and end, so either part may be empty. For "''" the middle
        // split falls between the two quotes, and both must still be doubled.
        for (const size_t split : {size_t(0), points.size() / 2, points.size()})
            QCOMPARE(utf8Of({view.substr(0, split), view.substr(split)}, true), doubled.toUtf8());
        // Text that already holds a token is left out: it reads back with a quote in the token's
        // place, so the round trip cannot return it.
        if (!text.contains("safe", Qt::CaseInsensitive) && !text.contains("apostrof", Qt::CaseInsensitive)) {
            // Both stored forms read back the same; two quotes stay two quotes.
            QCOMPARE(metLoadSAFESQL(mSanitizeSql(text)), text);
            // Two quotes are saved as two tokens and must come back as two. The loader therefore
            // may not collapse quotes that it has just made from tokens.
            QCOMPARE(metLoadSAFESQL(metSaveSAFESQL(text)), text);
        }
    }

    // Code points in UTF-8 as a QString gives them, quotes doubled or not: around the blocks
    // of plain characters taken whole, and beyond the basic plane. A code point that is no
    // character (a lone surrogate, past U+10FFFF; QString makes question marks of them)
    // becomes U+FFFD.
    void utf8FromCodePoints_data()
    {
        QTest::addColumn<std::u32string>("points");
        // Left empty where QString's own conversion gives the expected bytes; the test then
        // compares with that.
        QTest::addColumn<QByteArray>("notAsQString"); // the doubled form, where it differs
        const std::u32string plain(40, U'a');
        // The places lie at both ends of the 40 characters and around the multiples of 16, where a
        // plain block meets a character that needs its own handling.
        for (const size_t at : {size_t(0), size_t(15), size_t(16), size_t(17), size_t(31), size_t(39)}) {
            std::u32string quoted = plain;
            quoted[at] = U'\'';
            QTest::newRow(qPrintable(QStringLiteral("quote at %1").arg(at))) << quoted << QByteArray();
            std::u32string wide = plain;
            wide[at] = U'ß';
            QTest::newRow(qPrintable(QStringLiteral("ß at %1").arg(at))) << wide << QByteArray();
        }
        // Holds characters of one, two, three and four UTF-8 bytes: ASCII, ß, ✓ and the emoji.
        QTest::newRow("every length") << std::u32string(U"größe = 'wert' ✓ 😀\r\n\"q\" ''\n\r") << QByteArray();
        // The length 4 keeps what follows the NUL: "a", NUL, the quote and "b".
        QTest::newRow("NUL") << std::u32string(U"a\0'b", 4) << QByteArray();
        // The quote between the two surrogates keeps them from forming a pair. Four code points
        // here are no characters, so four U+FFFD are expected, one before the doubled quote and
        // three after it.
        QTest::newRow("no characters")
            << std::u32string{U'x', char32_t(0xD800), U'\'', char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF), U'y'}
            << QByteArray("x\xEF\xBF\xBD''\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy");
        QTest::newRow("empty") << std::u32string() << QByteArray();
    }
    void utf8FromCodePoints()
    {
        QFETCH(std::u32string, points);
        QFETCH(QByteArray, notAsQString);
        const QString text = QString::fromStdU32String(points);
        // Moves the split through the text in steps of a third plus one: 40 points are split at 0,
        // 14 and 28. The added one keeps the step above zero, so the empty text is tried once and
        // the loop ends.
        for (size_t split = 0; split <= points.size(); split += points.size() / 3 + 1) {
            const std::u32string_view view(points);
            if (!notAsQString.isEmpty()) {
                QCOMPARE(utf8Of({view.substr(0, split), view.substr(split)}, true), notAsQString);
                continue;
            }
            QCOMPARE(utf8Of({view.substr(0, split), view.substr(split)}, true), mSanitizeSql(text).toUtf8());
            QCOMPARE(utf8Of({view.substr(0, split), view.substr(split)}, false), text.toUtf8());
        }
    }

    // While the program has the database open it uses the write-ahead log, its files the
    // owner's only; at close the log is folded back: no file of it stays, and the file opens
    // as before, on the rollback journal.
    void writeAheadLogWhileOpen()
    {
        DBInit(dbDir->path());
        auto mode = KolvaneDB->select("PRAGMA journal_mode");
        QVERIFY(mode && !mode->eof());
        QCOMPARE(mode->field("journal_mode").stringValue(), QStringLiteral("wal"));
        // Writes through the log, so that its two side files are there for the permission checks
        // below.
        QVERIFY(addSnippet("im Log", "code") > 0);
        QCOMPARE(modeOf(dbPath() + "-wal"), 0600);
        QCOMPARE(modeOf(dbPath() + "-shm"), 0600);
        DBClose();
        QVERIFY(!QFile::exists(dbPath() + "-wal"));
        QVERIFY(!QFile::exists(dbPath() + "-shm"));

        // A separate connection that opens the file without DBInit, and so sees the state DBClose
        // left on disk.
        Database plain;
        plain.databaseFile = dbPath();
        plain.encryptionKey = databaseKey();
        QVERIFY(plain.connect());
        mode = plain.select("PRAGMA journal_mode");
        // Write-ahead mode is recorded in the database file and outlives the connection. Finding
        // "delete" here means that closing switched the mode back.
        QCOMPARE(mode->field("journal_mode").stringValue(), QStringLiteral("delete"));
        auto rows = plain.select("SELECT Name FROM tblSnippets");
        QVERIFY(rows && rows->recordCount() == 1);
        QCOMPARE(rows->field("Name").stringValue(), QStringLiteral("im Log"));
        plain.close();

        DBInit(dbDir->path());
        QVERIFY(KolvaneDB->isConnected());
        QCOMPARE(snippetCount(), 1);
    }

    // Four outcomes in turn: cancelled, deleted, nothing to delete, and failed. Each block has its
    // own dialog recorder, so the counts start again from zero.
    void deleteSnippet()
    {
        DBInit(dbDir->path());
        const int id = addSnippet("doomed", "x");
        const int other = addSnippet("stays", "y");

        {   // Cancel: nothing runs, so the last error stays as it was.
            fw::FakeDialogs dialogs;
            dialogs.messageAnswers << "Cancel";
            // Fails on purpose to leave a known error. If DeleteSnippet ran any statement after
            // the Cancel, that error would be replaced.
            QVERIFY(!KolvaneDB->execute("no such statement"));
            const QString before = KolvaneDB->errorMessage();
            QVERIFY(!DeleteSnippet(id));
            QCOMPARE(dialogs.shown.size(), 1);
            QVERIFY(KolvaneDB->error());
            QCOMPARE(KolvaneDB->errorMessage(), before);
            QCOMPARE(snippetCount(), 2);
        }
        {
            // No answer is queued here, and the recorder's default counts as agreeing to delete.
            fw::FakeDialogs dialogs;
            QVERIFY(DeleteSnippet(id));
            QCOMPARE(dialogs.shown.size(), 1); // the confirmation only
            QCOMPARE(snippetCount(), 1);
            // A DELETE that matches no row is no error in SQLite, so the call reports success.
            QVERIFY(DeleteSnippet(12345)); // no such row
            QCOMPARE(snippetCount(), 1);
        }
        {   // A failing delete is reported and rolled back.
            // Makes every delete from this table fail with a known text, which gives an error that
            // does not depend on the data.
            QVERIFY(KolvaneDB->execute("CREATE TRIGGER keep BEFORE DELETE ON tblSnippets BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
            fw::FakeDialogs dialogs;
            QVERIFY(!DeleteSnippet(other));
            // The confirmation comes first, then the error report.
            QCOMPARE(dialogs.shown.size(), 2);
            const fw::MessageDialog &d = dialogs.shown.last();
            // The text comes from the trigger; 19 is SQLite's code for a constraint failure, which
            // RAISE(ABORT) gives.
            QCOMPARE(d.message, QStringLiteral("blocked (19)"));
            QCOMPARE(d.explanation, kSend);
            QCOMPARE(d.icon, 1);
            QCOMPARE(d.title, kTitle);
            // No transaction is left open.
            QVERIFY(KolvaneDB->execute("begin transaction"));
            // SQLite refuses to begin a transaction inside another, so the begin above succeeding
            // is the proof. This ends it again.
            QVERIFY(KolvaneDB->rollback());
            QCOMPARE(snippetCount(), 1);
        }
    }

    void copySnippetToClipboard()
    {
        fw::FakeDialogs dialogs;
        DBInit(dbDir->path());
        // Mixes all three kinds of line ending with a doubled quote and a token, so one copy
        // checks both conversions.
        const int id = addSnippet("c", "one\r\ntwo\rthree\nit''s safe-single_quotes\r\n\r\nend\r");
        QGuiApplication::clipboard()->setText("before");
        CopySnippetToClipboard(id);
        // CR LF and a lone CR each become one LF, so the empty line before "end" stays a single
        // empty line. The doubled quote and the token each become one quote.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo\nthree\nit's '\n\nend\n"));
        QVERIFY(dialogs.shown.isEmpty());

        QGuiApplication::clipboard()->setText("before");
        CopySnippetToClipboard(id + 100); // no such snippet: the clipboard keeps its text
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

        // Connecting fails: a message, nothing copied.
        DBClose();
        QVERIFY(QFile::remove(dbPath()));
        CopySnippetToClipboard(id);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(dialogs.shown.size(), 1);
        // 14 is SQLite's CANTOPEN. The connection must not create a missing file, or the copy
        // would quietly run against an empty database; the last check below confirms that no file
        // appeared.
        QCOMPARE(dialogs.shown.first().message, QStringLiteral("unable to open database file (14)"));
        QCOMPARE(dialogs.shown.first().icon, 1);
        QCOMPARE(dialogs.shown.first().explanation, kSend);
        QCOMPARE(dialogs.shown.first().title, kTitle);
        QVERIFY(!QFile::exists(dbPath()));
    }

    // Writes through StringToData and reads back through DataToString. With an empty path the file
    // goes to the attachment folder under the given name; otherwise the path decides. A last
    // argument of 0 also opens the file, 1 does not.
    void attachmentRoundTrip()
    {
        fw::FakeDialogs dialogs;
        fw::FakeDesktop desktop;
        QByteArray all;
        // Every byte value occurs once, including NUL, CR and LF, so a conversion to text anywhere
        // on the way would show.
        for (int i = 0; i < 256; ++i)
            all.append(char(i));

        StringToData("all.bin", all, QString(), 1);
        const QString folder = attachmentFolder();
        const QString privateFolder = QFileInfo(folder).path();
        // Without a runtime folder the copies go under the temporary folder, which users may
        // share, so the user's number is part of the name.
        QCOMPARE(privateFolder, QDir(tempDir->path()).filePath(QStringLiteral("Kolvane-%1").arg(::geteuid())));
        QCOMPARE(modeOf(privateFolder), 0700);
        QCOMPARE(modeOf(folder), 0700);
        const QString written = QDir(folder).filePath("all.bin");
        QCOMPARE(modeOf(written), 0600);
        QCOMPARE(DataToString(written), all);
        QVERIFY(desktop.openedUrls.isEmpty());

        // "Open File": replaces the file of that name and opens it.
        StringToData("all.bin", "new", QString(), 0);
        // Three bytes replace 256. Had the old file been overwritten without being cut, its tail
        // would still be there.
        QCOMPARE(DataToString(written), QByteArray("new"));
        QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl::fromLocalFile(written)});

        // "Save To Disk": the chosen file, not opened.
        const QString chosen = dbDir->filePath("saved.bin");
        StringToData("ignored", all, chosen, 1);
        QCOMPARE(DataToString(chosen), all);
        // Still the one from the "Open File" step above, so saving opened nothing.
        QCOMPARE(desktop.openedUrls.size(), 1);
        QVERIFY(dialogs.shown.isEmpty());

        // A missing file, an empty path and a folder all give empty bytes without a dialog, so a
        // caller cannot tell them from an empty file.
        QCOMPARE(DataToString(dbDir->filePath("missing")), QByteArray());
        QCOMPARE(DataToString(QString()), QByteArray());
        QCOMPARE(DataToString(dbDir->path()), QByteArray()); // a folder
    }

    // Of a name with folders only the last part is kept: "../../escape.txt" is stored as
    // "escape.txt". If that part is empty, "." or "..", there is no file name to use and the
    // attachment is refused.
    void hostileAttachmentNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("parent path") << "../../escape.txt" << "escape.txt";
        QTest::newRow("absolute") << "/etc/evil.conf" << "evil.conf";
        QTest::newRow("ends in dots") << "a/.." << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("folder only") << "sub/" << "";
    }
    void hostileAttachmentNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        fw::FakeDialogs dialogs;
        fw::FakeDesktop desktop;
        // Taken before the call, so that a file written outside the attachment folder shows up as
        // a difference.
        const QStringList outsideBefore = QDir(dbDir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

        StringToData(name, "payload", QString(), 0);

        const QString folder = attachmentFolder();
        // Nothing lands beside the run's folder, nor anywhere else we can see.
        const QString privateFolder = QFileInfo(folder).path();
        // The temporary folder may hold the private folder and nothing else, and that one just
        // this run's folder. A name that climbed one or two levels would add an entry here.
        QCOMPARE(QDir(tempDir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QFileInfo(privateFolder).fileName()});
        QCOMPARE(QDir(privateFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QFileInfo(folder).fileName()});
        QCOMPARE(QDir(dbDir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), outsideBefore);
        if (stored.isEmpty()) {
            // The run's folder is there even after a refusal, but it stays empty.
            QVERIFY(QDir(folder).isEmpty());
            QVERIFY(desktop.openedUrls.isEmpty());
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.shown.first().message, QStringLiteral("There was a problem saving the file to disk!"));
        } else {
            QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{stored});
            QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl::fromLocalFile(QDir(folder).filePath(stored))});
            QVERIFY(dialogs.shown.isEmpty());
        }
    }

    // The folder's name can be foretold from the user's number, so something else may already
    // stand there. The link's target belongs to this same user, so a check of the owner made
    // through the link would pass; the link itself has to be noticed.
    void plantedLinkIsNotFollowed()
    {
        fw::FakeDialogs dialogs;
        fw::FakeDesktop desktop;
        // Someone made our folder name a link to a folder of their choice.
        const QString target = dbDir->filePath("elsewhere");
        QVERIFY(QDir().mkdir(target));
        const QString name = QStringLiteral("Kolvane-%1").arg(::geteuid());
        QVERIFY(QFile::link(target, QDir(tempDir->path()).filePath(name)));
        StringToData("a.txt", "x", QString(), 0);
        QVERIFY(QDir(target).isEmpty());
        QVERIFY(desktop.openedUrls.isEmpty());
        QCOMPARE(dialogs.shown.size(), 1);
        // An empty path is how attachmentFolder says that it has no usable folder; callers must
        // test for it before building a file name.
        QVERIFY(attachmentFolder().isEmpty());
    }

    // With a runtime folder (private by design) the copies go there; at quit and at the next
    // start they are removed, in both places, and nothing is followed out of the folder.
    void attachmentCopiesInRuntimeFolderAndRemoved()
    {
        fw::FakeDialogs dialogs;
        fw::FakeDesktop desktop;
        QTemporaryDir runtime;
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, runtime.path());
        StringToData("a.txt", "secret", QString(), 0);
        // A runtime folder belongs to one user, so the name needs no user number here, unlike in
        // the temporary folder.
        const QString folder = QDir(runtime.path()).filePath("Kolvane");
        const QString run = attachmentFolder();
        QCOMPARE(QFileInfo(run).path(), folder);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(run), 0700);
        QCOMPARE(DataToString(QDir(run).filePath("a.txt")), QByteArray("secret"));
        QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl::fromLocalFile(QDir(run).filePath("a.txt"))});
        QVERIFY(QDir(tempDir->path()).isEmpty());

        // A copy from a run without a runtime folder, and a link someone left in ours.
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, QString());
        // The place is chosen again at each call: with the runtime folder unset, this copy goes to
        // the temporary folder although the first one did not.
        StringToData("b.txt", "old", QString(), 1);
        // Fetched before the runtime folder is set again, since attachmentFolder would then answer
        // with the other place.
        const QString fallback = QFileInfo(attachmentFolder()).path();
        QVERIFY(QFile::exists(QDir(attachmentFolder()).filePath("b.txt")));
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, runtime.path());
        const QString outside = dbDir->filePath("outside.txt");
        QVERIFY(QFile(outside).open(QIODevice::WriteOnly));
        // Clearing must remove the link and leave the file it points to, which is checked below.
        QVERIFY(QFile::link(outside, QDir(folder).filePath("link")));

        removeAttachmentCopies();
        QVERIFY(!QFileInfo::exists(folder));
        // This place is cleared too, although the runtime folder is the one in use at the time of
        // the call.
        QVERIFY(!QFileInfo::exists(fallback));
        QVERIFY(QFile::exists(outside));
        QVERIFY(dialogs.shown.isEmpty());

        // Someone else's folder under our name is neither used nor emptied.
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile(QDir(folder).filePath("theirs")).open(QIODevice::WriteOnly));
        // Giving a folder away needs special rights, so for an ordinary user the test is marked as
        // skipped here, after the checks above have run.
        if (::chown(QFile::encodeName(folder).constData(), ::geteuid() + 1, ::getegid()) != 0)
            QSKIP("this user cannot give a folder to another user");
        QVERIFY(attachmentFolder().isEmpty());
        removeAttachmentCopies();
        QVERIFY(QFile::exists(QDir(folder).filePath("theirs")));
    }

    // Another running copy's folder (its lock held) stays through this run's start and quit;
    // once that copy has ended, the next clearing removes it.
    void runningCopysFolderStays()
    {
        QTemporaryDir runtime;
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, runtime.path());
        const QString mine = attachmentFolder();
        const QString theirs = QFileInfo(mine).path() + "/run-theirs";
        QVERIFY(QDir().mkpath(theirs));
        QVERIFY(QFile(theirs + "/open.txt").open(QIODevice::WriteOnly));
        // The lock is taken on the folder itself, so the folder is opened like a file. Such a lock
        // belongs to this one opening: another opening in the same process is refused as well,
        // which lets one process play both copies.
        const int held = ::open(QFile::encodeName(theirs).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

        removeAttachmentCopies();
        // This run's own folder goes even though its neighbour is in use.
        QVERIFY(!QFileInfo::exists(mine));
        QVERIFY(QFile::exists(theirs + "/open.txt"));
        ::close(held);
        removeAttachmentCopies();
        // With the last run folder gone, the folder that held them is removed as well.
        QVERIFY(!QFileInfo::exists(QFileInfo(mine).path()));
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, {});
    }

    void vacuum()
    {
        fw::FakeDialogs dialogs;
        DBInit(dbDir->path());
        const int id = addSnippet("v", "kept through vacuum");
        QVERIFY(KolvaneDB->execute("DELETE FROM tblSnippets WHERE SnipID <> ?", {id}));
        QVERIFY(Vacuum());
        DBClose();
        DBInit(dbDir->path()); // still encrypted under the key, data intact
        rs = KolvaneDB->select("SELECT Content FROM tblSnippets");
        QCOMPARE(rs->field("Content").stringValue(), QStringLiteral("kept through vacuum"));

        // A database error: False, silently.
        QVERIFY(KolvaneDB->execute("begin transaction"));
        // SQLite refuses VACUUM inside a transaction, which makes this a dependable way to get an
        // ordinary database error.
        QVERIFY(!Vacuum());
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(KolvaneDB->rollback());

        // An exception: False, and the error report gets it.
        KolvaneDB.reset();
        // Vacuum catches the exception itself, so its caller sees the same false as for a database
        // error; the report is the one difference.
        QVERIFY(!Vacuum());
        QCOMPARE(dialogs.shown.size(), 1);
        const fw::MessageDialog &d = dialogs.shown.first();
        QCOMPARE(d.message, QStringLiteral("Error location: Mod Vacuum"));
        QVERIFY(d.explanation.startsWith(QStringLiteral("Type: NilObjectException\n")));
        QCOMPARE(d.icon, 2);
    }

    void cleanStack()
    {
        try {
            throw fw::OutOfBoundsException(QStringLiteral("index 9"));
        } catch (const std::exception &e) {
            // The test's own frame reads as a routine; the start-up frames are left out.
            const QStringList lines = modErr::CleanStack(e);
            // The expected line holds the names of this class and method, so renaming either means
            // changing it here.
            QVERIFY2(lines.contains(QStringLiteral("Sub TestModBazaDeDate.cleanStack()")), qPrintable(lines.join('\n')));
            QVERIFY(!lines.contains(QStringLiteral("main")));
            for (const QString &line : lines)
                QVERIFY(!line.trimmed().isEmpty());
        }
        // An exception from outside the framework gives an empty list, so callers must be ready
        // for a report without any lines.
        QVERIFY(modErr::CleanStack(std::runtime_error("plain")).isEmpty());
    }
};

// Needs the full GUI application, not the guiless one, because the copy test uses the clipboard.
QTEST_MAIN(TestModBazaDeDate)
#include "tst_modbazadedate.moc"
