// The active screen edges on a 1920 x 1080 main screen: where the pointer opens a new snippet
// editor and where it puts the search window into the bottom right corner.

#include "tests/support/SnippetDatabase.h"

#include "app/mSnippet.h"
#include "app/modExtra.h"
#include "framework/Desktop.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/tools/ActiveEdges.h"
#include "windows/tools/winKSearch.h"

#include <QApplication>
#include <QtTest>

#include <optional>

// Runs against a simulated desktop, so the real mouse and screen play no part. A test sets screen
// size, pointer and sometimes margin, then calls modExtra::ActiveEdges() once for each tick it
// wants and checks the windows straight afterwards.
class TestActiveEdges : public QObject {
    Q_OBJECT

    std::optional<testsupport::SnippetDatabase> fixture;
    std::optional<fw::FakeDesktop> desktop;

    // Walks the top-level widgets rather than asking existing(), which hands back a single pointer
    // and could not reveal a second editor. The cast gives null for other kinds of window, so they
    // add 0, and a closed editor still waiting for deletion adds 0 because it is hidden.
    static int openEditors()
    {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            count += qobject_cast<winNewEditSnippet *>(w) && w->isVisible();
        return count;
    }

    static void closeEverything()
    {
        if (winNewEditSnippet *editor = winNewEditSnippet::existing())
            editor->close();
        delete winKSearch::existing();
        // No event loop runs between the steps of a test, so deletions queued with deleteLater()
        // are carried out here. Otherwise a closed window could live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init()
    {
        fixture.emplace();
        desktop.emplace();
        desktop->screen = QSize(1920, 1080);
        QVERIFY(fixture->isOpen());
        modExtra::pWinNewEditVisible = false;
        mSnippet::pSnippetEditMode = false;
    }

    void cleanup()
    {
        // Windows go first, while the database and the simulated desktop they may use still exist;
        // those two are then dropped in the reverse of the order in which init() built them.
        closeEverything();
        modExtra::pWinNewEditVisible = false;
        mSnippet::pSnippetEditMode = false;
        desktop.reset();
        fixture.reset();
    }

    // The bands are closed ranges that end at the screen's limits: x = 1920 and y = 1080 still
    // count, 1921 and 1081 do not. The rows sit in pairs on either side of such a limit, so a
    // shift by one pixel fails at least one of them.
    void edges_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<bool>("search");
        // Margin 0: the top row only; the right band is the last column and the edge itself.
        QTest::newRow("0: top left corner") << 0 << QPoint(0, 0) << true << false;
        QTest::newRow("0: top row") << 0 << QPoint(960, 0) << true << false;
        QTest::newRow("0: second row") << 0 << QPoint(960, 1) << false << false;
        // The last pixel column of a screen 1920 wide is x = 1919. A band reckoned as W - margin
        // would start at 1920 for margin 0 and miss it, so this row and the two after it pin the
        // band to 1919 and 1920.
        QTest::newRow("0: last column") << 0 << QPoint(1919, 500) << false << true;
        QTest::newRow("0: x = W") << 0 << QPoint(1920, 500) << false << true;
        QTest::newRow("0: next to last column") << 0 << QPoint(1918, 500) << false << false;
        QTest::newRow("0: right edge at y = H") << 0 << QPoint(1919, 1080) << false << true;
        QTest::newRow("0: top right corner, both") << 0 << QPoint(1919, 0) << true << true;
        QTest::newRow("0: middle") << 0 << QPoint(960, 540) << false << false;
        QTest::newRow("0: left edge") << 0 << QPoint(0, 540) << false << false;
        QTest::newRow("0: bottom edge") << 0 << QPoint(960, 1080) << false << false;
        // Coordinates below 0 belong to a neighbouring screen. A test for y <= margin alone would
        // accept y = -1, so the lower limit needs its own check.
        QTest::newRow("0: screen to the left") << 0 << QPoint(-1, 0) << false << false;
        QTest::newRow("0: screen above") << 0 << QPoint(500, -1) << false << false;
        QTest::newRow("0: screen to the right") << 0 << QPoint(1921, 500) << false << false;
        QTest::newRow("0: screen below, right column") << 0 << QPoint(1919, 1081) << false << false;
        // Margin 20: 21 rows at the top, x = W - 20 to W at the right.
        QTest::newRow("20: row 20") << 20 << QPoint(500, 20) << true << false;
        QTest::newRow("20: row 21") << 20 << QPoint(500, 21) << false << false;
        QTest::newRow("20: x = W - 20") << 20 << QPoint(1900, 500) << false << true;
        QTest::newRow("20: x = W - 21") << 20 << QPoint(1899, 500) << false << false;
        QTest::newRow("20: corner of both bands") << 20 << QPoint(1900, 20) << true << true;
        QTest::newRow("20: left band") << 20 << QPoint(20, 500) << false << false;
        QTest::newRow("20: bottom band") << 20 << QPoint(500, 1060) << false << false;
        // y = 10 lies within the 21 top rows, yet x is one past W, so the top band has to end at
        // the right edge too.
        QTest::newRow("20: beyond the right") << 20 << QPoint(1921, 10) << false << false;
        // A negative margin (a changed preference file) empties both bands.
        QTest::newRow("-5: top row") << -5 << QPoint(500, 0) << false << false;
        // With margin -5 the right band would start at 1920 + 5 = 1925, beyond its own end at
        // 1920, so no x can fall into it.
        QTest::newRow("-5: right edge") << -5 << QPoint(1920, 500) << false << false;
    }

    void edges()
    {
        QFETCH(int, margin);
        QFETCH(QPoint, pointer);
        QFETCH(bool, editor);
        QFETCH(bool, search);
        modSetari::Setari.ActiveEdgeMargin = margin;
        desktop->pointer = pointer;
        modExtra::ActiveEdges();
        QCOMPARE(openEditors(), editor ? 1 : 0);
        // The flag has to agree with the windows counted above.
        QCOMPARE(modExtra::pWinNewEditVisible, editor);
        QCOMPARE(mSnippet::pSnippetEditMode, false);
        QCOMPARE(winKSearch::existing() != nullptr, search);
        // Works out to 1603, 686: a window of 292 x 349, kept 25 from the right edge and 45 from
        // the bottom.
        if (search)
            QCOMPARE(winKSearch::existing()->geometry().topLeft(), QPoint(1920 - 292 - 25, 1080 - 349 - 45));
    }

    // The pointer stays in the top band throughout, so all three ticks ask for an editor;
    // comparing the pointers shows that the second tick kept the window instead of replacing it.
    void anOpenEditorIsLeftAlone()
    {
        desktop->pointer = QPoint(500, 0);
        modExtra::ActiveEdges();
        QCOMPARE(openEditors(), 1);
        winNewEditSnippet *first = winNewEditSnippet::existing();
        modExtra::ActiveEdges();
        QCOMPARE(openEditors(), 1);
        QCOMPARE(winNewEditSnippet::existing(), first);
        // Closing it lets the next tick open a new one.
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(openEditors(), 0);
        modExtra::ActiveEdges();
        QCOMPARE(openEditors(), 1);
    }

    // The tick at x = 900 lies outside both bands and must leave a window the user has moved where
    // it is. Back at the edge, the same window is moved again, not created anew.
    void searchWindowReturnsToTheCorner()
    {
        desktop->pointer = QPoint(1920, 300);
        modExtra::ActiveEdges();
        winKSearch *w = winKSearch::existing();
        QVERIFY(w);
        w->setGeometry(QRect(QPoint(40, 50), w->size()));
        desktop->pointer = QPoint(900, 300);
        modExtra::ActiveEdges();
        QCOMPARE(w->geometry().topLeft(), QPoint(40, 50));
        desktop->pointer = QPoint(1920, 300);
        modExtra::ActiveEdges();
        QCOMPARE(winKSearch::existing(), w);
        QCOMPARE(w->geometry().topLeft(), QPoint(1603, 686));
    }

    // For a window of 300 x 200 the corner is 1595, 835. Placing a window does not show it, so a
    // caller that wants it visible has to do that itself.
    void windowToBottomRight()
    {
        QWidget window;
        window.resize(300, 200);
        modExtra::WindowToBottomRight(&window);
        QCOMPARE(window.geometry(), QRect(1920 - 300 - 25, 1080 - 200 - 45, 300, 200));
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestActiveEdges)
#include "tst_activeedges.moc"
