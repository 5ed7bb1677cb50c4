// The multiple-files import sheet against a real encrypted database and real files: what each
// stored row holds, an insert refused half-way and the retry, Cancel, no category.

#include "tests/support/SnippetDatabase.h"

#include "app/modExtra.h"
#include "controls/OKCancelControl.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "windows/editing/winDroppedFiles.h"

#include "app/FileText.h"
#include "tests/support/EventLoop.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The cases share one path: file() puts real files on disk, their paths go into
// modExtra::arDroppedFiles, and instance() is asked for after that. A click on OK starts the
// import, which runs on the event loop, so results are looked at after a wait on importing() or on
// the window's deletion. init() and cleanup() renew the database, the main window and the global
// list round each case.
class TestWinDroppedFiles : public QObject {
    Q_OBJECT

    std::optional<testsupport::SnippetDatabase> fixture;
    // Parent for ShowModalWithin(); cleanup() resets it after the sheet itself has been deleted.
    std::unique_ptr<QWidget> mainWindow;

    static Database &db() { return testsupport::SnippetDatabase::db(); }
    static qint64 snippetCount() { return testsupport::SnippetDatabase::count("tblSnippets"); }
    // A reference into the fixture, so it must not be kept beyond fixture.reset().
    QList<fw::MessageDialog> &messages() { return fixture->dialogs.shown; }

    QString dropped(const QString &name) const { return fixture->dir.filePath("drop/" + name); }

    // A file to drop, holding bytes.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dropped(name);
        // dropped({}) yields the path "drop/", so the folder is made on the first call; mkpath()
        // also succeeds when it is already there.
        QDir().mkpath(dropped({}));
        QFile f(path);
        // A failed open or a short write gives an empty path instead of a half-written file. On
        // success the file is closed, and so flushed, when f goes out of scope.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Reads the names by ascending SnipID, which the cases take as the order of insertion, so the
    // list can be compared directly with the order of the drop.
    static QStringList storedNames()
    {
        QStringList names;
        auto rows = db().select("SELECT Name FROM tblSnippets ORDER BY SnipID");
        for (; !rows->eof(); rows->moveNext())
            names << rows->field("Name").stringValue();
        return names;
    }

    static void clickOK(winDroppedFiles *w) { QTest::mouseClick(w->OKCancelControl1->RightButton(), Qt::LeftButton); }

    // Runs the deletions put off with deleteLater(). Without it a closed window could still be
    // found by existing() until a later turn of the event loop.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void init()
    {
        fixture.emplace();
        QVERIFY(fixture->isOpen());
        // The ids follow from the order of these two inserts: One gets 1 and Two gets 2. Cases
        // below compare CatID with those numbers.
        QVERIFY(db().execute("INSERT INTO tblCategories (Name, sID) VALUES ('One', NULL)"));
        QVERIFY(db().execute("INSERT INTO tblCategories (Name, sID) VALUES ('Two', 1)"));
        mainWindow = std::make_unique<QWidget>();
        mainWindow->show();
        modExtra::arDroppedFiles.clear();
    }

    void cleanup()
    {
        // The sheet goes first, while the database and the recorded dialogs it works with still
        // exist; existing() may be null here, which delete accepts.
        delete winDroppedFiles::existing();
        settle();
        mainWindow.reset();
        modExtra::arDroppedFiles.clear();
        fixture.reset();
    }

    void opensWithCategoriesAndSyntaxes()
    {
        winDroppedFiles *w = winDroppedFiles::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Multiple files operation"));
        QCOMPARE(w->size(), QSize(441, 200));
        QCOMPARE(w->popCategories->count(), 2);
        QCOMPARE(w->popCategories->itemText(0), QStringLiteral("One"));
        QCOMPARE(w->popCategories->currentIndex(), 0);
        QCOMPARE(w->popSyntaxes->currentText(), QStringLiteral("None"));
        // findText() gives -1 when nothing matches and row 0 is None, so a result above 0 means
        // Python is present as a real choice.
        QVERIFY(w->popSyntaxes->findText(QStringLiteral("Python")) > 0);
        QCOMPARE(w->OKCancelControl1->RightButton()->text(), QStringLiteral("OK"));
    }

    void storesEveryFileInOrder()
    {
        // The three files cover spaces round a name, a single quote in both name and content, and
        // UTF-8 text with a tab and a lone CR at which no line end may be rewritten.
        modExtra::arDroppedFiles = {file(" b.txt ", "line 1\r\nline 2\r\n"), file("it's.txt", "it's\n"),
                                    file("c.txt", "caf\xc3\xa9\tx\rend")};
        winDroppedFiles *w = winDroppedFiles::instance();
        modExtra::PopupSetText(w->popCategories, QStringLiteral("Two"));
        modExtra::PopupSetText(w->popSyntaxes, QStringLiteral("Python"));
        // ShowModalWithin() does not return until the sheet is done, so the click is queued
        // beforehand and runs inside its event loop. With w as context the timer dies with the
        // window.
        QTimer::singleShot(0, w, [w] { clickOK(w); });
        w->ShowModalWithin(mainWindow.get());
        settle();

        QVERIFY(!winDroppedFiles::existing());
        QVERIFY(modExtra::arDroppedFiles.isEmpty());
        QVERIFY(messages().isEmpty());
        // Content is cast to a blob so that the exact bytes are compared, line ends and encoding
        // included, without a conversion to QString in between.
        auto rows = db().select("SELECT *, CAST(Content AS BLOB) AS Bytes FROM tblSnippets ORDER BY SnipID");
        QCOMPARE(rows->recordCount(), 3);
        // A quote is stored as the token safe-single_quotes: "it's.txt" becomes "it" + token +
        // "s.txt". The spaces round " b.txt " are dropped.
        const QStringList names{"b.txt", "itsafe-single_quotess.txt", "c.txt"};
        const QList<QByteArray> contents{"line 1\r\nline 2\r\n", "itsafe-single_quotess\n", "caf\xc3\xa9\tx\rend"};
        for (int i = 0; i < 3; ++i, rows->moveNext()) {
            QCOMPARE(rows->field("Name").stringValue(), names[i]);
            QCOMPARE(rows->field("Bytes").value().toByteArray(), contents[i]);
            QCOMPARE(rows->field("CatID").integerValue(), 2);
            QCOMPARE(rows->field("Syntax").stringValue(), QStringLiteral("Python"));
            // Columns that a dropped file has no value for must be NULL and not an empty string;
            // the column's name is printed on failure.
            for (const char *column : {"Notes", "Tags", "Url", "ShellAppContent", "AttachedFileName", "AttachedFileContent"})
                QVERIFY2(rows->field(column).isNull(), column);
            QVERIFY(rows->field("DateCreated").dateValue().isValid());
            QCOMPARE(rows->field("DateLastAccess").stringValue(), rows->field("DateCreated").stringValue());
        }
    }

    void textThatIsNotUtf8IsTakenAsLatin1()
    {
        // The byte E9 followed by a space is no UTF-8 sequence, and C3 at the end of the second
        // file is a lead byte whose continuation is cut off. Both files are therefore read as
        // Latin-1: E9 becomes C3 A9, FF becomes C3 BF and C3 becomes C3 83.
        modExtra::arDroppedFiles = {file("latin.txt", "caf\xe9 \xff"), file("cut.txt", "ab\xc3")};
        // A QPointer, because the window deletes itself after a completed import and the wait
        // below looks for just that.
        QPointer<winDroppedFiles> w = winDroppedFiles::instance();
        w->show();
        clickOK(w);
        QTRY_VERIFY(!w);
        auto rows = db().select("SELECT CAST(Content AS BLOB) AS Bytes FROM tblSnippets ORDER BY SnipID");
        QCOMPARE(rows->field("Bytes").value().toByteArray(), QByteArray("caf\xc3\xa9 \xc3\xbf"));
        rows->moveNext();
        QCOMPARE(rows->field("Bytes").value().toByteArray(), QByteArray("ab\xc3\x83"));
    }

    void refusedInsertStopsAndRetryResumes()
    {
        for (int i = 1; i <= 5; ++i)
            modExtra::arDroppedFiles << file(QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
        // The trigger lets f1 and f2 in and aborts at f3, so the import meets a database error in
        // the middle of the list.
        QVERIFY(db().execute("CREATE TRIGGER refuse BEFORE INSERT ON tblSnippets WHEN NEW.Name = 'f3.txt' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        winDroppedFiles *w = winDroppedFiles::instance();
        w->show();
        clickOK(w);
        QTRY_VERIFY(!w->importing());
        // The two rows stored before the refusal stay, and f4 and f5 are not tried.
        QCOMPARE(storedNames(), (QStringList{"f1.txt", "f2.txt"}));
        QCOMPARE(messages().size(), 1);
        const fw::MessageDialog &message = messages().first();
        QCOMPARE(message.title, QStringLiteral("Houston we have a problem..."));
        QCOMPARE(message.message, QStringLiteral("We got an error while trying to add the snippet."));
        QCOMPARE(message.icon, 1);
        QVERIFY2(message.explanation.startsWith("refused ("), qPrintable(message.explanation));
        // Running the deferred deletions shows that the window really stays and was not merely
        // waiting to be deleted.
        settle();
        QCOMPARE(winDroppedFiles::existing(), w);
        QVERIFY(w->isVisible());
        // The list still holds all five paths although two are stored, so the next OK has to
        // resume at f3 by other means than the list's length.
        QCOMPARE(modExtra::arDroppedFiles.size(), 5);

        QVERIFY(db().execute("DROP TRIGGER refuse"));
        QPointer<winDroppedFiles> watched(w);
        clickOK(w);
        // Success deletes the window, failure ends importing(); either one ends the wait.
        QTRY_VERIFY(!watched || !watched->importing());
        // f1 and f2 appear once: the retry did not store them again.
        QCOMPARE(storedNames(), (QStringList{"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"}));
        QCOMPARE(messages().size(), 1);
        settle();
        QVERIFY(!winDroppedFiles::existing());
    }

    // Files that cannot be had are skipped, each named with its reason in one plain message at
    // the end; the others are stored and the window closes. A FIFO put in a file's place after
    // the drop is not waited for.
    void unreadableFilesAreSkippedAndListed()
    {
        const QString pipe = file("pipe.txt", "was a file");
        const QString big = file("big.txt", "");
        const QString folder = file("folder.txt", "was a file");
        // The paths are listed while all six are regular files. What stands at four of them is
        // then removed, replaced or enlarged, as can happen between a drop and OK.
        modExtra::arDroppedFiles = {file("a.txt", "a"), file("gone.txt", "x"), pipe, big, folder, file("z.txt", "z")};
        QVERIFY(QFile::remove(dropped("gone.txt")));
        QVERIFY(QFile::remove(pipe));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // One byte above the limit is the smallest size that must be refused.
        QVERIFY(QFile::resize(big, fileText::kMaxBytes + 1));
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkdir(folder));
        // Should the FIFO be waited for after all, a writer ends the wait after a while, so the
        // test fails instead of hanging.
        std::atomic<bool> done{false};
        std::thread rescuer([&] {
            // Waits up to 100 × 50 ms, five seconds, and leaves early once done is set. No QVERIFY
            // may stand between here and join(): its return would destroy a joinable thread and
            // end the program.
            for (int i = 0; i < 100 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done)
                return;
            // Opening the writing end releases a reader blocked in open(), and closing it gives
            // that reader an end of file. With O_NONBLOCK the open fails when there is no reader,
            // so this thread cannot hang itself.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });

        QPointer<winDroppedFiles> w = winDroppedFiles::instance();
        QTimer::singleShot(0, w, [w] { clickOK(w); });
        QTimer::singleShot(30000, w, [w] { w->close(); }); // never left waiting
        w->ShowModalWithin(mainWindow.get());
        done = true;
        rescuer.join();
        settle();

        QVERIFY(!w);
        QCOMPARE(storedNames(), (QStringList{"a.txt", "z.txt"}));
        QCOMPARE(messages().size(), 1);
        const fw::MessageDialog &message = messages().first();
        QCOMPARE(message.icon, 0);
        QCOMPARE(message.message, QStringLiteral("Some of the files were not imported."));
        // One line for each skipped file, in the order of the drop.
        QCOMPARE(message.explanation.split(u'\n'),
                 (QStringList{"gone.txt could not be read (No such file or directory) and was not imported.",
                              "pipe.txt could not be read (not a regular file) and was not imported.",
                              "big.txt is larger than 20 MB and was not imported.",
                              "folder.txt could not be read (not a regular file) and was not imported."}));
    }

    // Many files: the window paints and answers between them, and every file is stored, in
    // order.
    void manyFilesKeepTheWindowAnswering()
    {
        const int count = 2000;
        // Names are padded to four digits, f0000.txt to f1999.txt.
        for (int i = 0; i < count; ++i)
            modExtra::arDroppedFiles << file(QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArray::number(i));
        QPointer<winDroppedFiles> w = winDroppedFiles::instance();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Paints that happen while files are still being stored.
        struct PaintCounter : QObject {
            // Read in the filter, which runs for events sent to this window and so while it
            // exists.
            winDroppedFiles *window;
            int paints = 0;
            explicit PaintCounter(winDroppedFiles *w) : window(w) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && window->importing())
                    ++paints;
                // False passes the event on, so the window still paints itself.
                return false;
            }
        } counter(w);
        w->installEventFilter(&counter);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            if (w && ticks % 10 == 0)
                w->update(); // as a window moved over it would ask
        });
        clickOK(w);
        tick.start(10);
        QVERIFY(testsupport::spinUntil([&] { return !w || !w->importing(); }, 120000));
        tick.stop();
        // The timer fires every 10 ms. An import that held the event loop from start to end would
        // leave almost no ticks.
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        QVERIFY2(counter.paints >= 1, qPrintable(QString::number(counter.paints)));
        QCOMPARE(snippetCount(), count);
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected << QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(storedNames(), expected);
        QVERIFY(messages().isEmpty());
    }

    // The pop-ups changed while the import runs: every file keeps what OK was pressed with.
    void popupsChangedDuringTheImportChangeNothing()
    {
        const int count = 200;
        for (int i = 0; i < count; ++i)
            modExtra::arDroppedFiles << file(QStringLiteral("f%1.txt").arg(i), "x\r\n");
        QPointer<winDroppedFiles> w = winDroppedFiles::instance();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        modExtra::PopupSetText(w->popSyntaxes, QStringLiteral("Python"));
        clickOK(w);
        // Waiting for the first row makes sure that the import has begun; the check after it makes
        // sure that it has not ended, or the key presses would prove nothing.
        QVERIFY(testsupport::spinUntil([] { return snippetCount() > 0; }, 30000));
        QVERIFY(w->importing());
        QTest::keyClick(w->popSyntaxes, Qt::Key_Down);
        QTest::keyClick(w->popCategories, Qt::Key_Down);
        QVERIFY(w->popSyntaxes->currentText() != QStringLiteral("Python"));
        QCOMPARE(w->popCategories->currentText(), QStringLiteral("Two"));
        QVERIFY(w->importing());
        QVERIFY(testsupport::spinUntil([&] { return !w || !w->importing(); }, 120000));
        QCOMPARE(snippetCount(), count);
        // count() takes what follows FROM, so a condition fits in. CatID 1 is One, the category
        // shown when OK was pressed, though the pop-up now says Two.
        QCOMPARE(testsupport::SnippetDatabase::count("tblSnippets WHERE Syntax = 'Python' AND CatID = 1"), count);
    }

    // Cancel while the import runs stops it between two files: what was stored stays.
    void cancelStopsARunningImport()
    {
        const int count = 1000;
        for (int i = 0; i < count; ++i)
            modExtra::arDroppedFiles << file(QStringLiteral("f%1.txt").arg(i), "x");
        QPointer<winDroppedFiles> w = winDroppedFiles::instance();
        w->show();
        clickOK(w);
        QVERIFY(testsupport::spinUntil([] { return snippetCount() > 0; }));
        QTest::mouseClick(w->OKCancelControl1->LeftButton(), Qt::LeftButton);
        QTRY_VERIFY(!w);
        const qint64 stored = snippetCount();
        QVERIFY2(stored > 0 && stored < count, qPrintable(QString::number(stored)));
        // Time for a step still queued to store one more file, which must not happen.
        testsupport::spinFor(100);
        QCOMPARE(snippetCount(), stored);
        QStringList names = storedNames();
        QCOMPARE(names.first(), QStringLiteral("f0.txt"));
        // With 40 rows stored the last one must be f39.txt: the import stopped without leaving a
        // gap.
        QCOMPARE(names.last(), QStringLiteral("f%1.txt").arg(stored - 1));
    }

    void cancelStoresNothing()
    {
        modExtra::arDroppedFiles = {file("a.txt", "a"), file("b.txt", "b")};
        winDroppedFiles *w = winDroppedFiles::instance();
        QTimer::singleShot(0, w, [w] { QTest::mouseClick(w->OKCancelControl1->LeftButton(), Qt::LeftButton); });
        w->ShowModalWithin(mainWindow.get());
        settle();
        QVERIFY(!winDroppedFiles::existing());
        QCOMPARE(snippetCount(), 0);
        // Cancel empties the global list too, so the next drop starts afresh.
        QVERIFY(modExtra::arDroppedFiles.isEmpty());
    }

    void noCategoryStoresNothing()
    {
        QVERIFY(db().execute("DELETE FROM tblCategories"));
        modExtra::arDroppedFiles = {file("a.txt", "a"), file("b.txt", "b")};
        winDroppedFiles *w = winDroppedFiles::instance();
        w->show();
        QCOMPARE(w->popCategories->count(), 0);
        clickOK(w);
        QCOMPARE(snippetCount(), 0);
        QVERIFY(w->isVisible());
        // focusWidget() of the window names the child that holds its focus even if the window is
        // not the active one.
        QCOMPARE(w->focusWidget(), w->popCategories);
        // The paths are kept, since the window stays open for another try.
        QCOMPARE(modExtra::arDroppedFiles.size(), 2);
        QVERIFY(messages().isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the code moc generates for it has to be
// included below.
QTEST_MAIN(TestWinDroppedFiles)
#include "tst_windroppedfiles.moc"
