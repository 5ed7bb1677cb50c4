// Every window the program shows modally, and every sheet, opened the way the user opens it
// from the real main window: each is a dialog whose transient parent is the main window, so
// that no window manager raises the main window over it (X11 names the owner of dialogs only).

#include "WinMainFixture.h"

#include "app/modErr.h"
#include "controls/IntelliButton.h"
#include "controls/KListbox.h"
#include "framework/Menus.h"
#include "online/ErrWin.h"
#include "online/clsAutoUpdate.h"
#include "online/winUpdate.h"
#include "windows/editing/winDroppedFiles.h"
#include "windows/editing/winEditCategory.h"
#include "windows/editing/winNewCategory.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/ccSnipDetails.h"
#include "windows/main/winAbout.h"
#include "windows/tools/winShellApp.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QMimeData>
#include "tests/support/ProxyEnvironment.h"
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// What a shown window was, taken once it is on screen.
struct Seen {
    // Doubles as the signal the test waits on: the poll sets it in the same pass as the fields
    // below, so once it is true they are filled.
    bool shown = false;
    QWindow *transientParent = nullptr;
    // Starts as a value other than Qt::Dialog, so a record that was never filled cannot pass the
    // type check.
    Qt::WindowType type = Qt::Widget;
    bool modal = false;
};

} // namespace

// Runs one scenario per data row. A row picks the class name to expect and an action that opens
// the window; a timer started beforehand finds that window, records its properties and closes it,
// and the checks run on the record afterwards.
class TestModalWindows : public QObject {
    Q_OBJECT

    WinMainFixture f;
    winMain *w = nullptr;
    std::optional<testsupport::LoopbackHttpServer> site;

    // Sends a real click to the middle of the row. A failed QVERIFY in here returns only from this
    // helper, so the caller's next statements still run.
    void clickRow(KListbox *list, int row)
    {
        QTreeWidgetItem *item = list->rowItem(row);
        QVERIFY(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

private slots:
    void init()
    {
        f.setUp({.database = true, .bundledResources = true});
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, DefSyntax, sID) VALUES (1, 'Één', 'None', NULL)"));
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (1, 1, 'Ünï', 'echo ñ\r\n', 'None', '2024-01-01 00:00:00', '2024-01-01 00:00:00')"));
        QVERIFY(f.db().commit());
        w = f.open();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        ErrWin::install();
    }

    void cleanup()
    {
        modErr::setReportWindow({});
        f.tearDown();
        // Does nothing for the rows that started no server; for the update row the server lives
        // until the fixture has been torn down.
        site.reset();
        // Removed after every row, so the loopback address set by the update row does not carry
        // over to the next one.
        EasyPrefs::DeletePref(QStringLiteral("webSite"));
    }

    void ownedByTheMainWindow_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : {"new category, File menu", "new category, tree key", "modify category, tree key",
                                 "multiple files", "shell runner", "about", "update notes", "error report"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void ownedByTheMainWindow()
    {
        QFETCH(QString, window);
        const char *kind = nullptr; // the window's class
        std::function<void()> open;
        if (window == QLatin1String("new category, File menu")) {
            kind = "winNewCategory";
            open = [this] { QVERIFY(fw::menuItemAction(w, QStringLiteral("FileNewCategory"))); };
        } else if (window == QLatin1String("new category, tree key")) {
            kind = "winNewCategory";
            open = [this] {
                clickRow(w->lstCategorii(), 1);
                QTest::keyClick(w->lstCategorii(), Qt::Key_Insert);
            };
        } else if (window == QLatin1String("modify category, tree key")) {
            kind = "winEditCategory";
            open = [this] {
                clickRow(w->lstCategorii(), 1);
                QTest::keyClick(w->lstCategorii(), Qt::Key_F2);
            };
        } else if (window == QLatin1String("multiple files")) {
            // The files are created here, before the action runs, because the drop refers to them
            // by path.
            for (const char *file : {"a.txt", "b.txt"}) {
                QFile text(f.documents->filePath(QString::fromLatin1(file)));
                QVERIFY(text.open(QIODevice::WriteOnly));
                text.write("ñ\r\n");
            }
            kind = "winDroppedFiles";
            open = [this] {
                QMimeData drop;
                drop.setUrls({QUrl::fromLocalFile(f.documents->filePath(QStringLiteral("a.txt"))),
                              QUrl::fromLocalFile(f.documents->filePath(QStringLiteral("b.txt")))});
                w->Event_DropObject(drop, Qt::CopyAction);
            };
        } else if (window == QLatin1String("shell runner")) {
            kind = "winShellApp";
            open = [this] {
                clickRow(w->lstContinutFolder(), 0);
                // Set after the click, since selecting a row loads that snippet into this shared
                // record and would overwrite the command. The stored snippet has no shell command,
                // which is also why the button has to be made visible by hand.
                mSnippet::Snippet.ShellCommand = QStringLiteral("echo ñ");
                IntelliButton *run = w->SnippetDetails()->btnRunShellApp;
                run->setVisible(true);
                QTest::mousePress(run, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseRelease(run, Qt::LeftButton, {}, QPoint(5, 5));
            };
        } else if (window == QLatin1String("about")) {
            kind = "winAbout";
            open = [this] { QVERIFY(fw::menuItemAction(w, QStringLiteral("HelpAboutKolvane"))); };
        } else if (window == QLatin1String("update notes")) {
            // Keeps proxy settings in the environment from diverting the requests meant for the
            // loopback server.
            testsupport::clearProxyEnvironment();
            site.emplace();
            // One handler plays both parts: a target such as "/updates/x" gets version 99.0, and
            // any other path gets the HTML notes.
            site->handler = [](const testsupport::HttpRequest &request) {
                return testsupport::HttpResponse::plain(
                    200, request.target.startsWith("/updates/") ? "<version>99.0</version>" : "<p>Ñews</p>");
            };
            EasyPrefs::SetPrefString(QStringLiteral("webSite"), site->url(QString()));
            // Queued before the menu command runs, so the answer is ready when the message asks.
            f.dialogs->messageAnswers << QStringLiteral("Update Notes");
            kind = "winUpdate";
            open = [this] { QVERIFY(fw::menuItemAction(w, QStringLiteral("mnuCheckForUpdate"))); };
        } else {
            // Takes every name not matched above, so a new data row without a branch of its own
            // would run as the error report.
            kind = "ErrWin";
            open = [] { modErr::Display(QStringLiteral("Test"), std::runtime_error("ünexpected"), QStringLiteral("—")); };
        }

        // Compares the exact class name, so a subclass would not match. Hidden windows are found
        // too, which the final wait relies on.
        const auto find = [&kind]() -> QWidget * {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (qstrcmp(top->metaObject()->className(), kind) == 0)
                    return top;
            return nullptr;
        };
        // Taken from the event loop as soon as the window shows (a sheet's opener waits for
        // it), then closed.
        Seen seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *shown = find();
            // The window can exist before it is on screen, and the native handle read below may
            // still be null then; the next tick tries again.
            if (!shown || !shown->isVisible() || !shown->windowHandle())
                return;
            // Stopped first, so that events handled during close() cannot start a second pass.
            poll.stop();
            seen.shown = true;
            seen.transientParent = shown->windowHandle()->transientParent();
            seen.type = shown->windowHandle()->type();
            // Accepts window modality and application modality alike.
            seen.modal = shown->windowModality() != Qt::NonModal;
            shown->close();
        });
        // Must start before open(): an opener that waits for its sheet returns only after the poll
        // has closed it.
        poll.start(5);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 10000);
        // Waits until the window is destroyed, not merely hidden, because find() also returns
        // invisible windows.
        QTRY_VERIFY_WITH_TIMEOUT(!find(), 10000);
        QVERIFY(seen.modal);
        QCOMPARE(seen.transientParent, w->windowHandle());
        QCOMPARE(seen.type, Qt::Dialog);
    }
};

QTEST_MAIN(TestModalWindows)
#include "tst_modalwindows.moc"
