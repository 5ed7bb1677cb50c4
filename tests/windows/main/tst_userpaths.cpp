// The main window and the snippet editor as a user meets them: where windows open, the
// preferences' OK, deleting a snippet, the keys of the tree and the list, closing an editor
// with unsaved changes, plain text with highlighting off, the editor containers' focus and
// scroll room, the tree's selection, the lists' looks and the editor font. Real windows over a
// throw-away database, driven by keys and mouse through the event loop.

#include "WinMainFixture.h"

#include "app/EasyPrefs.h"
#include "controls/IntelliButton.h"
#include "controls/KListbox.h"
#include "controls/kCheckbox.h"
#include "controls/OKCancelControl.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "controls/splitter/SmartSplitter.h"
#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "windows/editing/winEditCategory.h"
#include "windows/editing/winNewCategory.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/ccSnipDetails.h"
#include "windows/main/mainMenuBar.h"
#include "windows/tools/winPreferences.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// The viewer keeps the stored line ends, so callers expect them as they were inserted, for example
// "beta\r\n" with its CR and LF.
QString viewerText(winMain *w)
{
    return QString::fromStdU32String(w->cK()->TheEditField()->Text());
}

// Types text key by key, non-ASCII letters included (their key is the letter's own code).
void typeText(QWidget *target, const QString &text)
{
    // Goes by UTF-16 units, one press and release each, so the text passed must consist of letters
    // that fit in a single QChar.
    for (const QChar c : text) {
        // Qt numbers its Latin-1 letter keys by the capital's code: ñ (U+00F1) becomes U+00D1,
        // which is Qt::Key_Ntilde. The case of the letter travels in the event's text, not in the
        // key or a modifier.
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, target, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, QString(c), Qt::NoModifier);
    }
}

// Clicks a row of a list or tree where the user would.
void clickRow(KListbox *list, int row, Qt::KeyboardModifiers modifiers = {})
{
    QTreeWidgetItem *item = list->rowItem(row);
    QVERIFY(item);
    // The rectangle is in viewport coordinates, which is why the click below goes to the viewport
    // and not to the list itself. The row has to be scrolled into view already; nothing here
    // scrolls to it.
    const QRect place = list->visualItemRect(item);
    // Aims right of the middle: a row that starts at 0 and is 200 wide has its centre at x 99, so
    // the click lands at 149.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, place.center() + QPoint(place.width() / 4, 0));
}

// The windows a key opened: records the class of each modal sheet that shows and closes it,
// so that the key's handler (which waits for the sheet) returns.
struct SheetWatcher {
    // Class names in the order the sheets were met. A key that opened two sheets gives two
    // entries, and the joined text then matches no expected outcome.
    QStringList opened;
    QTimer timer;
    SheetWatcher()
    {
        // The timer fires inside the nested event loop in which the key's handler waits. Code
        // placed after the key press could not do this, because it runs only once the sheet is
        // gone.
        timer.setInterval(10);
        // The lambda holds this, and the connection ends with the timer, which is a member; so the
        // watcher has to stay where it was built for as long as it is used.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // A sheet that was closed but not yet destroyed is still among the top-level
                // widgets; skipping hidden ones keeps it from being recorded twice.
                if (!top->isVisible())
                    continue;
                // Only the two category sheets are closed. A snippet editor is left open, because
                // the test looks at it afterwards.
                if (qobject_cast<winNewCategory *>(top) || qobject_cast<winEditCategory *>(top)) {
                    opened << QString::fromLatin1(top->metaObject()->className());
                    top->close();
                }
            }
        });
        timer.start();
    }
};

} // namespace

// Each test puts rows in the database, adjusts settings, opens the window, acts through keys and
// mouse, and then compares what the widgets show with what the tables or preferences hold. Qt Test
// calls init and cleanup around every data row, so no row sees the windows or preferences of
// another.
class TestUserPaths : public QObject {
    Q_OBJECT

    WinMainFixture f;
    // The window of the running test, set from the fixture's open(). It is null after init, and
    // stays null in openingBuildsTheTreeOnce, which keeps its own pointer.
    winMain *w = nullptr;

    // Writes straight to the table without telling a window, so the tests call it before opening
    // one.
    void addCategory(int id, const QString &name)
    {
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, DefSyntax, sID) VALUES (?, ?, 'None', NULL)", {id, name}));
    }

    // The category is fixed at 1, so tests add that category first. The default last access lies
    // in 2020 and the creation date in 2024; later checks tell the two apart, and a fresh access
    // from both.
    void addSnippet(int id, const QString &name, const QString &content, const QString &syntax = QStringLiteral("None"),
                    const QString &access = QStringLiteral("2020-01-01 00:00:00"))
    {
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (?, 1, ?, ?, ?, '2024-01-01 00:00:00', ?)",
                       {id, name, content, syntax, access}));
    }

    // One category and three snippets listed by name: Alpha (1), Beta (2), Gamma (3).
    void openWithThree()
    {
        addCategory(1, QStringLiteral("Één"));
        // Alpha and Beta end lines with CR LF and Gamma has no line end, so comparing texts also
        // shows whether line ends survive loading and saving.
        addSnippet(1, QStringLiteral("Alpha"), QStringLiteral("alpha\r\nñ"));
        addSnippet(2, QStringLiteral("Beta"), QStringLiteral("beta\r\n"));
        addSnippet(3, QStringLiteral("Gamma"), QStringLiteral("gamma"));
        // Both settings are made before the window opens, so that its first listing and first
        // layout already follow them.
        modSetari::Setari.SortType = false; // by name
        // The panel starts expanded, so the first click on the extra info button collapses it;
        // panesKeepTheirRoom counts on that order.
        modSetari::Setari.InfoPanelExpanded = true;
        w = f.open();
        QVERIFY(w);
        QCOMPARE(w->lstContinutFolder()->ListCount(), 3);
    }

    // Compares column 1, the title, exactly and with case, and gives the first match. The answer
    // is -1 when no row has the title, which the deletion test uses to show that the row is gone.
    int rowOfTitle(const QString &title)
    {
        for (int row = 0; row < w->lstContinutFolder()->ListCount(); ++row)
            if (w->lstContinutFolder()->Cell(row, 1) == title)
                return row;
        return -1;
    }

    // The panel shows titles in capitals, so the snippet listed as "Beta" is expected here as
    // "BETA".
    QString shownTitle() { return w->SnippetDetails()->lblTitle->text(); }

    // Objects handed to deleteLater are destroyed first, since processEvents alone can leave them
    // alive when called from a test function. After this a QPointer to a window that deleted
    // itself reads null.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // For an editor without changes: with unsaved ones, closing would raise the save question.
    // Does nothing when no editor exists. The QPointer stays valid to test even if closing
    // destroys the window.
    static void closeEditor()
    {
        if (QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing()) {
            editor->close();
            settle();
        }
    }

private slots:
    void init()
    {
        // Comes first, because the copying below needs the fixture's resources folder to exist.
        f.setUp();
        // The tree's pictures, read once per run.
        for (const char *file : {"all_categories.png", "categories.png", "snipplr_categories.png"})
            QFile::copy(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/") + file, f.resources->filePath(file));
        // The preferences are static and outlive a test; window bounds stored by an earlier one
        // would otherwise decide where the next windows open.
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        w = nullptr;
    }
    // Runs after a failed test as well, so it has to cope with windows left open at any point. The
    // editor and the preferences go before the fixture is taken down.
    void cleanup()
    {
        if (QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing()) {
            // Answers the save question that a changed editor raises on closing, so that the close
            // goes through and nothing is written.
            f.dialogs->messageAnswers = {QStringLiteral("Discard")};
            editor->close();
            // When closing has already destroyed the editor, the QPointer gives null and the
            // delete does nothing; otherwise the window goes now, and existing() finds none in the
            // next test.
            delete editor.data();
        }
        if (QPointer<winPreferences> prefs = winPreferences::existing()) {
            prefs->close();
            delete prefs.data();
        }
        f.tearDown();
    }

    // ---- where windows open ------------------------------------------------------------------

    // With nothing stored the main window is centred on the usable area (under a panel), the
    // editor on the main window; what they store reads back unchanged.
    void windowsWithoutStoredBoundsOpenOnTheScreen()
    {
        f.desktop->screen = QSize(1920, 1080);
        // A panel takes the top 32 pixels. The centre of the usable area is then (959, 555), while
        // that of the whole screen has y 539; the 16 pixels between them exceed the tolerance of
        // 4, so centring on the wrong one fails.
        f.desktop->available = {QRect(0, 32, 1920, 1048)};
        openWithThree();
        const QRect area = f.desktop->available.first();
        const QRect mainFrame = w->frameGeometry();
        QVERIFY2(area.contains(mainFrame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(mainFrame.x()).arg(mainFrame.y())
                                                           .arg(mainFrame.width()).arg(mainFrame.height())));
        QVERIFY(qAbs(mainFrame.center().x() - area.center().x()) <= 4);
        QVERIFY(qAbs(mainFrame.center().y() - area.center().y()) <= 4);

        QTest::keyClick(w->lstContinutFolder(), Qt::Key_Insert);
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        // The frame's geometry is settled only once the window system has shown the window, so it
        // is read after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        const QRect editorFrame = editor->frameGeometry();
        QVERIFY(qAbs(editorFrame.center().x() - mainFrame.center().x()) <= 4);
        QVERIFY(qAbs(editorFrame.center().y() - mainFrame.center().y()) <= 4);
        // Taken before closing, because closing is what writes the preference and may also destroy
        // the editor.
        const QSize editorSize = editor->size();
        closeEditor();
        // The frame's corner and the client size.
        const QString stored = EasyPrefs::GetPrefString(QStringLiteral("editSnip"), QString());
        QCOMPARE(stored, QStringLiteral("%1,%2,%3,%4").arg(editorFrame.x()).arg(editorFrame.y())
                             .arg(editorSize.width()).arg(editorSize.height()));

        // Opened again from what it stored, it stores the same numbers.
        QTest::keyClick(w->lstContinutFolder(), Qt::Key_Insert);
        QVERIFY(winNewEditSnippet::existing());
        QVERIFY(QTest::qWaitForWindowExposed(winNewEditSnippet::existing()));
        closeEditor();
        // Saving one corner and restoring another would shift the window by the thickness of its
        // frame on each round; equal strings after a second round rule that out.
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("editSnip"), QString()), stored);
    }

    // Stored bounds whose title bar lies above the usable area come back with the whole frame
    // on the screen.
    void storedBoundsKeepTheTitleBarOnTheScreen()
    {
        f.desktop->screen = QSize(1920, 1080);
        f.desktop->available = {QRect(0, 32, 1920, 1048)};
        // The numbers are left, top, width and height. A window 700 high at -400 reaches down to
        // about 300, so part of it would show, but its title bar could not be reached.
        EasyPrefs::SetPrefString(QStringLiteral("mainPos"), QStringLiteral("100,-400,900,700"));
        openWithThree();
        QCOMPARE(w->frameGeometry().top(), 32);
        QCOMPARE(w->frameGeometry().left(), 100);
        w->close();
        settle();
        const QStringList stored = EasyPrefs::GetPrefString(QStringLiteral("mainPos"), QString()).split(u',');
        // Only left and top are compared: the corrected top of 32 is stored in place of -400, and
        // the left of 100 is kept. Width and height are left open.
        QCOMPARE(stored.mid(0, 2), (QStringList{QStringLiteral("100"), QStringLiteral("32")}));
    }

    // ---- the preferences' OK and the opening -------------------------------------------------

    void preferencesOkKeepsTheShownSnippet_data()
    {
        QTest::addColumn<bool>("byAccess");
        QTest::newRow("listed by name") << false;
        // Shown, the snippet gets the latest access: listed again, it is the first row.
        QTest::newRow("listed by last access") << true;
    }
    void preferencesOkKeepsTheShownSnippet()
    {
        QFETCH(bool, byAccess);
        openWithThree();
        if (byAccess) {
            // Gives the dates 2020-01-03, -02 and -01 to snippets 1, 2 and 3. With the latest
            // first that lists Alpha, Beta, Gamma, so Beta starts in row 1.
            QVERIFY(f.exec("UPDATE tblSnippets SET DateLastAccess = '2020-01-0' || (4 - SnipID)"));
            modSetari::Setari.SortType = true;
            // The first tree row is already selected after opening. Clearing the selection makes
            // the next click a real change, which lists the snippets again by the new dates.
            w->lstCategorii()->setListIndex(-1);
            clickRow(w->lstCategorii(), 0);
            QTRY_COMPARE(rowOfTitle(QStringLiteral("Beta")), 1);
        }
        QCOMPARE(w->lstCategorii()->Cell(w->lstCategorii()->ListIndex(), 0), QStringLiteral("All Categories"));
        clickRow(w->lstContinutFolder(), rowOfTitle(QStringLiteral("Beta")));
        QCOMPARE(shownTitle(), QStringLiteral("BETA"));
        // Waits until showing Beta has written its new access date, since listing by last access
        // depends on it. The date must start with "20", which rules out an empty value, but no
        // longer with the inserted "2020".
        QTRY_VERIFY(f.column("SELECT DateLastAccess AS v FROM tblSnippets WHERE SnipID = 2").value(0).startsWith("20") &&
                    !f.column("SELECT DateLastAccess AS v FROM tblSnippets WHERE SnipID = 2").value(0).startsWith("2020"));

        QVERIFY(w->mnuPreferences());
        QPointer<winPreferences> prefs = winPreferences::existing();
        QVERIFY(prefs);
        QVERIFY(QTest::qWaitForWindowExposed(prefs));
        // OK may stand on either side of the control, so the button is found by its caption.
        QPushButton *ok = prefs->OKCancelControl1->LeftButton()->text() == QStringLiteral("OK")
            ? prefs->OKCancelControl1->LeftButton()
            : prefs->OKCancelControl1->RightButton();
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // A window that is destroyed and one that is only hidden both count as closed. The longer
        // limit leaves time for the work done on OK.
        QTRY_VERIFY_WITH_TIMEOUT(!prefs || !prefs->isVisible(), 10000);
        QTest::qWait(50); // a deferred rebuild would run now

        QCOMPARE(w->lstCategorii()->Cell(w->lstCategorii()->ListIndex(), 0), QStringLiteral("All Categories"));
        // The row is asked for, not assumed: listed by last access Beta moves from row 1 to row 0,
        // and the selection has to follow the snippet instead of the position.
        const int row = w->lstContinutFolder()->ListIndex();
        QVERIFY(row >= 0);
        QCOMPARE(w->lstContinutFolder()->Cell(row, 1), QStringLiteral("Beta"));
        QCOMPARE(shownTitle(), QStringLiteral("BETA"));
        QCOMPARE(viewerText(w), QStringLiteral("beta\r\n"));
    }

    // The opening builds the tree and lists the snippets once: nothing is rebuilt after it.
    void openingBuildsTheTreeOnce()
    {
        addCategory(1, QStringLiteral("One"));
        addSnippet(1, QStringLiteral("Alpha"), QStringLiteral("a"));
        // The window is fetched without being shown, so that the counters below are connected
        // before the opening starts.
        winMain *window = winMain::instance();
        // A first filling only inserts rows, while a rebuild has to remove the old ones. Counting
        // removals therefore shows a second build even when the final rows are the same.
        int treeRemovals = 0, listRemovals = 0;
        connect(window->lstCategorii()->model(), &QAbstractItemModel::rowsRemoved, this, [&] { ++treeRemovals; });
        connect(window->lstContinutFolder()->model(), &QAbstractItemModel::rowsRemoved, this, [&] { ++listRemovals; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Gives a rebuild put off to the event loop the time to run and be counted.
        QTest::qWait(100);
        QCOMPARE(treeRemovals, 0);
        QCOMPARE(listRemovals, 0);
        QCOMPARE(window->lstCategorii()->ListIndex(), 0);
        QCOMPARE(window->lstContinutFolder()->ListCount(), 1);
    }

    // ---- deleting a snippet -------------------------------------------------------------------

    void deleteShowsTheNextSnippet_data()
    {
        QTest::addColumn<QString>("deleted");
        // Written in capitals, as the details panel shows titles.
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("codeAfter");
        QTest::newRow("first: the next one") << "Alpha" << "BETA" << "beta\r\n";
        QTest::newRow("middle: the next one") << "Beta" << "GAMMA" << "gamma";
        // No row follows Gamma, so the selection falls back to the row before it, Beta.
        QTest::newRow("last: the new last one") << "Gamma" << "BETA" << "beta\r\n";
    }
    void deleteShowsTheNextSnippet()
    {
        QFETCH(QString, deleted);
        QFETCH(QString, shownAfter);
        QFETCH(QString, codeAfter);
        openWithThree();
        SnippetListbox *list = w->lstContinutFolder();
        clickRow(list, rowOfTitle(deleted));
        QCOMPARE(shownTitle(), deleted.toUpper());
        QTest::keyClick(list, Qt::Key_Delete);
        // No answer is set in this test; the fixture's own reply confirms the deletion.
        QCOMPARE(f.dialogs->shown.size(), 1); // the confirmation, answered "Delete"
        QCOMPARE(list->ListCount(), 2);
        QCOMPARE(rowOfTitle(deleted), -1);
        // The selected row, the panel and the viewer are checked one by one, because a list that
        // moved its selection without loading the snippet would still look right by itself.
        QVERIFY(list->ListIndex() >= 0);
        QCOMPARE(list->Cell(list->ListIndex(), 1).toUpper(), shownAfter);
        QCOMPARE(shownTitle(), shownAfter);
        QCOMPARE(viewerText(w), codeAfter);
        QVERIFY(w->SnippetDetails()->btnEditSnippet->isEnabled());
    }

    // With no neighbour to move to, the viewer and the title must be emptied and the edit button
    // switched off, or the user could still act on a snippet that no longer exists.
    void deletingTheOnlySnippetShowsNothing()
    {
        addCategory(1, QStringLiteral("One"));
        addSnippet(1, QStringLiteral("Alone"), QStringLiteral("x"));
        w = f.open();
        QVERIFY(w);
        clickRow(w->lstContinutFolder(), 0);
        QTest::keyClick(w->lstContinutFolder(), Qt::Key_Delete);
        QCOMPARE(w->lstContinutFolder()->ListCount(), 0);
        // QCOMPARE takes a null and an empty QString as equal, so either kind of empty text
        // passes.
        QCOMPARE(viewerText(w), QString());
        QCOMPARE(shownTitle(), QString());
        QVERIFY(!w->SnippetDetails()->btnEditSnippet->isEnabled());
    }

    // ---- keys of the tree and the list --------------------------------------------------------

    void listAndTreeKeys_data()
    {
        // Key and modifiers travel as plain ints and are turned back into Qt types in the test.
        // The outcome is a word that the test works out from what opened.
        QTest::addColumn<bool>("inTree");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outcome");
        // Keys that type no character are sent with empty text; only the É rows carry one.
        const QString none;
        const int bare = Qt::NoModifier;
        // In the list: Insert a new snippet, F2 the edited one, Delete asks first.
        QTest::newRow("list Insert") << false << int(Qt::Key_Insert) << bare << none << "new editor";
        QTest::newRow("list F2") << false << int(Qt::Key_F2) << bare << none << "edit editor";
        QTest::newRow("list Delete") << false << int(Qt::Key_Delete) << bare << none << "question";
        QTest::newRow("list keypad Delete") << false << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << none
                                            << "question";
        QTest::newRow("list typed É") << false << int(Qt::Key_Eacute) << bare << QStringLiteral("É") << "nothing";
        QTest::newRow("list F1") << false << int(Qt::Key_F1) << bare << none << "nothing";
        // In the tree, on a category: the category sheets, and the delete question.
        QTest::newRow("tree Insert") << true << int(Qt::Key_Insert) << bare << none << "winNewCategory";
        QTest::newRow("tree F2") << true << int(Qt::Key_F2) << bare << none << "winEditCategory";
        QTest::newRow("tree Delete") << true << int(Qt::Key_Delete) << bare << none << "question";
        QTest::newRow("tree typed É") << true << int(Qt::Key_Eacute) << bare << QStringLiteral("É") << "nothing";
        // With a modifier held none of the three is a command: Shift+Delete, Ctrl+Insert and
        // Shift+Insert are cut, copy and paste.
        const struct {
            const char *name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } held[] = {{"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier},
                    {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
                    {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier},
                    {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
                    {"Alt+Insert", Qt::Key_Insert, Qt::AltModifier},
                    {"Shift+F2", Qt::Key_F2, Qt::ShiftModifier},
                    {"Ctrl+Shift+F2", Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier}};
        for (const auto &h : held) {
            // Seven combinations, each for the list and the tree, add fourteen rows that all
            // expect "nothing".
            for (const bool tree : {false, true}) {
                QTest::addRow("%s %s", tree ? "tree" : "list", h.name)
                    << tree << int(h.key) << int(h.modifiers.toInt()) << none << "nothing";
            }
        }
    }
    void listAndTreeKeys()
    {
        QFETCH(bool, inTree);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, outcome);
        openWithThree();
        // Set for every row, so that a delete question is refused and the three snippets survive
        // it.
        f.dialogs->messageAnswers = {QStringLiteral("Cancel")};
        KListbox *target = inTree ? static_cast<KListbox *>(w->lstCategorii()) : w->lstContinutFolder();
        if (inTree)
            clickRow(w->lstCategorii(), 1); // the category
        else
            clickRow(w->lstContinutFolder(), rowOfTitle(QStringLiteral("Beta")));
        target->setFocus();
        // Has to exist before the key is sent: sending returns only when the handler does, and on
        // a category sheet the handler waits until someone closes it.
        SheetWatcher sheets;
        const auto held = Qt::KeyboardModifiers::fromInt(modifiers);
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key(key), text, held);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key(key), text, held);
        settle();

        // The outcome is taken in a fixed order: an open editor first, then category sheets, then
        // a question. A question that comes along with an editor is therefore not reported by this
        // word.
        winNewEditSnippet *editor = winNewEditSnippet::existing();
        QString seen = QStringLiteral("nothing");
        // The editor window is the same for both commands; the mode flag tells whether it edits a
        // snippet or makes a new one.
        if (editor)
            seen = mSnippet::pSnippetEditMode ? QStringLiteral("edit editor") : QStringLiteral("new editor");
        else if (!sheets.opened.isEmpty())
            seen = sheets.opened.join(u',');
        else if (!f.dialogs->shown.isEmpty())
            seen = QStringLiteral("question");
        QCOMPARE(seen, outcome);
        // F2 has to open the snippet that was clicked, not merely some snippet.
        if (editor && mSnippet::pSnippetEditMode)
            QCOMPARE(editor->txtSnippetTitle->text(), QStringLiteral("Beta"));
        // Holds for every row: the refused question deletes nothing, and opening an editor does
        // not add a snippet by itself.
        QCOMPARE(f.column("SELECT count(*) AS v FROM tblSnippets").value(0), QStringLiteral("3"));
    }

    // ---- closing the editor with unsaved changes ------------------------------------------------

    void closingTheEditor_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<QString>("change"); // what the user does before closing
        QTest::addColumn<QString>("answer"); // empty: no question expected
        QTest::addColumn<bool>("staysOpen");
        // What the database holds afterwards: Beta's content in edit mode, the added snippet's in
        // new mode. Empty in new mode means that no row was added.
        QTest::addColumn<QString>("storedCode");
        QTest::newRow("edit, nothing changed") << true << "none" << "" << false << "beta\r\n";
        QTest::newRow("edit, code typed, Discard") << true << "code" << "Discard" << false << "beta\r\n";
        QTest::newRow("edit, code typed, Cancel") << true << "code" << "Cancel" << true << "beta\r\n";
        // The caret stands at the start of freshly loaded code, so the typed ñ comes before
        // "beta".
        QTest::newRow("edit, code typed, Save") << true << "code" << "Save" << false << "ñbeta\r\n";
        QTest::newRow("edit, tags typed, Discard") << true << "tags" << "Discard" << false << "beta\r\n";
        // Nothing is typed here: ticking the box alone counts as an unsaved change.
        QTest::newRow("edit, shell mark, Cancel") << true << "shell" << "Cancel" << true << "beta\r\n";
        QTest::newRow("new, nothing typed") << false << "none" << "" << false << "";
        QTest::newRow("new, title typed, Cancel") << false << "title" << "Cancel" << true << "";
        // A title without code cannot be saved. The editor then stays open, so the title is not
        // lost, and no row is added.
        QTest::newRow("new, title typed, Save fails") << false << "title" << "Save" << true << "";
        QTest::newRow("new, both typed, Save") << false << "both" << "Save" << false << "ñ";
    }
    void closingTheEditor()
    {
        QFETCH(bool, editMode);
        QFETCH(QString, change);
        QFETCH(QString, answer);
        QFETCH(bool, staysOpen);
        QFETCH(QString, storedCode);
        openWithThree();
        clickRow(w->lstContinutFolder(), rowOfTitle(QStringLiteral("Beta")));
        // The same selected row serves both modes: F2 loads Beta into the editor, Insert opens an
        // empty one.
        QTest::keyClick(w->lstContinutFolder(), editMode ? Qt::Key_F2 : Qt::Key_Insert);
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        CustomEditField *code = editor->cK->TheEditField();
        if (change == QLatin1String("code") || change == QLatin1String("both")) {
            code->setFocus();
            typeText(code, QStringLiteral("ñ"));
        }
        if (change == QLatin1String("title") || change == QLatin1String("both"))
            typeText(editor->txtSnippetTitle, QStringLiteral("Títle"));
        if (change == QLatin1String("tags"))
            QTest::keyClicks(editor->VS11TextFieldTags, QStringLiteral("x"));
        if (change == QLatin1String("shell"))
            QTest::mouseClick(editor->chkShellApp, Qt::LeftButton, {}, QPoint(8, 10));
        if (!answer.isEmpty())
            f.dialogs->messageAnswers = {answer};

        editor->close();
        settle();
        if (answer.isEmpty()) {
            // An editor without changes closes silently, also when it was opened for a new
            // snippet.
            QVERIFY(f.dialogs->shown.isEmpty());
        } else {
            // Exactly one question, also in the row where saving fails: the failed save puts up no
            // second message through these dialogs.
            QCOMPARE(f.dialogs->shown.size(), 1);
            QCOMPARE(f.dialogs->shown[0].message, QStringLiteral("Save changes to this snippet?"));
            QCOMPARE(f.dialogs->shown[0].actionCaption, QStringLiteral("Save"));
            QCOMPARE(f.dialogs->shown[0].alternateCaption, QStringLiteral("Discard"));
            QCOMPARE(f.dialogs->shown[0].cancelCaption, QStringLiteral("Cancel"));
        }
        // A destroyed editor and a hidden one both count as closed.
        QCOMPARE(!editor.isNull() && editor->isVisible(), staysOpen);
        // The program's own flag has to agree with the window. Left true after a close, it would
        // report an editor that is no longer there.
        QCOMPARE(modExtra::pWinNewEditVisible, staysOpen);
        if (editMode) {
            QCOMPARE(f.column("SELECT Content AS v FROM tblSnippets WHERE SnipID = 2").value(0), storedCode);
        } else {
            // The prepared snippets have the numbers 1 to 3, so a higher one was added by the
            // editor. When none was, value(0) of the empty list is an empty string, which matches
            // the empty expectation.
            const QStringList added = f.column("SELECT Content AS v FROM tblSnippets WHERE SnipID > 3");
            QCOMPARE(added.value(0), storedCode);
        }
    }

    // A quit the user asks for asks too, and Cancel stops it; a quit from a signal never waits.
    void quittingWithUnsavedChanges_data()
    {
        QTest::addColumn<bool>("fromSignal");
        QTest::addColumn<QString>("answer");
        // How many times the fixture saw the program ask to quit; it counts the request, and the
        // test goes on running.
        QTest::addColumn<int>("quits");
        QTest::newRow("Quit, Cancel") << false << "Cancel" << 0;
        QTest::newRow("Quit, Discard") << false << "Discard" << 1;
        QTest::newRow("signal") << true << "" << 1;
    }
    void quittingWithUnsavedChanges()
    {
        QFETCH(bool, fromSignal);
        QFETCH(QString, answer);
        QFETCH(int, quits);
        openWithThree();
        QTest::keyClick(w->lstContinutFolder(), Qt::Key_Insert);
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QTest::keyClicks(editor->txtSnippetTitle, QStringLiteral("Unsaved"));
        if (!answer.isEmpty())
            f.dialogs->messageAnswers = {answer};
        if (fromSignal) {
            // Has to come before the close: it puts the program in the state where the editor goes
            // without asking, although a title was typed.
            quitHook::quitUnattended();
            editor->close(); // the framework's quit closes every window
        } else {
            QAction *quit = fw::menuItemNamed(w->menuBar(), QStringLiteral("FileQuit"));
            QVERIFY(quit);
            quit->trigger();
        }
        settle();
        QCOMPARE(f.quits, quits);
        QCOMPARE(f.dialogs->shown.size(), fromSignal ? 0 : 1);
        // The editor survives only when the quit was stopped; after Discard or a signal it is
        // gone.
        QCOMPARE(!editor.isNull() && editor->isVisible(), quits == 0);
        QVERIFY(w->isVisible());
    }

    // Closing the main window quits when it does not close to the tray; the editor is asked
    // first, and Cancel keeps both windows.
    void closingTheMainWindowAsksTheEditorFirst()
    {
        openWithThree();
        // Set with the window already open, which is enough because the choice matters only when
        // it closes.
        modSetari::Setari.CloseToTray = false;
        QTest::keyClick(w->lstContinutFolder(), Qt::Key_Insert);
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QTest::keyClicks(editor->txtSnippetTitle, QStringLiteral("Unsaved"));
        f.dialogs->messageAnswers = {QStringLiteral("Cancel")};
        // If the close did destroy the window, this pointer turns null and the check below fails
        // cleanly, where a plain pointer would dangle.
        QPointer<winMain> main = w;
        main->close();
        settle();
        QVERIFY(main && main->isVisible());
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(f.quits, 0);
    }

    // ---- highlighting switched off ------------------------------------------------------------

    void disabledHighlightingShowsPlainText()
    {
        addCategory(1, QStringLiteral("One"));
        addSnippet(1, QStringLiteral("Query"), QStringLiteral("SELECT 1;"), QStringLiteral("SQL"));
        addSnippet(2, QStringLiteral("Text"), QStringLiteral("just text"), QStringLiteral("None"));
        modSetari::Setari.SortType = false;
        w = f.open();
        QVERIFY(w);
        CustomEditField *viewer = w->cK()->TheEditField();
        clickRow(w->lstContinutFolder(), 0); // Query
        // The starting point: with highlighting on, the SQL snippet does get a definition. Without
        // this check the later ones could pass for a viewer that never had any.
        QVERIFY(viewer->SyntaxDefinition());
        // Changed while the window is open; it takes effect with the next snippet shown.
        modSetari::Setari.DisableSyntaxHighlight = true;
        clickRow(w->lstContinutFolder(), 1); // Text
        QCOMPARE(viewerText(w), QStringLiteral("just text"));
        QVERIFY(!viewer->SyntaxDefinition());
        QVERIFY(!viewer->EnableLineFoldings());
        // An index of -1 is a combo box with nothing chosen, so no language is named for plain
        // text.
        QCOMPARE(w->cmbSyntaxHighlight()->currentIndex(), -1);
        // Text has no syntax of its own, so going back to the SQL snippet is what shows the
        // setting at work: the definition it had before is not given again.
        clickRow(w->lstContinutFolder(), 0);
        QVERIFY(!viewer->SyntaxDefinition());
    }

    // ---- the editor containers -----------------------------------------------------------------

    void editorContainersHandTheFocusToTheEditor()
    {
        openWithThree();
        QCOMPARE(w->cK()->RighScrollMargin(), 0);
        QTest::keyClick(w->lstContinutFolder(), Qt::Key_Insert);
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        // Focus belongs to the active window, so focusWidget() is reliable only after this wait.
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QCOMPARE(editor->cK->RighScrollMargin(), 0);
        CustomEditField *code = editor->cK->TheEditField();

        // Tab goes round the window's controls without stopping on the container.
        editor->txtSnippetTitle->setFocus();
        bool reachedEditor = false;
        // Stops at the editor, before a further Tab could be typed into the code. The limit of 20
        // ends the test if the focus goes round without getting there.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != editor->cK);
            if (QApplication::focusWidget() == code) {
                reachedEditor = true;
                break;
            }
        }
        QVERIFY(reachedEditor);

        // A click on the corner square between the bars leaves the keys with the editor.
        editor->txtSnippetTitle->setFocus();
        // The point lies 6 pixels in from the container's right and bottom edges, where neither
        // bar covers it, so the container itself gets the click.
        QTest::mouseClick(editor->cK, Qt::LeftButton, {}, QPoint(editor->cK->width() - 6, editor->cK->height() - 6));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(code));
        typeText(QApplication::focusWidget(), QStringLiteral("é"));
        // The code holds the é and nothing else, which also shows that none of the Tab presses
        // above ended up in it.
        QCOMPARE(editor->code(), QStringLiteral("é"));
    }

    // No room is scrolled past the longest line.
    void theViewerScrollsToTheEndOfTheLongestLineOnly()
    {
        addCategory(1, QStringLiteral("One"));
        addSnippet(1, QStringLiteral("Long"), QString(400, u'x') + QStringLiteral("\r\nshort"));
        w = f.open();
        QVERIFY(w);
        clickRow(w->lstContinutFolder(), 0);
        CustomEditField *viewer = w->cK()->TheEditField();
        // The bars belong to the container around the viewer, so they are looked for there and
        // told apart by orientation.
        const QList<QScrollBar *> bars = w->cK()->findChildren<QScrollBar *>();
        QScrollBar *horizontal = nullptr;
        for (QScrollBar *bar : bars)
            if (bar->orientation() == Qt::Horizontal)
                horizontal = bar;
        QVERIFY(horizontal);
        // The range is set once the text has been laid out, which may take a few turns of the
        // event loop.
        QTRY_VERIFY(horizontal->maximum() > 0);
        const int longest = QFontMetrics(viewer->font()).horizontalAdvance(QString(400, u'x'));
        // Scrolling just to the end of the line needs its width less that of the view. At 8 pixels
        // a letter the line is 3200 wide; in a view of 600 that is 2600, and anything under 2750
        // passes. The 150 is tolerance.
        QVERIFY2(horizontal->maximum() < longest - viewer->width() + 150,
                 qPrintable(QStringLiteral("max %1, line %2, view %3").arg(horizontal->maximum()).arg(longest).arg(viewer->width())));
    }

    // ---- the panes keep their room ------------------------------------------------------------

    void panesKeepTheirRoom_data()
    {
        QTest::addColumn<QSize>("windowSize"); // empty: the window's minimum
        // In pixels, positive downwards. The larger values go further than the panes can follow,
        // so the limits have to stop the bar.
        QTest::addColumn<int>("drag");         // how far the user drags the horizontal bar
        QTest::newRow("minimum, bar dragged down") << QSize() << 140;
        QTest::newRow("minimum, bar dragged far down") << QSize() << 600;
        QTest::newRow("design size, bar dragged far down") << QSize(900, 768) << 600;
        QTest::newRow("minimum, bar dragged far up") << QSize() << -400;
    }
    void panesKeepTheirRoom()
    {
        QFETCH(QSize, windowSize);
        QFETCH(int, drag);
        openWithThree();
        clickRow(w->lstContinutFolder(), 0);
        SmartSplitter *bar = w->SplitterHorizontal();
        // Mouse positions are relative to the bar, so the drag starts at the middle of its top
        // edge.
        const QPoint grip(bar->width() / 2, 0);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        QTest::mouseMove(bar, grip + QPoint(0, drag / 2));
        QTest::mouseMove(bar, grip + QPoint(0, drag));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, drag));
        // The size is changed after the drag, so a split chosen in a larger window has to give way
        // in the smaller one. The menu bar stands inside the window, so its height is added to the
        // design size.
        w->resize(windowSize.isEmpty() ? w->minimumSize() : windowSize + QSize(0, w->menuBar()->height()));
        QTRY_COMPARE(w->size(), windowSize.isEmpty() ? w->minimumSize() : windowSize + QSize(0, w->menuBar()->height()));
        QTest::mouseClick(w->ExtraInfoButton(), Qt::LeftButton, {}, QPoint(10, 10)); // collapse
        QVERIFY(w->isSnippetPanelMinimized);
        // Run once with the panel collapsed and once expanded; only the panel's height differs,
        // while the viewer and the list keep the same minimum in both.
        const auto check = [&](int panelHeight) {
            const int lineHeight = w->cK()->TextHeight();
            QVERIFY(lineHeight > 0);
            QVERIFY2(w->cK()->height() >= 3 * lineHeight + 16,
                     qPrintable(QStringLiteral("viewer %1 high").arg(w->cK()->height())));
            // The header and two rows of 28: with a header of 30 the list needs at least 86.
            const int listMinimum = w->lstContinutFolder()->header()->height() + 2 * 28;
            QVERIFY2(w->lstContinutFolder()->height() >= listMinimum,
                     qPrintable(QStringLiteral("list %1 high").arg(w->lstContinutFolder()->height())));
            QCOMPARE(w->SnippetDetails()->height(), panelHeight);
            // The viewer stands below the panel, inside the window.
            const QRect viewer(w->cK()->mapTo(w, QPoint(0, 0)), w->cK()->size());
            // Viewer and panel are both mapped to the window, so their edges can be compared
            // whatever widgets they sit in.
            const QRect panel(w->SnippetDetails()->mapTo(w, QPoint(0, 0)), w->SnippetDetails()->size());
            // QRect::bottom() is the last row inside the rectangle. A panel at 100 that is 80 high
            // ends at 179, so a viewer that starts at 180 touches it and passes.
            QVERIFY(viewer.top() > panel.bottom());
            QVERIFY(viewer.bottom() < w->height());
        };
        check(80);
        QTest::mouseClick(w->ExtraInfoButton(), Qt::LeftButton, {}, QPoint(10, 10)); // expand
        QVERIFY(!w->isSnippetPanelMinimized);
        check(203);
        // The date shows whole inside the panel.
        fw::Label *date = w->SnippetDetails()->lblDate;
        QVERIFY(date->isVisible());
        QVERIFY(QRect(QPoint(0, 0), w->SnippetDetails()->size()).contains(QRect(date->mapTo(w->SnippetDetails(), QPoint(0, 0)), date->size())));
        // The day of the creation date without its time; the last access was set to 2020 and is
        // not what the label shows.
        QCOMPARE(date->text(), QStringLiteral("2024-01-01"));
    }

    // ---- the category tree keeps its selection ----------------------------------------------

    void ctrlClickKeepsTheTreeSelection()
    {
        openWithThree();
        KListbox *tree = w->lstCategorii();
        clickRow(tree, 1);
        QCOMPARE(tree->ListIndex(), 1);
        // In a Qt item view Ctrl+click on a selected row normally takes the selection away. The
        // tree must keep it, since the snippet list shows what the selected category holds.
        clickRow(tree, 1, Qt::ControlModifier);
        QCOMPARE(tree->ListIndex(), 1);
        tree->setFocus();
        // Ctrl+Space is the keyboard's way to toggle the current row, and is held off in the same
        // manner.
        QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(tree->ListIndex(), 1);
        QCOMPARE(w->lstContinutFolder()->ListCount(), 3);
        // Ctrl+click on another row selects it as a plain click does.
        clickRow(tree, 0, Qt::ControlModifier);
        QTRY_COMPARE(tree->ListIndex(), 0);
    }

    // ---- looks ------------------------------------------------------------------------------

    void looks()
    {
        openWithThree();
        QVERIFY(w->lstContinutFolder()->font().bold());
        QVERIFY(w->lstCategorii()->font().bold());
        // Menu separators carry no text, so they draw as lines.
        for (QMenu *menu : w->menuBar()->findChildren<QMenu *>())
            for (QAction *a : menu->actions())
                if (a->isSeparator())
                    QVERIFY2(a->text().isEmpty(), qPrintable(menu->title()));

        // The tree's rows show their pictures before their text.
        KListbox *tree = w->lstCategorii();
        QTreeWidgetItem *folder = tree->rowItem(1);
        QVERIFY(!folder->icon(0).isNull());
        const QRect row = tree->visualItemRect(folder);
        // The same row is grabbed with its picture and without it, so a difference between the
        // images can come only from the icon being drawn. An icon that is set but not painted
        // would pass the check above and fail here.
        const QImage withPicture = tree->viewport()->grab(row).toImage();
        const QIcon picture = folder->icon(0);
        folder->setIcon(0, QIcon());
        const QImage withoutPicture = tree->viewport()->grab(row).toImage();
        // Put back before the comparison, so the tree is whole again even if that fails and ends
        // the test.
        folder->setIcon(0, picture);
        QVERIFY(withPicture != withoutPicture);

        // A button that hears its mouse-enter twice gets its colours back on leaving.
        IntelliButton *button = w->SnippetDetails()->btnCopySnipContent;
        const Color before = button->TextColor;
        // A colour of its own, so that a button stuck in its hover look cannot match the colour
        // noted before.
        button->TextColorOver = 0x123456;
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(button, &enter);
        // If the button noted its normal colour at every enter, this second one would note the
        // hover colour, and leaving would then restore 0x123456.
        QApplication::sendEvent(button, &enter);
        QApplication::sendEvent(button, &leave);
        QCOMPARE(button->TextColor, before);
    }

    // The Save To Disk dialog warns that an existing file is replaced.
    void saveToDiskWarnsOfOverwriting()
    {
        addCategory(1, QStringLiteral("One"));
        // Inserted by hand, because addSnippet fills no attachment columns and the file menu needs
        // an attached file.
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, AttachedFileName, "
                       "AttachedFileContent, DateCreated, DateLastAccess) VALUES (1, 1, 'A', 'a', 'None', 'a.txt', ?, "
                       "'2024-01-01 00:00:00', '2024-01-01 00:00:00')",
                       {QByteArray("bytes")}));
        w = f.open();
        QVERIFY(w);
        clickRow(w->lstContinutFolder(), 0);
        ccSnipDetails *panel = w->SnippetDetails();
        QMenu menu;
        // The handlers are called directly with a menu that is never popped up, so no open menu
        // holds up the test.
        panel->btnFileArchive_ConstructContextualMenu(&menu, 0, 0);
        QAction *save = nullptr;
        for (QAction *a : menu.actions())
            if (a->text() == QStringLiteral("Save To Disk"))
                save = a;
        QVERIFY(save);
        panel->btnFileArchive_ContextualMenuAction(save);
        // The whole list is compared, so exactly one save dialog may have appeared, with this
        // wording.
        QCOMPARE(f.dialogs->savePrompts,
                 QStringList{QStringLiteral("If the file already exists in the specified location, the existing file "
                                            "on disk will be overwriten!")});
    }

    // ---- the editor font -----------------------------------------------------------------------

    void aMissingFontFallsBackToTheFixedFont()
    {
        // The system's fixed font may be an alias; QFontInfo gives the family really used, which
        // is the name the editors report.
        const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
        // The test means something only where the font is truly absent, so this is checked before
        // relying on it.
        QVERIFY(!QFontDatabase::families().contains(QStringLiteral("No Such Font Kolvane")));
        modSetari::Setari.setEditorFont(QStringLiteral("No Such Font Kolvane"));
        openWithThree();
        QCOMPARE(w->cK()->TheEditField()->TextFont(), fixed);
        QTest::keyClick(w->lstContinutFolder(), Qt::Key_Insert);
        QVERIFY(winNewEditSnippet::existing());
        QCOMPARE(winNewEditSnippet::existing()->cK->TheEditField()->TextFont(), fixed);
        closeEditor();

        QVERIFY(w->mnuPreferences());
        QPointer<winPreferences> prefs = winPreferences::existing();
        QVERIFY(prefs);
        // The preferences offer the font in use, not the stored name that could not be found.
        QCOMPARE(prefs->popFonts->currentText(), fixed);
    }
};

// Makes the main function with a QApplication, which real windows need. The include after it
// brings in the moc code for a class that is declared in a source file instead of a header.
QTEST_MAIN(TestUserPaths)
#include "tst_userpaths.moc"
