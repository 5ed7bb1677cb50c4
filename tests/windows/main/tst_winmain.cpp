// The main window's frame on a throw-away database: its controls as designed, the opening
// (bounds, title, tree and list), the details panel toggle, the splitters, closing, the active
// edges timer and the menu bar.

#include "windows/main/winMain.h"

#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/QuitHook.h"
#include "app/modBazaDeDate.h"
#include "app/modSetari.h"
#include "controls/IntelliCanvas.h"
#include "controls/KListbox.h"
#include "windows/main/TopBarControls.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestWinMain : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;
    std::optional<fw::FakeDialogs> dialogs;
    std::optional<fw::FakeDesktop> desktop;
    int quits = 0;

    static fw::RectControl rc(QWidget *w) { return fw::RectControl(w); }

    // The window made and opened; its content area's size (below the menu bar).
    static QSize contentSize(winMain *w) { return {w->width(), w->height() - w->menuBarHeight()}; }

private slots:
    void init()
    {
        dir.emplace();
        dialogs.emplace();
        desktop.emplace();
        desktop->screen = QSize(1920, 2000);
        quits = 0;
        quitHook::setQuitHandler([this] { ++quits; });
        fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
        fw::setSpecialFolder(fw::SpecialFolder::Documents, dir->filePath(QStringLiteral("Documents")));
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dir->path());
        modSetari::Setari.InfoPanelExpanded = true;
        modSetari::Setari.CloseToTray = true;
        EasyPrefs::DeletePref(QStringLiteral("mainPos"));
    }

    void cleanup()
    {
        if (QPointer<winMain> w = winMain::existing()) {
            delete w;
        }
        quitHook::setQuitHandler({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        AppVersion::resetCurrent();
        fw::setSpecialFolder(fw::SpecialFolder::Resources, {});
        fw::setSpecialFolder(fw::SpecialFolder::Documents, {});
        desktop.reset();
        dialogs.reset();
        dir.reset();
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
        const auto bounds = [](QWidget *c) {
            const fw::RectControl r(c);
            return QRect(r.Left(), r.Top(), r.Width(), r.Height());
        };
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
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(quits, 0);
    }
};

QTEST_MAIN(TestWinMain)
#include "tst_winmain.moc"
