// The snippet editor window on the offscreen platform, over a real encrypted database, real
// definition files in stand-in Resources and Documents folders, and scripted dialogs.

#include "tests/app/FakeMainWindow.h"
#include "tests/support/ProcessMemory.h"

#include "app/EasyPrefs.h"
#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/IntelliCanvas.h"
#include "controls/IntelliTextArea.h"
#include "controls/LabelButton.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "controls/kCheckbox.h"
#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Controls.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Menus.h"
#include "framework/SpecialFolders.h"
#include "windows/editing/DisclosureArrow.h"
#include "windows/editing/winNewEditSnippet.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

const QString kTitle = QStringLiteral("Houston we have a problem...");

// Builds a minimal definition with one context. With blocks it also carries the start and end
// markers, on which SupportsCodeBlocks() and line folding depend. The name goes into the XML as it
// is, so it must hold no markup characters. Both values are filled in by one arg() call, so a
// percent sign in the name is not taken for a place to fill.
QString definitionText(const QString &name, bool blocks)
{
    return QStringLiteral("<highlightDefinition version=\"1.2\"><name>%1</name>%2"
                          "<contexts><highlightContext name=\"k\"><entryRegEx>k</entryRegEx></highlightContext>"
                          "</contexts></highlightDefinition>")
        .arg(name, blocks ? QStringLiteral("<blockStartMarker>\\{</blockStartMarker><blockEndMarker>\\}</blockEndMarker>")
                          : QString());
}

// Replaces what the file held. A QVERIFY that fails here leaves this helper alone: the case is
// marked as failed, but its caller runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList rows(const QComboBox *popup)
{
    QStringList out;
    for (int i = 0; i < popup->count(); ++i)
        out << popup->itemText(i);
    return out;
}

// The definition held in the row's data, null for None. Comparing the shared pointers tests for
// the same object and not for one with equal content.
std::shared_ptr<HighlightDefinition> definitionAt(const QComboBox *popup, int row)
{
    return popup->itemData(row).value<std::shared_ptr<HighlightDefinition>>();
}

// Positions as RectControl counts them, from below the menu bar: the editor ends at 82 + 541 = 623
// while the window is 623 + menuBarHeight() high.
QRect bounds(QWidget *control)
{
    const fw::RectControl r(control);
    return {r.Left(), r.Top(), r.Width(), r.Height()};
}

// The seventeen controls the box hides when it closes.
QList<QWidget *> boxControls(winNewEditSnippet *w)
{
    return {w->Label2, w->Label3, w->Label4, w->Label5, w->Label6, w->cmbCategories, w->cmbSyntaxHighlight,
            w->VS11TextFieldTags, w->VS11TextFieldLink, w->txtComments, w->chkShellApp, w->btnAttachedFile,
            w->lineSeparator, w->lineSeparator1, w->lineSeparator11, w->lineSeparator12, w->lineSeparator121};
}

// One stored snippet row, every column as text ("NULL" for NULL, blobs as hex).
QMap<QString, QString> storedRow(qint64 snipID)
{
    QMap<QString, QString> out;
    auto rs = modBazaDeDate::KolvaneDB->select("SELECT * FROM tblSnippets WHERE SnipID = ?", {snipID});
    // A row that is not there gives an empty map. Its values then read as empty strings, which
    // differ from the "NULL" of a column without a value.
    if (!rs || rs->eof())
        return out;
    for (const char *c : {"CatID", "Name", "Content", "Notes", "Syntax", "Tags", "Url", "ShellAppContent",
                          "AttachedFileName", "AttachedFileContent", "DateCreated", "DateLastAccess"}) {
        const auto f = rs->field(QLatin1String(c));
        const QVariant v = f.value();
        // NULL is tested first, because a null value would otherwise turn into an empty string. An
        // empty blob gives "blob:", X'0102FF' gives "blob:0102ff".
        out[QLatin1String(c)] = f.isNull() ? QStringLiteral("NULL")
            : v.typeId() == QMetaType::QByteArray ? QStringLiteral("blob:") + QString::fromLatin1(v.toByteArray().toHex())
                                                  : v.toString();
    }
    return out;
}

// Characters typed as the keyboard sends them, to target.
void typeInto(QWidget *target, const QString &text)
{
    // The text travels with the key event, so letters such as ä arrive as themselves whatever key
    // code they map to. The loop goes by UTF-16 unit, so a character beyond the basic plane would
    // be sent as two halves.
    for (const QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, target, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, QString(c), Qt::NoModifier);
    }
}

qint64 snippetCount()
{
    auto rs = modBazaDeDate::KolvaneDB->select("SELECT COUNT(*) AS n FROM tblSnippets");
    // -1 when the query fails, which cannot be mistaken for an empty table.
    return rs ? rs->field("n").integerValue() : -1;
}

} // namespace

class TestWinNewEditSnippet : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;
    // Records the messages shown and hands out scripted answers, so no dialog waits for a user. It
    // is made anew for each case, which keeps counts and leftover answers apart.
    std::optional<fw::FakeDialogs> dialogs;
    std::optional<fw::FakeDesktop> desktop;
    // Belongs to MainWindowHost: cleanup() deletes it through existing(), not through this
    // pointer.
    FakeMainWindow *main = nullptr;
    // Turns null once the window is deleted. The waits after a large save test it before they ask
    // whether the window is visible.
    QPointer<winNewEditSnippet> window;
    int quits = 0;

    QString resources() const { return dir->filePath("Resources"); }
    QString userFolder() const { return dir->filePath("Documents/Kolvane"); }
    Database &db() { return *modBazaDeDate::KolvaneDB; }

    // Categories 1 beta (default syntax Charlie), 2 Alpha (None), 3 alpha (Bravo: the last
    // definition of that name is the user's bravo), 4 it's in the token form (charlie);
    // snippets 1 and 2 in category 1.
    void fill()
    {
        for (const auto &[name, syntax] : {std::pair<const char *, const char *>{"beta", "Charlie"},
                                           {"Alpha", "None"},
                                           {"alpha", "Bravo"},
                                           {"itsafe-single_quotess", "charlie"}})
            QVERIFY(db().execute("INSERT INTO tblCategories (Name, DefSyntax) VALUES (?, ?)",
                                 {QString::fromLatin1(name), QString::fromLatin1(syntax)}));
        // Quotes are stored doubled, so the bound values are the stored form: the title reads
        // don't in the window and the code x = 'y'. All the optional columns are filled, with an
        // attachment of three bytes.
        QVERIFY(db().execute("INSERT INTO tblSnippets (CatID, Name, Content, Notes, Syntax, Tags, Url, ShellAppContent, "
                             "AttachedFileName, AttachedFileContent, DateCreated, DateLastAccess) "
                             "VALUES (1, ?, ?, 'some notes', 'Charlie', 'a, b', 'https://example.org', "
                             "'6C73', 'notes.txt', X'0102FF', '2024-01-01 10:00:00', '2024-01-02 11:00:00')",
                             {QStringLiteral("don''t"), QStringLiteral("x = ''y''")}));
        // Snippet 2 leaves notes, tags, link, shell form and attachment NULL, for the cases about
        // absent values.
        QVERIFY(db().execute("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                             "VALUES (1, 'other', 'y', 'None', '2024-02-01 10:00:00', '2024-02-01 10:00:00')"));
    }

    // The selection lives in the tree's text and in two globals, the name and the id. They are set
    // separately, so a case can also make them disagree, such as an empty text with the id 1 still
    // kept.
    void selectInTree(const QString &text, qint32 catID)
    {
        main->categoryText = text;
        mSnippet::pCategorieSelectata = text;
        mSnippet::pIDCategorieSelectata = catID;
    }

    // Loads the snippet as the main window does when it is selected (in display form).
    void selectSnippet(qint32 id)
    {
        // Fills the ids, title, code and syntax and leaves notes, tags, link and attachment at
        // their defaults. When a case finds those in the window, they were read from the row and
        // not from this record.
        strucSnippet s;
        auto rs = db().select("SELECT * FROM tblSnippets WHERE SnipID = ?", {id});
        QVERIFY(rs && !rs->eof());
        s.SnipID = id;
        s.CatID = qint32(rs->field("CatID").integerValue());
        s.Name = modBazaDeDate::mDeSanitizeSql(rs->field("Name").stringValue());
        s.Content = modBazaDeDate::mDeSanitizeSql(rs->field("Content").stringValue());
        s.Syntax = rs->field("Syntax").stringValue();
        mSnippet::Snippet = s;
    }

    winNewEditSnippet *open(bool editMode)
    {
        // The result is kept in window so that cleanup() can close it. A refused opening would
        // overwrite that pointer with null; oneEditorAtATime() therefore calls openEditor() itself
        // for the attempt that must fail.
        window = winNewEditSnippet::openEditor(editMode);
        return window;
    }

    // Closes the window as a user would, so its closing code runs, and then carries out the
    // deferred deletion at once. The next opening or measurement does not find the old window
    // still in memory.
    void closeAndFlush()
    {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init()
    {
        dir.emplace();
        dialogs.emplace();
        desktop.emplace();
        quits = 0;
        quitHook::setQuitHandler([this] { ++quits; });
        // Preferences are global: bounds stored by one case would otherwise decide the size of the
        // next case's window.
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        modSetari::Setari = strucSetari{};
        // Set before MainWindowHost::instance() is called further down, after which the database
        // is expected to be connected.
        modSetari::Setari.setLocatieDB(dir->path());
        modSetari::Setari.setEditorFont(QStringLiteral("DejaVu Sans Mono"));
        modSetari::Setari.EditorFontSize = 12;
        modExtra::pWinNewEditVisible = false;
        mSnippet::pSnippetEditMode = false;
        // An empty record and no attachment bytes, so that nothing of an earlier case can stand in
        // for a row that cannot be read.
        mSnippet::Snippet = strucSnippet{};
        mSnippet::AttachedFileContent.clear();

        QDir().mkpath(resources());
        QDir().mkpath(userFolder());
        // Both folders are redirected before the first listing of definitions below, so the
        // listing finds these files and not those of the machine it runs on.
        fw::setSpecialFolder(fw::SpecialFolder::Resources, resources());
        fw::setSpecialFolder(fw::SpecialFolder::Documents, dir->filePath("Documents"));
        // The files try the listing's rules: an extension in capitals counts, a broken definition
        // is left out, and so are a good definition in a .txt file and one inside a folder whose
        // own name ends in .lst. The user's bravo stands beside the bundled Bravo. What remains is
        // Bravo, Charlie and bravo.
        write(resources() + "/b.lst", definitionText("Bravo", true).toUtf8());
        write(resources() + "/c.LST", definitionText("Charlie", false).toUtf8());
        write(resources() + "/broken.lst", "<highlightDefinition><name>Broken</name>");
        write(resources() + "/readme.txt", definitionText("Not one", false).toUtf8());
        QDir().mkpath(resources() + "/sub.lst");
        write(resources() + "/sub.lst/d.lst", definitionText("Deep", false).toUtf8());
        write(userFolder() + "/mine.lst", definitionText("bravo", false).toUtf8());
        // The folder is named once, at the first listing (the broken file is left out quietly):
        // the cases start after it.
        modExtra::forEachSyntaxDefinition([](const std::shared_ptr<HighlightDefinition> &) {});
        QCOMPARE(dialogs->shown.size(), 1);
        dialogs->shown.clear();

        // The factory has to be in place before instance(), which creates the main window through
        // it; the cast in the next line relies on that.
        MainWindowHost::setFactory([] { return new FakeMainWindow; });
        main = static_cast<FakeMainWindow *>(&MainWindowHost::instance());
        QVERIFY(modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->isConnected());
        // Needs the open connection checked just above.
        fill();
        selectInTree(QStringLiteral("All Categories"), -1);
    }

    void cleanup()
    {
        // First of all, while the database, the dialogs and the main window that closing may call
        // on are still there.
        closeAndFlush();
        // A window that stayed open goes too, and with it a highlighting pass it may have left
        // suspended: blocks held only by a pass's own stack look lost to the leak check at exit.
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        quitHook::setQuitHandler({});
        fw::setSpecialFolder(fw::SpecialFolder::Resources, {});
        fw::setSpecialFolder(fw::SpecialFolder::Documents, {});
        // The connection is closed before its object and the global record sets are let go. The
        // temporary folder goes last, when nothing set up for the case points into it any more.
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        modBazaDeDate::dr.reset();
        desktop.reset();
        dialogs.reset();
        dir.reset();
    }

    // ---- opening ----------------------------------------------------------------------------

    void newModeOpening_data()
    {
        QTest::addColumn<QString>("treeText");
        QTest::addColumn<int>("catID");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("categoryTag");
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<int>("syntaxRow");
        // The syntax rows are None 0, Bravo 1, Charlie 2 and bravo 3. The default of beta is
        // Charlie, hence row 2.
        QTest::newRow("a category with a bundled default") << "beta" << 1 << "beta" << 1 << "Charlie" << 2;
        // No category has this name, so the first one of the pop-up is taken: Alpha, whose id is
        // 2.
        QTest::newRow("All Categories") << "All Categories" << -1 << "Alpha" << 2 << "None" << 0;
        QTest::newRow("no selection") << "" << 0 << "Alpha" << 2 << "None" << 0;
        // An empty text counts as no selection even when an id is left over from earlier: beta,
        // which has the id 1, is not chosen.
        QTest::newRow("no selection, the last id kept") << "" << 1 << "Alpha" << 2 << "None" << 0;
        // Of two names alike, the tree's own category and its default syntax.
        QTest::newRow("duplicate name") << "alpha" << 3 << "alpha" << 3 << "bravo" << 3;
        QTest::newRow("stored default None") << "Alpha" << 2 << "Alpha" << 2 << "None" << 0;
        // The name is stored with the token and shown with the quote. Its default syntax is
        // written charlie and still finds the row Charlie.
        QTest::newRow("quoted name") << "it's" << 4 << "it's" << 4 << "Charlie" << 2;
    }

    void newModeOpening()
    {
        QFETCH(QString, treeText);
        QFETCH(int, catID);
        selectInTree(treeText, catID);
        auto *w = open(false);
        QVERIFY(w);
        QVERIFY(modExtra::pWinNewEditVisible);
        QVERIFY(!mSnippet::pSnippetEditMode);
        QCOMPARE(w->windowTitle(), QStringLiteral("New Snippet"));
        // The height of 623 is that of the area below the menu bar, whose own height depends on
        // the style and is added.
        QCOMPARE(w->size(), QSize(812, 623 + w->menuBarHeight()));
        QCOMPARE(bounds(w->canvasSnipDetailsBG), QRect(20, 65, 772, 15));
        QCOMPARE(bounds(w->cK), QRect(3, 82, 805, 541));
        QVERIFY(!w->IsDetailsBoxVisible);
        QCOMPARE(w->btnShowCloseDetails->Facing(), int(DisclosureArrow::FacingClosed));

        // Sorted by name, with Alpha and alpha side by side; they were inserted after beta.
        QCOMPARE(rows(w->cmbCategories), (QStringList{"Alpha", "alpha", "beta", "it's"}));
        QFETCH(QString, category);
        QFETCH(int, categoryTag);
        QFETCH(QString, syntax);
        QCOMPARE(w->cmbCategories->currentText(), category);
        // The row's data carries the category's id, the one way to tell which category lies behind
        // a name.
        QCOMPARE(w->cmbCategories->currentData().toInt(), categoryTag);
        // None comes first, then the bundled definitions, then the user's own. Bravo and bravo are
        // both kept, so the index is compared as well as the text.
        QCOMPARE(rows(w->cmbSyntaxHighlight), (QStringList{"None", "Bravo", "Charlie", "bravo"}));
        QFETCH(int, syntaxRow);
        QCOMPARE(w->cmbSyntaxHighlight->currentIndex(), syntaxRow);
        QCOMPARE(w->cmbSyntaxHighlight->currentText(), syntax);
        // The very definition of the row is the editor's.
        QCOMPARE(w->cK->SyntaxDefinition(), definitionAt(w->cmbSyntaxHighlight, syntaxRow));
        QVERIFY(w->txtSnippetTitle->text().isEmpty());
        QVERIFY(w->code().isEmpty());
        // The inner edit field exists as soon as the window is open, and a new snippet can be
        // typed into straight away.
        QVERIFY(w->cK->TheEditField() && !w->cK->TheEditField()->ReadOnly());
        QCOMPARE(w->cK->TextFont(), QStringLiteral("DejaVu Sans Mono"));
        QVERIFY(dialogs->shown.isEmpty());
    }

    void syntaxChoiceSetsTheEditor()
    {
        auto *w = open(false);
        QComboBox *popup = w->cmbSyntaxHighlight;
        // Visits all four rows and goes back to the first definition after None, so clearing the
        // definition is tried as well as setting one again.
        for (int row : {1, 2, 3, 0, 1}) {
            popup->setCurrentIndex(row);
            const auto definition = definitionAt(popup, row);
            QCOMPARE(w->cK->SyntaxDefinition(), definition);
            // Folding follows the definition's block markers.
            QCOMPARE(w->cK->EnableLineFoldings(), definition && definition->SupportsCodeBlocks());
        }
        QVERIFY(!definitionAt(popup, 0));
        QVERIFY(definitionAt(popup, 1)->SupportsCodeBlocks());
    }

    void boundsRestoredAndStored()
    {
        // Left, top, width, height. The stored size is smaller than the window allows, so 600 ×
        // 400 is raised to 812 wide and 543 below the menu bar, while the corner is taken as it
        // is. The editor then gets 543 - 82 = 461 of the height.
        EasyPrefs::SetPrefString("editSnip", "100,80,600,400");
        auto *w = open(false);
        // The frame's corner and the client size.
        QCOMPARE(w->frameGeometry().topLeft(), QPoint(100, 80));
        QCOMPARE(w->size(), QSize(812, 543 + w->menuBarHeight()));
        QCOMPARE(bounds(w->cK), QRect(3, 82, 805, 461)); // the bottom on the window's edge

        // Puts the window's present bounds in the form of the preference, corner of the frame and
        // size of the client area, for comparing with what was stored.
        const auto stored = [w] {
            const QPoint corner = w->frameGeometry().topLeft();
            return QStringLiteral("%1,%2,%3,%4").arg(corner.x()).arg(corner.y()).arg(w->width()).arg(w->height());
        };
        w->move(140, 90);
        // The move is noted through the event loop, so the preference may follow a little later.
        QTRY_COMPARE(EasyPrefs::GetPrefString("editSnip", ""), stored());
        QVERIFY(w->frameGeometry().topLeft() != QPoint(100, 80));

        // During a live resize the arrow sits by the box's width; at its end it moves left.
        w->resize(912, 600);
        // The window has grown by 912 - 812 = 100, and so has the box: 772 + 100 = 872.
        QCOMPARE(fw::RectControl(w->canvasSnipDetailsBG).Width(), 872);
        QCOMPARE(fw::RectControl(w->btnShowCloseDetails).Left(), 431);
        // While the resize is still going on the preference keeps the old size; the new one is
        // written at its end.
        QVERIFY(EasyPrefs::GetPrefString("editSnip", "").endsWith(QStringLiteral(",812,%1").arg(543 + w->menuBarHeight())));
        QTRY_COMPARE(EasyPrefs::GetPrefString("editSnip", ""), stored());
        QVERIFY(stored().endsWith(",912,600"));
        QCOMPARE(fw::RectControl(w->btnShowCloseDetails).Left(), 420);

        w->resize(900, 610); // no time for the resize to end
        w->move(150, 95);
        w->close();
        // Closing stores the latest bounds itself and does not depend on the resize having been
        // reported as finished.
        QCOMPARE(EasyPrefs::GetPrefString("editSnip", ""), QStringLiteral("150,95,900,610"));
    }

    void editModeLoadsTheRow()
    {
        // selectSnippet() does not copy the notes, tags, link or attachment, so the values checked
        // below can come from nothing but the row.
        selectSnippet(1);
        auto *w = open(true);
        QVERIFY(mSnippet::pSnippetEditMode);
        QCOMPARE(w->windowTitle(), QStringLiteral("Snippet Edit Mode"));
        QCOMPARE(w->txtSnippetTitle->text(), QStringLiteral("don't"));
        QCOMPARE(w->code(), QStringLiteral("x = 'y'"));
        QCOMPARE(w->VS11TextFieldTags->text(), QStringLiteral("a, b"));
        QCOMPARE(w->VS11TextFieldLink->text(), QStringLiteral("https://example.org"));
        QCOMPARE(w->txtComments->toPlainText(), QStringLiteral("some notes"));
        QCOMPARE(w->cmbCategories->currentText(), QStringLiteral("beta"));
        QCOMPARE(w->cmbSyntaxHighlight->currentText(), QStringLiteral("Charlie"));
        QCOMPARE(w->cK->SyntaxDefinition(), definitionAt(w->cmbSyntaxHighlight, 2));
        // The box is ticked because ShellAppContent holds something, here 6C73.
        QCOMPARE(w->chkShellApp->State, 1);
        QCOMPARE(w->btnAttachedFile->text(), QStringLiteral("notes.txt"));
        QVERIFY(w->btnAttachedFile->font().bold());
        // The length is given because the bytes are not text; they are the X'0102FF' stored by
        // fill().
        QCOMPARE(w->tempAttachedFileContents.toByteArray(), QByteArray("\x01\x02\xFF", 3));
        QVERIFY(!w->IsDetailsBoxVisible);
    }

    void editModeWithMissingCategoryAndSyntax()
    {
        // No category has the id 99 and no definition is called Gone. The window opens all the
        // same, with the first category and with None.
        QVERIFY(db().execute("UPDATE tblSnippets SET CatID = 99, Syntax = 'Gone' WHERE SnipID = 2"));
        selectSnippet(2);
        auto *w = open(true);
        QCOMPARE(w->cmbCategories->currentIndex(), 0);
        QCOMPARE(w->cmbSyntaxHighlight->currentText(), QStringLiteral("None"));
        QVERIFY(!w->cK->SyntaxDefinition());
        QCOMPARE(w->chkShellApp->State, 0);
        QCOMPARE(w->btnAttachedFile->text(), QStringLiteral("Click to attach a file"));
        QVERIFY(!w->btnAttachedFile->font().bold());
    }

    void detailsBoxToggles()
    {
        auto *w = open(false);
        for (QWidget *c : boxControls(w))
            QVERIFY(c->isHidden());
        // The arrow stays when the box is closed, since a click on it opens the box again.
        QVERIFY(!w->btnShowCloseDetails->isHidden());
        QCOMPARE(bounds(w->btnShowCloseDetails), QRect(399, 70, 31, 10));

        // The middle of the arrow, which is 31 wide and 10 high.
        QTest::mouseClick(w->btnShowCloseDetails, Qt::LeftButton, {}, QPoint(15, 5));
        QVERIFY(w->IsDetailsBoxVisible);
        // The box grows from 15 to 182, by 167. The editor gives up exactly that: its top goes
        // from 82 to 249 and its height from 541 to 374, so its bottom stays at 623. The arrow
        // moves from 70 to 237.
        QCOMPARE(fw::RectControl(w->canvasSnipDetailsBG).Height(), 182);
        QCOMPARE(bounds(w->cK), QRect(3, 249, 805, 374));
        QCOMPARE(w->btnShowCloseDetails->Facing(), int(DisclosureArrow::FacingOpen));
        QCOMPARE(bounds(w->btnShowCloseDetails), QRect(399, 237, 31, 10));
        for (QWidget *c : boxControls(w))
            QVERIFY(!c->isHidden());
        // Bottom-locked controls follow the box's bottom; the two top-locked fields stay.
        QCOMPARE(bounds(w->cmbCategories), QRect(169, 73, 169, 24));
        QCOMPARE(bounds(w->VS11TextFieldTags), QRect(169, 162, 218, 20));
        QCOMPARE(bounds(w->btnAttachedFile), QRect(582, 163, 194, 20));

        QTest::mouseClick(w->btnShowCloseDetails, Qt::LeftButton, {}, QPoint(15, 5));
        QVERIFY(!w->IsDetailsBoxVisible);
        // Closing brings back the very figures of the opening, so repeated toggling adds up no
        // error, and the window's size has not changed meanwhile.
        QCOMPARE(fw::RectControl(w->canvasSnipDetailsBG).Height(), 15);
        QCOMPARE(bounds(w->cK), QRect(3, 82, 805, 541));
        QCOMPARE(w->size(), QSize(812, 623 + w->menuBarHeight()));
        for (QWidget *c : boxControls(w))
            QVERIFY(c->isHidden());
    }

    // A large snippet opens with its code held once, in the editor: not beside it as a copy to
    // compare with, nor as a full copy on its way in. Changed and changed back, it closes
    // without a question; changed, it asks.
    void aLargeSnippetIsHeldOnce()
    {
#if defined(__SANITIZE_ADDRESS__)
        const qsizetype size = 200'000; // no memory figure here: only the comparison is tested
#else
        const qsizetype size = 8'000'000;
#endif
        QString code;
        // Every character here is one UTF-16 unit, so code.size() equals the number of characters
        // the editor counts. A character beyond the basic plane would break the comparison with
        // TextLength() below.
        while (code.size() < size)
            code += QStringLiteral("größe = wert(1); // ✓\r\n");
        QVERIFY(db().execute("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                             "VALUES (3, 1, 'groß', ?, 'None', '2024-01-01 10:00:00', '2024-01-01 10:00:00')",
                             {code}));
        // The window's own first costs (fonts, definitions) are paid on a small snippet first.
        selectSnippet(2);
        QVERIFY(open(true));
        closeAndFlush();
        // Just the ids are set. With the code in this record as well there would be a second copy
        // of it in memory.
        mSnippet::Snippet = strucSnippet{};
        mSnippet::Snippet.SnipID = 3;
        mSnippet::Snippet.CatID = 1;

        // The count starts here, so the test's own string and the row already inserted are not
        // part of it.
        const testsupport::MemoryGrowth growth;
        QVERIFY(open(true));
        // Refers into the open window and must not be used after the deletion further down.
        CustomEditField &field = *window->cK->TheEditField();
        QCOMPARE(field.TextLength(), int32_t(code.size()));
        const double perCharacter = double(growth.bytes()) / double(code.size());
        qInfo("opening grew the process by %.1f bytes a character", perCharacter);
#if !defined(__SANITIZE_ADDRESS__)
        // (The sanitizer keeps freed blocks aside: its figure is not the program's.) The editor
        // holds 4 bytes a character; the row's UTF-8 bytes (about 1.1 a character here) are
        // read in place, with the line table and the window around them. A UTF-16 copy of the
        // code on its way in would add 2, a second copy of the code 4 or more.
        if (growth.measurable())
            QVERIFY2(perCharacter < 8.5, qPrintable(QString::number(perCharacter)));
#endif

        // Typed at the end and taken back: the editor's gap has moved, the code is the same.
        dialogs->messageAnswers = {QStringLiteral("Discard")};
        // Two edits at opposite ends: an x after the last character, then the removal of the one
        // before position 10. Two Undos take them back, latest first.
        field.setSelStart(field.TextLength());
        QTest::keyClick(&field, 'x');
        field.setSelStart(10);
        QTest::keyClick(&field, Qt::Key_Backspace);
        field.Undo();
        field.Undo();
        QCOMPARE(field.TextLength(), int32_t(code.size()));
        window->close();
        // Closed without a question but not yet deleted: deletion waits for the flush two lines
        // below. The queued Discard has not been used and serves the second close.
        QVERIFY(window && window->isVisible() == false);
        QCOMPARE(dialogs->shown.size(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The same snippet with one real change left in it. This time the close has to ask, and
        // Discard answers.
        QVERIFY(open(true));
        QTest::keyClick(window->cK->TheEditField(), 'x');
        window->close();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.first().message, QStringLiteral("Save changes to this snippet?"));
    }

    // The code the editor reads from the row is what the row holds, read back as a QString
    // would read it: quote forms un-escaped, line ends, other scripts and bytes that are not
    // well-formed UTF-8 as they come, text and blob cells alike.
    void codeReadFromTheRow_data()
    {
        // The bytes as they lie in the row; what the editor should show is worked out from them in
        // the test itself.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("cast"); // how the bytes are stored
        QTest::newRow("quote forms") << QByteArray("x = ''y'' + '''\r\nSAFE-single_quotes apostrofulachesafe-single_quotes")
                                     << "TEXT";
        QTest::newRow("CR LF, not ASCII") << QByteArray("gr\xc3\xb6\xc3\x9f\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80\r\n\r\nend\r")
                                          << "TEXT";
        // The long s, U+017F, turns into an s when case is ignored, so it could pass for the first
        // letter of the token. The literal is split because the hex escape would otherwise swallow
        // the a, f and e that follow as further digits.
        QTest::newRow("long s token") << QByteArray("a\xc5\xbf" "afe-single_quotesb\r\n") << "TEXT";
        // Two bytes that never occur in UTF-8, a lead byte without its continuation, an encoded
        // surrogate, and a three-byte sequence cut off at the end, with a doubled quote between
        // them.
        QTest::newRow("not UTF-8") << QByteArray("ok \xff\xfe \xc3\x28 \xed\xa0\x80 it''s \xe2\x82") << "TEXT";
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfit''s\r\n") << "TEXT";
        // The length of 5 is given explicitly; taken as a C string the value would end at the NUL.
        QTest::newRow("NUL inside") << QByteArray("a\0''b", 5) << "TEXT";
        QTest::newRow("blob") << QByteArray("bl\xc3\xb6" "b it''s\r\n") << "BLOB";
        QTest::newRow("empty") << QByteArray("") << "TEXT";
    }
    void codeReadFromTheRow()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, cast);
        // The type's name cannot be a bound value, so it is put into the statement's text, while
        // the bytes are bound. SQLite's cast from blob to text keeps the bytes as they are, which
        // lets ill-formed UTF-8 into a text cell.
        QVERIFY(db().execute(QStringLiteral("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, "
                                            "DateLastAccess) VALUES (3, 1, 'raw', CAST(? AS %1), 'None', "
                                            "'2024-01-01 10:00:00', '2024-01-01 10:00:00')")
                                 .arg(cast),
                             {stored}));
        mSnippet::Snippet = strucSnippet{};
        mSnippet::Snippet.SnipID = 3;
        mSnippet::Snippet.CatID = 1;
        auto *w = open(true);
        QVERIFY(w);
        // The expected text takes the longer way: the whole value as a QString, un-escaped by
        // mDeSanitizeSql(), then turned into UTF-32. The editor's direct reading has to agree with
        // it for each kind of input.
        const std::u32string expected = modBazaDeDate::mDeSanitizeSql(QString::fromUtf8(stored)).toStdU32String();
        CustomEditField &field = *w->cK->TheEditField();
        QCOMPARE(field.Text(), expected);
        QCOMPARE(field.TextLength(), int32_t(expected.size()));
        // Typed into and saved, the code goes back as it was read, with the key.
        field.setSelStart(field.TextLength());
        QTest::keyClick(&field, 'z');
        QCOMPARE(field.Text(), expected + U"z");
        if (expected.empty())
            return;
        // The save is called directly, without the button, and its result is checked.
        QVERIFY(w->storeSnippet());
        auto rs = db().select("SELECT Content FROM tblSnippets WHERE SnipID = 3");
        QVERIFY(rs && !rs->eof());
        // The stored value has its quotes doubled again, so it is un-escaped before the
        // comparison.
        QCOMPARE(modBazaDeDate::mDeSanitizeSql(rs->field("Content").stringValue()).toStdU32String(), expected + U"z");
    }

    // ---- saving -----------------------------------------------------------------------------

    void insertStoresTheRow()
    {
        // beta is selected, so the new snippet gets category 1 and, without a choice in the test,
        // the syntax Charlie.
        selectInTree(QStringLiteral("beta"), 1);
        auto *w = open(false);
        w->txtSnippetTitle->setText(QStringLiteral("  it's  "));
        w->setCode(QStringLiteral(" echo 'é' \n"));
        w->VS11TextFieldTags->setText(QStringLiteral(" t'1 "));
        w->VS11TextFieldLink->setText(QStringLiteral(" http://a/'b "));
        w->txtComments->setPlainText(QStringLiteral(" n'o "));
        w->chkShellApp->State = 1;
        w->btnSave->click();

        QVERIFY(dialogs->shown.isEmpty());
        // fill() used the ids 1 and 2.
        const qint64 id = 3;
        const auto row = storedRow(id);
        QCOMPARE(row.value("CatID"), QStringLiteral("1"));
        // An insert keeps the spaces round title, tags, link and notes; an update trims them.
        // Quotes are doubled in both.
        QCOMPARE(row.value("Name"), QStringLiteral("  it''s  "));
        QCOMPARE(row.value("Content"), QStringLiteral(" echo ''é'' \n"));
        QCOMPARE(row.value("Tags"), QStringLiteral(" t''1 "));
        QCOMPARE(row.value("Url"), QStringLiteral(" http://a/''b "));
        QCOMPARE(row.value("Notes"), QStringLiteral(" n''o "));
        QCOMPARE(row.value("Syntax"), QStringLiteral("Charlie"));
        // The UTF-8 bytes of the code in capital hex, made from the text as typed: each quote is a
        // single 27, not doubled, and é is C3A9. The outer spaces and the final line feed are
        // there as 20 and 0A.
        QCOMPARE(row.value("ShellAppContent"), QStringLiteral("206563686F2027C3A927200A"));
        // No attachment leaves both columns NULL on an insert, neither an empty name nor an empty
        // blob.
        QCOMPARE(row.value("AttachedFileName"), QStringLiteral("NULL"));
        QCOMPARE(row.value("AttachedFileContent"), QStringLiteral("NULL"));
        QVERIFY(!row.value("DateCreated").isEmpty());
        // A new row starts with the two dates equal.
        QCOMPARE(row.value("DateLastAccess"), row.value("DateCreated"));

        // The main list is reloaded for the tree's category and the window is gone.
        QCOMPARE(main->list.column(0), (QStringList{"3", "1", "2"})); // by title
        QVERIFY(!modExtra::pWinNewEditVisible);
        QVERIFY(!mSnippet::pSnippetEditMode);
        // The window can still be asked: it is hidden, and its deletion waits for the event loop,
        // which has not run since the click.
        QVERIFY(w->isHidden());
    }

    void updateTrimsAndKeepsDates()
    {
        selectSnippet(1);
        auto *w = open(true);
        w->txtSnippetTitle->setText(QStringLiteral("  new 'title'  "));
        w->setCode(QStringLiteral("  code  "));
        w->VS11TextFieldTags->setText(QStringLiteral(" x "));
        w->VS11TextFieldLink->setText(QStringLiteral("\thttp://b "));
        w->txtComments->setPlainText(QStringLiteral("\n note \n"));
        w->chkShellApp->State = 0;
        // Row 3 of the sorted pop-up is it's, whose id is 4. The row below the id check shows that
        // the id is stored and not the position.
        w->cmbCategories->setCurrentIndex(3);
        w->cmbSyntaxHighlight->setCurrentIndex(0);
        w->btnSave->click();

        QVERIFY(dialogs->shown.isEmpty());
        const auto row = storedRow(1);
        QCOMPARE(row.value("Name"), QStringLiteral("new ''title''"));
        // The code is the one text that is not trimmed, as its outer spaces may mean something.
        QCOMPARE(row.value("Content"), QStringLiteral("  code  "));
        QCOMPARE(row.value("Tags"), QStringLiteral("x"));
        QCOMPARE(row.value("Url"), QStringLiteral("http://b"));
        QCOMPARE(row.value("Notes"), QStringLiteral("note"));
        QCOMPARE(row.value("CatID"), QStringLiteral("4"));
        QCOMPARE(row.value("Syntax"), QStringLiteral("None"));
        // Unticking the box empties the shell form that the row had; it becomes an empty string
        // and not NULL.
        QCOMPARE(row.value("ShellAppContent"), QString(""));
        // The attachment was not touched and must come through the update unchanged, as must both
        // dates.
        QCOMPARE(row.value("AttachedFileName"), QStringLiteral("notes.txt"));
        QCOMPARE(row.value("AttachedFileContent"), QStringLiteral("blob:0102ff"));
        QCOMPARE(row.value("DateCreated"), QStringLiteral("2024-01-01 10:00:00"));
        QCOMPARE(row.value("DateLastAccess"), QStringLiteral("2024-01-02 11:00:00"));
        QVERIFY(!modExtra::pWinNewEditVisible);
    }

    void updateGoesToTheRowTheWindowWasFilledFrom()
    {
        selectSnippet(1);
        auto *w = open(true);
        const auto before = storedRow(2);
        // The global record now describes snippet 2 while the window still shows snippet 1. The
        // save has to use the id the window was opened with.
        selectSnippet(2); // the main window moves on
        w->txtSnippetTitle->setText(QStringLiteral("renamed"));
        w->btnSave->click();
        QCOMPARE(storedRow(1).value("Name"), QStringLiteral("renamed"));
        // Compares all the columns read by storedRow(), so a single changed value in the other row
        // would show.
        QCOMPARE(storedRow(2), before);
    }

    void unchangedValuesStayWhole()
    {
        // Values far longer than usual: exactly a million characters of code, 12,000 of notes, 120
        // of tags and a file name of 40. None holds a quote, so the stored form is as long as the
        // text.
        const QString code = QString(999'999, QLatin1Char('c')) + QLatin1Char('\n');
        const QString notes = QString(12'000, QLatin1Char('n'));
        const QString attachment = QString(36, QLatin1Char('a')) + QStringLiteral(".txt");
        const QString tags = QString(120, QLatin1Char('t'));
        QVERIFY(db().execute("UPDATE tblSnippets SET Content = ?, Notes = ?, AttachedFileName = ?, Tags = ? WHERE SnipID = 1",
                             {code, notes, attachment, tags}));
        selectSnippet(1);
        // The record holds ten characters. Were the editor filled from it, the save would cut the
        // code down to those.
        mSnippet::Snippet.Content = code.left(10); // a shortened record does not matter
        auto *w = open(true);
        w->txtSnippetTitle->setText(QStringLiteral("only the title"));
        w->btnSave->click();
        // Read straight after the click, so this save is expected to have finished inside it.
        const auto row = storedRow(1);
        QCOMPARE(row.value("Name"), QStringLiteral("only the title"));
        QCOMPARE(row.value("Content").size(), code.size());
        QCOMPARE(row.value("Content"), code);
        QCOMPARE(row.value("Notes"), notes);
        QCOMPARE(row.value("AttachedFileName"), attachment);
        QCOMPARE(row.value("Tags"), tags);
    }

    void emptyFieldsStoreNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("categories");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("focused");
        QTest::newRow("no title") << "" << true << "x" << "txtSnippetTitle";
        // All three are missing here and the title gets the focus: it is checked before the
        // category and the code.
        QTest::newRow("no title comes first") << "" << false << "" << "txtSnippetTitle";
        QTest::newRow("no category") << "t" << false << "x" << "cmbCategories";
        QTest::newRow("no code") << "t" << true << "" << "cK";
    }

    void emptyFieldsStoreNothing()
    {
        QFETCH(bool, categories);
        // Before the window opens, because its pop-up is filled then.
        if (!categories)
            QVERIFY(db().execute("DELETE FROM tblCategories"));
        auto *w = open(false);
        // QApplication::focusWidget() is null while the application has no active window, so the
        // comparison at the end needs this wait.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QFETCH(QString, title);
        QFETCH(QString, code);
        w->txtSnippetTitle->setText(title);
        w->setCode(code);
        QFETCH(QString, focused);
        // For the code the focus goes to the edit field inside the container, not to the
        // container; the other controls are found by name.
        QWidget *expected = focused == "cK" ? static_cast<QWidget *>(w->cK->TheEditField())
                                            : qobject_cast<QWidget *>(w->controls().controlNamed(focused));
        QVERIFY(expected);
        // The focus starts elsewhere.
        (focused == "txtSnippetTitle" ? static_cast<QWidget *>(w->cK->TheEditField()) : w->txtSnippetTitle)->setFocus();
        w->btnSave->click();
        QCOMPARE(snippetCount(), qint64(2));
        // No message appears: the moved focus is what shows the user which field is missing.
        QVERIFY(dialogs->shown.isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(modExtra::pWinNewEditVisible);
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        // A control of the closed box is shown before it takes the focus.
        QVERIFY(expected->isVisible());
    }

    void blankTitlePasses()
    {
        auto *w = open(false);
        // Only an empty title is refused. Three spaces count as a title and are stored as three
        // spaces.
        w->txtSnippetTitle->setText(QStringLiteral("   "));
        w->setCode(QStringLiteral("x"));
        w->btnSave->click();
        QCOMPARE(storedRow(3).value("Name"), QStringLiteral("   "));
    }

    void insertErrorKeepsTheWindow()
    {
        // Created after fill() has stored its rows, so it refuses nothing but the save under test.
        QVERIFY(db().execute("CREATE TRIGGER refuse BEFORE INSERT ON tblSnippets BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        auto *w = open(false);
        w->txtSnippetTitle->setText(QStringLiteral("kept"));
        w->setCode(QStringLiteral("typed"));
        w->btnSave->click();
        QCOMPARE(dialogs->shown.size(), 1);
        const fw::MessageDialog &d = dialogs->shown.first();
        QCOMPARE(d.title, kTitle);
        QCOMPARE(d.icon, 1);
        QCOMPARE(d.message, QStringLiteral("We got an error while trying to add the snippet."));
        // The text begins with the trigger's own message and a bracket and ends with the request
        // to the user; what stands in the brackets is left open.
        QVERIFY2(d.explanation.startsWith(QStringLiteral("refused (")), qPrintable(d.explanation));
        QVERIFY(d.explanation.endsWith(QStringLiteral(")\n\nPlease send this error message to the developer.")));
        QCOMPARE(snippetCount(), qint64(2));
        QVERIFY(w->isVisible());
        QCOMPARE(w->txtSnippetTitle->text(), QStringLiteral("kept"));
        QCOMPARE(w->code(), QStringLiteral("typed"));
        QVERIFY(modExtra::pWinNewEditVisible);
        QVERIFY(main->list.rows.isEmpty()); // not reloaded
    }

    void updateErrorKeepsTheWindow()
    {
        // Stops the UPDATE, as the trigger of the case before stops the INSERT; the message then
        // speaks of modifying and not of adding.
        QVERIFY(db().execute("CREATE TRIGGER refuse BEFORE UPDATE ON tblSnippets BEGIN SELECT RAISE(ABORT, 'no'); END"));
        selectSnippet(1);
        auto *w = open(true);
        w->txtSnippetTitle->setText(QStringLiteral("changed"));
        w->btnSave->click();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.first().message, QStringLiteral("We got an error while trying to modify the snippet."));
        // Still the old title, in its stored form with the quote doubled.
        QCOMPARE(storedRow(1).value("Name"), QStringLiteral("don''t"));
        QVERIFY(w->isVisible());
    }

    // A save of a megabyte or more goes on off the window's thread: meanwhile the form is
    // read-only (a key changes nothing, a close waits), then the window closes on its own. The
    // row holds exactly what the editor did: quotes doubled, line ends, other scripts and
    // characters beyond the basic plane as they were, the shell form of the code.
    void aLargeSaveKeepsTheCodeExactly_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::newRow("update") << true;
        QTest::newRow("insert") << false;
    }
    void aLargeSaveKeepsTheCodeExactly()
    {
        QFETCH(bool, editMode);
        QString code;
        // The size is counted in UTF-16 units and lies above the point where the save leaves the
        // window's thread. Each piece mixes quotes, letters beyond ASCII, a character beyond the
        // basic plane, and CR LF, lone LF and lone CR line ends.
        while (code.size() < 1'200'000)
            code += QStringLiteral("x = 'größe' ✓ \U0001F600\r\n\"q\" '' \n\r\t");
        if (editMode)
            selectSnippet(1);
        else
            selectInTree(QStringLiteral("beta"), 1);
        auto *w = open(editMode);
        w->txtSnippetTitle->setText(QStringLiteral("it's large"));
        w->setCode(code);
        w->chkShellApp->State = 1;
        w->btnSave->click();
        // The click returns while the save is still running, which is what the checks up to the
        // wait depend on.
        QVERIFY(w->isSaving());
        QVERIFY(w->isVisible());
        CustomEditField &field = *w->cK->TheEditField();
        QVERIFY(field.ReadOnly());
        QVERIFY(!w->txtSnippetTitle->isEnabled());
        // The field is read-only, so this z must not turn up in the stored code compared below.
        QTest::keyClick(&field, 'z');
        w->close();
        QVERIFY(w->isVisible()); // the close waits for the outcome

        // The window may be hidden or already deleted when the wait looks at it; both count as
        // closed.
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), 60000);
        QVERIFY(dialogs->shown.isEmpty());
        QVERIFY(!modExtra::pWinNewEditVisible);
        const qint64 id = editMode ? 1 : 3;
        const auto row = storedRow(id);
        QCOMPARE(row.value("Name"), QStringLiteral("it''s large"));
        QCOMPARE(row.value("Content").size(), modBazaDeDate::mSanitizeSql(code).size());
        // The sizes are compared first. This check uses == inside QVERIFY, so a difference does
        // not try to print a million characters.
        QVERIFY(row.value("Content") == modBazaDeDate::mSanitizeSql(code));
        // The same form as for a small save: capital hex of the UTF-8 bytes, with the quotes as
        // they were typed.
        QVERIFY(row.value("ShellAppContent") == QString::fromLatin1(code.toUtf8().toHex().toUpper()));
        // SQLite keeps the storage type with each value and not with the column, so it is asked
        // for directly: the large code must be stored as text like a small one.
        auto type = db().select("SELECT typeof(Content) AS t FROM tblSnippets WHERE SnipID = ?", {id});
        QCOMPARE(type->field("t").stringValue(), QStringLiteral("text"));
        // The list is read again right after the window closed.
        QTRY_VERIFY(main->list.column(0).contains(QString::number(id)));
    }

    // A large save that fails leaves the window open, editable, with the code, and says why.
    void aLargeSaveThatFailsKeepsTheWindow()
    {
        // The database refuses while the save is under way off the window's thread, so the error
        // has to find its way back to the window.
        QVERIFY(db().execute("CREATE TRIGGER refuse BEFORE UPDATE ON tblSnippets BEGIN SELECT RAISE(ABORT, 'no'); END"));
        const QString code = QString(1'100'000, QLatin1Char('c')) + QStringLiteral("'\r\n");
        selectSnippet(1);
        auto *w = open(true);
        w->setCode(code);
        w->btnSave->click();
        QVERIFY(w->isSaving());
        // The message comes later than the click and therefore needs a wait, unlike in the small
        // save that fails.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->shown.size(), 1, 60000);
        const fw::MessageDialog &d = dialogs->shown.first();
        QCOMPARE(d.message, QStringLiteral("We got an error while trying to modify the snippet."));
        QVERIFY2(d.explanation.startsWith(QStringLiteral("no (")), qPrintable(d.explanation));
        QVERIFY(w->isVisible());
        QVERIFY(!w->isSaving());
        QVERIFY(modExtra::pWinNewEditVisible);
        // The row still has the code from fill(): nothing of the new one was written.
        QCOMPARE(storedRow(1).value("Content"), QStringLiteral("x = ''y''"));
        CustomEditField &field = *w->cK->TheEditField();
        // The lock put on the form for the save has been taken off again, for the editor and for
        // the title.
        QVERIFY(!field.ReadOnly());
        QVERIFY(w->txtSnippetTitle->isEnabled());
        QVERIFY(w->code() == code);
        // Editable again, and saved once the database takes it.
        field.setSelStart(field.TextLength());
        QTest::keyClick(&field, 'z');
        QVERIFY(db().execute("DROP TRIGGER refuse"));
        w->btnSave->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), 60000);
        // The second save holds the large code and the key typed after the failure, so the editor
        // kept both.
        QVERIFY(storedRow(1).value("Content") == modBazaDeDate::mSanitizeSql(code + QLatin1Char('z')));
    }

    // The row cannot be read while the editor opens (gone for the moment, as another program
    // rewrites it): the selected snippet stands in, and its attachment keeps its bytes when the
    // row is saved again.
    void unreadableRowKeepsTheAttachment()
    {
        selectSnippet(1);
        // selectSnippet() leaves the attachment out, so its name and bytes are put into the
        // globals by hand. They are what the window falls back on when the row is missing.
        mSnippet::Snippet.AttachedFileName = QStringLiteral("notes.txt");
        mSnippet::AttachedFileContent = QByteArray("\x01\x02\xFF", 3);
        // Kept so that the row can come back with the same title and dates.
        const auto stored = storedRow(1);
        QVERIFY(db().execute("DELETE FROM tblSnippets WHERE SnipID = 1"));
        auto *w = open(true);
        QCOMPARE(w->txtSnippetTitle->text(), QStringLiteral("don't"));
        QCOMPARE(w->btnAttachedFile->text(), QStringLiteral("notes.txt"));
        // The row returns under the same id before the save, with its attachment in place.
        QVERIFY(db().execute("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, AttachedFileName, "
                             "AttachedFileContent, DateCreated, DateLastAccess) "
                             "VALUES (1, 1, ?, 'x', 'None', 'notes.txt', X'0102FF', ?, ?)",
                             {stored.value("Name"), stored.value("DateCreated"), stored.value("DateLastAccess")}));

        w->txtSnippetTitle->setText(QStringLiteral("caf\u00e9"));
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        QVERIFY(dialogs->shown.isEmpty());
        const auto row = storedRow(1);
        QCOMPARE(row.value("Name"), QStringLiteral("caf\u00e9"));
        QCOMPARE(row.value("AttachedFileName"), QStringLiteral("notes.txt"));
        // The window never read these bytes from the row, and yet the save must neither empty nor
        // replace them.
        QCOMPARE(row.value("AttachedFileContent"), QStringLiteral("blob:0102ff"));
    }

    void deletedSnippetIsNotSaved()
    {
        selectSnippet(1);
        auto *w = open(true);
        // The window is already filled, so the loss of the row comes to light at the save. An
        // UPDATE that matches no row is no error in SQL; it has to be noticed by the number of
        // rows changed.
        QVERIFY(db().execute("DELETE FROM tblSnippets WHERE SnipID = 1"));
        w->txtSnippetTitle->setText(QStringLiteral("changed"));
        w->btnSave->click();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.first().message,
                 QStringLiteral("The snippet could not be saved: it no longer exists in the database."));
        QCOMPARE(dialogs->shown.first().icon, 0);
        // Only snippet 2 is left: the save did not bring the deleted one back as a new row.
        QCOMPARE(snippetCount(), qint64(1));
        QVERIFY(w->isVisible());
        QCOMPARE(w->txtSnippetTitle->text(), QStringLiteral("changed"));
    }

    // ---- keys -------------------------------------------------------------------------------

    void returnInTheTitleSaves()
    {
        auto *w = open(false);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->setCode(QStringLiteral("x"));
        QTest::keyClicks(w->txtSnippetTitle, QStringLiteral("by return"));
        QTest::keyClick(w->txtSnippetTitle, Qt::Key_Return);
        QCOMPARE(storedRow(3).value("Name"), QStringLiteral("by return"));
        // One row more and not two: Return saved once.
        QCOMPARE(snippetCount(), qint64(3));
        QVERIFY(!modExtra::pWinNewEditVisible);
    }

    void shortcutsActOncePerPressInTheActiveWindow()
    {
        auto *w = open(false);
        QVERIFY(QTest::qWaitForWindowActive(w));

        // Sent to the code editor, and later to the title: the shortcut belongs to the window and
        // acts whichever field has the focus.
        QTest::keyClick(w->cK->TheEditField(), Qt::Key_F4);
        QVERIFY(w->IsDetailsBoxVisible);
        // A held key repeats: no further toggle.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier, QString(), true);
        // The last argument of the event marks it as an automatic repeat.
        QApplication::sendEvent(w->txtSnippetTitle, &repeat);
        QVERIFY(w->IsDetailsBoxVisible);
        QTest::keyClick(w->txtSnippetTitle, Qt::Key_F4);
        QVERIFY(!w->IsDetailsBoxVisible);

        // Another window in front: neither key acts here.
        w->txtSnippetTitle->setText(QStringLiteral("t"));
        // A title and some code make the form complete, so a Ctrl+S that got through would store a
        // row and be noticed.
        w->setCode(QStringLiteral("x"));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyClick(&other, Qt::Key_F4);
        QTest::keyClick(&other, Qt::Key_S, Qt::ControlModifier);
        // This key goes to a field of the editor window itself. It must still do nothing, as that
        // window is not the active one.
        QTest::keyClick(w->txtSnippetTitle, Qt::Key_F4);
        QVERIFY(!w->IsDetailsBoxVisible);
        QCOMPARE(snippetCount(), qint64(2));

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->txtSnippetTitle, Qt::Key_S, Qt::ControlModifier);
        // The same keys act again once the window is active, so the silence before was not caused
        // by a broken shortcut.
        QCOMPARE(snippetCount(), qint64(3));
        QVERIFY(!modExtra::pWinNewEditVisible);
    }

    // The editor's scroll bars are no stops of Tab and Shift+Tab, and a click on one while
    // typing scrolls and leaves the keys with the editor.
    void scrollBarsTakeNoFocus()
    {
        auto *w = open(false);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QString code;
        // repeated(3) comes before arg(), which then fills all three places with the line's
        // number. The lines are too long and too many for the view, so both scroll bars have
        // somewhere to go.
        for (int i = 0; i < 200; ++i)
            code += QStringLiteral("zeile %1 mit Ümlauten und einer Länge, die über den Rand reicht").repeated(3).arg(i) + "\r\n";
        w->setCode(code);
        CustomEditField *editor = w->cK->TheEditField();
        QScrollBar *vertical = nullptr;
        QScrollBar *horizontal = nullptr;
        // The conditional yields one of the two pointers as the target of the assignment, so each
        // bar lands in the variable for its direction.
        for (QScrollBar *bar : w->cK->findChildren<QScrollBar *>())
            (bar->orientation() == Qt::Vertical ? vertical : horizontal) = bar;
        QVERIFY(vertical && horizontal);
        QVERIFY(vertical->isVisible() && vertical->isEnabled() && vertical->maximum() > 0);
        QVERIFY(horizontal->isVisible() && horizontal->isEnabled() && horizontal->maximum() > 0);

        // Backwards from the title to the editor, and forwards from the title round to it.
        for (const int key : {int(Qt::Key_Backtab), int(Qt::Key_Tab)}) {
            // Each direction starts from the title again, so the second pass does not depend on
            // where the first one ended.
            w->txtSnippetTitle->setFocus();
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(w->txtSnippetTitle), 10000);
            QStringList stops;
            // Forty steps at most, so a cycle that misses the editor ends in a failed comparison
            // and not in an endless loop.
            for (int i = 0; i < 40 && QApplication::focusWidget() != editor; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                                key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                stops << QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) + QLatin1Char(' ')
                        + QApplication::focusWidget()->objectName();
                // Checked at each stop, with the way so far in the message.
                QVERIFY2(!qobject_cast<QScrollBar *>(QApplication::focusWidget()), qPrintable(stops.join(", ")));
            }
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
        }

        // Typing, a click on each bar's track, typing on.
        editor->setSelStart(0);
        // Typed at the very start of the code; the two letters that follow must land right behind
        // it.
        typeInto(editor, QStringLiteral("ä"));
        const int top = editor->ScrollPosition();
        // Thirty pixels from the lower end of the bar: the view is at the top, so the click falls
        // behind the slider and scrolls on.
        QTest::mouseClick(vertical, Qt::LeftButton, {}, QPoint(vertical->width() / 2, vertical->height() - 30));
        QTRY_VERIFY_WITH_TIMEOUT(editor->ScrollPosition() > top, 10000);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
        typeInto(QApplication::focusWidget(), QStringLiteral("ö"));
        const int left = editor->ScrollPositionX();
        QTest::mouseClick(horizontal, Qt::LeftButton, {}, QPoint(horizontal->width() - 30, horizontal->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(editor->ScrollPositionX() > left, 10000);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
        typeInto(QApplication::focusWidget(), QStringLiteral("ü"));
        // The three letters stand together before the first line. The keys stayed with the editor
        // through both clicks, and scrolling did not move the caret.
        QVERIFY2(w->code().startsWith(QStringLiteral("äöüzeile 0 ")), qPrintable(w->code().left(20)));
    }

    // The whole Tab cycle from the title round to it again, forwards and backwards, against
    // the controls the user sees, in reading order. A field that takes Tab as text (the notes,
    // the code editor) is left with Ctrl+Tab, and Ctrl+Tab types nothing into it.
    void tabCycleReachesEveryVisibleControl_data()
    {
        QTest::addColumn<bool>("details");
        QTest::newRow("details shown") << true;
        QTest::newRow("details hidden") << false;
    }
    void tabCycleReachesEveryVisibleControl()
    {
        QFETCH(bool, details);
        auto *w = open(false);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The arrow is clicked if the box is not yet in the state wanted, since a click would
        // otherwise undo it.
        if (w->IsDetailsBoxVisible != details)
            QTest::mouseClick(w->btnShowCloseDetails, Qt::LeftButton, {}, QPoint(15, 5));
        QCOMPARE(w->IsDetailsBoxVisible, details);
        QWidget *editor = w->cK->TheEditField();
        // The order a reader would expect. The controls of the box come between Save and the code,
        // and drop out when the box is closed.
        QList<QWidget *> expected{w->txtSnippetTitle, w->btnSave};
        if (details)
            expected << QList<QWidget *>{w->cmbCategories, w->cmbSyntaxHighlight, w->VS11TextFieldTags, w->chkShellApp,
                                         w->btnAttachedFile, w->VS11TextFieldLink, w->txtComments};
        expected << editor;
        // A readable name for the failure message: the control's own or else its class, with a
        // mark if it is hidden. The const_cast is there because RectControl takes a pointer to a
        // non-const widget.
        const auto name = [editor](const QWidget *c) {
            if (!c)
                return QStringLiteral("none");
            const QString named = c == editor ? QStringLiteral("code editor") : fw::RectControl(const_cast<QWidget *>(c)).Name();
            return (named.isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : named)
                + (c->isVisible() ? QString() : QStringLiteral(" (hidden)"));
        };
        const auto names = [&](const QList<QWidget *> &list) {
            QStringList out;
            for (const QWidget *c : list)
                out << name(c);
            return out.join(QStringLiteral(", "));
        };
        // Nothing else that Tab may stop at.
        QList<QWidget *> others;
        // Collects visible, enabled widgets that accept Tab and are not in the expected list.
        // Those with a focus proxy are passed over, because the focus goes on to another widget.
        for (QWidget *c : w->findChildren<QWidget *>())
            if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) && !c->focusProxy()
                && !expected.contains(c))
                others << c;

        for (const bool forward : {true, false}) {
            w->txtSnippetTitle->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(w->txtSnippetTitle), 10000);
            const QString notes = w->txtComments->toPlainText();
            QList<QWidget *> stops{QApplication::focusWidget()};
            // Twice the expected length leaves room to record surplus stops, yet ends if the title
            // is never reached again.
            for (int i = 0; i < 2 * expected.size(); ++i) {
                QWidget *at = QApplication::focusWidget();
                // Plain Tab would be typed into these two fields, so they are left with Ctrl held
                // down as well.
                const bool takesTab = at == editor || at == w->txtComments;
                const Qt::KeyboardModifiers mods = (forward ? Qt::NoModifier : Qt::ShiftModifier)
                    | (takesTab ? Qt::ControlModifier : Qt::NoModifier);
                QTest::keyClick(at, forward ? Qt::Key_Tab : Qt::Key_Backtab, mods);
                if (QApplication::focusWidget() == w->txtSnippetTitle)
                    break;
                stops << QApplication::focusWidget();
            }
            QList<QWidget *> want = expected;
            // The title stays in front as the starting point and the rest is turned round: title,
            // Save, editor becomes title, editor, Save.
            if (!forward)
                std::reverse(want.begin() + 1, want.end());
            QVERIFY2(stops == want, qPrintable(names(stops) + QStringLiteral("\n   want ") + names(want)));
            // Unchanged notes, and an empty code editor after both passes, show that no Tab
            // character was typed on the way.
            QCOMPARE(w->txtComments->toPlainText(), notes);
        }
        QVERIFY2(w->code().isEmpty(), qPrintable(w->code()));
        QVERIFY2(others.isEmpty(), qPrintable(QStringLiteral("stops outside the cycle: ") + names(others)));
        if (!details)
            return;

        // The stops show the focus (the default Save button too), and the two self-drawn ones
        // take Space as a click.
        for (QWidget *c : QList<QWidget *>{w->btnSave, w->chkShellApp, w->btnAttachedFile}) {
            w->txtSnippetTitle->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY_WITH_TIMEOUT(!c->hasFocus(), 10000);
            // One picture without the focus and one with it; if they are equal, a keyboard user
            // could not see where the focus is.
            const QImage without = c->grab().toImage();
            c->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY_WITH_TIMEOUT(c->hasFocus(), 10000);
            QVERIFY2(c->grab().toImage() != without, qPrintable(name(c)));
        }
        QTest::keyClick(w->chkShellApp, Qt::Key_Space);
        QCOMPARE(w->chkShellApp->State, 1);
        const qsizetype asked = dialogs->fileDialogTitles.size();
        QTest::keyClick(w->btnAttachedFile, Qt::Key_Space);
        // The Space opened one more file dialog. No answer is queued for it, which counts as
        // Cancel.
        QCOMPARE(dialogs->fileDialogTitles.size(), asked + 1);
    }

    // ---- attachment -------------------------------------------------------------------------

    void attachment()
    {
        const QString file = dir->filePath("data.bin");
        // The first byte is a NUL, so the length of 4 is given, and an attachment handled as a C
        // string would come out empty.
        write(file, QByteArray("\x00\x01zz", 4));
        const QString empty = dir->filePath("empty.txt");
        write(empty, QByteArray());
        auto *w = open(false);
        // Opens the details box, in which the attachment button lies.
        w->ShowHideSnippetDetails();

        // Answers are queued, one for each file dialog. The next click finds the queue empty and
        // so stands for Cancel.
        dialogs->fileAnswers << file;
        QTest::mouseClick(w->btnAttachedFile, Qt::LeftButton);
        QCOMPARE(w->btnAttachedFile->text(), QStringLiteral("data.bin"));
        QVERIFY(w->btnAttachedFile->font().bold());
        QCOMPARE(w->tempAttachedFileContents.toByteArray(), QByteArray("\x00\x01zz", 4));

        // Cancel keeps it; a file that cannot be read keeps it too, and says so.
        QTest::mouseClick(w->btnAttachedFile, Qt::LeftButton);
        dialogs->fileAnswers << dir->filePath("missing.bin");
        QTest::mouseClick(w->btnAttachedFile, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.first().message, QStringLiteral("The file could not be attached."));
        QCOMPARE(w->tempAttachedFileName, QStringLiteral("data.bin"));
        // The failed choice must leave the earlier name and bytes as a pair, with neither of them
        // half replaced.
        QCOMPARE(w->tempAttachedFileContents.toByteArray(), QByteArray("\x00\x01zz", 4));

        // The contextual menu deletes the attachment.
        QMenu menu;
        QVERIFY(w->btnAttachedFile->buildContextualMenu(&menu, 1, 1));
        // One entry alone, so first() below is the deletion.
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("Delete Attachement"));
        QVERIFY(w->btnAttachedFile->chooseContextualMenuItem(menu.actions().first()));
        QCOMPARE(w->btnAttachedFile->text(), QStringLiteral("Click to attach a file"));
        QVERIFY(!w->btnAttachedFile->font().bold());
        QVERIFY(w->tempAttachedFileName.isEmpty());

        // An empty file attaches, and a new snippet stores its name and an empty blob.
        dialogs->fileAnswers << empty;
        // An attachment is recognised by its name and not by its size, so a file without a byte
        // still counts as attached.
        QTest::mouseClick(w->btnAttachedFile, Qt::LeftButton);
        QCOMPARE(w->tempAttachedFileName, QStringLiteral("empty.txt"));
        w->txtSnippetTitle->setText(QStringLiteral("t"));
        w->setCode(QStringLiteral("x"));
        w->btnSave->click();
        QCOMPARE(storedRow(3).value("AttachedFileName"), QStringLiteral("empty.txt"));
        // "blob:" is an empty blob, as opposed to the NULL that a new snippet without an
        // attachment gets.
        QCOMPARE(storedRow(3).value("AttachedFileContent"), QStringLiteral("blob:"));
    }

    void deletedAttachmentIsRemovedFromTheRow()
    {
        selectSnippet(1);
        auto *w = open(true);
        QMenu menu;
        w->btnAttachedFile->buildContextualMenu(&menu, 0, 0);
        // The same menu entry as in the case before, this time on an attachment that the row
        // already has.
        w->btnAttachedFile->chooseContextualMenuItem(menu.actions().first());
        w->btnSave->click();
        // An update leaves an empty name and an empty blob behind and does not set the columns
        // back to NULL.
        QCOMPARE(storedRow(1).value("AttachedFileName"), QString(""));
        QCOMPARE(storedRow(1).value("AttachedFileContent"), QStringLiteral("blob:"));
    }

    // ---- Edit menu --------------------------------------------------------------------------

    void undoAndRedoEnabling()
    {
        auto *w = open(false);
        QMenuBar *bar = w->menuBar();
        QVERIFY(bar && bar->isVisible());
        QMenu *edit = fw::menuItemNamed(bar, QStringLiteral("EditMenu"))->menu();
        QAction *undo = fw::menuItemNamed(bar, QStringLiteral("EditUndo"));
        QAction *redo = fw::menuItemNamed(bar, QStringLiteral("EditRedo"));
        QAction *all = fw::menuItemNamed(bar, QStringLiteral("EditSelectAll"));
        QAction *clear = fw::menuItemNamed(bar, QStringLiteral("EditClear"));
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->txtSnippetTitle->setFocus(); // the window's handlers reach the editor from anywhere

        // Brings the entries up to date by hand, as no menu is opened here. Nothing has been typed
        // yet, so neither Undo nor Redo has anything to act on.
        fw::enableMenuItems(edit, w);
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QVERIFY(all->isEnabled());

        // Typing enables Undo at once, so that its shortcut acts before any menu shows.
        QTest::keyClicks(w->cK->TheEditField(), QStringLiteral("abc"));
        QCOMPARE(w->code(), QStringLiteral("abc"));
        // A wait without a call to enableMenuItems(): the entry has to follow the editor by
        // itself.
        QTRY_VERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QTest::keyClick(w->cK->TheEditField(), Qt::Key_Z, Qt::ControlModifier);
        // One Undo takes back all three letters, since typing in one go forms a single step.
        QCOMPARE(w->code(), QString());
        QTRY_VERIFY(redo->isEnabled());
        QTest::keyClick(w->cK->TheEditField(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w->code(), QStringLiteral("abc"));
        fw::enableMenuItems(edit, w);
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        // Select All and then Clear delete the code through the menu, and that deletion is one
        // step for Undo too.
        all->trigger();
        clear->trigger();
        QCOMPARE(w->code(), QString());
        undo->trigger();
        QCOMPARE(w->code(), QStringLiteral("abc"));
        fw::enableMenuItems(edit, w);
        QVERIFY(redo->isEnabled());
        // Redo is started by the entry's name, without a key or a click, and carries out the
        // deletion again.
        QVERIFY(fw::menuItemAction(w, QStringLiteral("EditRedo")));
        QCOMPARE(w->code(), QString());
    }

    // ---- the single editor ------------------------------------------------------------------

    void oneEditorAtATime()
    {
        auto *first = open(false);
        bool prefilled = false;
        // Refused while the first editor is open: the result is null, the pre-fill is not called,
        // and the request for edit mode leaves the global flag as it was.
        QVERIFY(!winNewEditSnippet::openEditor(true, [&](winNewEditSnippet &) { prefilled = true; }));
        QVERIFY(!prefilled);
        QVERIFY(!mSnippet::pSnippetEditMode);
        QCOMPARE(winNewEditSnippet::existing(), first);

        first->close();
        // The flag is cleared by the close itself, although the window's deletion is still to
        // come, so the next editor can open at once.
        QVERIFY(!modExtra::pWinNewEditVisible);
        QVERIFY(!mSnippet::pSnippetEditMode);
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(snippetCount(), qint64(2)); // closing stores nothing

        // The next opener opens, and its pre-fill replaces what the opening set.
        selectInTree(QStringLiteral("beta"), 1);
        // The pre-fill runs after the window has set its own values from the selection; were it
        // earlier, the syntax Charlie and empty fields of the opening would overwrite it.
        auto *second = winNewEditSnippet::openEditor(false, [](winNewEditSnippet &w) {
            w.txtSnippetTitle->setText(QStringLiteral("dropped"));
            w.setCode(QStringLiteral("text"));
            // Written in lower case and still found as Charlie, row 2; the choice made this way
            // reaches the editor's definition as well.
            modExtra::PopupSetText(w.cmbSyntaxHighlight, QStringLiteral("charlie"));
        });
        // Kept by hand because open() was not used, so that cleanup() closes this window. The
        // first one is removed by the flush of deferred deletions there.
        window = second;
        QVERIFY(second && second != first);
        QCOMPARE(second->txtSnippetTitle->text(), QStringLiteral("dropped"));
        QCOMPARE(second->code(), QStringLiteral("text"));
        QCOMPARE(second->cK->SyntaxDefinition(), definitionAt(second->cmbSyntaxHighlight, 2));
        QVERIFY(modExtra::pWinNewEditVisible);
    }
};

QTEST_MAIN(TestWinNewEditSnippet)
#include "tst_winneweditsnippet.moc"
