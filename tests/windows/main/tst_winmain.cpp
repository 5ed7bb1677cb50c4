// The main window's frame on a throw-away database: its controls as designed, the opening
// (bounds, title, tree and list), the details panel toggle, the splitters, closing, the active
// edges timer and the menu bar.

#include "WinMainFixture.h"

#include "controls/IntelliButton.h"
#include "controls/IntelliCanvas.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "controls/splitter/SmartSplitter.h"
#include "editor/field/CustomEditField.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "online/clsAutoUpdate.h"
#include "windows/editing/EditMenuBar.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/ccSnipDetails.h"
#include "windows/main/mainMenuBar.h"
#include "windows/tools/HotKeyHelper.h"
#include "windows/tools/modHK.h"
#include "windows/tools/winKMonitor.h"
#include "windows/tools/winKSearch.h"
#include "controls/KListbox.h"
#include "windows/main/TopBarControls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/HostileHttpServer.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include "tests/support/ProxyEnvironment.h"

#include <linux/capability.h>
#include <sys/syscall.h>

#include <atomic>
#include <thread>
#include <unistd.h>

// While it lives, the calling thread (the GUI thread, where the database is opened) has no
// power to read or write past file permissions, as for any user: the superuser's
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH leave its effective set and come back after.
class NoPermissionOverride {
public:
    NoPermissionOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, saved_) != 0)
            return;
        __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
        for (unsigned cap : {unsigned(CAP_DAC_OVERRIDE), unsigned(CAP_DAC_READ_SEARCH)})
            less[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        header = {_LINUX_CAPABILITY_VERSION_3, 0};
        dropped_ = ::syscall(SYS_capset, &header, less) == 0;
    }
    ~NoPermissionOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (dropped_)
            ::syscall(SYS_capset, &header, saved_);
    }
    NoPermissionOverride(const NoPermissionOverride &) = delete;
    NoPermissionOverride &operator=(const NoPermissionOverride &) = delete;
    bool dropped() const { return dropped_; }

private:
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget *watched, int *count) : count_(count) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*count_;
        return false;
    }

private:
    int *count_;
};

class TestWinMain : public QObject {
    Q_OBJECT

    WinMainFixture f;

    static QRect bounds(QWidget *c)
    {
        const fw::RectControl r(c);
        return QRect(r.Left(), r.Top(), r.Width(), r.Height());
    }

    // Every item of a menu bar as "name|caption|shortcut|flags", headings as "name|caption".
    static QStringList walk(QMenuBar *bar)
    {
        QStringList out;
        for (QAction *heading : bar->actions()) {
            out << heading->objectName() + u'|' + heading->text();
            for (QAction *a : heading->menu()->actions()) {
                QString flags;
                if (a->isSeparator())
                    flags += QStringLiteral("separator");
                if (!fw::isAutoEnabled(a))
                    flags += QStringLiteral("manual");
                out << QStringLiteral("  %1|%2|%3|%4")
                           .arg(a->objectName(), a->isSeparator() ? QStringLiteral("-") : a->text(),
                                a->shortcut().toString(), flags);
            }
        }
        return out;
    }

    // The window made and opened; its content area's size (below the menu bar).
    static QSize contentSize(winMain *w) { return {w->width(), w->height() - w->menuBarHeight()}; }

private slots:
    void init()
    {
        f.setUp({.database = false, .bundledResources = true});
        f.desktop->screen = QSize(1920, 2000);
        modSetari::Setari.InfoPanelExpanded = true;
        modSetari::Setari.CloseToTray = true;
    }

    void cleanup()
    {
        if (QPointer<winMain> w = winMain::existing()) {
            delete w;
        }
        for (QWidget *w : QList<QWidget *>{winKSearch::existing(), winKMonitor::existing(), winNewEditSnippet::existing()}) {
            if (w)
                f.closeWindow(w);
        }
        modHK::HK_NewSnippet = modHK::HK_KSearch = modHK::HK_KMonitor = 0;
        f.tearDown();
    }

    void controlsAsDesigned()
    {
        winMain *w = winMain::instance();
        QCOMPARE(winMain::instance(), w);
        QCOMPARE(&MainWindowHost::instance(), static_cast<MainWindowHost *>(w));
        QStringList names;
        for (int i = 0; i < w->controls().ControlCount(); ++i)
            names << w->controls().nameOf(w->controls().Control(i));
        QCOMPARE(names, (QStringList{"lstContinutFolder", "lstCategorii", "pagePanelCodeEditor", "cK", "SnippetDetails",
                                     "ExtraInfoButton", "winHotKeys", "SplitterVertical", "cmbSyntaxHighlight",
                                     "Snipplr", "ActiveEdgesTimer", "topBar", "frameSearch", "canvasSearchIcon",
                                     "txtSearchField", "Logo_Canvas", "facebook_Canvas", "twitter_Canvas",
                                     "uservoice_Canvas", "SplitterHorizontal"}));
        QCOMPARE(contentSize(w), QSize(900, 768));
        QCOMPARE(bounds(w->lstContinutFolder()), QRect(192, 63, 709, 180));
        QCOMPARE(bounds(w->lstCategorii()), QRect(0, 0, 189, 768));
        QCOMPARE(bounds(w->topBar()), QRect(192, 0, 708, 60));
        QCOMPARE(bounds(w->txtSearchField()), QRect(382, 23, 348, 19));
        // The controls sit below the menu bar.
        QCOMPARE(w->lstCategorii()->mapTo(w, QPoint(0, 0)), QPoint(0, w->menuBarHeight()));
        QVERIFY(w->menuBarHeight() > 0);
    }

    void emptyDatabaseOpensEmpty()
    {
        winMain *w = winMain::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Kolvane"));
        QVERIFY(modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->isConnected());
        QCOMPARE(w->lstCategorii()->ListCount(), 0);
        QCOMPARE(w->lstCategorii()->ListIndex(), -1);
        QCOMPARE(w->lstContinutFolder()->rowCount(), 0);
        QVERIFY(f.dialogs->shown.isEmpty());
        QCOMPARE(f.quits, 0);
    }

    // A database file the program cannot use gives the one "locked" message, and the program
    // quits; the listing that would follow does not report the same failure again.
    void unusableDatabaseShowsOneMessageAndQuits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("read-only file") << "read-only";
    }
    void unusableDatabaseShowsOneMessageAndQuits()
    {
        QFETCH(QString, kind);
        const QString file = f.dir->filePath(QStringLiteral("kv2.db"));
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(file));
        } else {
            Database db;
            db.databaseFile = file;
            db.encryptionKey = modBazaDeDate::databaseKey();
            QVERIFY(db.createDatabaseFile());
            QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (x)")));
            db.close();
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        }
        // The superuser writes to a read-only file unless this thread gives up that power.
        NoPermissionOverride asAnyUser;
        if (::geteuid() == 0 && !asAnyUser.dropped())
            QSKIP("the superuser's power to write past permissions cannot be dropped here");
        winMain *w = winMain::instance();
        w->show();
        QCOMPARE(f.dialogs->shown.size(), 1);
        QCOMPARE(f.dialogs->shown.first().message,
                 QStringLiteral("Kolvane has detected that the database file is locked and cannot continue."));
        QVERIFY(f.quits >= 1);
        QTest::qWait(50);
        QCOMPARE(f.dialogs->shown.size(), 1);
    }

    // A lock another connection holds through the start is waited for once, then the one
    // message names it and the program quits: the listing's own try does not wait again.
    void lockedDatabaseIsWaitedForOnce()
    {
        const QString file = f.dir->filePath(QStringLiteral("kv2.db"));
        {
            Database db;
            db.databaseFile = file;
            db.encryptionKey = modBazaDeDate::databaseKey();
            QVERIFY(db.createDatabaseFile());
            QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (x)")));
        }
        // The other holder: a connection of its own on a thread, as another process's.
        std::atomic<int> state{0}; // 1 locked, -1 could not lock
        std::atomic<bool> release{false};
        std::thread holder([&] {
            Database other;
            other.databaseFile = file;
            other.encryptionKey = modBazaDeDate::databaseKey();
            if (!other.connect() || !other.execute(QStringLiteral("BEGIN EXCLUSIVE"))) {
                state = -1;
                return;
            }
            state = 1;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            other.execute(QStringLiteral("COMMIT"));
        });
        while (state == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        winMain *w = winMain::instance();
        w->show();
        QCoreApplication::processEvents();
        const int waits = modBazaDeDate::KolvaneDB ? modBazaDeDate::KolvaneDB->lockWaits() : -1;
        const QList<fw::MessageDialog> shown = f.dialogs->shown;
        release = true;
        holder.join();
        QCOMPARE(state.load(), 1);
        QCOMPARE(waits, 1);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().explanation.contains(QStringLiteral("locked")), qPrintable(shown.first().explanation));
        QVERIFY(f.quits >= 1);
    }

    void titleByBuildStage_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("title");
        QTest::newRow("beta") << int(AppVersion::Beta) << "Kolvane Beta 2.1.3";
        QTest::newRow("final") << int(AppVersion::Final) << "Kolvane";
        QTest::newRow("alpha") << int(AppVersion::Alpha) << "Kolvane";
        QTest::newRow("development") << int(AppVersion::Development) << "Kolvane";
    }
    void titleByBuildStage()
    {
        QFETCH(int, stage);
        AppVersion::setCurrent({2, 1, 3, stage});
        QTEST(winMain::instance()->windowTitle(), "title");
    }

    void boundsWithoutStoredPlace()
    {
        winMain *w = winMain::instance();
        QCOMPARE(contentSize(w), QSize(900, 768));
        QCOMPARE(QSize(w->minimumWidth(), w->minimumHeight() - w->menuBarHeight()), QSize(830, 600));
    }

    // Stored bounds are the window's, menu bar included; a size below the minimum is raised
    // to it and a place far off screen is replaced.
    void boundsFromStoredPlace_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QSize>("content");
        QTest::newRow("too small") << "10,20,500,300" << QPoint(10, 20) << QSize(830, 600);
        QTest::newRow("far off") << "-5000,-5000,900,768" << QPoint(300, 1000) << QSize(900, 768);
    }
    void boundsFromStoredPlace()
    {
        QFETCH(QString, stored);
        QFETCH(QSize, content);
        EasyPrefs::SetPrefString(QStringLiteral("mainPos"), stored);
        winMain *w = winMain::instance();
        QTEST(w->geometry().topLeft(), "place");
        QCOMPARE(w->size(), content.expandedTo(QSize(0, 0)).grownBy({0, 0, 0, stored.startsWith("10") ? w->menuBarHeight() : 0}));
    }

    void closeStoresTheBounds()
    {
        winMain *w = winMain::instance();
        w->show();
        w->resize(1000, 800);
        w->move(40, 50); // the frame's corner
        f.closeWindow(w);
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("mainPos"), {}), QStringLiteral("40,50,1000,800"));
    }

    // Collapsed at start; each press flips the panel, the viewer, the arrow and the setting.
    void detailsPanelToggle()
    {
        modSetari::Setari.InfoPanelExpanded = false;
        winMain *w = winMain::instance();
        const QImage up = winMain::picture(QStringLiteral("ArrowHead-Up_24.png"));
        const QImage down = winMain::picture(QStringLiteral("ArrowHead-Down_24.png"));
        QVERIFY(!up.isNull() && !down.isNull());
        const auto state = [w] {
            return QStringLiteral("%1 %2/%3 %4 %5")
                .arg(fw::RectControl(w->SnippetDetails()).Height())
                .arg(fw::RectControl(w->cK()).Top())
                .arg(fw::RectControl(w->cK()).Height())
                .arg(w->isSnippetPanelMinimized ? "collapsed" : "expanded")
                .arg(modSetari::Setari.InfoPanelExpanded ? "setting on" : "setting off");
        };
        QCOMPARE(state(), QStringLiteral("80 330/438 collapsed setting off"));
        QCOMPARE(w->ExtraInfoButton()->Icon, down);
        w->show();
        QTest::mousePress(w->ExtraInfoButton(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(w->ExtraInfoButton(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(state(), QStringLiteral("203 453/315 expanded setting on"));
        QCOMPARE(w->ExtraInfoButton()->Icon, up);
        QTest::mousePress(w->ExtraInfoButton(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(w->ExtraInfoButton(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(state(), QStringLiteral("80 330/438 collapsed setting off"));
        QCOMPARE(w->ExtraInfoButton()->Icon, down);
    }

    void expandedAtStartWhenTheSettingSaysSo()
    {
        winMain *w = winMain::instance();
        QVERIFY(!w->isSnippetPanelMinimized);
        QCOMPARE(bounds(w->cK()), QRect(192, 453, 707, 315));
        QCOMPARE(bounds(w->SnippetDetails()), QRect(193, 248, 707, 203));
    }

    void viewerIsReadOnlyInTheEditorFont()
    {
        modSetari::Setari.setEditorFont(QStringLiteral("DejaVu Sans Mono"));
        modSetari::Setari.EditorFontSize = 15;
        winMain *w = winMain::instance();
        CustomEditField *viewer = w->cK()->contentField();
        QVERIFY(viewer->ReadOnly());
        QCOMPARE(w->cK()->TextFont(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(w->cK()->TextSize(), 15);
    }

    // How far each bar goes at the design size, and the maxima following a larger window.
    void splitterRanges()
    {
        winMain *w = winMain::instance();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        SmartSplitter *v = w->SplitterVertical();
        SmartSplitter *h = w->SplitterHorizontal();
        v->moveDistance(-5000, false);
        QCOMPARE(v->position(), 28);
        v->moveDistance(5000, false);
        QCOMPARE(v->position(), 841);
        // The horizontal bar leaves the list two rows under its heading, and the viewer three
        // lines of text and its scroll bar under the details panel.
        h->setPosition(-5000);
        const QHeaderView *head = w->lstContinutFolder()->header();
        QCOMPARE(fw::RectControl(w->lstContinutFolder()).Height(), (head->isHidden() ? 0 : head->sizeHint().height()) + 2 * 28);
        h->setPosition(5000);
        QCOMPARE(fw::RectControl(w->cK()).Height(), 3 * w->cK()->TextHeight() + 16);
        const int lowest = h->position();
        // The tree follows the vertical bar; the list and the top bar start after it.
        QCOMPARE(fw::RectControl(w->lstCategorii()).Width(), 840);
        QCOMPARE(fw::RectControl(w->lstContinutFolder()).Left(), 843);
        QCOMPARE(h->position(), lowest);
    }

    void resizingKeepsTheTreesShare()
    {
        winMain *w = winMain::instance();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const double before = w->SplitterVertical()->proportion();
        w->resize(1300, w->height() + 200);
        QTRY_COMPARE(contentSize(w), QSize(1300, 968));
        QVERIFY(qAbs(w->SplitterVertical()->proportion() - before) < 0.002);
        QVERIFY(fw::RectControl(w->lstCategorii()).Width() > 189);
        QCOMPARE(fw::RectControl(w->lstCategorii()).Height(), 968);
        w->SplitterHorizontal()->setPosition(5000);
        // The lowest place follows the window's bottom edge.
        QCOMPARE(fw::RectControl(w->cK()).Height(), 3 * w->cK()->TextHeight() + 16);
        QCOMPARE(fw::RectControl(w->cK()).Top() + fw::RectControl(w->cK()).Height(), 968);
    }

    void menuBarAsBuilt()
    {
        winMain *w = winMain::instance();
        auto *bar = qobject_cast<mainMenuBar *>(w->menuBar());
        QVERIFY(bar);
        const QStringList expected{
            "FileMenu|&File",
            "  FileNewCategory|New &Category...|Ctrl+N|",
            "  FileNewSnippet|New &Snippet...|Ctrl+T|",
            "  UntitledSeparator|-||separator",
            "  mnuPreferences|&Preferences|Ctrl+,|",
            "  UntitledSeparator0|-||separator",
            "  FileQuit|&Quit|Ctrl+Q|",
            "EditMenu|&Edit",
            "  EditCopy|&Copy|Ctrl+C|",
            "  EditSelectAll|Select &All|Ctrl+A|",
            "  UntitledSeparator2|-||separator",
            "  InvisibleMenuFindSnippets|Find Snippets|Ctrl+F|",
            "ToolsMenu|&Tools",
            "  ToolsKSearch|Advanced Search|Ctrl+Shift+F|",
            "  ToolsKMonitor|Clipboard Monitor|Ctrl+Shift+M|",
            "  ToolsCleanOptimizeDB|Optimize Database...||",
            "HelpMenu|&Help",
            "  mnuHelpOnline|Online &Help||",
            "  mnuHelpFeedback|Give Feedback||",
            "  HelpKolvaneBlog|Kolvane Blog||",
            "  UntitledSeparator1|-||separator",
            "  HelpAboutKolvane|&About Kolvane||",
            "  mnuCheckForUpdate|&Check for updates...||",
        };
        QCOMPARE(walk(bar), expected);
        QCOMPARE(fw::menuItemNamed(bar, "FileQuit")->menuRole(), QAction::QuitRole);
        QCOMPARE(fw::menuItemNamed(bar, "mnuPreferences")->menuRole(), QAction::PreferencesRole);
        QCOMPARE(fw::menuItemNamed(bar, "HelpAboutKolvane")->menuRole(), QAction::AboutRole);
        // Every item is enabled whenever the menu shows.
        for (QAction *heading : bar->actions()) {
            fw::enableMenuItems(heading->menu(), w);
            for (QAction *a : heading->menu()->actions())
                QVERIFY2(a->isSeparator() || a->isEnabled(), qPrintable(a->objectName()));
        }
    }

    void editMenuBarAsBuilt()
    {
        fw::Window window;
        auto *bar = new EditMenuBar(&window);
        const QStringList expected{
            "EditMenu|&Edit",
            "  EditUndo|&Undo|Ctrl+Z|manual",
            "  EditRedo|Redo|Ctrl+Shift+Z|manual",
            "  UntitledMenu1|-||separator",
            "  EditCut|Cu&t|Ctrl+X|",
            "  EditCopy|&Copy|Ctrl+C|",
            "  EditPaste|&Paste|Ctrl+V|",
            "  EditClear|&Delete||",
            "  UntitledMenu0|-||separator",
            "  EditSelectAll|Select &All|Ctrl+A|",
        };
        QCOMPARE(walk(bar), expected);
        QMenu *menu = bar->actions().first()->menu();
        fw::bindMenus(bar, &window);
        fw::enableMenuItems(menu, &window);
        QVERIFY(!fw::menuItemNamed(bar, "EditUndo")->isEnabled());
        QVERIFY(!fw::menuItemNamed(bar, "EditRedo")->isEnabled());
        QVERIFY(fw::menuItemNamed(bar, "EditCut")->isEnabled());
        QVERIFY(fw::menuItemNamed(bar, "EditSelectAll")->isEnabled());
    }

    void closingWithoutCloseToTrayQuits()
    {
        modSetari::Setari.CloseToTray = false;
        winMain *w = winMain::instance();
        w->show();
        f.closeWindow(w);
        QCOMPARE(f.quits, 1);
    }

    // With close-to-tray the window only closes, and the program goes on while another window
    // is open (alone, Qt's quit on the last window ends it).
    void closingToTrayWithAnotherWindowOpen()
    {
        QWidget other;
        other.show();
        winMain *w = winMain::instance();
        w->show();
        f.closeWindow(w);
        QCOMPARE(f.quits, 0);
        QVERIFY(!winMain::existing());
        QVERIFY(other.isVisible());
    }

    // Rows remembered before a rebuild may be gone: an index past the end selects nothing.
    void listIndexesPastTheEndSelectNothing()
    {
        winMain *w = winMain::instance();
        MainWindowHost &host = *w;
        host.setCategoryListIndex(w->lstCategorii()->ListCount() + 2);
        QCOMPARE(host.categoryListIndex(), -1);
        host.setSnippetListIndex(5);
        QCOMPARE(host.snippetListIndex(), -1);
    }

    void reopenedAfterClose()
    {
        winMain *first = winMain::instance();
        first->show();
        f.closeWindow(first);
        winMain *second = winMain::instance();
        QVERIFY(second);
        QCOMPARE(winMain::existing(), second);
        QVERIFY(modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->isConnected());
    }

    void activeEdgesTimer()
    {
        winMain *w = winMain::instance();
        QCOMPARE(w->ActiveEdgesTimer()->Mode(), int(fw::Timer::ModeMultiple));
        QCOMPARE(w->ActiveEdgesTimer()->Period(), 100);
    }

    // With the pointer in the top band, an enabled edge opens an editor at the next tick; a
    // disabled one never looks.
    void activeEdgesTickOnlyWhenEnabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void activeEdgesTickOnlyWhenEnabled()
    {
        QFETCH(bool, enabled);
        f.desktop->pointer = QPoint(500, 0);
        modSetari::Setari.EnableActiveEdges = enabled;
        winMain::instance();
        if (enabled) {
            QTRY_VERIFY_WITH_TIMEOUT(winNewEditSnippet::existing(), 1000);
            QVERIFY(!mSnippet::pSnippetEditMode);
        } else {
            QTest::qWait(350);
            QVERIFY(!winNewEditSnippet::existing());
        }
    }

    // The opening ends with the update check exactly when the setting is on.
    void updateCheckAtStartFollowsTheSetting_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void updateCheckAtStartFollowsTheSetting()
    {
        QFETCH(bool, silent);
        testsupport::clearProxyEnvironment();
        testsupport::LoopbackHttpServer server;
        QVERIFY(server.listening());
        server.handler = [](const testsupport::HttpRequest &) {
            return testsupport::HttpResponse::plain(200, "<version>0.0.1</version>");
        };
        EasyPrefs::SetPrefString(QStringLiteral("webSite"), server.url(QString()));
        modSetari::Setari.SilentUpdate = silent;
        winMain::instance();
        // Asked for once the opening is over.
        if (silent)
            QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 10000);
        testsupport::spinFor(300);
        EasyPrefs::DeletePref(QStringLiteral("webSite"));
        QCOMPARE(server.requests.size(), silent ? 1 : 0);
        QVERIFY(f.dialogs->shown.isEmpty()); // an older list says nothing at start
    }

    // A site that takes the request and never answers holds nothing up: the window opens,
    // shows and paints while the check waits, and input reaches it.
    void updateCheckAtStartDoesNotHoldTheWindow()
    {
        testsupport::clearProxyEnvironment();
        testsupport::HostileHttpServer site(testsupport::HostileHttpServer::Silent);
        QVERIFY(site.listening());
        EasyPrefs::SetPrefString(QStringLiteral("webSite"), site.url(QString()));
        modSetari::Setari.SilentUpdate = true;
        clsAutoUpdate::limits().timeoutMs = 120000; // the check waits far longer than this test
        winMain *w = winMain::instance();
        w->show();
        int paints = 0;
        PaintCounter counter(w->lstContinutFolder()->viewport(), &paints);
        QVERIFY(QTest::qWaitForWindowExposed(w, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(paints > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(site.requests, 1, 20000);
        // Painted while the check still waits for its answer.
        QCOMPARE(site.closed, 0);
        QTest::keyClicks(w->txtSearchField(), QStringLiteral("ab"));
        QCOMPARE(w->txtSearchField()->text(), QStringLiteral("ab"));
        QCOMPARE(site.closed, 0);
        clsAutoUpdate::limits() = {};
        EasyPrefs::DeletePref(QStringLiteral("webSite"));
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    // The three ids are tested one after the other; the handler never claims the key.
    void hotKeys()
    {
        modHK::HK_NewSnippet = 1;
        modHK::HK_KSearch = 2;
        modHK::HK_KMonitor = 3;
        winMain *w = winMain::instance();
        QVERIFY(w->winHotKeys()->HotKeyPressed);

        QVERIFY(!w->winHotKeys()->HotKeyPressed(2, QStringLiteral("cmd")));
        QVERIFY(winKSearch::existing());
        const QPoint mouse = QCursor::pos();
        QCOMPARE(winKSearch::existing()->geometry(), QRect(mouse.x() + 20, mouse.y(), 209, 352));
        QVERIFY(!winKMonitor::existing());
        QVERIFY(!winNewEditSnippet::existing());

        QVERIFY(!w->winHotKeys()->HotKeyPressed(3, {}));
        winKMonitor *monitor = winKMonitor::existing();
        QVERIFY(monitor);
        QCOMPARE(monitor->geometry().topLeft(), QPoint(1920 - monitor->width() - 25, 2000 - monitor->height() - 45));

        QVERIFY(!w->winHotKeys()->HotKeyPressed(1, {}));
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QVERIFY(modExtra::pWinNewEditVisible);
        QVERIFY(!mSnippet::pSnippetEditMode);
        // With an editor open nothing more opens.
        QVERIFY(!w->winHotKeys()->HotKeyPressed(1, {}));
        QCOMPARE(winNewEditSnippet::existing(), editor.data());
    }

    // A category with three snippets, the main window open on them with no snippet row chosen,
    // the window active.
    winMain *openOnThreeSnippets()
    {
        modBazaDeDate::DBInit(f.dir->path());
        if (!f.exec("INSERT INTO tblCategories (CatID, Name, DefSyntax, sID) VALUES (1, 'Één', 'None', NULL)"))
            return nullptr;
        for (const char *name : {"ä one", "b two", "c three"})
            if (!f.exec("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                        "VALUES (1, ?, 'x', 'None', '2024-01-01 00:00:00', '2024-01-01 00:00:00')",
                        {QString::fromUtf8(name)}))
                return nullptr;
        if (!f.db().commit())
            return nullptr;
        winMain *w = f.open();
        if (!w)
            return nullptr;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        QTest::mouseClick(w->lstCategorii()->viewport(), Qt::LeftButton, {},
                          w->lstCategorii()->visualItemRect(w->lstCategorii()->rowItem(1)).center());
        if (w->lstContinutFolder()->ListCount() != 3 || w->lstContinutFolder()->ListIndex() != -1)
            return nullptr;
        return w;
    }

    // The list and the tree show that they have the keyboard.
    void focusIsShown_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("snippet list") << QStringLiteral("snippet list");
        QTest::newRow("category tree") << QStringLiteral("category tree");
    }
    void focusIsShown()
    {
        QFETCH(QString, control);
        winMain *w = openOnThreeSnippets();
        QVERIFY(w);
        KListbox *list = control == QLatin1String("snippet list") ? w->lstContinutFolder() : w->lstCategorii();
        w->txtSearchField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(w->txtSearchField()->hasFocus(), 10000);
        const QImage without = list->grab().toImage();
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 10000);
        QVERIFY(list->grab().toImage() != without);
        w->txtSearchField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(w->txtSearchField()->hasFocus(), 10000);
        QCOMPARE(list->grab().toImage(), without);
    }

    // In the list with no row chosen, the first caret key starts from the first row.
    void firstKeyOnAFreshListStartsAtTheTop_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Home") << int(Qt::Key_Home);
    }
    void firstKeyOnAFreshListStartsAtTheTop()
    {
        QFETCH(int, key);
        winMain *w = openOnThreeSnippets();
        QVERIFY(w);
        KListbox *list = w->lstContinutFolder();
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 10000);
        const QString first = list->rowItem(0)->text(1);
        QTest::keyClick(list, Qt::Key(key));
        QCOMPARE(list->ListIndex(), 0);
        QCOMPARE(mSnippet::Snippet.Name, first);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->ListIndex(), 1);
    }

    // Ids that nothing assigned are all 0: one press does all three.
    void unassignedHotKeysAllMatch()
    {
        winMain *w = winMain::instance();
        QVERIFY(!w->winHotKeys()->HotKeyPressed(0, {}));
        QVERIFY(winKSearch::existing());
        QVERIFY(winKMonitor::existing());
        QVERIFY(winNewEditSnippet::existing());
    }
};

QTEST_MAIN(TestWinMain)
#include "tst_winmain.moc"
