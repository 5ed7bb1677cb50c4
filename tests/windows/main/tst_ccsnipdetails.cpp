// The details panel on its own: its controls as designed and as they follow the window, the
// empty state, its separator and border lines, and its four buttons against a real encrypted
// database, the dialog fake and a desktop that records the files it is asked to open.

#include "WinMainFixture.h"
#include "tests/app/FakeMainWindow.h"

#include "controls/IntelliButton.h"
#include "controls/IntelliLinkLabel.h"
#include "framework/Canvas.h"
#include "framework/Label.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/ccSnipDetails.h"
#include "windows/tools/winShellApp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

namespace {

// Sends the press and the release as two events at one fixed point. The tests hand the same 5, 5
// to ConstructContextualMenu, so click and menu request agree on the position.
void press(QWidget *w, Qt::MouseButton button)
{
    QTest::mousePress(w, button, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(w, button, Qt::NoModifier, QPoint(5, 5));
}

// A file that cannot be opened gives "<missing>", so it can't be mistaken for an empty file, which
// gives an empty array. The second half of the open test relies on that difference.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// QtTest runs init() before and cleanup() after each test slot, and again for each data row, so
// the window, panel and host below are built fresh every time.
class TestCcSnipDetails : public QObject {
    Q_OBJECT

    WinMainFixture f;
    // Borrowed: the object belongs to MainWindowHost's single instance, which cleanup() deletes.
    FakeMainWindow *host = nullptr;
    // Parent of the panel and so its owner. Resetting this pointer destroys the panel too.
    std::unique_ptr<QWidget> window;
    ccSnipDetails *panel = nullptr;

    // A stored snippet, made the shown and selected one, as the main window leaves it.
    void showSnippet(const QString &content, const QString &shell = {}, const QString &attachment = {},
                     const QByteArray &bytes = {})
    {
        Database &db = f.db();
        // Only the content goes into the table. The shell command and the attachment are set in
        // memory further down, so tests of those buttons don't depend on the stored row.
        QVERIFY(db.execute("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                           "VALUES (1, 'n', ?, 'C', '2024-01-01 00:00:00', '2024-01-01 00:00:00')",
                           {content}));
        // The row just inserted has the highest id, which makes it the shown snippet's SnipID.
        auto rows = db.select("SELECT max(SnipID) AS id FROM tblSnippets");
        QVERIFY(rows);
        // The snippet is static state that outlives a single call, so it is replaced whole before
        // its fields are set; nothing of an earlier snippet remains.
        mSnippet::Snippet = strucSnippet{};
        mSnippet::Snippet.SnipID = qint32(rows->field("id").integerValue());
        mSnippet::Snippet.Content = content;
        mSnippet::Snippet.ShellCommand = shell;
        mSnippet::Snippet.AttachedFileName = attachment;
        mSnippet::AttachedFileContent = bytes;
        host->list.clear();
        // A decoy in row 0 with an id that is not the snippet's. The snippet itself is in row 1,
        // so a test can select the wrong row by setting snippetRow to 0.
        host->list.addRow("999", "other", "C");
        host->list.addRow(QString::number(mSnippet::Snippet.SnipID), "n", "C");
        host->snippetRow = 1;
        // The buttons are set by hand to match the snippet: copy and edit enabled, run and
        // attachment visible only when there is a command or a file name. The text labels are left
        // as they were.
        panel->btnCopySnipContent->setEnabled(true);
        panel->btnEditSnippet->setEnabled(true);
        panel->btnRunShellApp->setVisible(!shell.isEmpty());
        panel->btnFileArchive->setVisible(!attachment.isEmpty());
        panel->btnFileArchive->Caption = attachment;
    }

    // The attachment menu's item, as a contextual click on the button offers it.
    void chooseAttachmentItem(const QString &text)
    {
        // The right click has to come first: the button offers its menu after a contextual click
        // and refuses it after a plain one, as attachmentMenuOnlyOnAContextualClick() checks.
        press(panel->btnFileArchive, Qt::RightButton);
        QMenu base;
        QVERIFY(panel->btnFileArchive->ConstructContextualMenu(&base, 5, 5));
        for (QAction *item : base.actions()) {
            if (item->text() == text) {
                QVERIFY(panel->btnFileArchive->ContextualMenuAction(item));
                return;
            }
        }
        QFAIL("no such item");
    }

    QString privateFolder() const { return f.runtime->path() + QStringLiteral("/Kolvane"); }
    // This run's folder inside it, where its copies go.
    QString copiesFolder() const
    {
        // Exactly one run folder is expected. With any other number the result is a text such as
        // "<0 folders>", which matches no real path, so the comparison in the test fails and shows
        // the count.
        const QStringList runs = QDir(privateFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return runs.size() == 1 ? privateFolder() + "/" + runs.first() : QStringLiteral("<%1 folders>").arg(runs.size());
    }

private slots:
    void init()
    {
        // The panel alone, in a window of its own, beside a stand-in main window that opens
        // the database.
        f.setUp({.database = false, .bundledResources = true});
        // The factory must be in place before instance() is called. It is also what makes the cast
        // on the next line valid, since it returns a FakeMainWindow.
        MainWindowHost::setFactory([] { return new FakeMainWindow; });
        host = static_cast<FakeMainWindow *>(&MainWindowHost::instance());
        QVERIFY(modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->isConnected());
        window = std::make_unique<QWidget>();
        window->resize(707, 300);
        panel = new ccSnipDetails(window.get());
        // The names, texts and geometry checked by the tests are those found after this call.
        panel->openControl();
        // The shell window is expected to take this widget as its parent.
        host->parentWidget = window.get();
    }

    void cleanup()
    {
        // Teardown runs after a failed test as well, so an editor left open is closed first, while
        // the panel, the host and the database still exist. The window with its panel goes next,
        // then the host, and the fixture last.
        if (winNewEditSnippet *editor = winNewEditSnippet::existing())
            editor->close();
        window.reset();
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        f.tearDown();
    }

    void opensEmptyAndFollowsTheWindow()
    {
        QStringList names;
        // The names are collected in the order of the control collection, so the comparison pins
        // the order as well as the set.
        for (int i = 0; i < panel->controls().ControlCount(); ++i)
            names << panel->controls().nameOf(panel->controls().Control(i));
        QCOMPARE(names, (QStringList{"RoundRectangle1", "txtNotes", "Label2", "Label3", "Label4", "lblTitle", "lblDate",
                                     "lblLink", "lblTags", "lineSeparator", "btnRunShellApp", "btnFileArchive",
                                     "btnCopySnipContent", "btnEditSnippet", "lineSeparator1"}));
        QCOMPARE(panel->focusPolicy(), Qt::NoFocus);

        // The list holds plain QWidget pointers so that labels of different classes fit in it;
        // each is cast back to QLabel, their common base, to read its text.
        for (QWidget *text : std::initializer_list<QWidget *>{panel->lblTitle, panel->lblDate, panel->lblLink, panel->lblTags})
            QVERIFY(static_cast<QLabel *>(text)->text().isEmpty());
        QVERIFY(panel->txtNotes->toPlainText().isEmpty());
        QVERIFY(panel->txtNotes->isReadOnly());
        QVERIFY(panel->lblLink->Link.isEmpty());
        // isHidden() is used because the window is not shown yet: isVisible() would be false for
        // every control, while isHidden() tells whether the control itself was hidden.
        QVERIFY(!panel->btnCopySnipContent->isHidden() && !panel->btnCopySnipContent->isEnabled());
        QVERIFY(!panel->btnEditSnippet->isHidden() && !panel->btnEditSnippet->isEnabled());
        QVERIFY(panel->btnRunShellApp->isHidden());
        QVERIFY(panel->btnFileArchive->isHidden());
        QCOMPARE(panel->Label2->text(), QStringLiteral("DATE"));
        QCOMPARE(panel->Label3->text(), QStringLiteral("LINK"));
        QCOMPARE(panel->Label4->text(), QStringLiteral("TAGS"));
        QCOMPARE(panel->btnCopySnipContent->Caption, QStringLiteral("Copy Snippet"));
        QCOMPARE(panel->btnEditSnippet->Caption, QStringLiteral("Edit Snippet"));
        QCOMPARE(panel->btnRunShellApp->Caption, QStringLiteral("Run Snippet"));

        // The main window's instance: 707 wide, expanded (203) or collapsed (80).
        window->show();
        // Qt holds back the resize event of a widget that is not visible, so the window is shown
        // before the sizes are changed and the geometry read.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        panel->resize(707, 203);
        // The title keeps 20 pixels free on both sides: 707 - 2 * 20 = 667.
        QCOMPARE(panel->lblTitle->geometry(), QRect(20, 10, 667, 20));
        QCOMPARE(panel->lineSeparator1->geometry(), QRect(0, 34, 707, 1));
        QCOMPARE(panel->RoundRectangle1->geometry(), QRect(308, 45, 389, 100));
        // Mapped to the panel because a widget's geometry is relative to its own parent. The notes
        // start 9 pixels right of and 8 below the rectangle's corner at 308, 45.
        QCOMPARE(panel->txtNotes->mapTo(panel, QPoint(0, 0)), QPoint(317, 53));
        QCOMPARE(panel->lblDate->geometry(), QRect(81, 53, 215, 20));
        // The buttons keep their distance from the bottom edge: 203 - 171 = 32 here, and 80 - 48 =
        // 32 in the collapsed panel. The title stays at the top in both.
        QCOMPARE(panel->btnCopySnipContent->geometry(), QRect(48, 171, 125, 20));
        QCOMPARE(panel->btnFileArchive->geometry(), QRect(535, 171, 125, 20));
        panel->resize(707, 80);
        QCOMPARE(panel->lblTitle->geometry(), QRect(20, 10, 667, 20));
        QCOMPARE(panel->btnEditSnippet->geometry(), QRect(185, 48, 125, 20));
        QCOMPARE(panel->btnRunShellApp->geometry(), QRect(398, 48, 125, 20));
        // Growing again must bring the button back from 48 to 171, so collapsing leaves no lasting
        // shift.
        panel->resize(707, 203);
        QCOMPARE(panel->btnRunShellApp->geometry(), QRect(398, 171, 125, 20));
    }

    void cleanAllDataEmptiesWhatWasShown()
    {
        // The command and the file name make both optional buttons visible first. Without them
        // they would be hidden from the start and the check after CleanAllData() would prove
        // nothing.
        showSnippet("x", "ls", "a.txt");
        panel->lblTitle->setText("T");
        panel->lblDate->setText("2024-01-01");
        panel->lblLink->setText("https://example.org");
        panel->lblLink->Link = "https://example.org";
        panel->lblTags->setText("t");
        panel->txtNotes->setPlainText("notes");
        // A collapsed height and a hidden caption, set up to show that clearing the data restores
        // neither.
        panel->resize(707, 80);
        panel->Label2->hide();

        panel->CleanAllData();
        QVERIFY(panel->lblTitle->text().isEmpty() && panel->lblDate->text().isEmpty());
        QVERIFY(panel->lblLink->text().isEmpty() && panel->lblLink->Link.isEmpty());
        QVERIFY(panel->lblTags->text().isEmpty() && panel->txtNotes->toPlainText().isEmpty());
        QVERIFY(panel->btnRunShellApp->isHidden() && panel->btnFileArchive->isHidden());
        QVERIFY(!panel->btnCopySnipContent->isEnabled() && !panel->btnCopySnipContent->isHidden());
        QVERIFY(!panel->btnEditSnippet->isEnabled() && !panel->btnEditSnippet->isHidden());
        // What the window's collapsing decides is left alone.
        QCOMPARE(panel->height(), 80);
        QVERIFY(panel->Label2->isHidden());
    }

    void linesDrawnOnTheirPixelRows_data()
    {
        QTest::addColumn<bool>("border");
        QTest::newRow("border") << true;
        QTest::newRow("no border") << false;
    }
    void linesDrawnOnTheirPixelRows()
    {
        QFETCH(bool, border);
        panel->Border = border;
        // Red, green and blue are equal in both greys, so the channel order of the number does not
        // matter. The two differ by three levels, enough for the exact comparisons to tell border
        // from separator.
        panel->BorderColor = 0xB5B5B5;
        panel->SeparatorColor = 0xB8B8B8;
        panel->resize(707, 203);
        const QImage image = panel->grab().toImage();
        const QColor borderColor(0xB5, 0xB5, 0xB5);
        const QColor separator(0xB8, 0xB8, 0xB8);
        // The columns include both outer edges, 0 and 706, so a line that stops a pixel short is
        // noticed.
        for (int x : {0, 5, 300, 706}) {
            // The border belongs on row 202, the last of 203. Comparing the match with the flag
            // covers both data rows: the colour must be there with a border and absent without
            // one.
            QCOMPARE(image.pixelColor(x, 202) == borderColor, border);
            QVERIFY(image.pixelColor(x, 201) != borderColor);
            QCOMPARE(image.pixelColor(x, 34), separator);  // the upper separator's one row
            QCOMPARE(image.pixelColor(x, 156), separator); // the lower one's top row
            QVERIFY(image.pixelColor(x, 157) != separator);
            QVERIFY(image.pixelColor(x, 33) != separator);
        }
    }

    void copyPutsTheStoredCodeWithLineFeeds()
    {
        showSnippet("one\r\ntwo\rthree\nfour");
        // The content in memory now differs from the stored row, so the expected clipboard text
        // can only come from the database.
        mSnippet::Snippet.Content = "what the viewer shows";
        QGuiApplication::clipboard()->setText("before");
        press(panel->btnCopySnipContent, Qt::LeftButton);
        // The pair \r\n becomes one line feed, not two, the lone \r becomes one, and the existing
        // \n stays.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo\nthree\nfour"));
    }

    void copyAndEditOnlyForTheSelectedSnippet_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("another row selected") << "other row";
        QTest::newRow("no row selected") << "no row";
        QTest::newRow("buttons disabled") << "disabled";
        QTest::newRow("no snippet loaded") << "no snippet";
    }
    void copyAndEditOnlyForTheSelectedSnippet()
    {
        QFETCH(QString, state);
        showSnippet("code");
        // Row 0 holds the decoy 999, -1 means no selection, and CleanAllData() disables both
        // buttons. The last branch keeps the row selected but takes away the loaded snippet's id.
        if (state == "other row")
            host->snippetRow = 0;
        else if (state == "no row")
            host->snippetRow = -1;
        else if (state == "disabled")
            panel->CleanAllData();
        else
            mSnippet::Snippet.SnipID = 0;
        QGuiApplication::clipboard()->setText("before");
        // The actions are called directly because Qt delivers no mouse clicks to a disabled
        // button. This way the actions themselves have to refuse.
        panel->btnCopySnipContent_Action();
        panel->btnEditSnippet_Action();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!winNewEditSnippet::existing());
        QVERIFY(!modExtra::pWinNewEditVisible);
    }

    void editOpensOneEditor()
    {
        showSnippet("code");
        press(panel->btnEditSnippet, Qt::LeftButton);
        // A QPointer turns null when the editor is destroyed, which the wait after close() depends
        // on.
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QVERIFY(mSnippet::pSnippetEditMode);
        QVERIFY(modExtra::pWinNewEditVisible);

        press(panel->btnEditSnippet, Qt::LeftButton);
        // A second press while the editor is open must leave the same object in place.
        QCOMPARE(winNewEditSnippet::existing(), editor.data());
        editor->close();
        // Waits with the event loop running, since the editor need not be gone the moment close()
        // returns.
        QTRY_VERIFY(!editor);
        QVERIFY(!modExtra::pWinNewEditVisible);

        // An editor for a new snippet is open: nothing changes.
        modExtra::pWinNewEditVisible = true;
        // The visible flag without edit mode stands for that editor; no real window is created.
        // The press must leave both flags alone and open nothing.
        mSnippet::pSnippetEditMode = false;
        press(panel->btnEditSnippet, Qt::LeftButton);
        QVERIFY(!winNewEditSnippet::existing());
        QVERIFY(!mSnippet::pSnippetEditMode);
        QVERIFY(modExtra::pWinNewEditVisible);
    }

    void runShowsTheShellWindowModallyAndWaits()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        showSnippet("code", "ls");
        bool seen = false;
        // The press below does not return until the shell window closes, so the checks are queued
        // beforehand and run inside that wait. Closing the window at the end is what lets the
        // press return.
        QTimer::singleShot(0, [&] {
            winShellApp *shell = winShellApp::existing();
            QVERIFY(shell);
            seen = true;
            QCOMPARE(shell->windowModality(), Qt::WindowModal);
            QCOMPARE(shell->parentWidget(), window.get());
            QVERIFY(shell->isVisible());
            shell->close();
        });
        press(panel->btnRunShellApp, Qt::LeftButton);
        // The flag would still be false if the press had returned without running an event loop,
        // so this proves the wait as well as the window.
        QVERIFY(seen);
        QTRY_VERIFY(!winShellApp::existing());
    }

    void attachmentMenuOnlyOnAContextualClick()
    {
        showSnippet("code", {}, "a.txt", "bytes");
        press(panel->btnFileArchive, Qt::RightButton);
        QMenu base;
        QVERIFY(panel->btnFileArchive->ConstructContextualMenu(&base, 5, 5));
        QStringList texts;
        for (QAction *item : base.actions())
            texts << item->text();
        QCOMPARE(texts, (QStringList{"Open File", "Save To Disk"}));

        press(panel->btnFileArchive, Qt::LeftButton);
        QMenu plain;
        // After a left click the button declines to build a menu, even at the same point.
        QVERIFY(!panel->btnFileArchive->ConstructContextualMenu(&plain, 5, 5));
        // A plain click does nothing by itself.
        QVERIFY(f.desktop->openedUrls.isEmpty());
        QVERIFY(f.dialogs->fileDialogTitles.isEmpty());

        QAction other("Something else");
        // An item with an unknown text is still reported as handled, but opens no file and shows
        // no message.
        QVERIFY(panel->btnFileArchive_ContextualMenuAction(&other));
        QVERIFY(f.desktop->openedUrls.isEmpty() && f.dialogs->shown.isEmpty());
    }

    void openFileWritesThePrivateCopyAndOpensIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written"); // empty: refused
        // Folder parts are dropped and the last part is kept, so "../x" is written as "x" inside
        // the run's folder. The last three names leave no usable file name and are refused.
        QTest::newRow("plain") << "a.txt" << "a.txt";
        QTest::newRow("folders stripped") << "../x" << "x";
        QTest::newRow("absolute path") << "/etc/x.conf" << "x.conf";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
    }
    void openFileWritesThePrivateCopyAndOpensIt()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        showSnippet("code", {}, name, "first");
        chooseAttachmentItem("Open File");
        if (written.isEmpty()) {
            QVERIFY(f.desktop->openedUrls.isEmpty());
            // A refusal shows exactly one message and passes nothing to the desktop.
            QCOMPARE(f.dialogs->shown.size(), 1);
            QCOMPARE(f.dialogs->shown.first().message, QStringLiteral("There was a problem saving the file to disk!"));
            QVERIFY(!QFileInfo::exists(f.runtime->path() + "/x"));
            return;
        }
        const QString path = copiesFolder() + "/" + written;
        QCOMPARE(fileBytes(path), QByteArray("first"));
        QCOMPARE(f.desktop->openedUrls, (QList<QUrl>{QUrl::fromLocalFile(path)}));
        // Qt's permission flags use one hex digit each for owner, user, group and others. The mask
        // 0x0077 keeps the last two, which must be empty: neither the outer folder nor the run's
        // folder is open to other accounts.
        QCOMPARE(QFile(privateFolder()).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFile(copiesFolder()).permissions() & 0x0077, QFileDevice::Permissions());

        // Again, with other bytes: the copy is replaced and opened again.
        mSnippet::AttachedFileContent = "";
        chooseAttachmentItem("Open File");
        // The new content is empty, so the old "first" must be gone while the file still exists; a
        // missing file would read as "<missing>".
        QCOMPARE(fileBytes(path), QByteArray());
        // The first opening is still in the list, so two entries mean the file was opened once
        // more.
        QCOMPARE(f.desktop->openedUrls.size(), 2);
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    // A file no program on the desktop takes: a message names it.
    void openFileNobodyTakesIsSaid()
    {
        // The name tests that a non-ASCII letter survives in the path and the message, and the
        // \r\n that the bytes are written without line ending conversion.
        showSnippet("code", {}, "Übersicht.xyz", "bytes\r\n");
        f.desktop->openUrlAnswer = false;
        chooseAttachmentItem("Open File");
        const QString path = copiesFolder() + QStringLiteral("/Übersicht.xyz");
        // The desktop records the request even when it answers no, so the attempt can be checked
        // along with the message.
        QCOMPARE(f.desktop->openedUrls, (QList<QUrl>{QUrl::fromLocalFile(path)}));
        QCOMPARE(f.dialogs->shown.size(), 1);
        QCOMPARE(f.dialogs->shown.first().message, QStringLiteral("The file \"Übersicht.xyz\" could not be opened."));
        QVERIFY(f.dialogs->shown.first().explanation.contains(path));
        QCOMPARE(fileBytes(path), QByteArray("bytes\r\n"));
    }

    void saveToDiskAsksAndWrites()
    {
        showSnippet("code", {}, "a.txt", "saved bytes");
        const QString target = f.documents->path() + "/chosen.bin";
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // These 24 bytes are longer than the 11 to be saved, so a write that did not shorten the
        // file would leave a visible tail.
        old.write("an older and longer file");
        old.close();

        // Queues the path that the dialog fake returns as the user's choice.
        f.dialogs->fileAnswers << target;
        chooseAttachmentItem("Save To Disk");
        QCOMPARE(f.dialogs->fileDialogTitles, QStringList{"Save a.txt to disk"});
        QCOMPARE(f.dialogs->suggestedNames.size(), 1);
        // The suggestion is a full path: the attachment's name inside the documents folder.
        QCOMPARE(QFileInfo(f.dialogs->suggestedNames.first()).fileName(), QStringLiteral("a.txt"));
        QCOMPARE(QFileInfo(f.dialogs->suggestedNames.first()).absolutePath(), f.documents->path());
        QCOMPARE(fileBytes(target), QByteArray("saved bytes"));
        QVERIFY(f.desktop->openedUrls.isEmpty());
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    void saveToDiskCancelledWritesNothing()
    {
        showSnippet("code", {}, "../b.txt", "bytes");
        // No answer was queued for the dialog fake, which counts as a cancelled dialog.
        chooseAttachmentItem("Save To Disk");
        // The title shows the stored name unchanged, folder part included, while the suggested
        // path is reduced.
        QCOMPARE(f.dialogs->fileDialogTitles, QStringList{"Save ../b.txt to disk"});
        // The suggestion never leads out of the starting folder.
        QCOMPARE(QFileInfo(f.dialogs->suggestedNames.first()).absolutePath(), f.documents->path());
        QCOMPARE(QDir(f.documents->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        // Saving does not go through the private copy: that folder is not even created.
        QVERIFY(!QFileInfo::exists(privateFolder()));
        QVERIFY(f.desktop->openedUrls.isEmpty());
        QVERIFY(f.dialogs->shown.isEmpty());
    }
};

// Supplies main() with an application object. The .moc include below is needed because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestCcSnipDetails)
#include "tst_ccsnipdetails.moc"
