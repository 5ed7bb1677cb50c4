#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/MessageReceiver.h"
#include "editor/syntax/AutocompleteOptions.h"
#include "editor/syntax/SuggestionWindow.h"
#include "framework/Desktop.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QListWidget>
#include <QPointer>
#include <QtTest>

namespace {

std::shared_ptr<AutocompleteOptions> optionsOf(const QStringList &texts)
{
    auto options = std::make_shared<AutocompleteOptions>();
    for (const QString &t : texts)
        options->Options.push_back(t.toStdU32String());
    return options;
}

QStringList numbered(int n)
{
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts << QStringLiteral("option%1").arg(i);
    return texts;
}

// Stands where the editor stands: listens to one window, writes each message as
// "code argument" (Booleans True/False), and answers requests with `answer`.
struct EditorStandIn : MessageReceiver {
    QStringList log;
    std::shared_ptr<AutocompleteOptions> answer;

    // The window itself is the key of the registration, so messages of another window would not
    // mix into this log.
    explicit EditorStandIn(SuggestionWindow *window) { MessageCenter::registerForMessage(this, fw::Variant(window)); }
    void receiveMessage(const std::shared_ptr<Message> &msg) override
    {
        const auto code = msg->Info(1).toInteger();
        const fw::Variant argument = msg->Info(2);
        // A nil argument adds nothing, while an empty text still adds the blank: that is how a
        // request logs as "2" and an empty choice as "4 ".
        QString line = QString::number(code);
        if (argument.type() == fw::Variant::Type::Boolean)
            line += argument.toBool() ? QStringLiteral(" True") : QStringLiteral(" False");
        else if (!argument.isNil())
            line += QLatin1Char(' ') + argument.toString();
        log << line;
        // The reply goes back inside the message, in slot 3, so it is there as soon as the send
        // returns. While `answer` is unset, a null pointer is handed over, which stands for having
        // no options object.
        if (code == SuggestionWindow::kOptionsRequest)
            msg->AddInfo(3, fw::Variant(answer));
    }
};

// A window opened at 40, 50 with three options, as the editor opens it; the log starts
// empty after the opening request.
struct OpenWindow {
    // The pointer turns null when the window deletes itself after closing, which the tests wait
    // for. It is declared before `editor`, whose initializer needs it.
    QPointer<SuggestionWindow> window = new SuggestionWindow;
    EditorStandIn editor{window};

    OpenWindow()
    {
        // Must come before show(): a window that gets no options stays hidden.
        editor.answer = optionsOf({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
        window->show(40, 50);
        editor.log.clear();
    }
    ~OpenWindow() { delete window.data(); }
    QListWidget *list() const { return window->optionList; }
};

} // namespace

// Qt Test runs each private slot as a test; one whose name ends in _data is run before its
// namesake and supplies the rows that QFETCH reads.
class TestSuggestionWindow : public QObject {
    Q_OBJECT
private slots:
    void showLoadsPlacesAndFocuses()
    {
        fw::FakeDesktop desktop;
        OpenWindow w;
        QVERIFY(w.window->isVisible());
        QVERIFY(w.window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.list()->count(), 3);
        QCOMPARE(w.list()->currentRow(), 0);
        QCOMPARE(w.window->pos(), QPoint(40, 50));
        // By the figures of the height table below, three rows need 3 * 14 + 4 = 46 pixels, less
        // than the minimum of 64.
        QCOMPARE(w.window->height(), SuggestionWindow::kMinimumSize); // 3 rows fit in less
        // Activation comes from the window system some time after show(), and the application has
        // a focus widget only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(w.window));
        QCOMPARE(QApplication::focusWidget(), w.list());
    }

    void showWithoutOptionsStaysHidden()
    {
        QPointer<SuggestionWindow> window = new SuggestionWindow;
        EditorStandIn editor(window);
        window->show(10, 10);
        QCOMPARE(editor.log, QStringList{QStringLiteral("2")});
        QVERIFY(!window->isVisible());
        QCOMPARE(window->optionList->count(), 0);
        // Still the size from before any load: loading even an empty list would have set the
        // height to 64.
        QCOMPARE(window->size(), QSize(120, 300));
        delete window.data();
    }

    // The key table, with real key presses on the list; the second row is selected first.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("rowAfter");
        // Code 1 is the cancel, with True when a key caused it. The list is not loaded again, so
        // the row stays at 1.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << QStringList{"1 True"} << true << 1;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << QStringList{"1 True"} << true << 1;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << QStringList{"1 True"} << true << 1;
        // Code 4 carries the text of the selected row, here row 1.
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << QStringList{"4 beta"} << true << 1;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 0 << QStringList{"4 beta"} << true << 1;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << QStringList{"4 beta"} << true << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << QStringList{"4 beta"} << true << 1;
        // Arrows are the list's own: nothing is sent, the selection moves.
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << QStringList{} << false << 2;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << QStringList{} << false << 0;
        // Anything else goes to the editor and the list is loaded anew (first row selected).
        QTest::newRow("letter") << int(Qt::Key_X) << 0 << QStringList{"3 x", "2"} << false << 0;
        // The modifier changes nothing: the same text is sent and the options are asked for again.
        QTest::newRow("Ctrl+letter") << int(Qt::Key_X) << int(Qt::ControlModifier) << QStringList{"3 x", "2"}
                                     << false << 0;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, log);
        QFETCH(bool, closes);
        QFETCH(int, rowAfter);
        OpenWindow w;
        // Starting from the middle row tells the outcomes apart: Down gives 2, Up or a fresh load
        // gives 0, and an untouched list stays at 1.
        w.list()->setCurrentRow(1);
        QTest::keyClick(w.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.editor.log, log);
        QCOMPARE(w.list()->currentRow(), rowAfter);
        QVERIFY(w.window); // never at once
        // Deletion is left to the event loop, which the waiting macro keeps running; a plain check
        // would still find the window.
        if (closes)
            QTRY_VERIFY_WITH_TIMEOUT(w.window.isNull(), 2000);
        else
            QVERIFY(w.window->isVisible());
    }

    // Decided once: what the first of cancel and submit sent is all that is ever sent.
    void decidesOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("Escape, then the focus goes") << "escape" << QStringList{"1 True"};
        // False marks a cancel by loss of focus, True one by key, so the log also shows which of
        // the two came first.
        QTest::newRow("the focus goes, then Escape") << "focus" << QStringList{"1 False"};
        QTest::newRow("Return, then the focus goes") << "return" << QStringList{"4 alpha"};
        QTest::newRow("a click, then Return") << "click" << QStringList{"4 gamma"};
    }
    void decidesOnce()
    {
        QFETCH(QString, first);
        QFETCH(QStringList, log);
        OpenWindow w;
        // A window that was never active cannot lose the focus, so the later step would test
        // nothing.
        QVERIFY(QTest::qWaitForWindowActive(w.window));
        auto loseFocus = [&] {
            // Another window comes to the front.
            QWidget other;
            other.show();
            other.activateWindow();
            // Waiting runs the event loop, which may delete the window meanwhile; the null check
            // has to come before list() is used.
            QTRY_VERIFY(!w.window || !w.list()->hasFocus());
        };
        if (first == QLatin1String("escape")) {
            QTest::keyClick(w.list(), Qt::Key_Escape);
            loseFocus();
        } else if (first == QLatin1String("focus")) {
            loseFocus();
            QTest::keyClick(w.list(), Qt::Key_Escape);
        } else if (first == QLatin1String("return")) {
            QTest::keyClick(w.list(), Qt::Key_Return);
            loseFocus();
        } else {
            // visualRect() gives viewport coordinates, so the click has to go to the viewport and
            // not to the list. Row 2 is "gamma".
            const QRect row = w.list()->visualRect(w.list()->model()->index(2, 0));
            QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, row.center());
            QTest::keyClick(w.list(), Qt::Key_Return);
        }
        QCOMPARE(w.editor.log, log);
        QTRY_VERIFY_WITH_TIMEOUT(w.window.isNull(), 2000);
        // Compared again after the deletion, because hiding and destroying the window also take
        // the focus away and must not send a second message.
        QCOMPARE(w.editor.log, log);
    }

    // Nothing selected: the choice is still sent, as an empty text.
    void returnWithoutSelectionSendsEmptyChoice()
    {
        OpenWindow w;
        // This leaves row 0 current but unselected. A choice taken from the current row would send
        // "alpha" instead.
        w.list()->clearSelection();
        QTest::keyClick(w.list(), Qt::Key_Return);
        QCOMPARE(w.editor.log, QStringList{QStringLiteral("4 ")});
    }

    void narrowing_data()
    {
        QTest::addColumn<QStringList>("answer"); // "nil" for no options object
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("rows");
        QTest::newRow("fewer options") << QStringList{"beta"} << QStringList{"3 b", "2"} << 1;
        // Without an options object the old three rows stay in place and the window cancels; an
        // empty object, in the next row, clears the list first.
        QTest::newRow("no options object") << QStringList{"nil"} << QStringList{"3 b", "2", "1 True"} << 3;
        QTest::newRow("empty options") << QStringList{} << QStringList{"3 b", "2", "1 True"} << 0;
    }
    void narrowing()
    {
        QFETCH(QStringList, answer);
        QFETCH(QStringList, log);
        QFETCH(int, rows);
        OpenWindow w;
        // Swapped only after the window has opened, so it answers the second request, the one the
        // typed letter causes.
        w.editor.answer = answer == QStringList{"nil"} ? nullptr : optionsOf(answer);
        QTest::keyClick(w.list(), Qt::Key_B);
        QCOMPARE(w.editor.log, log);
        QCOMPARE(w.list()->count(), rows);
        // A log of two lines means that the list was loaded anew without a cancel; only then must
        // the first row be selected.
        if (rows > 0 && log.size() == 2)
            QCOMPARE(w.list()->currentRow(), 0);
    }

    void heightFollowsRowsUpToHalfTheScreen_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("height");
        // The rows would need 564 pixels, but half of the 800 pixel screen is the limit. Ten rows
        // stay below it with 10 * 14 + 4 = 144, and one row needs 18, which is raised to 64.
        QTest::newRow("40 rows, 800 px screen") << 40 << 400; // not 40 * 14 + 4 = 564
        QTest::newRow("10 rows") << 10 << 144;
        QTest::newRow("1 row: the minimum") << 1 << 64;
        QTest::newRow("none: the minimum") << 0 << 64;
    }
    void heightFollowsRowsUpToHalfTheScreen()
    {
        QFETCH(int, options);
        QFETCH(int, height);
        fw::FakeDesktop desktop;
        desktop.screen = QSize(1280, 800);
        SuggestionWindow window;
        // The window lives on the stack, so Qt must not delete it on close.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.loadSuggestions(optionsOf(numbered(options))->Options);
        QCOMPARE(window.height(), height);
        QCOMPARE(window.optionList->count(), options);
        QCOMPARE(window.optionList->currentRow(), options > 0 ? 0 : -1);
    }

    void widthGrowsForWideOptionsOnly()
    {
        SuggestionWindow window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.loadSuggestions(optionsOf({QStringLiteral("short")})->Options);
        QCOMPARE(window.width(), 120);
        const QString wide(60, QLatin1Char('W'));
        const double pixels = QFontMetricsF(window.font()).horizontalAdvance(wide);
        // Guards the test itself: with a narrower text the width would stay at 120 and the growth
        // would go unchecked.
        QVERIFY(pixels > 120);
        window.loadSuggestions(optionsOf({QStringLiteral("a"), wide, QStringLiteral("b")})->Options);
        QCOMPARE(window.width(), int(pixels + 10));
        window.loadSuggestions(optionsOf({QStringLiteral("short")})->Options);
        // The width never shrinks back on a load of shorter options.
        QCOMPARE(window.width(), int(pixels + 10));
    }

    // The window's bottom stays on the screen's bottom edge; the left stays where asked.
    void showNearTheBottom_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("top");
        QTest::newRow("fits") << 600 << 600;
        // 656 + 144 = 800, so the bottom lies exactly on the screen edge and nothing moves. From
        // 750 it would reach 894, so the top is pulled up to 656.
        QTest::newRow("just fits") << 656 << 656;
        QTest::newRow("would pass the bottom") << 750 << 800 - 144;
    }
    void showNearTheBottom()
    {
        QFETCH(int, y);
        QFETCH(int, top);
        fw::FakeDesktop desktop;
        desktop.screen = QSize(1280, 800);
        QPointer<SuggestionWindow> window = new SuggestionWindow;
        EditorStandIn editor(window);
        // Ten rows give the height of 144 that the table counts on; the window must know it before
        // it can choose its top.
        editor.answer = optionsOf(numbered(10));
        window->show(70, y);
        QCOMPARE(window->height(), 144);
        QCOMPARE(window->pos(), QPoint(70, top));
        delete window.data();
    }
};

QTEST_MAIN(TestSuggestionWindow)
#include "tst_suggestionwindow.moc"
