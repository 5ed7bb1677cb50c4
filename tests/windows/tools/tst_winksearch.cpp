// The advanced search window against a real encrypted database: the whole list, the search
// as the user types, a click loading the code, the copy, mail and drag of that code, and the
// stored bounds.

#include "tests/support/SnippetDatabase.h"

#include "app/EasyPrefs.h"
#include "controls/KListbox.h"
#include "framework/Desktop.h"
#include "windows/tools/winKSearch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrlQuery>
#include <QtTest>

#include <optional>

namespace {

// Text is kept in its stored form, so an apostrophe stands doubled or as the token
// safe-single_quotes. init() reads the bytes as UTF-8 and turns a null tags pointer into an SQL
// NULL, which is a different case from the empty string other rows have.
struct Row {
    const char *name; // as stored
    const char *tags; // nullptr: NULL
    const char *content;
    const char *lastAccess;
};

// init() inserts these in order into a new table, so a row's position is its SnipID and the
// expected lists below name rows by it. Adding, removing or moving a row shifts those ids. The
// access dates run 3, 1, 4, 2, 5, 6 from newest to oldest.
const Row kRows[] = {
    {"beta", "net", "int main() {}\r\nreturn 0;", "2024-01-03 10:00:00"},        // 1
    {"Alpha", nullptr, "print(''x'')", "2024-01-01 10:00:00"},                   // 2
    {"itsafe-single_quotess note", "", "x", "2024-01-05 10:00:00"},              // 3
    {"gamma", "web, SQL", "SELECT 1", "2024-01-02 10:00:00"},                    // 4
    {"\xc3\x84rger", "", "y", "2023-12-31 10:00:00"},                            // 5 "Ärger"
    {"don''t panic", "", "echo", "2023-12-30 10:00:00"},                         // 6
};

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so a test may
// delete rows or replace the database file without disturbing the next one.
class TestWinKSearch : public QObject {
    Q_OBJECT

    std::optional<testsupport::SnippetDatabase> fixture;
    // Records in openedUrls what the window asks the desktop to open, which is how the mail link
    // is read back.
    std::optional<fw::FakeDesktop> desktop;

    static Database &db() { return testsupport::SnippetDatabase::db(); }
    static qint64 count(const QString &table) { return testsupport::SnippetDatabase::count(table); }
    // A reference into the fixture's record of dialogs, so a test can clear it halfway and count
    // only what follows.
    QList<fw::MessageDialog> &messages() { return fixture->dialogs.shown; }

    // Adds one snippet to category 1 and returns its SnipID, or -1 when the statement fails.
    // Values are bound as given, without any quoting, so callers pass text in its stored form; an
    // invalid QVariant for tags becomes NULL.
    static int insert(const QString &name, const QVariant &tags, const QString &content, const QString &lastAccess)
    {
        const bool ok = db().execute("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, Tags, DateCreated, DateLastAccess) "
                                     "VALUES (1, ?, ?, 'None', ?, '2023-01-01 00:00:00', ?)",
                                     {name, content, tags, lastAccess});
        // Ids are handed out in ascending order here, so the highest one belongs to the row just
        // added.
        return ok ? int(db().select("SELECT max(SnipID) AS id FROM tblSnippets")->field("id").integerValue()) : -1;
    }

    // A column name cannot be a bound parameter, so it is put into the statement text, while the
    // id is bound. Callers pass a literal column name and the id of an existing row.
    static QString stored(int id, const char *column)
    {
        auto rows = db().select(QStringLiteral("SELECT %1 FROM tblSnippets WHERE SnipID = ?").arg(column), {id});
        return rows->field(QString::fromLatin1(column)).stringValue();
    }

    // Row tags of the list, in order.
    static QStringList ids(winKSearch *w)
    {
        // The window keeps the SnipID as text in the UserRole data of column 0. Comparing ids
        // rather than titles checks the order independently of how titles are shown.
        QStringList out;
        for (int row = 0; row < w->lstContinutFolder->ListCount(); ++row)
            out << w->lstContinutFolder->rowItem(row)->data(0, Qt::UserRole).toString();
        return out;
    }

    // Gives -1 when the snippet is not listed. The row holds only until the list is filled again,
    // so tests ask for it anew after each search.
    static int rowOfId(winKSearch *w, int id) { return int(ids(w).indexOf(QString::number(id))); }

    // A real press of the left button on the row of snippet id.
    static void clickId(winKSearch *w, int id)
    {
        KListbox *list = w->lstContinutFolder;
        QTreeWidgetItem *item = list->rowItem(rowOfId(w, id));
        // Catches an id that is not in the list. On failure the macro returns from this helper
        // alone: the calling test is marked as failed but runs on.
        QVERIFY(item);
        // An item scrolled out of sight has its rectangle outside the viewport, and the click
        // would miss it.
        list->scrollToItem(item);
        // Item views take mouse input on their viewport, and visualItemRect() is in viewport
        // coordinates, so both must refer to the same widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

    // Looks an action up by its object name, not by its visible text, and gives nullptr when the
    // menu has none of that name.
    static QAction *namedAction(QMenu &menu, const QString &name)
    {
        for (QAction *a : menu.actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }

private slots:
    void init()
    {
        fixture.emplace();
        desktop.emplace();
        // The preferences are static and outlive a window. Bounds left under "advSearch" by one
        // test would otherwise decide the size another test finds on opening.
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        QVERIFY(fixture->isOpen());
        // The first category of a new table gets id 1, the CatID that insert() writes.
        QVERIFY(db().execute("INSERT INTO tblCategories (Name, sID) VALUES ('One', NULL)"));
        for (const Row &r : kRows)
            QVERIFY(insert(QString::fromUtf8(r.name), r.tags ? QVariant(QString::fromUtf8(r.tags)) : QVariant(),
                           QString::fromUtf8(r.content), QString::fromUtf8(r.lastAccess))
                    > 0);
        // A known text makes an untouched clipboard recognisable: with auto-clipboard off, a click
        // must leave "before" in place.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void cleanup()
    {
        // The window goes first because it works with the database and the desktop released below.
        // When the test has already closed it, existing() is null and delete does nothing.
        delete winKSearch::existing();
        desktop.reset();
        fixture.reset();
    }

    // By title the order is that of the stored bytes: "Alpha", "beta", "don''t panic", "gamma",
    // "itsafe-...", and last "Ärger", whose first byte 0xC3 lies above all ASCII letters. That
    // gives 2, 1, 6, 4, 3, 5.
    void opensWithEveryRow_data()
    {
        QTest::addColumn<bool>("byAccess");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest access first") << true << QStringList{"3", "1", "4", "2", "5", "6"};
        QTest::newRow("by stored title, capitals first") << false << QStringList{"2", "1", "6", "4", "3", "5"};
    }

    void opensWithEveryRow()
    {
        QFETCH(bool, byAccess);
        QFETCH(QStringList, expected);
        // Set before instance(), because the window fills its list with this order as it opens.
        modSetari::Setari.SortType = byAccess;
        winKSearch *w = winKSearch::instance();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Advanced Search"));
        // The size of a window that finds no stored bounds; init() has cleared them.
        QCOMPARE(w->size(), QSize(292, 349));
        QCOMPARE(ids(w), expected);
        // Both stored spellings of an apostrophe must show as a plain one: the token in row 3 and
        // the doubled quote in row 6.
        QCOMPARE(w->lstContinutFolder->Cell(rowOfId(w, 3), 0), QStringLiteral("it's note"));
        QCOMPARE(w->lstContinutFolder->Cell(rowOfId(w, 6), 0), QStringLiteral("don't panic"));
        QCOMPARE(w->lstContinutFolder->ListIndex(), -1);
        // While the window exists, instance() hands out the same one and does not build a second.
        QCOMPARE(winKSearch::instance(), w);
        QVERIFY(messages().isEmpty());
    }

    void emptyTableListsNothing()
    {
        QVERIFY(db().execute("DELETE FROM tblSnippets"));
        winKSearch *w = winKSearch::instance();
        QCOMPARE(w->lstContinutFolder->ListCount(), 0);
        // Escape runs the full listing again, which must also cope with a table without rows.
        QTest::keyClick(w->txtSearchField, Qt::Key_Escape);
        QCOMPARE(w->lstContinutFolder->ListCount(), 0);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList byTitle{"2", "1", "6", "4", "3", "5"};
        // The percent sign and the underscore keep their wildcard meaning from SQL's LIKE, so
        // either one alone matches any non-empty text.
        QTest::newRow("percent matches every row") << "%" << byTitle;
        QTest::newRow("underscore matches every row") << "_" << byTitle;
        QTest::newRow("empty text lists every row by title") << "" << byTitle;
        QTest::newRow("capitals find small letters") << "ALPHA" << QStringList{"2"};
        QTest::newRow("small letters find capitals") << "alpha" << QStringList{"2"};
        // SQLite's LIKE folds case for ASCII letters only. "ÄRGER" finds "Ärger" because the first
        // letter is identical and RGER folds to rger; in the next row "ä" differs from "Ä", so
        // nothing matches.
        QTest::newRow("letters beyond A-Z in their own case") << QString::fromUtf8("\xc3\x84RGER") << QStringList{"5"};
        QTest::newRow("letters beyond A-Z not in the other case") << QString::fromUtf8("\xc3\xa4rger") << QStringList{};
        QTest::newRow("NULL tags, found by code") << "print" << QStringList{"2"};
        QTest::newRow("by tags") << "SQL" << QStringList{"4"};
        QTest::newRow("across a stored line end") << "}\r\nret" << QStringList{"1"};
        // A typed apostrophe has to find both stored spellings. "it's" matches row 3 through the
        // token, and "n't" matches row 6, where the text reads "don''t".
        QTest::newRow("quote finds the token form") << "it's" << QStringList{"3"};
        QTest::newRow("quote finds the doubled form") << "n't" << QStringList{"6"};
        QTest::newRow("quote in code") << "('x')" << QStringList{"2"};
        QTest::newRow("no match") << "nothing like it" << QStringList{};
        // The whole input has to be taken as text to look for. If its apostrophe closed the
        // literal, the condition 1=1 would list all six rows instead of none.
        QTest::newRow("a quote that would end the statement") << "x' OR 1=1 --" << QStringList{};
        QTest::newRow("a second statement") << "'; DROP TABLE tblSnippets; --" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        modSetari::Setari.SortType = true; // results are by title all the same
        winKSearch *w = winKSearch::instance();
        // setText() can put a line end into the field, which typed keys could not, but it sends no
        // key event. The End key that follows starts the search and leaves the text as it is.
        w->txtSearchField->setText(text);
        QTest::keyClick(w->txtSearchField, Qt::Key_End); // any key's release searches
        QCOMPARE(ids(w), expected);
        QVERIFY(messages().isEmpty());
        // The counts show that no part of the search text ran as a statement of its own.
        QCOMPARE(count("tblSnippets"), 6);
        QCOMPARE(count("tblCategories"), 1);
    }

    void typingSearchesAndEscapeListsAgain()
    {
        modSetari::Setari.SortType = true;
        winKSearch *w = winKSearch::instance();
        // Each key release searches, so the list is filled for "G", "GA" and "GAM" in turn; the
        // check below sees the last result.
        QTest::keyClicks(w->txtSearchField, QStringLiteral("GAM"));
        QCOMPARE(w->txtSearchField->text(), QStringLiteral("GAM"));
        QCOMPARE(ids(w), QStringList{"4"});
        QTest::keyClick(w->txtSearchField, Qt::Key_Escape);
        QCOMPARE(w->txtSearchField->text(), QString());
        // Escape goes back to the order set by SortType, here newest access first, whereas search
        // results come by title. The extra parentheses keep the commas in the braces from
        // splitting the macro's arguments.
        QCOMPARE(ids(w), (QStringList{"3", "1", "4", "2", "5", "6"}));
    }

    void clickLoadsTheCode_data()
    {
        QTest::addColumn<bool>("autoClipboard");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("auto-clipboard off") << false << "before";
        // The clipboard text has LF line ends, while pContinutSnippet() keeps the stored CRLF; the
        // test checks both forms for the same click.
        QTest::newRow("auto-clipboard on, line ends as LF") << true << "int main() {}\nreturn 0;";
    }

    void clickLoadsTheCode()
    {
        QFETCH(bool, autoClipboard);
        QFETCH(QString, clipboard);
        modSetari::Setari.AutoClipboard = autoClipboard;
        winKSearch *w = winKSearch::instance();
        clickId(w, 1);
        QCOMPARE(w->idSnippetSelectat(), QStringLiteral("1"));
        QCOMPARE(w->pContinutSnippet(), QStringLiteral("int main() {}\r\nreturn 0;"));
        QCOMPARE(w->lstContinutFolder->ListIndex(), rowOfId(w, 1));
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        // Loading a snippet here must not count as an access. Otherwise a click would change the
        // order of the next listing by date.
        QCOMPARE(stored(1, "DateLastAccess"), QStringLiteral("2024-01-03 10:00:00"));

        clickId(w, 2);
        // The stored "print(''x'')" has its doubled quotes turned back into single ones when it is
        // loaded.
        QCOMPARE(w->pContinutSnippet(), QStringLiteral("print('x')"));
        QCOMPARE(stored(2, "DateLastAccess"), QStringLiteral("2024-01-01 10:00:00"));
        // Searching and selecting with the keys load nothing.
        QTest::keyClicks(w->txtSearchField, QStringLiteral("gamma"));
        w->lstContinutFolder->setListIndex(0);
        // After the search the list holds snippet 4 alone, and row 0 is selected, yet the loaded
        // code and id are still those of the last click, on snippet 2.
        QCOMPARE(w->pContinutSnippet(), QStringLiteral("print('x')"));
        QCOMPARE(w->idSnippetSelectat(), QStringLiteral("2"));
    }

    void clickOnDeletedSnippetKeepsWhatWasLoaded()
    {
        modSetari::Setari.AutoClipboard = true;
        winKSearch *w = winKSearch::instance();
        clickId(w, 4);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT 1"));
        // Deleted behind the window's back, so the list still shows the row and it can be clicked.
        // The lookup then finds no record, and the code of snippet 4 must survive in the window
        // and on the clipboard, without a message.
        QVERIFY(db().execute("DELETE FROM tblSnippets WHERE SnipID = 1"));
        clickId(w, 1);
        QCOMPARE(w->pContinutSnippet(), QStringLiteral("SELECT 1"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT 1"));
        QVERIFY(messages().isEmpty());
    }

    void contextMenu()
    {
        winKSearch *w = winKSearch::instance();
        {
            QMenu base;
            // Before a click has loaded a snippet there is nothing to copy or mail, so the method
            // returns false and adds no action.
            QVERIFY(!w->lstContinutFolder_ConstructContextualMenu(&base, 5, 5));
            QVERIFY(base.actions().isEmpty());
        }
        clickId(w, 1);
        QMenu base;
        QVERIFY(w->lstContinutFolder_ConstructContextualMenu(&base, 5, 5));
        QStringList items;
        // Pairs object name and text, because the action handler is tested by name while the user
        // sees the text.
        for (QAction *a : base.actions())
            items << a->objectName() + "=" + a->text();
        QCOMPARE(items, (QStringList{"Copy=Copy to Clipboard", "Mail=Email this snippet"}));

        QVERIFY(w->lstContinutFolder_ContextualMenuAction(namedAction(base, "Copy")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("int main() {}\nreturn 0;"));
        QAction other(QStringLiteral("Other"));
        other.setObjectName(QStringLiteral("Other"));
        // An action with a name the window does not know is answered with false, so the caller can
        // tell that it was not handled.
        QVERIFY(!w->lstContinutFolder_ContextualMenuAction(&other));
        QVERIFY(desktop->openedUrls.isEmpty());
    }

    // A right press on another row loads that row, so its menu copies what it shows.
    void rightPressActsOnItsRow()
    {
        winKSearch *w = winKSearch::instance();
        // The events below go to the native window handle, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Loading snippet 1 first makes the later change to 2 proof that the right press itself
        // loaded its row.
        clickId(w, 1);
        QCOMPARE(w->idSnippetSelectat(), QStringLiteral("1"));
        KListbox *list = w->lstContinutFolder;
        QTreeWidgetItem *item = list->rowItem(rowOfId(w, 2));
        list->scrollToItem(item);
        // The menu runs its own loop: choose its copy item from there.
        QString menuItems;
        // The press does not return to the test while the menu is open, so a timer that fires
        // inside the menu's loop has to do the choosing.
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, [&] {
            // Until the menu is up there is no popup, and the timer simply tries again after 10
            // ms.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped before the click, so that a further timeout cannot click a second time; the
            // test also waits on this to know that the menu was seen.
            chooser.stop();
            for (QAction *a : menu->actions())
                menuItems += a->text() + QLatin1Char(';');
            QAction *copy = namedAction(*menu, QStringLiteral("Copy"));
            QVERIFY(copy);
            // Clicking the item closes the menu, which ends its loop and lets the test go on.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
        });
        chooser.start(10);
        // Through the window, as the platform delivers it: the press, then its context menu.
        const QPoint at = list->viewport()->mapTo(w, list->visualItemRect(item).center());
        // Sent to the window handle rather than the viewport, hence the point mapped to window
        // coordinates above.
        QTest::mousePress(w->windowHandle(), Qt::RightButton, {}, at);
        QTRY_VERIFY(!chooser.isActive());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Released only after the menu has gone, so the release cannot land on one of its items.
        QTest::mouseRelease(w->windowHandle(), Qt::RightButton, {}, at);
        QCOMPARE(menuItems, QStringLiteral("Copy to Clipboard;Email this snippet;"));
        QCOMPARE(w->idSnippetSelectat(), QStringLiteral("2"));
        QCOMPARE(list->ListIndex(), rowOfId(w, 2));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("print('x')"));
    }

    // A failed connect is told and keeps the rows; a failing statement is told as
    // "message (code)", plainly, and leaves the list empty. Neither is an error report.
    void searchFailures()
    {
        winKSearch *w = winKSearch::instance();
        QTest::keyClicks(w->txtSearchField, QStringLiteral("gam"));
        QCOMPARE(ids(w), QStringList{"4"});

        // The file under the connection is gone and something else stands there.
        const QString file = modBazaDeDate::dbFile;
        // Closing first forces the next search to connect anew, and it then meets the replaced
        // file.
        db().close();
        QVERIFY(QFile::remove(file));
        {
            QFile other(file);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(8192, 'z'));
        }
        // The field now reads "gamm", so a search did run; the row still listed is the one from
        // before the failed connect.
        QTest::keyClicks(w->txtSearchField, QStringLiteral("m"));
        QCOMPARE(ids(w), QStringList{"4"});
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages()[0].icon, 1);
        QCOMPARE(messages()[0].title, QStringLiteral("Houston we have a problem..."));
        // 26 is SQLite's result code for a file that is not a database. The wording before it is
        // left open.
        QVERIFY2(messages()[0].message.endsWith(QLatin1String(" (26)")), qPrintable(messages()[0].message));
        // A failed search must not end the program.
        QCOMPARE(fixture->quits, 0);

        // A fresh database whose snippet table is not what the search reads.
        db().close();
        QVERIFY(QFile::remove(file));
        // This time connecting works, and the failure comes from the statement itself, because
        // tblSnippets does not exist.
        QVERIFY(db().createDatabaseFile());
        QVERIFY(db().execute("CREATE TABLE tblOther (x)"));
        // Drops the message of the failed connect, so the count below covers the failing statement
        // alone.
        messages().clear();
        QTest::keyClick(w->txtSearchField, Qt::Key_A);
        QVERIFY(ids(w).isEmpty());
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages()[0].message, QStringLiteral("no such table: tblSnippets (1)"));
        QCOMPARE(messages()[0].icon, 0);
        QVERIFY(messages()[0].explanation.isEmpty());
        QVERIFY(w->isVisible());
    }

    void mailLink_data()
    {
        QTest::addColumn<QString>("title"); // as stored
        QTest::addColumn<QString>("code");  // as stored
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        // Each CRLF, lone CR and lone LF becomes one LF: "a\r\nb\rc\nd" arrives as four lines with
        // no blank ones between.
        QTest::newRow("line ends become LF")
            << "Loop" << "a\r\nb\rc\nd" << "Check out this snippet: Loop" << "a\nb\nc\nd";
        // Unencoded, the ampersands would start further mail fields and the # would cut the link
        // off. Percent and plus signs have to come back unchanged as well.
        QTest::newRow("link syntax stays in the body")
            << "x&y=1" << "hi&cc=a@b.c&attach=x #top 100% +1"
            << "Check out this snippet: x&y=1" << "hi&cc=a@b.c&attach=x #top 100% +1";
        QTest::newRow("quotes and letters beyond ASCII")
            << "it''s caf\u00e9" << "don''t \u00fc" << "Check out this snippet: it's caf\u00e9" << "don't \u00fc";
    }

    void mailLink()
    {
        QFETCH(QString, title);
        QFETCH(QString, code);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        const int id = insert(title, QVariant(), code, "2025-01-01 00:00:00");
        winKSearch *w = winKSearch::instance();
        clickId(w, id);
        // Moves the selection without a click, so snippet 4 is selected while the inserted one
        // stays loaded. The mail has to use the loaded one.
        w->lstContinutFolder->setListIndex(rowOfId(w, 4)); // subject and body from the clicked row
        QMenu base;
        QVERIFY(w->lstContinutFolder_ConstructContextualMenu(&base, 0, 0));
        QVERIFY(w->lstContinutFolder_ContextualMenuAction(namedAction(base, "Mail")));
        QCOMPARE(desktop->openedUrls.size(), 1);
        const QUrl url = desktop->openedUrls.first();
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        // The link names no recipient; that is left to the user.
        QVERIFY(url.path().isEmpty());
        QStringList keys;
        QMap<QString, QString> values;
        for (const QString &pair : url.query(QUrl::FullyEncoded).split('&')) {
            const qsizetype eq = pair.indexOf('=');
            const QString key = QUrl::fromPercentEncoding(pair.left(eq).toUtf8());
            // The list keeps order and repeats, which the map would lose, so a stray "cc" or
            // "attach" field shows up in the comparison below.
            keys << key;
            values[key] = QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
        }
        QCOMPARE(keys, (QStringList{"subject", "body"}));
        QCOMPARE(values["subject"], subject);
        QCOMPARE(values["body"], body);
    }

    void dragCarriesTheCode()
    {
        winKSearch *w = winKSearch::instance();
        clickId(w, 2);
        KListbox *list = w->lstContinutFolder;
        QVERIFY(list->dragEnabled());
        const QModelIndex index = list->model()->index(rowOfId(w, 2), 0);
        // Asks the model for the data a drag of this row would carry, without running a drag. The
        // caller owns the object mimeData() returns, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(list->model()->mimeData({index}));
        QVERIFY(data);
        QCOMPARE(data->text(), QStringLiteral("print('x')"));
    }

    void boundsStoredAndRestored()
    {
        winKSearch *w = winKSearch::instance();
        w->resize(300, 260);
        // move() places the frame but resize() sets the size inside it. The stored text follows
        // the same split: "100,120" is the frame's corner and "300,260" the inner size.
        w->move(100, 120); // the frame's corner
        w->close();
        // Closing only schedules the deletion. Delivering the deferred delete now makes existing()
        // null, so the next instance() builds a new window that has to read the stored bounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!winKSearch::existing());
        QCOMPARE(EasyPrefs::GetPrefString("advSearch", {}), QStringLiteral("100,120,300,260"));

        w = winKSearch::instance();
        QCOMPARE(w->frameGeometry().topLeft(), QPoint(100, 120));
        QCOMPARE(w->size(), QSize(300, 260));
        QCOMPARE(w->txtSearchField->text(), QString());
        QCOMPARE(w->lstContinutFolder->ListCount(), 6);
    }
};

// Supplies a main() with a QApplication, which the widgets need. The .moc include must follow the
// class, since Q_OBJECT is used in a source file.
QTEST_MAIN(TestWinKSearch)
#include "tst_winksearch.moc"
