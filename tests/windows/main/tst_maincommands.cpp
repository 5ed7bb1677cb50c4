// The main window's top bar and menu commands on a throw-away database: the quick search, the
// search field's looks, the link pictures and the Help pages (through the URL spy), Optimize
// with its question, the update check keeping the user's setting, the clipboard monitor's
// place, Find, and Copy / Select All on the viewer.

#include "WinMainFixture.h"

#include "app/Database.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "framework/Canvas.h"
#include "framework/Menus.h"
#include "windows/editing/winNewCategory.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/TopBarControls.h"
#include "windows/main/ccSnipDetails.h"
#include "controls/IntelliButton.h"
#include "controls/IntelliLinkLabel.h"
#include "controls/KListbox.h"
#include "editor/field/CustomEditField.h"
#include "windows/main/winAbout.h"
#include "windows/tools/winKMonitor.h"
#include "windows/tools/winKSearch.h"
#include "windows/tools/winPreferences.h"
#include "online/clsAutoUpdate.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HostileHttpServer.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include "tests/support/ProxyEnvironment.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's own code is not instrumented: its reads of a freed widget go unseen unless freed memory
// is overwritten, which makes them fail here as they do without the sanitizer.
extern "C" const char *__asan_default_options()
{
    return "max_free_fill_size=65536:free_fill_byte=190";
}
#endif

namespace {

// Runs action once, from the event loop, as soon as ready() holds; never nests a loop of its
// own, so a loop a handler runs stays the innermost.
void whenReady(std::function<bool()> ready, std::function<void()> action)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready, action] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(5);
}

const QString kTwitter = QStringLiteral(
    "https://twitter.com/?status=I%27m%20using%20Kolvane%20to%20store%20and%20manage%20my%20code%20snippets%20-%20"
    "https%3A%2F%2Fwww.kolvane.org%2F");

} // namespace

// The product's web site played on 127.0.0.1, answering every request with the update list.
struct UpdateSite {
    testsupport::LoopbackHttpServer server;
    explicit UpdateSite(const QByteArray &list)
    {
        testsupport::clearProxyEnvironment();
        server.handler = [list](const testsupport::HttpRequest &) {
            return testsupport::HttpResponse::plain(200, list);
        };
        EasyPrefs::SetPrefString(QStringLiteral("webSite"), server.url(QString()));
    }
    ~UpdateSite() { EasyPrefs::DeletePref(QStringLiteral("webSite")); }
};

class TestMainCommands : public QObject {
    Q_OBJECT

    WinMainFixture f;
    winMain *w = nullptr;

    QStringList listed() const
    {
        QStringList titles;
        for (int row = 0; row < w->lstContinutFolder()->rowCount(); ++row)
            titles << w->lstContinutFolder()->cell(row, 1);
        return titles;
    }

    QStringList opened() const
    {
        QStringList urls;
        for (const QUrl &url : f.desktop->openedUrls)
            urls << QString::fromUtf8(url.toEncoded());
        return urls;
    }

    bool command(const char *name) { return fw::menuItemAction(w, QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        // A quit a case asks for closes the windows; the last one closed must not ask for
        // another, which would end a later case's loops.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        f.setUp({.database = false, .bundledResources = true});
        modSetari::Setari.InfoPanelExpanded = true;
        modSetari::Setari.SortType = false;
        w = winMain::instance();
        QVERIFY(f.exec("INSERT INTO tblCategories (Name, sID) VALUES ('One', NULL)"));
        const QList<QStringList> rows{{"alpha", "  a b", "x"}, {"beta", "xa", "y"}, {"  another", "zz", ""}};
        for (const QStringList &r : rows) {
            QVERIFY(f.exec("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, Tags, DateCreated, DateLastAccess) "
                           "VALUES (1, ?, ?, 'None', ?, '2024-01-01 00:00:00', '2024-01-01 00:00:00')",
                           {r[0], r[1], r[2]}));
        }
        QVERIFY(f.db().commit());
        mSnippet::pCategorieSelectata = QStringLiteral("All Categories");
        mSnippet::LoadSnippets(w->lstContinutFolder());
        QCOMPARE(listed(), (QStringList{"  another", "alpha", "beta"}));
    }

    void cleanup()
    {
        clsAutoUpdate::limits() = {};
        // Each goes when closed.
        for (QWidget *window : QList<QWidget *>{winKSearch::existing(), winKMonitor::existing(), winNewEditSnippet::existing(),
                                                winPreferences::existing(), winAbout::existing(), winNewCategory::existing()}) {
            if (window)
                f.closeWindow(window);
        }
        f.tearDown();
    }

    // ---- the search field ----------------------------------------------------------------

    void searchFieldKeys()
    {
        SearchField *field = w->txtSearchField();
        // Typing alone, and Return on an empty field, change nothing.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(listed(), (QStringList{"  another", "alpha", "beta"}));
        QTest::keyClicks(field, QStringLiteral("beta"));
        QCOMPARE(listed(), (QStringList{"  another", "alpha", "beta"}));
        // Return searches the text as typed, blanks included (title, tags or code).
        field->setText(QStringLiteral("  a"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(listed(), (QStringList{"alpha", "  another"}));
        // Escape empties the field and lists the category again.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->text(), QString());
        QCOMPARE(listed(), (QStringList{"  another", "alpha", "beta"}));
    }

    void searchFieldLooks()
    {
        SearchField *field = w->txtSearchField();
        QCOMPARE(field->placeholderText(), QStringLiteral("Search (CTRL + F)"));
        QCOMPARE(field->toolTip(), QStringLiteral("Quickly find a snippet"));
        QCOMPARE(field->palette().color(QPalette::Base), QColor(Qt::white));
        RoundRectangle *frame = w->frameSearch();
        QCOMPARE(frame->BorderColor, 0xD9D9D9u);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(field, &enter);
        QCOMPARE(frame->BorderColor, 0xCBC5A9u);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(field, &leave);
        QCOMPARE(frame->BorderColor, 0xC6C6C6u);
    }

    // ---- the link pictures -------------------------------------------------------------

    void linkPictures_data()
    {
        QTest::addColumn<QString>("canvas");
        QTest::addColumn<bool>("moveOff");
        QTest::addColumn<QString>("url");
        QTest::newRow("facebook") << "facebook_Canvas" << false << "https://www.facebook.com/Kolvane";
        QTest::newRow("twitter") << "twitter_Canvas" << false << kTwitter;
        QTest::newRow("twitter, released elsewhere") << "twitter_Canvas" << true << kTwitter;
        QTest::newRow("feedback") << "uservoice_Canvas" << false << "https://kolvane.uservoice.com/";
        QTest::newRow("feedback, released elsewhere") << "uservoice_Canvas" << true << "https://kolvane.uservoice.com/";
    }
    void linkPictures()
    {
        QFETCH(QString, canvas);
        QFETCH(bool, moveOff);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *picture = w->controls().controlNamed<fw::Canvas>(canvas);
        QVERIFY(picture);
        QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(f.desktop->openedUrls.isEmpty());
        const QPoint release = moveOff ? QPoint(-150, 300) : QPoint(6, 6);
        if (moveOff)
            QTest::mouseMove(picture, release);
        QTest::mouseRelease(picture, Qt::LeftButton, {}, release);
        QFETCH(QString, url);
        QCOMPARE(opened(), QStringList{url});
    }

    // ---- no browser ----------------------------------------------------------------------

    // Where nothing takes a web address (no browser found), each way of opening one says so in
    // a message naming the address; the update offer's Update then does not quit either.
    void noBrowserIsSaid_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"details link", "online help", "facebook_Canvas", "twitter_Canvas", "uservoice_Canvas",
                                "update offer"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void noBrowserIsSaid()
    {
        QFETCH(QString, way);
        f.desktop->openUrlAnswer = false;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        std::optional<UpdateSite> site;
        if (way == QLatin1String("details link")) {
            QVERIFY(f.exec("UPDATE tblSnippets SET Url = 'https://example.org/ü?a=1' WHERE Name = 'alpha'"));
            QVERIFY(f.db().commit());
            KListbox *list = w->lstContinutFolder();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->rowItem(1)).center());
            QCOMPARE(mSnippet::Snippet.Name, QStringLiteral("alpha"));
            QWidget *link = w->SnippetDetails()->lblLink;
            QTest::mousePress(link, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (way == QLatin1String("online help")) {
            QVERIFY(command("mnuHelpOnline"));
        } else if (way == QLatin1String("update offer")) {
            site.emplace("<version>99.0.0</version>");
            f.dialogs->messageAnswers << QStringLiteral("Update");
            QVERIFY(command("mnuCheckForUpdate"));
            QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->shown.size(), 2, 10000);
        } else {
            auto *picture = w->controls().controlNamed<fw::Canvas>(way);
            QVERIFY(picture);
            QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(6, 6));
        }
        QCOMPARE(f.desktop->openedUrls.size(), 1);
        QVERIFY(!f.dialogs->shown.isEmpty());
        const fw::MessageDialog &said = f.dialogs->shown.last();
        const QString address = f.desktop->openedUrls[0].toString();
        QVERIFY2(said.message.contains(address), qPrintable(said.message + QStringLiteral(" / ") + address));
        QVERIFY2(said.explanation.contains(QStringLiteral("browser")), qPrintable(said.explanation));
        QCOMPARE(f.quits, 0);
    }

    // ---- the Help pages ----------------------------------------------------------------

    void helpPages_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("url");
        const QString query = QStringLiteral("?utm_source=Software&utm_medium=Help%2BMenu&utm_campaign=Kolvane");
        QTest::newRow("knowledge base") << "mnuHelpOnline" << "https://kolvane.uservoice.com/knowledgebase" + query;
        QTest::newRow("forum") << "mnuHelpFeedback" << "https://kolvane.uservoice.com/forums/195068-general" + query;
        QTest::newRow("blog") << "HelpKolvaneBlog" << "http://blog.kolvane.org/" + query;
    }
    void helpPages()
    {
        QFETCH(QString, item);
        QFETCH(QString, url);
        QVERIFY(fw::menuItemAction(w, item));
        QCOMPARE(opened(), QStringList{url});
    }

    void pageHostsAreSettings()
    {
        EasyPrefs::SetPrefString(QStringLiteral("feedbackSite"), QStringLiteral("https://help.example.test/"));
        QVERIFY(command("mnuHelpOnline"));
        EasyPrefs::DeletePref(QStringLiteral("feedbackSite"));
        QCOMPARE(opened(), QStringList{"https://help.example.test/knowledgebase"
                                       "?utm_source=Software&utm_medium=Help%2BMenu&utm_campaign=Kolvane"});
    }

    // ---- Optimize ----------------------------------------------------------------------

    void optimize_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<bool>("shrinks");
        const QString problem = "There was a problem. Please contact us and tell us about this problem.";
        QTest::newRow("cancelled") << "Cancel" << QString() << QString() << QString() << false;
        QTest::newRow("done") << "Yes" << QString() << "Database cleaned and optimized succefully!" << QString() << true;
        QTest::newRow("in a transaction") << "Yes" << "transaction" << problem
                                          << "The database could not be optimized: cannot VACUUM from within a "
                                             "transaction (1)"
                                          << false;
        // A write past the file-size limit fails with EFBIG, which the database reports as an
        // input-output error (on a full disk its words are "database or disk is full").
        QTest::newRow("full disk") << "Yes" << "full disk" << problem
                                   << "The database could not be optimized: disk I/O error (10)" << false;
    }
    void optimize()
    {
        QFETCH(QString, answer);
        QFETCH(QString, failing);
        QFETCH(QString, message);
        QFETCH(QString, explanation);
        QFETCH(bool, shrinks);
        // Free pages for the vacuum to give back.
        Database &db = f.db();
        const QString big(20000, u'x');
        for (int i = 0; i < 40; ++i)
            QVERIFY(db.execute("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, Tags, DateCreated, DateLastAccess) "
                               "VALUES (1, 'big', ?, 'None', '', '2024-01-01 00:00:00', '2024-01-01 00:00:00')",
                               {big}));
        QVERIFY(db.commit());
        QVERIFY(db.execute("DELETE FROM tblSnippets WHERE Name = 'big'"));
        QVERIFY(db.commit());
        if (failing == "transaction")
            QVERIFY(db.execute("BEGIN")); // no vacuum inside a transaction
        // The file and its write-ahead log: what was written since the last checkpoint is
        // in the log.
        const auto onDisk = [] {
            return QFileInfo(modBazaDeDate::dbFile).size() + QFileInfo(modBazaDeDate::dbFile + "-wal").size();
        };
        const qint64 before = onDisk();

        f.dialogs->messageAnswers << answer;
        {
            // No file of this process may grow past a few pages: the vacuum's copy and journal
            // meet a full disk.
            std::optional<testsupport::ScopedFileSizeLimit> fullDisk;
            if (failing == "full disk")
                fullDisk.emplace(16 * 1024);
            QVERIFY(command("ToolsCleanOptimizeDB"));
        }
        const fw::MessageDialog &question = f.dialogs->shown.value(0);
        QCOMPARE(question.icon, 3);
        QCOMPARE(question.title, QString());
        QCOMPARE(question.message, QStringLiteral("This action will clean and optimize the Kolvane database."));
        QCOMPARE(question.explanation, QStringLiteral("It is recommanded to run this command once a week."));
        QCOMPARE(question.actionCaption, QStringLiteral("Yes"));
        QVERIFY(question.cancelVisible);
        QCOMPARE(question.cancelCaption, QStringLiteral("Cancel"));
        QCOMPARE(f.dialogs->shown.size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty()) {
            QCOMPARE(f.dialogs->shown.at(1).message, message);
            QCOMPARE(f.dialogs->shown.at(1).explanation, explanation);
        }
        if (failing == "transaction")
            db.rollback();
        const qint64 after = onDisk();
        QCOMPARE(after < before, shrinks);
        // A failed vacuum leaves the database whole.
        const auto rows = db.select("SELECT COUNT(*) AS n FROM tblSnippets");
        QVERIFY(rows && !rows->eof());
    }

    // ---- Check for updates ----------------------------------------------------------------

    // The check runs with the setting off and the user's value comes back after it.
    void checkForUpdatesKeepsTheSetting_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void checkForUpdatesKeepsTheSetting()
    {
        QFETCH(bool, silent);
        // The list names this very version: only a check run with the setting off says so.
        UpdateSite site("<version>" + modExtra::GetAppVersion().toUtf8() + "</version>");
        modSetari::Setari.SilentUpdate = silent;
        QVERIFY(command("mnuCheckForUpdate"));
        QCOMPARE(modSetari::Setari.SilentUpdate, silent);
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->shown.size(), 1, 10000);
        QCOMPARE(site.server.requests.size(), 1);
        QCOMPARE(f.dialogs->shown[0].message, QStringLiteral("You already have the latest version of Kolvane"));
        QCOMPARE(modSetari::Setari.SilentUpdate, silent);
    }

    // A check that fails says so, whatever the setting, and never that this is the latest.
    void checkForUpdatesThatFailsSaysSo()
    {
        UpdateSite site("<html><body>Service unavailable</body></html>");
        QVERIFY(command("mnuCheckForUpdate"));
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->shown.size(), 1, 10000);
        QCOMPARE(site.server.requests.size(), 1);
        QCOMPARE(f.dialogs->shown[0].message, QStringLiteral("Kolvane could not check for updates. Please try again later."));
    }

    // "Update" opens the download page and quits; by the time the quit takes effect (queued, as
    // the program's own is) the user's setting is back, so the value stored at quit is theirs.
    void updateQuitKeepsTheSetting()
    {
        UpdateSite site("<version>99.0.0</version>");
        modSetari::Setari.SilentUpdate = true;
        std::optional<bool> atQuit;
        quitHook::setQuitHandler([&] { QTimer::singleShot(0, [&] { atQuit = modSetari::Setari.SilentUpdate; }); });
        f.dialogs->messageAnswers << QStringLiteral("Update");
        QVERIFY(command("mnuCheckForUpdate"));
        QTRY_VERIFY(atQuit.has_value());
        QCOMPARE(*atQuit, true);
        QCOMPARE(f.desktop->openedUrls.size(), 1);
    }

    // Help > Check for updates... chosen by its keys (Alt+H, C) while the site takes the
    // request and never answers. The command returns at once and the main window goes on;
    // chosen again meanwhile, it asks nothing more; closing the main window, or quitting,
    // cancels the check: the request is dropped and nothing is said, also past the time-out.
    void checkForUpdatesWhileTheSiteWaits_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("messages"); // shown in the end
        QTest::newRow("chosen again") << "choose" << 1;
        QTest::newRow("main window closed") << "close" << 0;
        QTest::newRow("quit") << "quit" << 0;
    }
    void checkForUpdatesWhileTheSiteWaits()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, messages);
        testsupport::HostileHttpServer site(testsupport::HostileHttpServer::Silent);
        testsupport::clearProxyEnvironment();
        EasyPrefs::SetPrefString(QStringLiteral("webSite"), site.url(QString()));
        const int timeoutMs = 2000;
        clsAutoUpdate::limits().timeoutMs = timeoutMs;
        QPointer<winMain> main = w;
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));

        int chosen = 0;
        const auto choose = [&] {
            // The offscreen platform leaves a closed menu the active window, where a window
            // manager gives activation back: the main window is made active as it would be.
            QApplication::setActiveWindow(main);
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(main.data()));
            QTest::keyClick(main, Qt::Key_H, Qt::AltModifier);
            auto *help = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(help);
            QCOMPARE(help->menuAction()->objectName(), QStringLiteral("HelpMenu"));
            ++chosen;
            QTest::keyClick(help, Qt::Key_C);
        };
        // What the user does once the request has gone out, from the event loop (where the
        // command is waiting, if it waits).
        bool done = false;
        whenReady([&] { return site.requests >= 1; }, [&] {
            if (meanwhile == QLatin1String("choose")) {
                choose();
            } else if (meanwhile == QLatin1String("close")) {
                main->close();
            } else {
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                QCoreApplication::exec();
            }
            done = true;
        });
        choose();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!clsAutoUpdate::Checking(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(site.closed, 1, 10000);
        // Nothing more comes, the time-out passed too.
        testsupport::spinFor(timeoutMs + 500);
        QCOMPARE(chosen, meanwhile == QLatin1String("choose") ? 2 : 1);
        QCOMPARE(site.requests, 1);
        QCOMPARE(f.dialogs->shown.size(), messages);
        if (messages)
            QCOMPARE(f.dialogs->shown[0].message, QStringLiteral("Kolvane could not check for updates. Please try again later."));
        if (meanwhile != QLatin1String("quit"))
            QCOMPARE(winMain::existing() != nullptr, meanwhile == QLatin1String("choose"));
    }

    // ---- windows -----------------------------------------------------------------------

    void clipboardMonitorGoesBottomRight()
    {
        QVERIFY(command("ToolsKMonitor"));
        QPointer<winKMonitor> monitor = winKMonitor::existing();
        QVERIFY(monitor);
        const QPoint corner(1440 - monitor->width() - 25, 900 - monitor->height() - 45);
        QCOMPARE(monitor->geometry().topLeft(), corner);
        monitor->setGeometry(QRect(QPoint(10, 10), monitor->size()));
        QVERIFY(command("ToolsKMonitor"));
        QCOMPARE(winKMonitor::existing(), monitor.data());
        QCOMPARE(monitor->geometry().topLeft(), corner);
    }

    void newSnippetOnlyOnce()
    {
        QVERIFY(command("FileNewSnippet"));
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QVERIFY(!mSnippet::pSnippetEditMode);
        QVERIFY(command("FileNewSnippet"));
        QCOMPARE(winNewEditSnippet::existing(), editor.data());
    }

    // The keys typed into a new snippet's editor go to its first field, the title.
    void newEditorStartsAtTheTitle_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::newRow("new snippet") << false;
        QTest::newRow("edited snippet") << true;
    }
    void newEditorStartsAtTheTitle()
    {
        QFETCH(bool, editMode);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == w, 10000);
        if (editMode) {
            w->lstContinutFolder()->setListIndex(1);
            QTRY_VERIFY_WITH_TIMEOUT(w->SnippetDetails()->btnEditSnippet->isEnabled(), 10000);
            QTest::mouseClick(w->SnippetDetails()->btnEditSnippet, Qt::LeftButton);
        } else {
            QTest::keyClick(w->windowHandle(), Qt::Key_T, Qt::ControlModifier);
        }
        QPointer<winNewEditSnippet> editor;
        QTRY_VERIFY_WITH_TIMEOUT((editor = winNewEditSnippet::existing()) && editor->isActiveWindow(), 10000);
        QCOMPARE(mSnippet::pSnippetEditMode, editMode);
        QCOMPARE(QApplication::focusWidget(), editor->txtSnippetTitle);
        const QString before = editor->txtSnippetTitle->text();
        const std::u32string code = editor->cK->TheEditField()->Text();
        for (char c : {'N', 'e', 'w'})
            QTest::keyClick(editor->windowHandle(), c);
        QCOMPARE(editor->txtSnippetTitle->text(), before + QStringLiteral("New"));
        QVERIFY(editor->cK->TheEditField()->Text() == code);
        f.dialogs->messageAnswers = {QStringLiteral("Discard")};
    }

    void newCategorySheet()
    {
        QPointer<winNewCategory> seen;
        QTimer::singleShot(50, this, [&] {
            seen = winNewCategory::existing();
            if (seen)
                seen->close();
        });
        QVERIFY(command("FileNewCategory"));
        QVERIFY(seen.isNull() || !seen->isVisible());
    }

    void otherWindows()
    {
        QVERIFY(command("ToolsKSearch"));
        QVERIFY(winKSearch::existing() && winKSearch::existing()->isVisible());
        QVERIFY(command("mnuPreferences"));
        QVERIFY(winPreferences::existing());
        QVERIFY(command("HelpAboutKolvane"));
        QVERIFY(winAbout::existing() && winAbout::existing()->isVisible());
    }

    // ---- Find, Copy and Select All --------------------------------------------------------

    void findFocusesTheSearchField()
    {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->txtSearchField()->setText(QStringLiteral("kept"));
        w->cK()->SetFocus();
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->txtSearchField()));
        QCOMPARE(w->txtSearchField()->text(), QStringLiteral("kept"));
    }

    void copyAndSelectAllOnTheViewer()
    {
        const std::u32string code = U"int a;\nint b;";
        w->cK()->setText(code);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(command("EditCopy"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(command("EditSelectAll"));
        QVERIFY(command("EditCopy"));
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdU32String(code));
    }
};

QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
