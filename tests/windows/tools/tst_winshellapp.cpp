/*
 * Runs real shell commands through the tool window winShellApp and checks the text it shows, when
 * CLOSE becomes available and what happens to the processes. Tests put a command in the global
 * mSnippet::Snippet.ShellCommand, take the window from winShellApp::instance(), show it, and run
 * the event loop until CLOSE is enabled or the output they wait for has arrived. The command has
 * to be set before the window is shown, because the shell is already running right after show().
 * Since the window is shared through instance(), it must be closed and destroyed before the next
 * test takes a fresh one. The commands are POSIX shell lines, and process checks read /proc, so a
 * Linux system is needed.
 */
#include "app/mSnippet.h"
#include "controls/IntelliCanvas.h"
#include "controls/LabelButton.h"
#include "app/modSetari.h"
#include "framework/Fonts.h"
#include "tests/support/EventLoop.h"
#include "windows/tools/winShellApp.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

#include <signal.h>

namespace {

const QString kDone = QStringLiteral("Command completed successfully.");

// What one run shows: the area's text at the end, and whether the wait cursor was seen
// while the command ran.
struct Run {
    QString text;
    bool waitCursorSeen = false;
    bool closeEnabledEarly = false;
};

// The closed window has been destroyed (closing defers it to the event loop).
bool windowGone()
{
    // Spinning the event loop from a test function does not by itself deliver deferred deletes, so
    // they are sent explicitly here. Without this call a closed window could stay alive and the
    // wait would run to its limit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !winShellApp::existing();
}

// An enabled CLOSE button is the sign that the command has ended. The window is dereferenced, so
// this must not be called once windowGone() has returned true.
bool ended(winShellApp *w)
{
    return w->btnClose->isEnabled();
}

// Runs command in a fresh window, watching it every millisecond until "&CLOSE" is enabled
// (a generous limit: a loaded machine may be slow), then closes the window.
Run runCommand(const QString &command, int timeoutMs = 60000)
{
    mSnippet::Snippet.ShellCommand = command;
    Run run;
    winShellApp *w = winShellApp::instance();
    // On failure QVERIFY executes a plain return, which would not compile in a function that
    // returns a Run. The lambda gives it a void function to leave; the failure is recorded and
    // runCommand goes on.
    [&] {
        QVERIFY(w->txtResult->toPlainText().isEmpty());
        QVERIFY(!w->btnClose->isEnabled());
    }();
    w->show();
    QTimer watch;
    // Samples taken after the end are ignored, so waitCursorSeen speaks only about the time while
    // the command was running.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ended(w))
            return;
        if (QGuiApplication::overrideCursor())
            run.waitCursorSeen = true;
    });
    watch.start(1);
    // After a timeout the test is marked as failed with the command as its message, but the text
    // is still read and the window still closed, so the next test does not inherit it.
    [&] { QVERIFY2(testsupport::spinUntil([&] { return ended(w); }, timeoutMs), qPrintable(command)); }();
    watch.stop();
    run.text = w->txtResult->toPlainText();
    w->close();
    // Waits for the destruction, not just the closing, so that the next instance() call starts
    // with an empty text area and a disabled button.
    testsupport::spinUntil(windowGone);
    return run;
}

// text as the view shows it: a line longer than 10,000 characters goes on on the next line,
// never between the two halves of a pair.
QString inLines(const QString &text)
{
    QString out;
    qsizetype column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            out += u'\n';
            column = 0;
            continue;
        }
        // A character outside the basic plane takes two units and is moved as one piece.
        const qsizetype units = text[i].isHighSurrogate() ? 2 : 1;
        // The break goes in before a character that would not fit. At column 9999 a single unit
        // makes exactly 10000 and stays, while a pair would make 10001 and starts the next line. A
        // line of exactly 10000 followed by a line end therefore gets no extra break.
        if (column + units > 10000) {
            out += u'\n';
            column = 0;
        }
        out += text.mid(i, units);
        column += units;
        // Skips the second half of a pair; the loop's own increment covers the first unit.
        i += units - 1;
    }
    return out;
}

// Length in UTF-16 units without the line end; empty text gives 0.
qsizetype longestLine(const QString &text)
{
    qsizetype longest = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        longest = std::max(longest, line.size());
    return longest;
}

// The process is gone or a zombie waiting to be reaped.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The line has the form "812 (sleep) Z ...", with the state letter after the name in
    // parentheses. The name may itself contain a parenthesis, so the last one is searched for.
    // Here it is at index 10 and the state at 12. If the process vanishes between open and read,
    // nothing is found and it counts as gone.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// Turns the mouse wheel over the area, notch by notch: up, or down when notches is negative.
void wheel(QPlainTextEdit *area, int notches)
{
    QWidget *viewport = area->viewport();
    const QPointF at(viewport->width() / 2, viewport->height() / 2);
    for (int i = 0; i < std::abs(notches); ++i) {
        // An angle delta of 120 is one standard wheel notch. The events are posted, so the view
        // moves only when the event loop next runs, and the queue takes ownership of them, which
        // is why they are created with new.
        auto *event = new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::postEvent(viewport, event);
    }
}

} // namespace

// Qt Test calls the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot it is named after.
class TestWinShellApp : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test and each data row. It catches an override cursor left behind, which
    // would affect the whole application, and a window that outlived its test. It also finishes
    // the destruction for tests that close the window without waiting for it.
    void cleanup()
    {
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(windowGone());
    }

    void endsWithHowTheCommandEnded_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("printsSomething");
        // The window puts two line ends between the output and the closing message whether or not
        // the output ends its last line. So "a\nb" is followed by two line ends, and "a\n" in the
        // next row shows three in a row.
        QTest::newRow("no line end at the end") << "printf 'a\\nb'" << "a\nb\n\n" + kDone << true;
        QTest::newRow("line end at the end") << "printf 'a\\n'" << "a\n\n\n" + kDone << true;
        QTest::newRow("prints nothing") << "true" << "\n\n" + kDone << false;
        QTest::newRow("error stream shown") << "echo oops >&2" << "oops\n\n\n" + kDone << true;
        QTest::newRow("exit status") << "exit 3" << QStringLiteral("\n\nCommand failed with exit code 3.") << false;
        // The shell kills itself, so it ends by a signal and has no exit code to report.
        QTest::newRow("killed") << "kill -KILL $$" << QStringLiteral("\n\nCommand crashed.") << false;
        // 127 is the shell's status for a command it cannot find. Its own error text is discarded,
        // because the error stream would otherwise appear in the area.
        QTest::newRow("no such command") << "no-such-command-here 2>/dev/null"
                                         << QStringLiteral("\n\nCommand failed with exit code 127.") << false;
        // cat returns only at the end of its input. If the window left the input open, this row
        // would hang until the timeout.
        QTest::newRow("input ends at once") << "cat; echo after" << "after\n\n\n" + kDone << true;
    }
    void endsWithHowTheCommandEnded()
    {
        QFETCH(QString, command);
        QFETCH(QString, shown);
        QFETCH(bool, printsSomething);
        const Run run = runCommand(command);
        QCOMPARE(run.text, shown);
        // Rows that print are not checked here, since polling can miss a cursor shown for a
        // moment; waitCursorFromFirstOutputUntilTheEnd covers them with a slow command.
        if (!printsSomething)
            QVERIFY(!run.waitCursorSeen);
    }

    void waitCursorFromFirstOutputUntilTheEnd()
    {
        mSnippet::Snippet.ShellCommand = QStringLiteral("sleep 0.2; printf x; sleep 0.5; printf y");
        winShellApp *w = winShellApp::instance();
        w->show();
        // 100 ms falls inside the 0.2 s of silence before the first output, when the normal cursor
        // must still be showing.
        testsupport::spinFor(100);
        QVERIFY(!QGuiApplication::overrideCursor());
        // Seeing exactly "x" places the following checks in the 0.5 s pause before "y", with
        // output shown and the command still running.
        QVERIFY(testsupport::spinUntil([&] { return w->txtResult->toPlainText() == QLatin1String("x"); }));
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QVERIFY(!w->btnClose->isEnabled());
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(w->txtResult->toPlainText(), "xy\n\n" + kDone);
        w->close();
        testsupport::spinUntil(windowGone);
    }

    void outputArrivesWhole_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output");
        QTest::newRow("300 KB without line ends") << "head -c 300000 /dev/zero | tr '\\0' 'x'"
                                                  << QString(300000, QLatin1Char('x'));
        // The two bytes form one UTF-8 character. The pause lets them arrive in separate reads, so
        // the first has to be held back until the second is there.
        QTest::newRow("character split across reads") << "printf '\\303'; sleep 0.3; printf '\\251'"
                                                       << QStringLiteral("\u00E9");
        // "echo " takes 5 bytes, and 5 + 11995 = 12000. The printed line is also over the 10,000
        // limit, so it is expected in two lines.
        const QString letters(11995, QLatin1Char('a'));
        QTest::newRow("12000-byte command") << "echo " + letters << letters + "\n";
        // Bytes that are not valid UTF-8 appear as the Latin-1 character of the same value, while
        // the valid pair between them is still decoded as one character.
        QTest::newRow("bytes outside UTF-8") << "printf 'caf\\351 \\303\\251 \\377'"
                                             << QStringLiteral("caf\u00E9 \u00E9 \u00FF");
        // A CR at the end of a read cannot be judged until the next byte is known. Taken as a line
        // end at once, it would give an empty line between a and b.
        QTest::newRow("CR LF split across reads") << "printf 'a\\r'; sleep 0.3; printf '\\nb\\r\\n'"
                                                  << QStringLiteral("a\nb\n");
        // The first two bytes of a three-byte sequence whose last byte does not come. At the end
        // of the output they must be shown one by one, not dropped.
        QTest::newRow("sequence cut by the end") << "printf 'x\\342\\202'" << QStringLiteral("x\u00E2\u0082");
    }
    void outputArrivesWhole()
    {
        QFETCH(QString, command);
        QFETCH(QString, output);
        QCOMPARE(runCommand(command).text, inLines(output) + "\n\n" + kDone);
    }

    // Long lines reach the view in lines of at most 10,000 characters, and nothing is lost or
    // changed at the breaks: characters of several bytes and CR LF split across reads (written
    // in pieces of an odd size) stay whole.
    void longLinesAreBrokenAndKeptWhole()
    {
        QTemporaryDir dir;
        // The single "b" makes a pair meet the limit. Each group below is 1+1+1+2 = 5 units, so
        // without it 2000 groups would fill a line exactly. With it, 1999 groups end at column
        // 9996, three more characters reach 9999, and the pair no longer fits.
        QByteArray bytes = "b";
        for (int i = 0; i < 3000; ++i)
            bytes += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // aé€😀
        // Covers both kinds of line end: CR LF before the x's and a lone CR after them. The 25000
        // x's become lines of 10000, 10000 and 5000.
        bytes += "\r\n" + QByteArray(25000, 'x') + "\r";
        for (int i = 0; i < 10000; ++i)
            bytes += "\xC3\xBC"; // ü, a line of exactly 10,000
        bytes += "\r\n\xC3\xBCnd";
        QFile file(dir.filePath("out"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        // A group is 10 bytes long, so block ends move through it. The first block holds "b", 409
        // whole groups, an "a" and the first byte of the next two-byte character.
        const Run run = runCommand(QStringLiteral("dd if='%1' bs=4093 status=none").arg(file.fileName()));
        QString original = QString::fromUtf8(bytes);
        // CR LF is replaced first; in the other order each CR LF would become two line ends.
        original.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        // Removes the two line ends and the completion line, leaving the output alone.
        const QString shown = run.text.chopped(kDone.size() + 2);
        QCOMPARE(longestLine(shown), 10000);
        QCOMPARE(shown, inLines(original));
        // The pair at the 10,000th place went on to the next line whole.
        QCOMPARE(shown.split(u'\n').first().size(), 9999);
        QCOMPARE(run.text.right(kDone.size() + 2), "\n\n" + kDone);
    }

    // Output without end: the view keeps the last lines, says that earlier output was cut,
    // and the window goes on answering while it arrives.
    void endlessOutputIsCutAndTheWindowAnswers()
    {
        mSnippet::Snippet.ShellCommand = QStringLiteral("yes | head -c 20000000");
        winShellApp *w = winShellApp::instance();
        w->show();
        // Other events are served while the output arrives, and the output shows before it ends.
        int ticksWhileRunning = 0;
        bool shownBeforeTheEnd = false;
        QTimer tick;
        // The ticks come from the same event loop that brings the output in, so a window that
        // blocked while reading would leave the count near zero.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (ended(w))
                return;
            ++ticksWhileRunning;
            shownBeforeTheEnd = shownBeforeTheEnd || !w->txtResult->document()->isEmpty();
        });
        tick.start(10);
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }, 120000));
        tick.stop();
        QVERIFY2(ticksWhileRunning >= 3, qPrintable(QString::number(ticksWhileRunning)));
        QVERIFY(shownBeforeTheEnd);

        const QStringList lines = w->txtResult->toPlainText().split(u'\n');
        QCOMPARE(lines.first(), winShellApp::kOutputCut);
        // The view keeps 10,000 lines of output, and the empty line after the last "y\n" is one of
        // them, which leaves 9999 with a "y".
        QCOMPARE(lines.count(QStringLiteral("y")), 9999);
        // One line for the notice, 10,000 of output, then an empty line and the completion line:
        // 10,003.
        QCOMPARE(lines.size(), 1 + 10000 + 2);
        QCOMPARE(lines.last(), kDone);
        w->close();
        testsupport::spinUntil(windowGone);
    }

    // While the command runs, a batch adds a bounded piece to the view, however far the output
    // is ahead of it; the end shows the rest at once, then the line telling how it ended.
    void batchesAddBoundedPieces()
    {
        mSnippet::Snippet.ShellCommand = QStringLiteral("head -c 30000000 /dev/zero | tr '\\0' x");
        winShellApp *w = winShellApp::instance();
        QList<int> added; // while the command runs
        // contentsChange reports how many characters each edit adds, so each piece is measured as
        // it enters the document. With w as context the connection ends with the window.
        QObject::connect(w->txtResult->document(), &QTextDocument::contentsChange, w, [&](int, int, int chars) {
            // What is added after the process has ended is left out, because the remaining output
            // is then shown in one piece that may be larger.
            if (w->TheShell->state() == QProcess::Running)
                added << chars;
        });
        w->show();
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }, 120000));
        QVERIFY(!added.isEmpty());
        const int largest = *std::max_element(added.cbegin(), added.cend());
        QVERIFY2(largest <= 256 * 1024, qPrintable(QString::number(largest)));
        const QString text = w->txtResult->toPlainText();
        QVERIFY(text.startsWith(winShellApp::kOutputCut + "\n"));
        // The kept output is exactly 1048576 characters, line breaks included. Around it come the
        // notice with its line end and the two line ends before the completion line.
        QCOMPARE(text.size(), winShellApp::kOutputCut.size() + 1 + 1048576 + 2 + kDone.size());
        w->close();
        testsupport::spinUntil(windowGone);
    }

    void longLineIsCutToItsEnd()
    {
        const Run run = runCommand(QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' x; printf end"), 60000);
        // Lines are broken before the text is cut, so breaks count from the start of the output,
        // not from the cut. "end" stands alone on the last line, 104 full lines of 10001 with
        // their line ends precede it, and the first kept line is a remainder of 8468 x's.
        QCOMPARE(run.text, winShellApp::kOutputCut + "\n" + inLines(QString(3000000, u'x') + "end").right(1048576)
                               + "\n\n" + kDone);
    }

    // The view follows the output to its end, the completion line included, unless the user
    // has scrolled up.
    void viewFollowsTheEndUnlessScrolledUp()
    {
        QTemporaryDir dir;
        const QString go = dir.filePath("go");
        // The file "go" acts as a gate: the shell prints 300 lines, then waits until the file
        // exists. The test can thus scroll at a known point, with more output still to come.
        mSnippet::Snippet.ShellCommand =
            QStringLiteral("seq 1 300; while [ ! -e '%1' ]; do sleep 0.05; done; seq 301 600").arg(go);
        winShellApp *w = winShellApp::instance();
        w->show();
        // The scroll range depends on the real size of the view, so the window has to be on screen
        // before the bar is read.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QScrollBar *bar = w->txtResult->verticalScrollBar();
        QVERIFY(testsupport::spinUntil([&] { return w->txtResult->toPlainText().endsWith("300\n"); }));
        QVERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());

        wheel(w->txtResult, 300); // up, well past the top
        QTRY_COMPARE(bar->value(), 0);
        // Opening for writing creates the file, which releases the second half of the output.
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }));
        QVERIFY(w->txtResult->toPlainText().endsWith("600\n\n\n" + kDone));
        QCOMPARE(bar->value(), 0);

        // Back at the end, it follows again.
        QFile::remove(go);
        // The gate must be shut again before the second window starts, or its command would run
        // straight through to 600.
        w->close();
        testsupport::spinUntil(windowGone);
        w = winShellApp::instance();
        w->show();
        bar = w->txtResult->verticalScrollBar();
        QVERIFY(testsupport::spinUntil([&] { return w->txtResult->toPlainText().endsWith("300\n"); }));
        wheel(w->txtResult, 300);
        QTRY_COMPARE(bar->value(), 0);
        wheel(w->txtResult, -300);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }));
        QCOMPARE(bar->value(), bar->maximum());
        // The bar counts lines here, so a maximum above 300 shows that the range grew with the
        // second half and that equality was not met at the old end.
        QVERIFY(bar->maximum() > 300);
        w->close();
        testsupport::spinUntil(windowGone);
    }

    void closeButtonAndItsKey()
    {
        QTemporaryDir dir;
        const QString go = dir.filePath("go");
        mSnippet::Snippet.ShellCommand = QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done; echo done").arg(go);
        winShellApp *w = winShellApp::instance();
        QCOMPARE(w->btnClose->text(), QStringLiteral("CLOSE"));
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The command is still waiting for the file, so CLOSE is disabled and its key must do
        // nothing. The short spin that follows gives a wrongly accepted key time to close the
        // window.
        QTest::keyClick(w->txtResult, Qt::Key_C, Qt::AltModifier);
        testsupport::spinFor(100);
        QVERIFY(winShellApp::existing());
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }));
        // The same key, sent to the text area and not to the button, closes the window once the
        // command has ended.
        QTest::keyClick(w->txtResult, Qt::Key_C, Qt::AltModifier);
        QVERIFY(testsupport::spinUntil(windowGone));
    }

    // What the command left running after its shell ended goes with the window.
    void closingEndsWhatTheShellLeftRunning()
    {
        // The shell prints the number of its background process and exits at once. The sleep still
        // holds the output open, so the end must be recognised by the shell's exit and not by the
        // output closing.
        mSnippet::Snippet.ShellCommand = QStringLiteral("sleep 1000 & echo $!");
        winShellApp *w = winShellApp::instance();
        w->show();
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }));
        const qint64 sleeper = w->txtResult->toPlainText().section(u'\n', 0, 0).toLongLong();
        QVERIFY(sleeper > 0);
        // The process has to be alive before the click; otherwise its absence afterwards would
        // prove nothing about closing.
        QVERIFY(!processGone(sleeper));
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
        QVERIFY(testsupport::spinUntil(windowGone));
        QVERIFY(testsupport::spinUntil([&] { return processGone(sleeper); }));
    }

    void escapeEndsARunningCommand()
    {
        // wait keeps the shell running beside its child, so Escape has two processes to end.
        mSnippet::Snippet.ShellCommand = QStringLiteral("sleep 100 & echo $!; wait");
        winShellApp *w = winShellApp::instance();
        w->show();
        // Taken while the window exists, because the process object is reached through it and the
        // number is needed after it has gone.
        const qint64 shell = w->TheShell->processId();
        QVERIFY(testsupport::spinUntil([&] { return w->txtResult->toPlainText().endsWith('\n'); }));
        const qint64 sleeper = w->txtResult->toPlainText().trimmed().toLongLong();
        QVERIFY(sleeper > 0);
        QVERIFY(!processGone(sleeper));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(testsupport::spinUntil(windowGone));
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(testsupport::spinUntil([&] { return processGone(shell) && processGone(sleeper); }));
    }

    void termIgnoredIsKilledLater()
    {
        mSnippet::Snippet.ShellCommand = QStringLiteral("trap '' TERM; echo ready; while :; do sleep 0.1; done");
        winShellApp *w = winShellApp::instance();
        w->show();
        const qint64 shell = w->TheShell->processId();
        // "ready" is printed after the trap is set. Closing earlier could let TERM end the shell
        // before it ignores the signal.
        QVERIFY(testsupport::spinUntil([&] { return w->txtResult->toPlainText().startsWith("ready"); }));
        w->close();
        // One second lies inside the 3 s grace, so the shell must still be there; the next wait
        // allows five more seconds for the kill.
        testsupport::spinFor(1000);
        QVERIFY(!processGone(shell));
        QVERIFY(testsupport::spinUntil([&] { return processGone(shell); }, 5000));
    }

    void modalOverItsParentUntilClosed()
    {
        QWidget parent;
        parent.resize(900, 700);
        parent.show();
        QStringList seen;
        for (const QString &word : {QStringLiteral("first"), QStringLiteral("second")}) {
            mSnippet::Snippet.ShellCommand = "echo " + word;
            winShellApp *w = winShellApp::instance();
            // Queued before the window is shown, so these steps run from the event loop while it
            // is open. The second round checks that a new window can be opened over the same
            // parent and runs the new command.
            QTimer::singleShot(0, [&] {
                QCOMPARE(w->windowModality(), Qt::WindowModal);
                QVERIFY(testsupport::spinUntil([&] { return ended(w); }));
                seen << w->txtResult->toPlainText();
                QTest::mouseClick(w->btnClose, Qt::LeftButton);
            });
            w->ShowModalWithin(&parent);
            QVERIFY(testsupport::spinUntil(windowGone));
        }
        QCOMPARE(seen, (QStringList{"first\n\n\n" + kDone, "second\n\n\n" + kDone}));
    }

    // Quitting does not wait for the 3 s grace: every command group is killed before the
    // program ends, whether its window was closed or is still open.
    void quitKillsTheCommandsAtOnce_data()
    {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("window closed just before") << true;
        QTest::newRow("window still open") << false;
    }
    void quitKillsTheCommandsAtOnce()
    {
        QFETCH(bool, closedFirst);
        // The sleep is started after the trap and inherits the ignored TERM, so neither process
        // would end on a polite request.
        mSnippet::Snippet.ShellCommand =
            QStringLiteral("trap '' TERM; sleep 1000 & echo $!; while :; do sleep 0.1; done");
        // The window may be destroyed while the event loop runs. The guarded pointer then becomes
        // null, and the later close is skipped.
        QPointer<winShellApp> w = winShellApp::instance();
        w->show();
        const qint64 shell = w->TheShell->processId();
        QVERIFY(testsupport::spinUntil([&] { return w->txtResult->toPlainText().endsWith('\n'); }));
        const qint64 sleeper = w->txtResult->toPlainText().trimmed().toLongLong();
        QVERIFY(sleeper > 0);
        if (closedFirst)
            w->close();
        // A quit requested before exec() has started has no effect, so it is queued to run inside
        // the loop.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        // No event loop runs from here: only the kill made at quit can end them.
        for (int i = 0; i < 1000 && !(processGone(shell) && processGone(sleeper)); ++i)
            QThread::msleep(20);
        // The loop above waits at most 1000 x 20 ms = 20 s, and sleeping delivers no events, so a
        // timer in this program cannot do the killing. A killed shell may remain a zombie here,
        // which processGone accepts.
        QVERIFY(processGone(shell));
        QVERIFY(processGone(sleeper));
        if (w)
            w->close();
        QVERIFY(testsupport::spinUntil(windowGone));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The output uses the editor's font, or the same fixed-width stand-in as the viewer.
    void outputFontIsFixedWidth_data()
    {
        QTest::addColumn<QString>("editorFont");
        QTest::newRow("not installed") << "Arial Not Installed Here";
        QTest::newRow("none") << "";
    }
    void outputFontIsFixedWidth()
    {
        QFETCH(QString, editorFont);
        // The settings are global, so a copy is kept for restoring.
        const strucSetari kept = modSetari::Setari;
        modSetari::Setari.setEditorFont(editorFont);
        modSetari::Setari.EditorFontSize = 13;
        mSnippet::Snippet.ShellCommand = QStringLiteral("true");
        QPointer<winShellApp> w = winShellApp::instance();
        w->show();
        const QFontInfo shown(w->txtResult->font());
        // Restored before the comparisons, since a failing one leaves the function at once and
        // would pass the changed font on to later tests.
        modSetari::Setari = kept;
        // QFontInfo describes the font really used, not the one asked for, so a missing family
        // shows up as its replacement.
        QCOMPARE(shown.family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
        QCOMPARE(shown.family(), fw::installedFontOrFixed(editorFont));
        QVERIFY(shown.fixedPitch());
        QCOMPARE(w->txtResult->font().pixelSize(), 13);
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }, 60000));
        w->close();
        QVERIFY(testsupport::spinUntil(windowGone));
    }

    void resizingKeepsCloseAtTheBottomRight()
    {
        mSnippet::Snippet.ShellCommand = QStringLiteral("true");
        winShellApp *w = winShellApp::instance();
        w->show();
        QCOMPARE(w->size(), QSize(629, 358));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        w->resize(829, 458);
        // The window grew by 200 x 100, and the new layout may arrive with later events, so the
        // width is waited for. The area is 12 narrower and 43 lower in height than the window.
        QVERIFY(testsupport::spinUntil([&] { return w->txtResult->width() == 817; }));
        QCOMPARE(w->txtResult->height(), 415);
        QCOMPARE(w->IntelliCanvas1->geometry(), QRect(0, 428, 829, 30));
        // The strip ends at 428 + 30 = 458, the window's bottom. The button starts 5 below the
        // strip's top and 120 from the right edge, measured in window coordinates whatever its
        // direct parent is.
        QCOMPARE(w->btnClose->mapTo(w, QPoint(0, 0)), QPoint(709, 433));
        QVERIFY(testsupport::spinUntil([&] { return ended(w); }));
        w->close();
        testsupport::spinUntil(windowGone);
    }
};

int main(int argc, char **argv)
{
    // Widgets, fonts and cursors need the application object, so it is created before the test
    // object and outlives it.
    QApplication app(argc, argv);
    TestWinShellApp test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_winshellapp.moc"
