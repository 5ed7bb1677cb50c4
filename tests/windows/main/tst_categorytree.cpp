// The main window's category tree against a real database: its rows and folders, selecting,
// the context menu and keys, deleting a category with its sub-tree, and moving a snippet by
// dropping it on a category.

#include "WinMainFixture.h"

#include "controls/KListbox.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "framework/Menus.h"
#include "windows/main/SnippetListbox.h"
#include "windows/tools/winPreferences.h"
#include "windows/main/ccSnipDetails.h"
#include "controls/IntelliButton.h"
#include "framework/Label.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace {

// A > B > C, D; E without sub-categories; a name with a quote stored in both quote forms.
void fillCategories(WinMainFixture &f)
{
    // The SQL literal 'it''''s' stores it''s with two quotes, and the last name holds a
    // replacement word in place of its quote. The tree is expected to show them as it's and x'y.
    QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, sID) VALUES (1, 'A', NULL), (2, 'B', 1), (3, 'C', 2), "
                   "(4, 'D', NULL), (5, 'E', NULL), (6, 'it''''s', 4), (7, 'xsafe-single_quotesy', NULL)"));
    int n = 0;
    // One snippet per category from 1 to 6, so in the fresh table the snippet and category numbers
    // agree: s3 has SnipID 3 and lies in C. Category 7 stays empty. The last access days run from
    // 11 to 16, which makes the dates distinct.
    for (int cat : {1, 2, 3, 4, 5, 6}) {
        ++n;
        QVERIFY(f.exec("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (?, ?, 'x', 'C', '2020-01-01 00:00:00', ?)",
                       {cat, QStringLiteral("s%1").arg(n), QStringLiteral("2020-01-%1 00:00:00").arg(10 + n)}));
    }
}

// "text:tag" of every row that shows, children indented by two spaces per level.
QStringList shownRows(KListbox *tree)
{
    QStringList out;
    for (int row = 0; row < tree->ListCount(); ++row) {
        const QTreeWidgetItem *item = tree->rowItem(row);
        int depth = 0;
        for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            ++depth;
        // A row counts as a folder when its indicator is forced on, even with no children yet.
        // Closed folders, whose sub-rows are not loaded, and E, which has none, are therefore
        // marked too.
        const bool folder = item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || item->childCount() > 0;
        out << QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char(':') +
                   QString::number(item->data(0, Qt::UserRole).toLongLong()) + (folder ? QStringLiteral(" >") : QString());
    }
    return out;
}

// Looks for the text as displayed, not as stored, and returns -1 when no row has it.
// Sub-categories are found once their parent is open, since closed folders hold no rows for them.
int rowNamed(KListbox *tree, const QString &text)
{
    for (int row = 0; row < tree->ListCount(); ++row) {
        if (tree->Cell(row, 0) == text)
            return row;
    }
    return -1;
}

// Has the window fill a menu that is never shown, and gives its items as "name=text" in menu
// order, so a case can compare the offered commands directly.
QStringList menuOf(winMain *w)
{
    QMenu base;
    w->lstCategorii_ConstructContextualMenu(&base, 1, 1);
    QStringList out;
    for (QAction *item : base.actions())
        out << item->objectName() + QLatin1Char('=') + item->text();
    return out;
}

// A drag entering the tree's rows, moving and dropped, as the platform delivers it: the drop
// reaches only the widget the drag entered.
void dropOn(KListbox *tree, const QPoint &point, QMimeData &mime)
{
    // sendEvent delivers before it returns, so the events and the caller's data can live on the
    // stack and the outcome can be checked right after the call.
    QDragEnterEvent enter(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(QPointF(point), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
}

// Column 1 of the snippet list holds the title; listedIds reads column 0, the snippet's number as
// text.
QStringList titles(SnippetListbox *list)
{
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row)
        out << list->cell(row, 1);
    return out;
}

QStringList listedIds(winMain *w)
{
    QStringList out;
    for (int row = 0; row < w->lstContinutFolder()->rowCount(); ++row)
        out << w->lstContinutFolder()->cell(row, 0);
    return out;
}

} // namespace

class TestCategoryTree : public QObject {
    Q_OBJECT

    WinMainFixture f;
    // Set by openWith in each case and owned by the application, not by this class: cleanup
    // deletes the window, so the pointer must not be used across cases.
    winMain *w = nullptr;

    // The categories and snippets go in after the database is made and before the window opens, so
    // the window's first build of the tree already reads them.
    void openWith(bool snipplrKey)
    {
        f.setUp({.snipplrKey = snipplrKey ? QStringLiteral("key") : QString()});
        fillCategories(f);
        w = f.open();
        QVERIFY(w);
    }

    // Names as stored, quote forms included, in order of insertion. Reading the table directly
    // keeps these checks independent of what the window shows.
    QStringList categories() { return f.column("SELECT Name AS v FROM tblCategories ORDER BY CatID"); }
    QStringList snippets() { return f.column("SELECT Name AS v FROM tblSnippets ORDER BY SnipID"); }

private slots:
    void cleanup() { f.tearDown(); }

    void rowsAsBuilt_data()
    {
        QTest::addColumn<bool>("snipplrKey");
        QTest::newRow("no key") << false;
        QTest::newRow("key") << true;
    }
    void rowsAsBuilt()
    {
        QFETCH(bool, snipplrKey);
        openWith(snipplrKey);
        // The tags -1 and -2 mark the two rows that are not categories. B, C and it's are missing
        // because their folders are closed, while E and x'y carry the folder mark although they
        // have no sub-categories.
        QStringList expected{"All Categories:-1", "A:1 >", "D:4 >", "E:5 >", "x'y:7 >"};
        if (snipplrKey)
            expected << "Snipplr Favorites:-2";
        QCOMPARE(shownRows(w->lstCategorii()), expected);
        // The window's opening selected "All Categories" and listed everything.
        QTRY_COMPARE(mSnippet::pIDCategorieSelectata, -1);
        QCOMPARE(w->lstCategorii()->ListIndex(), 0);
        // Seven categories but six snippets: the last category was left empty.
        QCOMPARE(listedIds(w).size(), 6);
        QCOMPARE(w->lstCategorii()->TextSize(), 13);
        QCOMPARE(w->lstCategorii()->Theme, 1);
    }

    void emptyTableGivesAnEmptyTree()
    {
        // Opened with a key on purpose: with no categories left, the two special rows must be
        // absent as well.
        openWith(true);
        // This goes past the window, which learns of it through the refresh on the next line.
        QVERIFY(f.exec("DELETE FROM tblCategories"));
        w->RefreshCategorii();
        QCOMPARE(w->lstCategorii()->ListCount(), 0);
        QCOMPARE(menuOf(w), QStringList{"New=New Category"});
        // The emptied selection emptied the list and the viewer.
        QCOMPARE(w->lstContinutFolder()->rowCount(), 0);
        QVERIFY(w->cK()->TheEditField()->Text().empty());
    }

    void foldersOpenLazily()
    {
        openWith(false);
        KListbox *tree = w->lstCategorii();
        // The order is needed: B has no row until A is open, and rowNamed would return -1 for it.
        tree->rowItem(rowNamed(tree, "A"))->setExpanded(true);
        tree->rowItem(rowNamed(tree, "B"))->setExpanded(true);
        tree->rowItem(rowNamed(tree, "D"))->setExpanded(true);
        tree->rowItem(rowNamed(tree, "E"))->setExpanded(true);
        // Opening E finds nothing to add, yet it keeps its folder mark. C and it's are
        // sub-categories without children of their own and have none.
        QCOMPARE(shownRows(tree), (QStringList{"All Categories:-1", "A:1 >", "  B:2 >", "    C:3", "D:4 >", "  it's:6",
                                               "E:5 >", "x'y:7 >"}));

        // Closing drops the sub-rows; opening again reads what is there now.
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, sID) VALUES (8, 'F', 1)"));
        tree->rowItem(rowNamed(tree, "A"))->setExpanded(false);
        // The slice skips "All Categories". A is followed directly by D, so B and the C below it
        // are both gone.
        QCOMPARE(shownRows(tree).mid(1, 2), (QStringList{"A:1 >", "D:4 >"}));
        tree->rowItem(rowNamed(tree, "A"))->setExpanded(true);
        // F was inserted while A was open and shows up after reopening. B comes back closed, since
        // its former open state went with the dropped rows.
        QCOMPARE(shownRows(tree).mid(1, 3), (QStringList{"A:1 >", "  B:2 >", "  F:8"}));

        // A double click toggles the selected row.
        tree->setListIndex(rowNamed(tree, "D"));
        // D is still open from above, so the first call closes it and the second opens it again.
        w->lstCategorii_DoubleClick();
        QVERIFY(!tree->rowItem(rowNamed(tree, "D"))->isExpanded());
        w->lstCategorii_DoubleClick();
        QVERIFY(tree->rowItem(rowNamed(tree, "D"))->isExpanded());
    }

    void selectingListsTheCategory()
    {
        openWith(false);
        KListbox *tree = w->lstCategorii();
        tree->rowItem(rowNamed(tree, "A"))->setExpanded(true);
        tree->setListIndex(rowNamed(tree, "B"));
        QCOMPARE(mSnippet::pCategorieSelectata, QStringLiteral("B"));
        QCOMPARE(mSnippet::pIDCategorieSelectata, 2);
        // Only the category's own snippet is listed: snippet 3 lies in C, below B, and does not
        // appear.
        QCOMPARE(listedIds(w), QStringList{"2"});

        tree->rowItem(rowNamed(tree, "D"))->setExpanded(true);
        tree->setListIndex(rowNamed(tree, "it's"));
        // The selected name is kept with the replacement word for the quote: "it",
        // "safe-single_quotes", "s". Code comparing it with the displayed text would not find a
        // match.
        QCOMPARE(mSnippet::pCategorieSelectata, QStringLiteral("itsafe-single_quotess"));
        QCOMPARE(listedIds(w), QStringList{"6"});

        // "All Categories" rebuilds once (folders close), selects itself again, lists all.
        tree->setListIndex(0);
        // The two open folders had added rows; after the rebuild there are five again: "All
        // Categories", A, D, E and x'y.
        QTRY_COMPARE(shownRows(tree).size(), 5);
        QCOMPARE(tree->ListIndex(), 0);
        QCOMPARE(mSnippet::pIDCategorieSelectata, -1);
        QCOMPARE(mSnippet::pCategorieSelectata, QStringLiteral("All Categories"));
        QCOMPARE(listedIds(w).size(), 6);

        // A click records the clicked row's tag before the selection changes.
        const QRect eRect = tree->visualItemRect(tree->rowItem(rowNamed(tree, "E")));
        // The rectangle is taken after the rebuild, because closing the folders moved the rows up.
        // A real click is used here, where the selections above were set by code.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, eRect.center());
        QCOMPARE(tree->ListIndex(), rowNamed(tree, "E"));
        QCOMPARE(mSnippet::pIDCategorieSelectata, 5);
        QCOMPARE(listedIds(w), QStringList{"5"});
    }

    void menuAndKeysByRow_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("category");
        QTest::newRow("category") << "A" << true;
        QTest::newRow("all categories") << "All Categories" << false;
        QTest::newRow("snipplr") << "Snipplr Favorites" << false;
        // No row has an empty text, so rowNamed gives -1 and the tree is left with no selection.
        QTest::newRow("none") << "" << false;
    }
    void menuAndKeysByRow()
    {
        QFETCH(QString, row);
        QFETCH(bool, category);
        openWith(true);
        KListbox *tree = w->lstCategorii();
        tree->setListIndex(rowNamed(tree, row));
        QStringList expected{"New=New Category"};
        // New is offered in every case; changing and deleting need a real category, so the special
        // rows and an empty selection offer neither.
        if (category)
            expected << "Rename=Modify Selected Category" << "Delete=Delete Selected Category";
        QCOMPARE(menuOf(w), expected);

        // The delete key asks only on a category row; Cancel deletes nothing.
        f.dialogs->messageAnswers << "Cancel";
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Delete);
        // Off a category row the key must do nothing, not even ask, and the queued answer stays
        // unused.
        QCOMPARE(f.dialogs->shown.size(), category ? 1 : 0);
        if (category) {
            QCOMPARE(f.dialogs->shown.first().message,
                     QStringLiteral("ARE YOU SURE YOU WANT TO DELETE THE SELECTED CATEGORY?"));
        }
        // Holds for every row of the data: either nothing was asked or the question was cancelled.
        QCOMPARE(categories().size(), 7);
        QCOMPARE(snippets().size(), 6);
    }

    void deletingRemovesTheSubTree()
    {
        openWith(false);
        KListbox *tree = w->lstCategorii();
        tree->setListIndex(rowNamed(tree, "A"));
        // No answer is queued, so the case relies on the fake's default reply letting the deletion
        // go on after its one question.
        w->mDeleteCategory();
        QCOMPARE(f.dialogs->shown.size(), 1);
        // A took B and C with it, two levels down, and the snippets s1 to s3 went with their
        // categories. D's sub-category is untouched.
        QCOMPARE(categories(), (QStringList{"D", "E", "it''s", "xsafe-single_quotesy"}));
        QCOMPARE(snippets(), (QStringList{"s4", "s5", "s6"}));
        QCOMPARE(shownRows(tree), (QStringList{"All Categories:-1", "D:4 >", "E:5 >", "x'y:7 >"}));
        // The deleted row's place is not handed to a neighbour: nothing is selected afterwards.
        QCOMPARE(tree->ListIndex(), -1);
    }

    void deletingAParentLoopEnds()
    {
        openWith(false);
        // A > B > C > A: the walk takes each category once.
        QVERIFY(f.exec("UPDATE tblCategories SET sID = 3 WHERE CatID = 1"));
        KListbox *tree = w->lstCategorii();
        // The tree was built before the loop was made. A real row is selected, then the number is
        // set by hand to B, so that the deletion starts inside the loop.
        tree->setListIndex(rowNamed(tree, "D"));
        mSnippet::pIDCategorieSelectata = 2;
        w->mDeleteCategory();
        // Starting at B, the walk goes to C, then A, and stops on meeting B again. D survives
        // although its row is selected: the stored number decides what is deleted, not the row.
        QCOMPARE(categories(), (QStringList{"D", "E", "it''s", "xsafe-single_quotesy"}));
        QCOMPARE(snippets(), (QStringList{"s4", "s5", "s6"}));
    }

    void aFailingStepLeavesEverything_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("message");
        QTest::newRow("snippets") << "BEFORE DELETE ON tblSnippets"
                                  << "There was a problem while trying to delete all the snippets from the selected category";
        QTest::newRow("sub-categories")
            << "BEFORE DELETE ON tblCategories WHEN old.CatID <> 1"
            << "There was a problem while trying to delete all the subcategories of the selected category";
        // Refuses A alone, so its snippets and both sub-categories can be deleted first. The case
        // then shows that those earlier deletions are undone as well.
        QTest::newRow("the category") << "BEFORE DELETE ON tblCategories WHEN old.CatID = 1"
                                      << "There was a problem while trying to delete the selected category.";
    }
    void aFailingStepLeavesEverything()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        openWith(false);
        // ABORT undoes the failing statement but leaves SQLite's transaction open, so restoring
        // what earlier statements deleted depends on the window rolling back.
        QVERIFY(f.exec("CREATE TRIGGER refuse " + trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        KListbox *tree = w->lstCategorii();
        tree->setListIndex(rowNamed(tree, "A"));
        const QStringList rowsBefore = shownRows(tree);
        w->mDeleteCategory();
        // The first dialog is the confirmation, the second the error, hence index 1 below.
        QCOMPARE(f.dialogs->shown.size(), 2);
        const fw::MessageDialog &shown = f.dialogs->shown.at(1);
        QCOMPARE(shown.message, message);
        // Only the beginning is fixed: the trigger's own text and an opening bracket. What follows
        // in the brackets is left open.
        QVERIFY2(shown.explanation.startsWith(QStringLiteral("refused (")), qPrintable(shown.explanation));
        QCOMPARE(shown.icon, 1);
        QCOMPARE(shown.title, QStringLiteral("Houston we have a problem..."));
        QCOMPARE(categories().size(), 7);
        QCOMPARE(snippets().size(), 6);
        // Compares the displayed rows too, so a failed deletion must not leave the tree without a
        // category that still exists.
        QCOMPARE(shownRows(tree), rowsBefore);
        // Nothing is left half done: the next statement runs outside any transaction.
        QVERIFY(f.exec("DROP TRIGGER refuse"));
        QVERIFY(f.db().commit());
    }

    void droppingMovesASnippet_data()
    {
        QTest::addColumn<QString>("target"); // row text; empty: below the last row
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("moved");
        QTest::newRow("category") << "E" << QByteArray("1") << true;
        QTest::newRow("all categories") << "All Categories" << QByteArray("1") << false;
        QTest::newRow("snipplr") << "Snipplr Favorites" << QByteArray("1") << false;
        QTest::newRow("empty space") << "" << QByteArray("1") << false;
        // This value and the signed one below would give 1 in a lenient number conversion. The
        // drop must accept digits alone, or snippet 1 would move.
        QTest::newRow("id with trailing text") << "E" << QByteArray("1x") << false;
        QTest::newRow("id with sign") << "E" << QByteArray("+1") << false;
        QTest::newRow("unknown id") << "E" << QByteArray("99") << false;
    }
    void droppingMovesASnippet()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, data);
        QFETCH(bool, moved);
        openWith(true);
        KListbox *tree = w->lstCategorii();
        SnippetListbox *list = w->lstContinutFolder();
        // The opening lists every snippet once its selection change is over.
        QTRY_VERIFY_WITH_TIMEOUT(listedIds(w).contains("1"), 10000);
        // The row is looked up by number, so the case does not depend on how the list is sorted.
        const int dragged = int(listedIds(w).indexOf("1"));
        list->setListIndex(dragged);
        // Category and both dates are read as one string, so the comparison also catches a move
        // that touches a date.
        const QStringList before = f.column("SELECT CatID || ' ' || DateCreated || ' ' || DateLastAccess AS v "
                                            "FROM tblSnippets WHERE SnipID = 1");

        const int row = rowNamed(tree, target);
        // Without a target row the point lies 2 pixels above the lower edge of the rows' area,
        // below the last row.
        const QPoint point = row >= 0 ? tree->visualItemRect(tree->rowItem(row)).center()
                                      : QPoint(10, tree->viewport()->height() - 2);
        // The handler called below receives no position, so the target has to come from the mouse
        // pointer, which must be in place first.
        QCursor::setPos(tree->viewport()->mapToGlobal(point));
        QMimeData mime;
        mime.setData("text", data);
        w->lstCategorii_DropObject(mime, int(Qt::MoveAction));

        const QStringList after = f.column("SELECT CatID || ' ' || DateCreated || ' ' || DateLastAccess AS v "
                                           "FROM tblSnippets WHERE SnipID = 1");
        if (moved) {
            // The category is one digit, so mid(1) keeps the rest: "1 2020-01-01 ..." must have
            // become "5 2020-01-01 ...", with the dates as they were.
            QCOMPARE(after.first(), QStringLiteral("5") + before.first().mid(1));
            QVERIFY(!listedIds(w).contains("1"));
        } else {
            QCOMPARE(after, before);
            QVERIFY(listedIds(w).contains("1"));
        }
        // Refused drops are silent, and so are successful ones.
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    // A row dragged from the list onto a category, through the tree's drop event: the list,
    // the details panel and the viewer then show one snippet, the one the commands act on.
    void aMovedSnippetHandsOverTheView_data()
    {
        QTest::addColumn<QString>("category"); // the category whose snippets are listed
        QTest::addColumn<int>("dragged");      // the row; -1: the last one
        QTest::addColumn<int>("shownAfter");   // the row shown after the move; -1: none
        // Six snippets are listed. The one after the moved row slides into its place, so the row
        // number stays: 0 gives 0 and 2 gives 2. The last row, 5, has no successor and gives 4; a
        // list of one leaves nothing to show.
        QTest::newRow("first row") << "All Categories" << 0 << 0;
        QTest::newRow("middle row") << "All Categories" << 2 << 2;
        QTest::newRow("last row") << "All Categories" << -1 << 4;
        QTest::newRow("only row") << "A" << 0 << -1;
    }
    void aMovedSnippetHandsOverTheView()
    {
        QFETCH(QString, category);
        QFETCH(int, dragged);
        QFETCH(int, shownAfter);
        openWith(false);
        // The number in the text and title tells the snippets apart, so a viewer left on the old
        // one is noticed. Accented letters and a CR LF pair check that the text arrives unchanged.
        QVERIFY(f.exec("UPDATE tblSnippets SET Content = 'código ' || SnipID || char(13, 10) || 'ž', "
                       "Name = 'título ' || SnipID"));
        KListbox *tree = w->lstCategorii();
        SnippetListbox *list = w->lstContinutFolder();
        QTRY_VERIFY_WITH_TIMEOUT(listedIds(w).size() == 6, 10000);
        if (category != "All Categories") {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualItemRect(tree->rowItem(rowNamed(tree, category))).center());
            QTRY_VERIFY_WITH_TIMEOUT(listedIds(w).size() == 1, 10000);
        }
        // Resolved here because the last row is known only once the chosen category has been
        // listed.
        if (dragged < 0)
            dragged = list->ListCount() - 1;
        // A later row first, so the moved one is not the first row shown.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->rowItem(dragged)).center());
        QCOMPARE(list->ListIndex(), dragged);
        // Read before the drop: afterwards the same row number belongs to another snippet.
        const QString movedId = list->Cell(dragged, 0);
        QCOMPARE(QString::number(mSnippet::Snippet.SnipID), movedId);

        QMimeData mime;
        // The list itself fills the data, as in a real drag. Handmade data with the number alone
        // is refused, as dropsFromElsewhereAreRefused shows.
        QVERIFY(w->lstContinutFolder_DragRow(mime, dragged));
        const QPoint point = tree->visualItemRect(tree->rowItem(rowNamed(tree, "E"))).center();
        QCursor::setPos(tree->viewport()->mapToGlobal(point));
        dropOn(tree, point, mime);
        QCOMPARE(f.column("SELECT CatID AS v FROM tblSnippets WHERE SnipID = " + movedId), QStringList{"5"});
        // Holds under "All Categories" as well, where the snippet still belongs by category: the
        // moved row leaves the list until it is filled again.
        QVERIFY(!listedIds(w).contains(movedId));

        QCOMPARE(list->ListIndex(), shownAfter);
        // With nothing left to show, the title and viewer must be empty and editing disabled, so
        // that no command acts on the snippet that has gone. There is no successor to compare, so
        // the case ends here.
        if (shownAfter < 0) {
            QCOMPARE(w->SnippetDetails()->lblTitle->text(), QString());
            QVERIFY(w->cK()->TheEditField()->Text().empty());
            QVERIFY(!w->SnippetDetails()->btnEditSnippet->isEnabled());
            return;
        }
        const QString id = list->Cell(shownAfter, 0);
        // The current snippet must have changed along with the row, since the commands work from
        // it.
        QCOMPARE(QString::number(mSnippet::Snippet.SnipID), id);
        // The panel shows titles in capitals.
        QCOMPARE(w->SnippetDetails()->lblTitle->text(), QStringLiteral("TÍTULO ") + id);
        QCOMPARE(QString::fromStdU32String(w->cK()->TheEditField()->Text()),
                 QStringLiteral("código ") + id + QStringLiteral("\r\nž"));
    }

    // Preferences OK rebuilds the tree with every folder closed: the same category, opened
    // down to, and the same snippet are shown again.
    void preferencesOkKeepsThePlace_data()
    {
        QTest::addColumn<QStringList>("path"); // the folders opened, then the category clicked
        QTest::addColumn<QString>("snippet");  // the title of the snippet clicked
        QTest::newRow("sub-sub-category") << QStringList{"A", "B", "C"} << "s3";
        QTest::newRow("sub-category") << QStringList{"D", "it's"} << "s6";
        QTest::newRow("top category") << QStringList{"E"} << "s5";
        QTest::newRow("all categories") << QStringList{"All Categories"} << "s4";
    }
    void preferencesOkKeepsThePlace()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, snippet);
        openWith(false);
        // The name in the content ties the viewer's text to the snippet's title, which is checked
        // again after the rebuild.
        QVERIFY(f.exec("UPDATE tblSnippets SET Content = 'código ' || Name || char(13, 10) || 'ž'"));
        KListbox *tree = w->lstCategorii();
        SnippetListbox *list = w->lstContinutFolder();
        QTRY_VERIFY_WITH_TIMEOUT(listedIds(w).size() == 6, 10000);
        for (const QString &name : path) {
            // Looked up anew in each round, because opening the previous folder added rows and
            // moved those below it.
            const int row = rowNamed(tree, name);
            QVERIFY2(row >= 0, qPrintable(name));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->rowItem(row)).center());
            // Compares addresses, which works because name refers to the element itself. The last
            // entry is selected but not opened.
            if (&name != &path.last())
                QTest::keyClick(tree, Qt::Key_Right);
        }
        QCOMPARE(w->selectedCategoryText(), path.last());
        const qint64 category = mSnippet::pIDCategorieSelectata;
        int row = -1;
        // The assignment sits inside the retried condition, so row holds the found index once the
        // wait succeeds.
        QTRY_VERIFY_WITH_TIMEOUT((row = titles(list).indexOf(snippet)) >= 0, 10000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->rowItem(row)).center());
        // The number is kept besides the title, to prove that the same snippet comes back and not
        // just one of the same name.
        const qint32 id = mSnippet::Snippet.SnipID;
        QCOMPARE(list->Cell(list->ListIndex(), 1), snippet);

        QVERIFY(fw::menuItemAction(w, QStringLiteral("mnuPreferences")));
        // The pointer turns null when the window is deleted, which is what the wait below watches
        // for. The Return key stands for pressing OK.
        QPointer<winPreferences> prefs = winPreferences::existing();
        QVERIFY(prefs);
        QTest::keyClick(prefs, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(prefs.isNull(), 10000);

        // After the rebuild the folders on the path were closed, so finding C selected means that
        // A and B were opened again on the way down.
        QCOMPARE(w->selectedCategoryText(), path.last());
        QCOMPARE(mSnippet::pIDCategorieSelectata, category);
        QCOMPARE(list->Cell(list->ListIndex(), 1), snippet);
        QCOMPARE(mSnippet::Snippet.SnipID, id);
        QCOMPARE(QString::fromStdU32String(w->cK()->TheEditField()->Text()),
                 QStringLiteral("código ") + snippet + QStringLiteral("\r\nž"));
    }

    void dropsFromElsewhereAreRefused()
    {
        openWith(false);
        KListbox *tree = w->lstCategorii();
        // Snippet 1 is selected in the list, as it would be in a real drag, so a refusal cannot be
        // put down to a missing selection.
        w->lstContinutFolder()->setListIndex(int(listedIds(w).indexOf("1")));
        const QPoint point = tree->visualItemRect(tree->rowItem(rowNamed(tree, "E"))).center();
        QCursor::setPos(tree->viewport()->mapToGlobal(point));
        QMimeData mime;
        mime.setData("text", "1");
        // A drop with no drag of this program behind it (another program's, a synthetic one).
        dropOn(tree, point, mime);
        QCOMPARE(f.column("SELECT CatID AS v FROM tblSnippets WHERE SnipID = 1"), QStringList{"1"});
        // A mark that is not this run's own.
        mime.setData("application/x-kolvane-own-drag", "00112233445566778899aabbccddeeff");
        // The same data now carries a mark, but with a value this run did not issue. Having the
        // format is not enough; its content must match.
        dropOn(tree, point, mime);
        QCOMPARE(f.column("SELECT CatID AS v FROM tblSnippets WHERE SnipID = 1"), QStringList{"1"});

        // While the list shows the service's favourites, its rows are no local snippets.
        mSnippet::pCategorieSelectata = QStringLiteral("snipplr favorites");
        // Called directly, past the drop event and its check of the mark, so the refusal must come
        // from the selected name. That name is set in lower case here, unlike the row's text.
        w->lstCategorii_DropObject(mime, int(Qt::MoveAction));
        QCOMPARE(f.column("SELECT CatID AS v FROM tblSnippets WHERE SnipID = 1"), QStringList{"1"});
    }
};

QTEST_MAIN(TestCategoryTree)
#include "tst_categorytree.moc"
