// Snippet listing and search against a real encrypted database.

#include "FakeMainWindow.h"

#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modSetari.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace mSnippet;

namespace {

// Title expected on the dialogs of both failed-connect tests.
const QString kTitle = QStringLiteral("Houston we have a problem...");

struct Row {
    // Category 4, used by the last row, is not among those fill() inserts. That snippet can
    // therefore be found through "All Categories" or a search, but not under One, Two or Three.
    int cat;
    // An apostrophe is stored in one of two ways, doubled or as the token safe-single_quotes. So
    // "itsafe-single_quotess" reads as "it", the token and "s", and is shown as "it's".
    const char *name; // as stored
    const char *syntax;
    const char *tags;
    const char *content;
    const char *lastAccess;
};

// Category 2 is a sub-category of 1; 3 has no snippets.
const Row kRows[] = {
    {1, "beta", "C", "net", "int main() {}", "2024-01-03 10:00:00"},                       // 1
    {1, "Alpha", "Python", "", "print('x')", "2024-01-01 10:00:00"},                        // 2
    {2, "itsafe-single_quotess", "None", "", "x", "2024-01-05 10:00:00"},                   // 3
    {1, "gamma", "SQL", "web, SQL", "SELECT 1", "2024-01-02 10:00:00"},                     // 4
    {1, "Zeta", "Ruby", "", "puts ''done'' WONT", "2023-12-31 10:00:00"},                   // 5
    {4, "don''t panic", "Shell", "", "echo", "2023-12-30 10:00:00"},                        // 6
};

} // namespace

// Each test, and each data row, gets its own database: init() builds it in a temporary folder and
// cleanup() takes it down. The tests set the selection globals, call LoadSnippets() or
// searchSnippet(), and read the outcome from the fake window's list, the recorded dialogs and the
// quit counter.
class TestMSnippet : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;
    // Optional, like the folder, so that init() can make a fresh one and cleanup() can choose the
    // moment it goes.
    std::optional<fw::FakeDialogs> dialogs;
    // Not owned through this pointer: cleanup() deletes the window by way of MainWindowHost, after
    // which this value is stale until the next init().
    FakeMainWindow *window = nullptr;
    // Counts calls of the quit handler, which takes the place of really ending the test program.
    int quits = 0;

    // The expected lists rely on the insertion order: categories become 1 to 3 and snippets 1 to
    // 6, matching the numbers beside kRows. A failed QVERIFY leaves only this function, though the
    // test is still marked as failed.
    void fill()
    {
        Database &db = *modBazaDeDate::KolvaneDB;
        QVERIFY(db.execute("INSERT INTO tblCategories (Name, sID) VALUES ('One', NULL)"));
        QVERIFY(db.execute("INSERT INTO tblCategories (Name, sID) VALUES ('Two', 1)"));
        QVERIFY(db.execute("INSERT INTO tblCategories (Name, sID) VALUES ('Three', NULL)"));
        for (const Row &r : kRows) {
            // Values are bound, not written into the SQL, so "don''t panic" is stored with both
            // quotes. In an SQL literal the pair would shrink to one.
            QVERIFY(db.execute("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, Tags, DateCreated, DateLastAccess) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)",
                               {r.cat, QString::fromUtf8(r.name), QString::fromUtf8(r.content),
                                QString::fromUtf8(r.syntax), QString::fromUtf8(r.tags),
                                QStringLiteral("2023-01-01 00:00:00"), QString::fromUtf8(r.lastAccess)}));
        }
    }

    // Column 0 holds the snippet ID as text, in display order.
    QStringList ids() const { return window->list.column(0); }

private slots:
    // The order matters. The database folder must be set before the window is created, because the
    // database is expected to be connected once instance() returns, and the factory must be in
    // place before that call.
    void init()
    {
        dir.emplace();
        dialogs.emplace();
        quits = 0;
        quitHook::setQuitHandler([this] { ++quits; });
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dir->path());
        MainWindowHost::setFactory([] { return new FakeMainWindow; });
        // The cast holds because the factory set just above makes a FakeMainWindow.
        window = static_cast<FakeMainWindow *>(&MainWindowHost::instance());
        // Stops here if there is no open database, since fill() dereferences the pointer.
        QVERIFY(modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->isConnected());
        fill();
        pCategorieSelectata.clear();
        pIDCategorieSelectata = 0;
    }

    // The window goes first, then the database, and the folder last, so the database is closed
    // before its directory is removed. The handlers are cleared because their lambdas refer to
    // this object or to a test's local variables.
    void cleanup()
    {
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        setSnipplrSender({});
        quitHook::setQuitHandler({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        dialogs.reset();
        dir.reset();
    }

    void loadSnippets_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("catID");
        QTest::addColumn<bool>("byAccess");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all, newest access first") << "All Categories" << 0 << true << QStringList{"3", "1", "4", "2", "5", "6"};
        // Titles sort by character code, so Alpha and Zeta come before beta, don''t panic, gamma
        // and the token title. The lower-case selection shows that the name is matched in any
        // case.
        QTest::newRow("all, by title (capitals first)") << "all categories" << 0 << false << QStringList{"2", "5", "1", "6", "4", "3"};
        // Snippet 3 is absent: it belongs to category 2, and choosing a parent does not bring in
        // its sub-categories.
        QTest::newRow("one category, newest first") << "One" << 1 << true << QStringList{"1", "4", "2", "5"};
        QTest::newRow("one category, by title") << "One" << 1 << false << QStringList{"2", "5", "1", "4"};
        QTest::newRow("sub-category only") << "Two" << 2 << true << QStringList{"3"};
        QTest::newRow("category without snippets") << "Three" << 3 << true << QStringList{};
    }

    void loadSnippets()
    {
        QFETCH(QString, selection);
        QFETCH(int, catID);
        QFETCH(bool, byAccess);
        QFETCH(QStringList, expected);
        // A leftover row that must be gone afterwards, even for the category without snippets.
        window->list.addRow("99", "old", "row");
        pCategorieSelectata = selection;
        pIDCategorieSelectata = catID;
        // True sorts by last access with the newest first, false by title.
        modSetari::Setari.SortType = byAccess;
        LoadSnippets(window->lstContinutFolder());
        QCOMPARE(ids(), expected);
        QVERIFY(dialogs->shown.isEmpty());
    }

    // Both stored forms of the apostrophe must reach the list as a plain one. The columns are ID,
    // title and syntax.
    void loadSnippetsShowsDisplayForm()
    {
        pCategorieSelectata = QStringLiteral("All Categories");
        LoadSnippets(&window->list);
        const int row = int(ids().indexOf("3"));
        QCOMPARE(window->list.rows.value(row), (QStringList{"3", "it's", "None"}));
        QCOMPARE(window->list.cell(ids().indexOf("6"), 1), QStringLiteral("don't panic"));
        QCOMPARE(window->list.cell(ids().indexOf("4"), 2), QStringLiteral("SQL"));
    }

    // An empty result must still clear the list, or rows of an earlier selection would remain.
    void loadSnippetsOfEmptyDatabaseEmptiesTheList()
    {
        QVERIFY(modBazaDeDate::KolvaneDB->execute("DELETE FROM tblSnippets"));
        window->list.addRow("1", "stale", "C");
        pCategorieSelectata = QStringLiteral("All Categories");
        LoadSnippets(&window->list);
        QCOMPARE(window->list.rowCount(), 0);
    }

    void snipplrFavoritesHandsTheRequestOn()
    {
        QList<std::tuple<int, QString, XMLRPC::Client *>> calls;
        // The lambda keeps a reference to the local list of calls, so it must be uninstalled
        // before this function's variables are used no more; cleanup() does that even when a check
        // fails early.
        setSnipplrSender([&](qint32 kind, const QString &id, XMLRPC::Client *client) { calls.append({kind, id, client}); });
        window->list.addRow("1", "kept", "C");
        pCategorieSelectata = QStringLiteral("snipplr favorites");
        LoadSnippets(&window->list);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(std::get<0>(calls[0]), 1);
        QCOMPARE(std::get<1>(calls[0]), QString());
        QCOMPARE(std::get<2>(calls[0]), window->Snipplr());
        // The request is only passed on, so the list keeps its row.
        QCOMPARE(window->list.rows, (QList<QStringList>{{"1", "kept", "C"}}));
        // With no sender installed nothing happens.
        setSnipplrSender({});
        LoadSnippets(&window->list);
        QCOMPARE(window->list.rowCount(), 1);
    }

    // Closing the database makes LoadSnippets() connect again, and the wrong key makes that fail.
    // The result is one dialog with the stop icon and one call of the quit handler.
    void failedConnectQuits()
    {
        modBazaDeDate::KolvaneDB->close();
        modBazaDeDate::KolvaneDB->encryptionKey = "wrong key";
        window->list.addRow("1", "kept", "C");
        pCategorieSelectata = QStringLiteral("All Categories");
        LoadSnippets(&window->list);
        QCOMPARE(quits, 1);
        QCOMPARE(dialogs->shown.size(), 1);
        const fw::MessageDialog &m = dialogs->shown[0];
        QCOMPARE(m.icon, 2);
        QCOMPARE(m.title, kTitle);
        // The message ends with the error code in brackets. It is read from the database object,
        // so the test does not depend on a particular number.
        QVERIFY2(m.message.endsWith(QStringLiteral(" (") + QString::number(modBazaDeDate::KolvaneDB->errorCode()) + ")"),
                 qPrintable(m.message));
        QCOMPARE(m.explanation, QStringLiteral("Please send this error message to the developer."));
    }

    // Without the table the SELECT yields no record set. Both functions must then raise the
    // exception, unlike a failed connection, which is reported in a dialog.
    void selectWithoutRecordSetRaisesNilObject()
    {
        QVERIFY(modBazaDeDate::KolvaneDB->execute("DROP TABLE tblSnippets"));
        pCategorieSelectata = QStringLiteral("All Categories");
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, LoadSnippets(&window->list));
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, searchSnippet(0, "x", &window->list));
    }

    // Mode 0 finds a part of the title, tags or code in any case. Mode 1 wants the whole title or
    // the whole tags text, so "gam" finds nothing.
    void search_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("title") << 0 << "alph" << QStringList{"2"};
        QTest::newRow("tags") << 0 << "web" << QStringList{"4"};
        QTest::newRow("code") << 0 << "main()" << QStringList{"1"};
        QTest::newRow("title, tags or code, any case") << 0 << "sql" << QStringList{"4"};
        QTest::newRow("code, any case") << 0 << "PRINT" << QStringList{"2"};
        // The underscore is passed on as a LIKE wildcard for one character, so "g_mma" finds
        // gamma.
        QTest::newRow("underscore is a wildcard") << 0 << "g_mma" << QStringList{"4"};
        // The apostrophe is searched in both stored forms: "t's" is found in title 3 through the
        // token, while the next two rows match through the doubled quote.
        QTest::newRow("quote: token form in title") << 0 << "t's" << QStringList{"3"};
        QTest::newRow("quote: doubled form in code") << 0 << "'done'" << QStringList{"5"};
        QTest::newRow("quote: title doubled") << 0 << "don't" << QStringList{"6"};
        QTest::newRow("no match") << 0 << "nothing here" << QStringList{};
        QTest::newRow("equal: title") << 1 << "gamma" << QStringList{"4"};
        QTest::newRow("equal: tags") << 1 << "web, SQL" << QStringList{"4"};
        QTest::newRow("equal: not a part") << 1 << "gam" << QStringList{};
        QTest::newRow("equal: with a quote") << 1 << "don't panic" << QStringList{"6"};
        QTest::newRow("equal: token form") << 1 << "it's" << QStringList{"3"};
        // An unknown mode still empties the list, as search() puts a leftover row there first.
        QTest::newRow("other modes list nothing") << 7 << "gamma" << QStringList{};
    }

    void search()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        window->list.addRow("99", "old", "row");
        pCategorieSelectata = QStringLiteral("Three"); // the search ignores the selection
        // Category 3 has no snippets, so a search limited to the selection would find nothing in
        // any row.
        pIDCategorieSelectata = 3;
        searchSnippet(mode, text, &window->list);
        QStringList got = ids();
        // The order of the hits is not part of this test, so the IDs are sorted before comparing.
        got.sort();
        QCOMPARE(got, expected);
        QVERIFY(dialogs->shown.isEmpty());
    }

    void searchShowsDisplayForm()
    {
        searchSnippet(0, "panic", &window->list);
        QCOMPARE(window->list.rows, (QList<QStringList>{{"6", "don't panic", "Shell"}}));
    }

    // Here a failed connection is milder than in LoadSnippets(): the old rows are cleared and one
    // dialog with the caution icon appears, but the quit handler is not called.
    void searchAfterFailedConnect()
    {
        modBazaDeDate::KolvaneDB->close();
        modBazaDeDate::KolvaneDB->encryptionKey = "wrong key";
        window->list.addRow("1", "old", "C");
        searchSnippet(0, "gamma", &window->list);
        QCOMPARE(window->list.rowCount(), 0);
        QCOMPARE(quits, 0);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].icon, 1);
        QCOMPARE(dialogs->shown[0].title, kTitle);
        QCOMPARE(dialogs->shown[0].explanation, QStringLiteral("Please send this error message to the developer."));
    }
};

QTEST_MAIN(TestMSnippet)
#include "tst_msnippet.moc"
