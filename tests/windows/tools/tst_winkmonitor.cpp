// The clipboard monitor on the offscreen platform, with the platform's own clipboard and a
// real database behind the snippet editor it opens.

#include "../../app/FakeMainWindow.h"

#include "app/QuitHook.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/KListbox.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"
#include "framework/Timer.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/tools/winKMonitor.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace {

// Windows closed in a test may be deleted through deleteLater(); this carries out those deletions
// at once, so that existing() can be trusted afterwards.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList rows(const KListbox &list)
{
    QStringList out;
    for (int i = 0; i < list.ListCount(); ++i)
        out << list.Cell(i, 0);
    return out;
}

// Puts text on the clipboard; "<picture>" puts an image without any text.
void copy(const QString &what)
{
    if (what == QLatin1String("<picture>")) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
    } else {
        QGuiApplication::clipboard()->setText(what);
    }
}

} // namespace

// The monitor keeps two lists in step: the rows shown, and aArray with the full texts behind them.
// aArray starts with an extra entry, "kolvane", so the text of row i is at aArray[i + 1].
class TestWinKMonitor : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;
    std::optional<fw::FakeDialogs> dialogs;

    static winKMonitor *open()
    {
        return winKMonitor::instance();
    }

    static void closeEditor()
    {
        if (winNewEditSnippet *editor = winNewEditSnippet::existing())
            editor->close();
        settle();
    }

    // A negative row clicks near the bottom of the list, below its rows as long as they are few.
    // Events go to the viewport because an item view takes its mouse input there and
    // visualItemRect() uses its coordinates. A plain click comes first, as with a real mouse.
    void doubleClickRow(winKMonitor *w, int row)
    {
        KListbox &list = *w->lstContinutFolder;
        const QPoint at = row >= 0 ? list.visualItemRect(list.rowItem(row)).center()
                                   : QPoint(10, list.viewport()->height() - 5);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
    }

    void init()
    {
        dir.emplace();
        dialogs.emplace();
        QDir(dir->path()).mkpath(QStringLiteral("Documents"));
        fw::setSpecialFolder(fw::SpecialFolder::Documents, dir->filePath(QStringLiteral("Documents")));
        // Turns a request to quit into a test failure. QFAIL returns from this lambda alone, so
        // the code that asked to quit carries on.
        quitHook::setQuitHandler([] { QFAIL("the program was asked to quit"); });
        // Settings are global, so they go back to their defaults before this test's own values are
        // put in.
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dir->path());
        modSetari::Setari.setEditorFont(QStringLiteral("DejaVu Sans Mono"));
        modSetari::Setari.EditorFontSize = 12;
        // The factory has to be in place before instance() is called, so that a FakeMainWindow is
        // what gets created.
        MainWindowHost::setFactory([] { return new FakeMainWindow; });
        MainWindowHost::instance();
        // The clipboard outlives a single test; text left on it would be listed by the next
        // monitor's first pass.
        QGuiApplication::clipboard()->clear();
    }

    // The order matters: windows first, then the main window and its factory, then the database,
    // and the temporary folder last, since dropping it removes the files the database was using.
    void cleanup()
    {
        closeEditor();
        if (winKMonitor::existing())
            delete winKMonitor::existing();
        settle();
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        quitHook::setQuitHandler({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        modExtra::pWinNewEditVisible = false;
        dialogs.reset();
        fw::setSpecialFolder(fw::SpecialFolder::Documents, QString());
        dir.reset();
    }

    // Opening twice gives the same window. The list starts empty because the clipboard is read by
    // the timer's passes, not on opening.
    void window()
    {
        winKMonitor *w = open();
        QVERIFY(w->isVisible());
        QCOMPARE(winKMonitor::instance(), w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Clipboard Monitor Utility"));
        QCOMPARE(w->size(), QSize(282, 352));
        QCOMPARE(w->minimumSize(), QSize(209, 233));
        QCOMPARE(w->maximumWidth(), 500);
        QCOMPARE(w->lstContinutFolder->geometry(), QRect(0, 0, 282, 352));
        QCOMPARE(w->aArray, QStringList{QStringLiteral("kolvane")});
        QCOMPARE(w->timerMonitorClipboard->Mode(), int(fw::Timer::ModeMultiple));
        QCOMPARE(w->timerMonitorClipboard->Period(), 1500);
        QCOMPARE(w->lstContinutFolder->ListCount(), 0);
        // The list fills the window as it grows.
        w->resize(400, 500);
        QCOMPARE(w->lstContinutFolder->geometry(), QRect(0, 0, 400, 500));
    }

    // Leaves the work to the real timer; 4000 ms has room for two periods of 1500 ms.
    void tickListsClipboard()
    {
        copy(QStringLiteral("already there"));
        winKMonitor *w = open();
        QTRY_COMPARE_WITH_TIMEOUT(rows(*w->lstContinutFolder), QStringList{QStringLiteral("already there")}, 4000);
        copy(QStringLiteral("next"));
        QTRY_COMPARE_WITH_TIMEOUT(rows(*w->lstContinutFolder),
                                  (QStringList{QStringLiteral("already there"), QStringLiteral("next")}), 4000);
    }

    // A text is listed if no entry of aArray equals it when letter case is ignored. The first
    // spelling stays: "abc" then "ABC" leaves "abc".
    void passes_data()
    {
        QTest::addColumn<QStringList>("copied"); // one pass after each
        QTest::addColumn<QStringList>("listed");

        // No special rule is needed for this name: the entry "kolvane" that aArray starts with
        // already matches it.
        QTest::newRow("product name") << QStringList{"Kolvane", "KOLVANE"} << QStringList{};
        QTest::newRow("letter case") << QStringList{"abc", "ABC"} << QStringList{"abc"};
        QTest::newRow("seen before") << QStringList{"x", "y", "x"} << QStringList{"x", "y"};
        QTest::newRow("same text twice") << QStringList{"x", "x"} << QStringList{"x"};
        QTest::newRow("picture") << QStringList{"<picture>"} << QStringList{};
        // A clipboard without text adds neither a row nor an entry, so the two lists stay in step.
        QTest::newRow("picture between") << QStringList{"a", "<picture>", "b"} << QStringList{"a", "b"};
        QTest::newRow("lines") << QStringList{"one\ntwo\r\nthree"} << QStringList{"one\ntwo\r\nthree"};
        QTest::newRow("same length, other text") << QStringList{"abc", "abd", "ABD"} << QStringList{"abc", "abd"};
        QTest::newRow("non-ASCII case") << QStringList{"\u00C9t\u00E9", "\u00E9T\u00C9"} << QStringList{"\u00C9t\u00E9"};
    }
    void passes()
    {
        QFETCH(QStringList, copied);
        QFETCH(QStringList, listed);
        winKMonitor *w = open();
        for (const QString &c : copied) {
            copy(c);
            // Calls the timer's handler directly, which gives exactly one pass for each copied
            // text without waiting out the period.
            w->timerMonitorClipboard_Action();
        }
        QCOMPARE(rows(*w->lstContinutFolder), listed);
        QCOMPARE(w->aArray, QStringList{QStringLiteral("kolvane")} + listed);
        // Adding rows must not select one.
        QCOMPARE(w->lstContinutFolder->ListIndex(), -1);
    }

    // A row shows the first 3 lines of its text, at most 200 characters each; the text is kept
    // whole.
    void rowShowsTheStartOfTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("row");
        const QString a200(200, u'a');
        QTest::newRow("short") << "one\r\ntwo" << "one\r\ntwo";
        // Line ends between the shown lines stay as they were copied, while the one after the
        // third line is dropped.
        QTest::newRow("four lines") << "1\n2\r\n3\n4\n" << "1\n2\r\n3";
        QTest::newRow("CR line ends") << "1\r2\r3\r4" << "1\r2\r3";
        // The limit applies to each line by itself: the first loses its "bbb", the second has
        // exactly 200 and stays whole.
        QTest::newRow("long lines") << a200 + "bbb\n" + a200 + "\nc" << a200 + "\n" + a200 + "\nc";
        // The pair would take up units 200 and 201, so the row stops at 199 rather than show half
        // of it.
        QTest::newRow("pair not cut") << QString(199, u'x') + QStringLiteral("\U0001F600z") << QString(199, u'x');
        QTest::newRow("empty lines") << "\n\n\nx" << "\n\n";
    }
    void rowShowsTheStartOfTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, row);
        winKMonitor *w = open();
        copy(text);
        w->timerMonitorClipboard_Action();
        QCOMPARE(rows(*w->lstContinutFolder), QStringList{row});
        // Duplicates are judged and editors filled from aArray, so the shortened form must not get
        // in there.
        QCOMPARE(w->aArray.last(), text);
    }

    // A clipboard of megabytes is listed without holding the window up, neither at the pass
    // that lists it nor at the ticks after it.
    void largeTextKeepsTheWindowAnswering()
    {
        QString text(5000, u'a');
        for (int i = 0; text.size() < 3000000; ++i)
            text += QStringLiteral("\nline %1 ").arg(i) + QString(90, u'z');
        copy(text);
        winKMonitor *w = open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The GUI's own timer goes on firing once the text is listed.
        int ticksAfter = 0;
        // This timer runs in the same thread as the window, so it can fire only while the monitor
        // is not blocking the event loop. Ticks before the text is listed are not counted.
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] {
            if (w->lstContinutFolder->ListCount() == 1)
                ++ticksAfter;
        });
        tick.start(10);
        QTRY_COMPARE_WITH_TIMEOUT(w->lstContinutFolder->ListCount(), 1, 30000);
        // 3300 ms covers two periods of 1500 ms.
        QTest::qWait(3300); // two more ticks of the monitor, and the repaints
        tick.stop();
        // The bound is low on purpose: a slow machine passes, a window that has stopped answering
        // does not.
        QVERIFY2(ticksAfter >= 2, qPrintable(QString::number(ticksAfter)));
        QCOMPARE(rows(*w->lstContinutFolder).first(), QString(200, u'a') + "\nline 0 " + QString(90, u'z') + "\nline 1 " + QString(90, u'z'));
        QCOMPARE(w->aArray.size(), 2);
        QCOMPARE(w->aArray.last().size(), text.size());
    }

    // The clipboard is read at the first pass and after it changed, not at every tick.
    void clipboardReadOnlyWhenChanged()
    {
        // Counts how often the clipboard's content is really fetched, since text() goes through
        // retrieveData(). The clipboard takes ownership of the object and lets go of it when other
        // content is copied.
        struct CountingData : QMimeData {
            int *reads;
            explicit CountingData(int *r) : reads(r) { setText(QStringLiteral("counted")); }
            QVariant retrieveData(const QString &type, QMetaType meta) const override
            {
                ++*reads;
                return QMimeData::retrieveData(type, meta);
            }
        };
        int reads = 0;
        QGuiApplication::clipboard()->setMimeData(new CountingData(&reads));
        winKMonitor *w = open();
        w->timerMonitorClipboard_Action();
        QCOMPARE(rows(*w->lstContinutFolder), QStringList{"counted"});
        // One pass may fetch the data more than once, so the test compares with this count instead
        // of expecting a fixed number.
        const int afterFirst = reads;
        QVERIFY(afterFirst > 0);
        for (int i = 0; i < 3; ++i)
            w->timerMonitorClipboard_Action();
        QCOMPARE(reads, afterFirst);
        copy(QStringLiteral("next"));
        w->timerMonitorClipboard_Action();
        QCOMPARE(rows(*w->lstContinutFolder), (QStringList{"counted", "next"}));
    }

    // What was seen is remembered by the window, not by the program. After closing, the unchanged
    // clipboard is therefore listed again at the new window's first pass.
    void reopeningStartsEmpty()
    {
        copy(QStringLiteral("abc"));
        winKMonitor *w = open();
        w->timerMonitorClipboard_Action();
        QCOMPARE(rows(*w->lstContinutFolder), QStringList{QStringLiteral("abc")});
        w->close();
        settle();
        QVERIFY(!winKMonitor::existing());

        w = open();
        QCOMPARE(w->lstContinutFolder->ListCount(), 0);
        QCOMPARE(w->aArray, QStringList{QStringLiteral("kolvane")});
        w->timerMonitorClipboard_Action();
        QCOMPARE(rows(*w->lstContinutFolder), QStringList{QStringLiteral("abc")});
    }

    void doubleClickOpensEditor()
    {
        winKMonitor *w = open();
        // Exceeds both limits of a row: its x line has 300 characters and its closing brace is on
        // the fourth line. An editor filled from the row instead of aArray would show the
        // difference.
        const QString longCode = QStringLiteral("int main()\n{\n") + QString(300, u'x') + "\n}\n";
        for (const QString &c : {QStringLiteral("first"), longCode}) {
            copy(c);
            w->timerMonitorClipboard_Action();
        }

        // An editor is open: nothing happens.
        winNewEditSnippet *editor = winNewEditSnippet::openEditor(false);
        QVERIFY(editor);
        // Row 1 holds longCode; the open editor must stay the same object and keep its empty code.
        doubleClickRow(w, 1);
        QCOMPARE(winNewEditSnippet::existing(), editor);
        QCOMPARE(editor->code(), QString());
        closeEditor();
        // Closing the editor has to clear the flag, or the double click below would be ignored.
        QVERIFY(!modExtra::pWinNewEditVisible);

        // Otherwise a new editor holds the row's text, whole.
        doubleClickRow(w, 1);
        editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QVERIFY(modExtra::pWinNewEditVisible);
        QCOMPARE(editor->windowTitle(), QStringLiteral("New Snippet"));
        QCOMPARE(editor->code(), longCode); // whole, though its row shows less
        QCOMPARE(w->lstContinutFolder->ListCount(), 2); // the row stays
    }

    // Nothing was listed, so the click hits bare list area. An editor opens all the same, without
    // any code.
    void doubleClickWithoutRow()
    {
        winKMonitor *w = open();
        doubleClickRow(w, -1);
        QVERIFY(winNewEditSnippet::existing());
        QCOMPARE(winNewEditSnippet::existing()->code(), QString());
    }
};

// Provides a QApplication, which widgets and the clipboard need before the first test runs.
QTEST_MAIN(TestWinKMonitor)
#include "tst_winkmonitor.moc"
