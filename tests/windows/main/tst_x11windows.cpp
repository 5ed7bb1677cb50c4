// The program's modal windows on a real X server with a window manager and two monitors side by
// side (tests/support/XDesktop.h), driven with real clicks and keys: a click on the owner leaves
// the keyboard with the modal window, each window opens on its owner's monitor, and a modal
// window opens above every window of the program, the always-on-top ones too.

#include "WinMainFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/XDesktop.h"

#include "app/modErr.h"
#include "controls/IntelliButton.h"
#include "controls/KListbox.h"
#include "framework/Menus.h"
#include "online/ErrWin.h"
#include "online/clsAutoUpdate.h"
#include "windows/main/ccSnipDetails.h"
#include "windows/tools/winKSearch.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkProxy>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The top-level widgets that a kind of event reached (through any of their widgets).
class EventWatch : public QObject {
public:
    explicit EventWatch(QEvent::Type type) : type_(type) { qApp->installEventFilter(this); }
    ~EventWatch() override { qApp->removeEventFilter(this); }

    bool reached(const QWidget *window) const { return windows_.contains(window); }
    QList<const QWidget *> all() const { return windows_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == type_ && watched->isWidgetType())
            windows_ << static_cast<QWidget *>(watched)->window();
        return false;
    }

private:
    QEvent::Type type_;
    QList<const QWidget *> windows_;
};

QWidget *shownOfKind(const char *kind)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->inherits(kind))
            return top;
    return nullptr;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestX11Windows : public QObject {
    Q_OBJECT

    WinMainFixture f;
    winMain *w = nullptr;
    std::optional<testsupport::LoopbackHttpServer> site;

    static QScreen *secondScreen()
    {
        for (QScreen *screen : QGuiApplication::screens())
            if (screen != QGuiApplication::primaryScreen())
                return screen;
        return nullptr;
    }

    void clickRow(KListbox *list, int row)
    {
        QTreeWidgetItem *item = list->rowItem(row);
        QVERIFY(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

    // A site that offers a newer version, with notes.
    void offerUpdate()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        site.emplace();
        site->handler = [](const testsupport::HttpRequest &request) {
            return testsupport::HttpResponse::plain(
                200, request.target.startsWith("/updates/") ? "<version>99.0</version>" : "<p>Ñews</p>");
        };
        EasyPrefs::SetPrefString(QStringLiteral("webSite"), site->url(QString()));
    }

    // How the user opens a window: its class, and the steps.
    struct Opener {
        const char *kind = nullptr;
        std::function<void()> open;
    };
    Opener opener(const QString &window)
    {
        if (window == QLatin1String("new category"))
            return {"winNewCategory", [this] { QVERIFY(fw::menuItemAction(w, QStringLiteral("FileNewCategory"))); }};
        if (window == QLatin1String("modify category"))
            return {"winEditCategory", [this] {
                        clickRow(w->lstCategorii(), 1);
                        QTest::keyClick(w->lstCategorii(), Qt::Key_F2);
                    }};
        if (window == QLatin1String("multiple files")) {
            for (const char *file : {"a.txt", "b.txt"}) {
                QFile text(f.documents->filePath(QString::fromLatin1(file)));
                if (text.open(QIODevice::WriteOnly))
                    text.write("ñ\r\n");
            }
            return {"winDroppedFiles", [this] {
                        QMimeData drop;
                        drop.setUrls({QUrl::fromLocalFile(f.documents->filePath(QStringLiteral("a.txt"))),
                                      QUrl::fromLocalFile(f.documents->filePath(QStringLiteral("b.txt")))});
                        w->Event_DropObject(drop, Qt::CopyAction);
                    }};
        }
        if (window == QLatin1String("shell output"))
            return {"winShellApp", [this] {
                        clickRow(w->lstContinutFolder(), 0);
                        mSnippet::Snippet.ShellCommand = QStringLiteral("echo ñ");
                        IntelliButton *run = w->SnippetDetails()->btnRunShellApp;
                        run->setVisible(true);
                        QTest::mousePress(run, Qt::LeftButton, {}, QPoint(5, 5));
                        QTest::mouseRelease(run, Qt::LeftButton, {}, QPoint(5, 5));
                    }};
        if (window == QLatin1String("about"))
            return {"winAbout", [this] { QVERIFY(fw::menuItemAction(w, QStringLiteral("HelpAboutKolvane"))); }};
        if (window == QLatin1String("update notes")) {
            offerUpdate();
            f.dialogs->messageAnswers << QStringLiteral("Update Notes");
            return {"winUpdate", [this] { QVERIFY(fw::menuItemAction(w, QStringLiteral("mnuCheckForUpdate"))); }};
        }
        if (window == QLatin1String("update available")) {
            // The offer at start-up, as the real message box, before any window is active.
            offerUpdate();
            f.dialogs.reset();
            modSetari::Setari.SilentUpdate = true;
            return {"QMessageBox", [] {
                        QT_WARNING_PUSH
                        QT_WARNING_DISABLE_DEPRECATED
                        QApplication::setActiveWindow(nullptr);
                        QT_WARNING_POP
                        modExtra::CheckForUpdates();
                    }};
        }
        if (window == QLatin1String("error report"))
            return {"ErrWin", [] {
                        modErr::Display(QStringLiteral("Test"), std::runtime_error("ünexpected"), QStringLiteral("—"));
                    }};
        return {};
    }

    // Opens the window, runs check on it from the event loop once it is on screen (a modal
    // window's opener waits until it closes), then closes it.
    void whileShown(const Opener &how, const std::function<void(QWidget *)> &check)
    {
        QVERIFY(how.kind);
        bool checked = false;
        QElapsedTimer waited;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QPointer<QWidget> shown = shownOfKind(how.kind);
            if (!shown)
                return;
            if (!waited.isValid())
                waited.start();
            // Qt learns the border of some windows (a message box) only when they move: the
            // check starts once the window is framed, or a while after it showed.
            if (!testsupport::framedOnScreen(shown) && waited.elapsed() < 3000)
                return;
            poll.stop();
            check(shown);
            checked = true;
            if (auto *report = qobject_cast<ErrWin *>(shown.data()))
                report->btnOK_Action();
            else if (shown)
                shown->close();
        });
        poll.start(20);
        how.open();
        QTRY_VERIFY_WITH_TIMEOUT(checked, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownOfKind(how.kind), 10000);
    }

private slots:
    void init()
    {
        f.setUp({.database = true, .bundledResources = true});
        // The real monitors, the primary one first.
        f.desktop->screen = QGuiApplication::primaryScreen()->size();
        f.desktop->origin = QGuiApplication::primaryScreen()->geometry().topLeft();
        f.desktop->available.clear();
        for (QScreen *screen : QGuiApplication::screens())
            f.desktop->available << screen->availableGeometry();
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, DefSyntax, sID) VALUES (1, 'Één', 'None', NULL)"));
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (1, 1, 'Ünï', 'echo ñ\r\n', 'None', '2024-01-01 00:00:00', '2024-01-01 00:00:00')"));
        QVERIFY(f.db().commit());
        w = f.open();
        QVERIFY(w);
        w->resize(900, 620);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::framedOnScreen(w), 20000);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        ErrWin::install();
    }

    void cleanup()
    {
        modErr::setReportWindow({});
        f.tearDown();
        site.reset();
        EasyPrefs::DeletePref(QStringLiteral("webSite"));
    }

    void clickOnTheOwnerLeavesTheKeys_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name :
             {"new category", "modify category", "about", "shell output", "multiple files", "update notes"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // A real click on the main window's content while the modal window is up, then a real key:
    // the key goes to the modal window.
    void clickOnTheOwnerLeavesTheKeys()
    {
        QFETCH(QString, window);
        whileShown(opener(window), [this](QWidget *modal) {
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), modal, 10000);
            const QPoint owner = w->mapToGlobal(QPoint(40, w->height() - 40));
            QVERIFY2(!modal->frameGeometry().contains(owner), qPrintable(describe(modal->frameGeometry())));
            EventWatch keys(QEvent::KeyPress);
            EventWatch activations(QEvent::WindowActivate);
            QVERIFY(testsupport::realClick(owner));
            // The manager gives the owner the keyboard for the click; then the modal window
            // is to have it again before the key is typed.
            QTest::qWaitFor([&] { return activations.reached(w); }, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), modal, 10000);
            QVERIFY(testsupport::realKey(QStringLiteral("shift")));
            QTRY_VERIFY2_WITH_TIMEOUT(keys.reached(modal), "the key went elsewhere", 10000);
            QCOMPARE(QApplication::activeWindow(), modal);
        });
    }

    void opensOnTheOwnersMonitor_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : {"about", "error report", "update available", "new category", "update notes"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // The main window on the monitor that is not primary: each window opens on that one.
    void opensOnTheOwnersMonitor()
    {
        QFETCH(QString, window);
        QScreen *right = secondScreen();
        QVERIFY2(right, "xrandr did not split the screen into two monitors");
        const QRect area = right->availableGeometry();
        w->move(area.center() - QPoint(w->frameGeometry().width() / 2, w->frameGeometry().height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(w->screen(), right, 10000);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The pointer on the primary monitor, where a window with no owner would go.
        QVERIFY(testsupport::xdotool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")}));
        whileShown(opener(window), [&](QWidget *shown) {
            QTRY_VERIFY2_WITH_TIMEOUT(area.contains(shown->frameGeometry()),
                                      qPrintable(describe(shown->frameGeometry()) + QStringLiteral(" not on ")
                                                 + describe(area)),
                                      10000);
        });
    }

    // The error report, shown while the always-on-top Advanced Search covers the place where it
    // opens, comes above it: a real click there reaches the report.
    void modalWindowOpensAboveTheAlwaysOnTopOnes()
    {
        QVERIFY(fw::menuItemAction(w, QStringLiteral("ToolsKSearch")));
        QPointer<winKSearch> search = winKSearch::existing();
        QVERIFY(search);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::framedOnScreen(search), 20000);
        const QRect area = w->screen()->availableGeometry();
        search->move(area.center() - QPoint(search->frameGeometry().width() / 2, search->frameGeometry().height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(search->frameGeometry().contains(area.center()), 10000);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        whileShown(opener(QStringLiteral("error report")), [&](QWidget *report) {
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), report, 10000);
            // The manager restacks after the activation; the click comes once it has.
            QTest::qWait(500);
            const QRect both = report->frameGeometry() & search->frameGeometry();
            QVERIFY2(!both.isEmpty(), qPrintable(describe(report->frameGeometry())));
            EventWatch presses(QEvent::MouseButtonPress);
            QVERIFY(testsupport::realClick(both.center()));
            QTRY_VERIFY2_WITH_TIMEOUT(presses.reached(report),
                                      qPrintable(QStringLiteral("the click went elsewhere: %1 window(s) took it, active %2")
                                                     .arg(presses.all().size())
                                                     .arg(QApplication::activeWindow()
                                                              ? QString::fromLatin1(QApplication::activeWindow()->metaObject()->className())
                                                              : QStringLiteral("none"))),
                                      10000);
        });
        if (search)
            search->close();
    }
};

int main(int argc, char **argv)
{
    // Every case clicks or types for real, and half of them need two monitors.
    for (const char *tool : {"xdotool", "xrandr"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("SKIP: %s is needed\n", tool);
            return testsupport::kSkipCode;
        }
    }
    return testsupport::runOnXDesktop(argc, argv, {.width = 2560, .height = 800, .twoMonitors = true},
                                      [](int argc, char **argv) {
                                          TestX11Windows test;
                                          return QTest::qExec(&test, argc, argv);
                                      });
}

#include "tst_x11windows.moc"
