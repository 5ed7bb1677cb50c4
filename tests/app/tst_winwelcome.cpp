// The database-folder window on the offscreen platform, with scripted dialogs.

#include "tests/support/FileAttributes.h"
#include "FakeMainWindow.h"

#include "app/EasyPrefs.h"
#include "app/QuitHook.h"
#include "app/modSetari.h"
#include "app/winWelcome.h"
#include "framework/Canvas.h"
#include "framework/CredentialStore.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>

namespace {

// Stands in the location label when there is no folder to propose.
const QString kPrompt = QStringLiteral("Please select a folder as the database location.");


// Some controls sit inside GroupBox1, and their own position is relative to that box. Mapping
// through the window gives one coordinate system for all of them.
QRect inWindow(QWidget *control, QWidget *window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

} // namespace

// Each test opens the real window through open(), with scripted folder answers, recorded messages,
// a fake screen and a fake main window. The settings, the preference lists, the special folders
// and the window instances are global, so init() resets them and cleanup() removes what a test
// left. Tests that check for a closed window call settle() first, because its deletion is
// deferred.
class TestWinWelcome : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> root;
    std::optional<fw::FakeDialogs> dialogs;
    // Supplies the available screen area, so centring does not depend on the machine that runs the
    // test.
    std::optional<fw::FakeDesktop> desktop;
    // Counts the calls to the quit handler; the test process itself keeps running.
    int quits = 0;

    QString documents() const { return root->filePath("Documents"); }
    // Creates the folder before returning its path. A folder that already exists is no error, so a
    // test may ask for the same name twice.
    QString folder(const QString &name) const
    {
        QDir(root->path()).mkpath(name);
        return root->filePath(name);
    }

    // Where a frame of the window's size (its border included) is centred on area.
    static QPoint centredFrame(const QWidget *w, const QRect &area)
    {
        // The frame is measured, not the client area, because the border takes part in the
        // centring. For example, a frame 456 wide on an area 1440 wide starting at 0 belongs at x
        // = (1440 - 456) / 2 = 492; on an area of 1280 starting at -1280 it belongs at -1280 + 412
        // = -868.
        const QSize frame = w->frameGeometry().size();
        return {area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2};
    }

    // The location is stored before the window is asked for, because the window's proposal depends
    // on it. An empty string stands for a first run. The wait lets the platform place the window
    // before a test reads its geometry; if it runs out, there is only a warning and the test goes
    // on.
    winWelcome *open(const QString &location)
    {
        modSetari::Setari.setLocatieDB(location);
        winWelcome *w = winWelcome::instance();
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("window not exposed");
        return w;
    }

    // Lets a closed window finish its deletion.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void initTestCase()
    {
        // Set once for the whole run and left alone by cleanup(), unlike the Documents and
        // Preferences folders, which change with each test.
        fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
    }

    void init()
    {
        root.emplace();
        QDir(root->path()).mkpath("Documents");
        fw::setSpecialFolder(fw::SpecialFolder::Documents, documents());
        // Must be in place before InitPrefFile() below, so that the preferences go to the
        // temporary folder and not to those of the user running the test.
        fw::setSpecialFolder(fw::SpecialFolder::Preferences, folder("prefs"));
        dialogs.emplace();
        desktop.emplace();
        quits = 0;
        quitHook::setQuitHandler([this] { ++quits; });
        EasyPrefs::InitPrefFile();
        // The settings are global and outlive a test, so the location stored by the one before is
        // wiped here.
        modSetari::Setari = strucSetari{};
        FakeMainWindow::made = 0;
        // Continue opens the main window through this factory. The fake one counts itself in made,
        // so a test can tell whether Continue got that far without building the real window.
        MainWindowHost::setFactory([] { return new FakeMainWindow(false); });
    }

    void cleanup()
    {
        // Does nothing when the test has already closed the window, since deleting a null pointer
        // has no effect. Both windows go while the fake dialogs, the fake desktop and the quit
        // handler are still in place, in case their destruction reaches them.
        delete winWelcome::existing();
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        quitHook::setQuitHandler({});
        desktop.reset();
        dialogs.reset();
        fw::setSpecialFolder(fw::SpecialFolder::Documents, {});
        fw::setSpecialFolder(fw::SpecialFolder::Preferences, {});
        // continueWithUnusableFolder() may leave this folder without write permission or with the
        // immutable flag. The flag is cleared first, because the permissions of an immutable
        // folder cannot be changed. Both are undone before root.reset(), which has to delete the
        // folder.
        const QString readOnly = root->filePath("readonly");
        if (QFileInfo::exists(readOnly)) {
            testsupport::setImmutable(readOnly, false);
            QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        root.reset();
    }

    // The frame centred on the main screen's available area, which need not start at 0,0.
    void centredOnTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::newRow("whole screen") << QRect(0, 0, 1440, 900);
        // The negative origin shows whether the area's own position is added; centring by size
        // alone would put the window on another screen.
        QTest::newRow("left of and above the origin") << QRect(-1280, -200, 1280, 976);
        // The area starts 40 px down, so the window must sit 20 px lower than on the whole 900 px
        // screen: 40 + (860 - h) / 2 against (900 - h) / 2.
        QTest::newRow("panel at the top") << QRect(0, 40, 1440, 860);
    }
    void centredOnTheAvailableArea()
    {
        QFETCH(QRect, area);
        // One screen only, set before open() because the window is placed when it opens.
        desktop->available = {area};
        winWelcome *w = open(QString());
        // The offscreen platform shifts a frame left of its origin by its 2 px border.
        const QPoint place = centredFrame(w, area);
        QCOMPARE(w->frameGeometry().y(), place.y());
        // Exact for a place at or right of 0; the 2 px of tolerance apply only when the centred x
        // is negative.
        QVERIFY2(std::abs(w->frameGeometry().x() - place.x()) <= (place.x() < 0 ? 2 : 0),
                 qPrintable(QStringLiteral("x %1, centred %2").arg(w->frameGeometry().x()).arg(place.x())));
        // The size without the border, which must not change with the screen area.
        QCOMPARE(w->size(), QSize(452, 281));
    }

    void windowAndControls()
    {
        winWelcome *w = open(QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("Welcome to Kolvane"));
        QCOMPARE(w->frameGeometry().topLeft(), centredFrame(w, QRect(0, 0, 1440, 900)));
        QCOMPARE(w->size(), QSize(452, 281));
        QCOMPARE(w->minimumSize(), QSize(64, 64));
        QCOMPARE(w->maximumSize(), QSize(32000, 32000));
        QCOMPARE(w->GroupBox1->title(), QStringLiteral("Database Location"));
        // The ampersand marks the access key and is not shown as part of the caption.
        QCOMPARE(w->btnSelectFolder->text(), QStringLiteral("&Browse"));
        QCOMPARE(w->btnOK->text(), QStringLiteral("Continue"));
        QCOMPARE(w->Label2->text(), QStringLiteral("Database Location Setup"));
        QCOMPARE(w->Label3->text(),
                 QStringLiteral("It looks that this is the first time you started Kolvane or you simply wish to change "
                                "the location of the database where all your snippets will be stored."));
        // A font sized in points reports -1 here, so these checks also require that the sizes were
        // set in pixels.
        QCOMPARE(w->lblDBLocation->font().pixelSize(), 11);
        QCOMPARE(w->Label3->font().pixelSize(), 11);
        QCOMPARE(w->Label2->font().pixelSize(), 13);
        QVERIFY(w->Label2->font().bold());
        // The logo is no stop for the Tab key.
        QCOMPARE(w->KolvaneLogoCanvas->focusPolicy(), Qt::NoFocus);
        QVERIFY(w->lblDBLocation->parentWidget() == w->GroupBox1);
        QVERIFY(w->btnSelectFolder->parentWidget() == w->GroupBox1);
        // Tab leads from Browse straight to Continue.
        QCOMPARE(w->btnSelectFolder->nextInFocusChain(), w->btnOK);

        // The logo fills the canvas.
        QVERIFY(!winWelcome::kolvane64NLogo().isNull());
        const QImage drawn = w->KolvaneLogoCanvas->grab().toImage();
        // A point near the top edge, halfway across the 64 px canvas. Its green must exceed its
        // red by more than 60, which a blank grey or white canvas cannot give, so the logo was
        // really drawn and reaches that far up.
        const QColor top = drawn.pixelColor(32, 6);
        QVERIFY2(top.green() > top.red() + 60, qPrintable(top.name()));
    }

    void locksFollowTheWindowSize_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("designed");
        QTest::addColumn<QRect>("grown"); // after the window grew by 100 x 50
        // Held at the left and top only: neither place nor size changes.
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(19, 122, 413, 100) << QRect(19, 122, 413, 100);
        // Held at both sides: the width grows by the window's 100, from 305 to 405, while the
        // height stays.
        QTest::newRow("lblDBLocation") << "lblDBLocation" << QRect(27, 165, 305, 20) << QRect(27, 165, 405, 20);
        // Follows the bottom edge alone: y goes from 164 to 214 and x stays.
        QTest::newRow("btnSelectFolder") << "btnSelectFolder" << QRect(344, 164, 80, 22) << QRect(344, 214, 80, 22);
        // Follows the right and bottom edges: x 352 + 100 = 452, y 239 + 50 = 289, at the same
        // size.
        QTest::newRow("btnOK") << "btnOK" << QRect(352, 239, 80, 22) << QRect(452, 289, 80, 22);
        QTest::newRow("KolvaneLogoCanvas") << "KolvaneLogoCanvas" << QRect(20, 14, 64, 64) << QRect(20, 14, 64, 64);
        QTest::newRow("Label2") << "Label2" << QRect(96, 14, 336, 20) << QRect(96, 14, 436, 20);
        QTest::newRow("Label3") << "Label3" << QRect(96, 46, 335, 64) << QRect(96, 46, 435, 64);
    }

    void locksFollowTheWindowSize()
    {
        QFETCH(QString, control);
        QFETCH(QRect, designed);
        QFETCH(QRect, grown);
        winWelcome *w = open(QString());
        // The rows name the controls as text because the widgets exist only once the window is
        // open; this table turns a name into its widget.
        const QHash<QString, QWidget *> controls{
            {"GroupBox1", w->GroupBox1}, {"lblDBLocation", w->lblDBLocation}, {"btnSelectFolder", w->btnSelectFolder},
            {"btnOK", w->btnOK}, {"KolvaneLogoCanvas", w->KolvaneLogoCanvas}, {"Label2", w->Label2}, {"Label3", w->Label3}};
        QWidget *c = controls.value(control);
        QCOMPARE(inWindow(c, w), designed);
        // 452 + 100 by 281 + 50, the growth the third column was worked out for.
        w->resize(552, 331);
        QCOMPARE(inWindow(c, w), grown);
        // Squeezed to the minimum and back: nothing is lost on the way.
        w->resize(64, 64);
        // At 64 px the window is 388 px narrower than designed, more than the 305 px of
        // lblDBLocation, whose width would come out at -83. If the next resize started from such a
        // cut-off width, the designed one would not come back, so this catches a layout that adds
        // up changes step by step.
        w->resize(452, 281);
        QCOMPARE(inWindow(c, w), designed);
    }

    void proposalWhenOpened_data()
    {
        // The temporary folder has no path yet when the rows are made, so they hold placeholders
        // that the test replaces.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("no location: Documents") << "" << "<documents>";
        QTest::newRow("stored folder") << "<stored>" << "<stored>";
        // The extra "/./" must be gone from the proposal.
        QTest::newRow("stored folder, uncleaned") << "<stored>/./" << "<stored>";
        // A relative path is not resolved against the working directory; the window opens without
        // a proposal and shows the prompt.
        QTest::newRow("relative location: none") << "not/absolute" << "";
    }

    void proposalWhenOpened()
    {
        QFETCH(QString, location);
        QFETCH(QString, proposal);
        const QString stored = folder("stored");
        // Replaced before open(), which stores the location for the window to read.
        location.replace("<stored>", stored);
        proposal.replace("<stored>", stored).replace("<documents>", documents());
        winWelcome *w = open(location);
        QCOMPARE(w->f, proposal);
        QCOMPARE(w->lblDBLocation->text(), proposal.isEmpty() ? kPrompt : proposal);
    }

    void browse()
    {
        winWelcome *w = open(QString());
        const QString chosen = folder("chosen");
        // Queues one answer for the next folder dialog. The second click below finds the queue
        // empty, which counts as a cancelled dialog.
        dialogs->folderAnswers << chosen;
        w->btnSelectFolder->click();
        QCOMPARE(dialogs->folderDialogs.size(), 1);
        const fw::FolderDialog &d = dialogs->folderDialogs[0];
        QCOMPARE(d.title, QStringLiteral("Select a folder for Kolvane database"));
        QCOMPARE(d.prompt, QStringLiteral("Select a folder where you want Kolvane to store your snipepts database."));
        QCOMPARE(d.actionCaption, QStringLiteral("Select"));
        QCOMPARE(d.initialFolder, documents()); // first run
        QCOMPARE(w->f, chosen);
        QCOMPARE(w->lblDBLocation->text(), chosen);

        // Cancelled: the proposal stays.
        w->btnSelectFolder->click();
        QCOMPARE(w->f, chosen);
        QCOMPARE(w->lblDBLocation->text(), chosen);
        QVERIFY(EasyPrefs::prefNames.isEmpty()); // nothing is stored by browsing
    }

    void browseStartsInTheStoredFolder()
    {
        const QString stored = folder("stored");
        winWelcome *w = open(stored);
        w->btnSelectFolder->click();
        // value(0) gives an empty record when no dialog was shown, so the comparison fails instead
        // of reading past the end of the list.
        QCOMPARE(dialogs->folderDialogs.value(0).initialFolder, stored);
    }

    void continueWithWritableFolder_data()
    {
        QTest::addColumn<bool>("browseFirst");
        QTest::addColumn<bool>("byReturnKey");
        QTest::newRow("chosen by Browse") << true << false;
        QTest::newRow("proposed, without Browse") << false << false;
        QTest::newRow("Return presses Continue") << false << true;
    }

    void continueWithWritableFolder()
    {
        QFETCH(bool, browseFirst);
        QFETCH(bool, byReturnKey);
        winWelcome *w = open(QString());
        // Without Browse, Continue takes the proposal, which on a first run is the Documents
        // folder.
        const QString expected = browseFirst ? folder("chosen") : documents();
        if (browseFirst) {
            dialogs->folderAnswers << expected;
            w->btnSelectFolder->click();
        }
        // The key goes to the window, not to the button, so this passes only if Return reaches
        // Continue as the default button.
        if (byReturnKey)
            QTest::keyClick(w, Qt::Key_Return);
        else
            w->btnOK->click();
        // The closed window is deleted by a deferred event. Until that is delivered, existing()
        // could still return it and the check below would fail.
        settle();
        QCOMPARE(modSetari::Setari.LocatieDB(), expected);
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("dbLocation"), QStringLiteral("<none>")), expected);
        QCOMPARE(FakeMainWindow::made, 1);
        // The cast holds because the factory set in init() makes nothing but FakeMainWindow.
        QVERIFY(static_cast<FakeMainWindow *>(MainWindowHost::existing())->shown);
        QVERIFY(!winWelcome::existing()); // closed
        // Closing after Continue must not count as giving up, unlike the close in
        // closingWithoutContinueQuits().
        QCOMPARE(quits, 0);                // and the program goes on
        QVERIFY(dialogs->shown.isEmpty());
    }

    void continueWithUnusableFolder_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("stored folder deleted") << "gone";
        QTest::newRow("no folder proposed") << "relative";
    }

    void continueWithUnusableFolder()
    {
        QFETCH(QString, case_);
        QString location;
        if (case_ == "readonly") {
            location = folder("readonly");
            QFile::setPermissions(location, QFile::ReadOwner | QFile::ExeOwner);
            // A user such as root can write to a folder whatever its permissions say, so the
            // immutable flag is tried as well. Where the file system refuses the flag too, no
            // unwritable folder can be made and the case is skipped.
            if (QFileInfo(location).isWritable() && !testsupport::setImmutable(location, true))
                QSKIP("this user can write to any folder and the file system has no immutable flag");
        } else if (case_ == "gone") {
            // Only the path is built; folder() would have created it.
            location = root->filePath("gone");
        } else {
            location = QStringLiteral("not/absolute");
        }
        winWelcome *w = open(location);
        // Starts from empty lists, so the check for no stored names below speaks only of what
        // Continue did.
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        w->btnOK->click();
        QCOMPARE(dialogs->shown.size(), 1);
        const fw::MessageDialog &m = dialogs->shown[0];
        QCOMPARE(m.message, QStringLiteral("The specified path is not writable and Kolvane won't be able to "
                                           "create/save the database in that folder."));
        QCOMPARE(m.explanation, QStringLiteral("Please select a new folder."));
        QCOMPARE(m.icon, 0);
        QCOMPARE(m.title, QStringLiteral("Folder not writable"));
        QVERIFY(winWelcome::existing() && w->isVisible());
        // A refused folder changes nothing: the location is still the one open() put there, and no
        // main window was made.
        QCOMPARE(modSetari::Setari.LocatieDB(), location);
        QVERIFY(EasyPrefs::prefNames.isEmpty());
        QCOMPARE(FakeMainWindow::made, 0);

        // Another folder then works.
        const QString other = folder("other");
        // The same window is used on, which shows that a refusal leaves it ready for another
        // choice.
        dialogs->folderAnswers << other;
        w->btnSelectFolder->click();
        w->btnOK->click();
        settle();
        QCOMPARE(modSetari::Setari.LocatieDB(), other);
        QCOMPARE(FakeMainWindow::made, 1);
        QCOMPARE(quits, 0);
    }

    // A long path is shown on one line, its start and end kept, the whole path as tooltip.
    void longLocationElidedInTheMiddle()
    {
        winWelcome *w = open(QString());
        // Starts from the real temporary path and adds /folder0, /folder1 and so on until it has
        // at least 300 characters, far more than the 305 px label can show. The folders do not
        // exist yet; Browse takes the answer without them.
        QString chosen = root->path();
        for (int i = 0; chosen.size() < 300; ++i)
            chosen += QStringLiteral("/folder%1").arg(i);
        chosen += QStringLiteral("/the-end");
        dialogs->folderAnswers << chosen;
        w->btnSelectFolder->click();
        QCOMPARE(w->f, chosen);
        QCOMPARE(w->lblDBLocation->toolTip(), chosen);
        // Run at both widths. A failed comparison leaves only this lambda, so the test itself goes
        // on after it.
        const auto check = [&] {
            const QString shown = w->lblDBLocation->text();
            // Splitting at the ellipsis character must give exactly two parts: the path was
            // shortened once, and in the middle.
            const QStringList halves = shown.split(QChar(0x2026));
            QCOMPARE(halves.size(), 2);
            QVERIFY(halves[0].size() > 3 && chosen.startsWith(halves[0]));
            QVERIFY(halves[1].size() > 3 && chosen.endsWith(halves[1]));
            // The shortened text has to fit the label in width, and the next check makes sure that
            // it does not wrap to more lines than the label is high.
            QVERIFY(w->lblDBLocation->fontMetrics().horizontalAdvance(shown) <= w->lblDBLocation->contentsRect().width());
            QVERIFY(w->lblDBLocation->heightForWidth(w->lblDBLocation->width()) <= w->lblDBLocation->height());
        };
        check();
        const qsizetype narrow = w->lblDBLocation->text().size();
        // 200 px wider at the same height. The label grows with the window, so it must work out
        // its text again and show more characters than before.
        w->resize(652, 281);
        // A shown window may get its resize from the platform a little later.
        QTRY_VERIFY(w->lblDBLocation->text().size() > narrow);
        check();

        // Continue stores the whole path, not what the label shows.
        QVERIFY(QDir().mkpath(chosen));
        // The folder was created just above because Continue refuses a path it cannot write to,
        // and a missing folder is one of those.
        w->btnOK->click();
        QCOMPARE(modSetari::Setari.LocatieDB(), chosen);
    }

    // The location is one name=value line of the preference file.
    void folderWithLineBreakRefused_data()
    {
        QTest::addColumn<bool>("byBrowse");
        QTest::newRow("chosen by Browse") << true;
        QTest::newRow("proposed Documents folder") << false;
    }
    void folderWithLineBreakRefused()
    {
        QFETCH(bool, byBrowse);
        // A line break is allowed in a Linux folder name, so this folder really exists and can be
        // written to; only its name makes it unusable.
        const QString broken = folder(QStringLiteral("two\nlines"));
        // Has to come before open(), since the window takes its proposal from the Documents folder
        // as it opens.
        if (!byBrowse)
            fw::setSpecialFolder(fw::SpecialFolder::Documents, broken);
        winWelcome *w = open(QString());
        const QString before = w->f;
        if (byBrowse) {
            dialogs->folderAnswers << broken;
            w->btnSelectFolder->click();
            // Browse refuses the folder at once, before Continue is pressed.
            QCOMPARE(dialogs->shown.size(), 1);
            QCOMPARE(w->f, before); // the current choice stays
            QCOMPARE(w->lblDBLocation->text(), before);
        }
        w->btnOK->click();
        // One message in both cases, but from different steps: after Browse it is the earlier one
        // and Continue adds none, while for the proposed folder it is Continue that raises it.
        QCOMPARE(dialogs->shown.size(), 1);
        const fw::MessageDialog &m = dialogs->shown[0];
        QCOMPARE(m.message, QStringLiteral("The path of this folder contains a line break, and Kolvane cannot store it "
                                           "as the database location."));
        QCOMPARE(m.explanation, QStringLiteral("Please select another folder, or rename this one."));
        QCOMPARE(m.title, QStringLiteral("Folder not usable"));
        if (byBrowse) {
            // Continue went on with the folder proposed before.
            QCOMPARE(modSetari::Setari.LocatieDB(), before);
            QCOMPARE(FakeMainWindow::made, 1);
        } else {
            // Nothing was stored in the settings or the preferences, and the window stays open for
            // another choice.
            QVERIFY(modSetari::Setari.LocatieDB().isEmpty());
            QVERIFY(EasyPrefs::prefNames.isEmpty());
            QCOMPARE(FakeMainWindow::made, 0);
            QVERIFY(winWelcome::existing() && w->isVisible());
        }
    }

    void closingWithoutContinueQuits_data()
    {
        QTest::addColumn<bool>("browseFirst");
        QTest::newRow("before any choice") << false;
        QTest::newRow("after Browse") << true;
    }

    void closingWithoutContinueQuits()
    {
        QFETCH(bool, browseFirst);
        winWelcome *w = open(QString());
        if (browseFirst) {
            // A folder that was chosen but never confirmed must be treated like no choice at all.
            dialogs->folderAnswers << folder("chosen");
            w->btnSelectFolder->click();
        }
        w->close();
        settle();
        // Exactly one quit, even though the window is both closed and deleted by now.
        QCOMPARE(quits, 1);
        QVERIFY(!winWelcome::existing());
        // The location and the preferences are still empty, so the next start would be a first run
        // again.
        QVERIFY(modSetari::Setari.LocatieDB().isEmpty());
        QVERIFY(EasyPrefs::prefNames.isEmpty());
        QCOMPARE(FakeMainWindow::made, 0);
    }
};

// Makes the application object that widgets need before any test runs; the include after it brings
// in the meta-object code for the class declared in this source file.
QTEST_MAIN(TestWinWelcome)
#include "tst_winwelcome.moc"
