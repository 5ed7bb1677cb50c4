// The snippet list's commands and the drops on the main window, on the real main window over
// a throw-away database, with scripted dialogs and a recording desktop (URLs, clipboard-free).

#include "WinMainFixture.h"

#include "windows/main/SnippetDrag.h"

#include "controls/IntelliTextArea.h"
#include "controls/OKCancelControl.h"
#include "online/Snipplr.h"
#include "app/FileText.h"
#include "windows/editing/winDroppedFiles.h"
#include "windows/editing/winNewEditSnippet.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrlQuery>

#include <sys/stat.h>

namespace {

// What a contextual menu offers: item names, "-" for a separator.
QStringList offered(QMenu &menu)
{
    // Names are collected in menu order, so a comparison with an expected list also checks the
    // order and where the separators stand.
    QStringList out;
    for (QAction *a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return out;
}

// Gives null when the menu has no such item. The tests hand the result straight to the window's
// menu handler, so a missing item reaches that handler as a null action.
QAction *itemNamed(QMenu &menu, const QString &name)
{
    for (QAction *a : menu.actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each row of a
// _data table. A test can therefore count rows and expect ids as on a new database, but nothing it
// leaves behind may be relied on by the next.
class TestSnippetList : public QObject {
    Q_OBJECT

    WinMainFixture f;
    // Null until init() takes the window from winMain::instance(). The helpers use it unchecked,
    // so they belong between init() and cleanup().
    winMain *w = nullptr;

    Database &db() { return f.db(); }

    // Returns the new snippet's id, or 0 when the insert fails. Category 1 is also the one
    // selectSnippet() writes into the current record, so the row and the record agree.
    qint32 addSnippet(const QString &title, const QString &content)
    {
        const bool ok = db().execute("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                                     "VALUES (1, ?, ?, 'None', '2024-01-01 00:00:00', '2024-01-01 00:00:00')",
                                     {title, content});
        if (!ok)
            return 0;
        // The highest id is the row just added, as long as new ids grow and nothing else inserts
        // between the two statements.
        auto rs = db().select("SELECT max(SnipID) AS id FROM tblSnippets");
        return qint32(rs->field("id").integerValue());
    }

    int snippetCount()
    {
        auto rs = db().select("SELECT count(*) AS n FROM tblSnippets");
        return int(rs->field("n").integerValue());
    }

    // Selects the tree row of that text (added when the tree does not show it); empty: none.
    void selectCategory(const QString &text)
    {
        // The comparison is exact, case included. A spelling the tree does not hold, such as
        // "SNIPPLR FAVORITES", gets a row of its own, which lets a test select a category under a
        // differently cased name.
        KListbox *tree = w->lstCategorii();
        if (text.isEmpty()) {
            tree->setListIndex(-1);
            return;
        }
        for (int row = 0; row < tree->ListCount(); ++row) {
            if (tree->Cell(row, 0) == text) {
                tree->setListIndex(row);
                return;
            }
        }
        // The tree takes ownership of the item. It is appended at the end, which is why the last
        // index selects it.
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
        tree->setListIndex(tree->ListCount() - 1);
    }

    // Selects the list's row of that snippet (added when missing) and shows it as the
    // selection does: the current record holds the snippet's row.
    void selectSnippet(qint32 id, const QString &title, const QString &content)
    {
        // The id in column 0 identifies a row, not the title. The loop runs to the end, so with
        // duplicate ids the last one is taken.
        SnippetListbox *list = w->lstContinutFolder();
        int found = -1;
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->cell(row, 0) == QString::number(id))
                found = row;
        if (found < 0) {
            list->addRow(QString::number(id), title, QStringLiteral("None"));
            found = list->rowCount() - 1;
        }
        // The row is selected before the record is filled. Whatever the selection itself does to
        // the record, the test ends up with exactly the values it passed in.
        list->setListIndex(found);
        // Starting from an empty record keeps fields of an earlier snippet, those not set below,
        // from leaking into this one.
        mSnippet::Snippet = strucSnippet{};
        mSnippet::Snippet.SnipID = id;
        mSnippet::Snippet.CatID = 1;
        mSnippet::Snippet.Name = title;
        mSnippet::Snippet.Content = content;
    }

    // The handler takes the key as a one-character string, so a code becomes the character with
    // that number: 127 is the delete key of the tests below and 5 the one for a new snippet.
    void key(int code) { w->lstContinutFolder_KeyDown(QString(QChar(code))); }

    // Closes the open editor, dropping what it holds.
    void closeEditor()
    {
        // An editor with unsaved changes asks before it closes. The answer goes to the front of
        // the queue, so that it is used ahead of answers a test has queued but not consumed.
        if (winNewEditSnippet *editor = winNewEditSnippet::existing()) {
            if (editor->hasUnsavedChanges() && f.dialogs)
                f.dialogs->messageAnswers.prepend(QStringLiteral("Discard"));
            editor->close();
        }
        f.settle();
    }

    // Returns the full path inside the fixture's folder, or an empty string when the file cannot
    // be opened. Callers do not check it, so such a failure shows up in their later comparisons.
    // The file is closed on return, so its bytes can be read at once.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(f.dir->filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }

    // The result carries both URLs and text, so a drop handler that looked at the text first would
    // put the paths into an editor instead of the file's content. The caller owns the data and
    // must keep it alive while the drop is handled.
    static std::unique_ptr<QMimeData> filesDrop(const QStringList &paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        data->setText(paths.join(QLatin1Char('\n'))); // as file managers add
        return data;
    }

private slots:
    void init()
    {
        // The fixture has to be set up before the window is asked for, since the window and the
        // database used below live in that environment.
        f.setUp({.database = false, .bundledResources = true});
        modSetari::Setari.CloseToTray = true;
        w = winMain::instance();
        // The pointer is tested first, so a database that was never created fails the check
        // instead of crashing it.
        QVERIFY(modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->isConnected());
        // The snippets of these tests are stored under category 1, and this is the one category
        // added here.
        QVERIFY(db().execute("INSERT INTO tblCategories (Name, sID) VALUES ('One', NULL)"));
    }

    void cleanup()
    {
        // The editor is closed while the fixture still stands, because closing may need the
        // scripted dialogs that tearDown() ends.
        closeEditor();
        f.tearDown();
    }

    void listTheme()
    {
        QCOMPARE(w->lstContinutFolder()->Theme, 0);
    }

    // A listing reaches the list in one insertion however long it is, so the view and the
    // model's listeners hear of it once; the rows keep the listing's order and display form.
    void listingArrivesInOneInsertion()
    {
        // One transaction around the 501 inserts saves a commit for each of them.
        QVERIFY(db().execute("BEGIN"));
        const QString insert = "INSERT INTO tblSnippets (CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                               "VALUES (1, ?, 'x', ?, '2024-01-01 00:00:00', '2024-01-01 00:00:00')";
        // The number is padded to three digits, 7 giving "007", so that alphabetical order and
        // insertion order are the same.
        for (int i = 0; i < 500; ++i)
            QVERIFY(db().execute(insert, {QString("Größe %1").arg(i, 3, 10, QChar('0')), "C++"}));
        // The values are passed as parameters, so the name is stored with two apostrophes and the
        // syntax with its placeholder word. The listing has to turn them into "it's" and "'SQL",
        // as checked below, and keep the line break in the name. The row comes last both by
        // insertion and by name.
        QVERIFY(db().execute(insert, {"it''s\r\nnext", "safe-single_quotesSQL"}));
        QVERIFY(db().commit());

        SnippetListbox *list = w->lstContinutFolder();
        // The spy listens to the model the list has now, so it must be created before the load and
        // would miss rows put into a replaced model.
        QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
        // LoadSnippets() is given only the list, so the category is set in the shared variable
        // beforehand.
        mSnippet::pCategorieSelectata = QStringLiteral("All Categories");
        mSnippet::LoadSnippets(list);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(list->rowCount(), 501);
        QCOMPARE(list->cell(0, 1), QStringLiteral("Größe 000"));
        QCOMPARE(list->cell(0, 2), QStringLiteral("C++"));
        QCOMPARE(list->cell(499, 1), QStringLiteral("Größe 499"));
        QCOMPARE(list->cell(500, 1), QStringLiteral("it's\r\nnext"));
        QCOMPARE(list->cell(500, 2), QStringLiteral("'SQL"));
        // The database started without snippets, so ids run from 1: the 500 numbered rows have 1
        // to 500 and this one 501.
        QCOMPARE(list->cell(500, 0).toInt(), 501);
    }

    void menusByState_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("rowSelected");
        QTest::addColumn<QStringList>("items");
        // The items that need a selected row. A real category puts "New" in front of them, while
        // "All Categories" does not, as it names no category to add to.
        const QStringList snippetItems{"Edit", "Delete", "-", "Copy", "Mail"};
        QTest::newRow("all categories, a row") << "All Categories" << true << snippetItems;
        // The lower-case spelling here and the upper-case one further down check that the special
        // categories are recognised whatever their case.
        QTest::newRow("all categories, no row") << "all categories" << false << QStringList{};
        QTest::newRow("a category, a row") << "One" << true << QStringList{"New"} + snippetItems;
        QTest::newRow("a category, no row") << "One" << false << QStringList{"New"};
        // In the favourites the save item is offered with or without a selected row, and none of
        // the local snippet commands appear.
        QTest::newRow("favourites, a row") << "Snipplr Favorites" << true << QStringList{"snipplrSave"};
        QTest::newRow("favourites, no row") << "SNIPPLR FAVORITES" << false << QStringList{"snipplrSave"};
        // An empty text makes selectCategory() clear the tree's selection.
        QTest::newRow("nothing selected") << "" << false << QStringList{};
    }

    void menusByState()
    {
        QFETCH(QString, category);
        QFETCH(bool, rowSelected);
        QFETCH(QStringList, items);
        selectCategory(category);
        if (rowSelected)
            selectSnippet(addSnippet("t", "c"), "t", "c");
        else
            w->lstContinutFolder()->setListIndex(-1);
        QMenu menu;
        // The handler must return true even in the rows that expect an empty menu.
        QVERIFY(w->lstContinutFolder_ConstructContextualMenu(&menu, 0, 0));
        QCOMPARE(offered(menu), items);
    }

    void menuTexts()
    {
        selectCategory("One");
        selectSnippet(addSnippet("t", "c"), "t", "c");
        QMenu menu;
        w->lstContinutFolder_ConstructContextualMenu(&menu, 0, 0);
        QStringList texts;
        for (QAction *a : menu.actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"New Snippet", "Edit selected snippet", "Delete selected snippet", "-",
                                     "Copy to Clipboard", "Mail this snippet..."}));
        selectCategory("Snipplr Favorites");
        // A second menu is used because the first still holds its items, and first() would then
        // return "New Snippet".
        QMenu favourites;
        w->lstContinutFolder_ConstructContextualMenu(&favourites, 0, 0);
        QCOMPARE(favourites.actions().first()->text(), QStringLiteral("Save snippet locally"));
    }

    void mailLink_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QString>("body");
        // CRLF and a lone CR each count as one line end, so "l1\r\nl2\rl3" has two breaks and
        // gives %0A twice. The ampersand in the title becomes %26, so it does not end the subject.
        QTest::newRow("ampersand, three line ends")
            << "A & B" << "l1\r\nl2\rl3"
            << QByteArray("mailto:?subject=Check%20out%20this%20snippet%3A%20A%20%26%20B&body=l1%0Al2%0Al3") << "l1\nl2\nl3";
        // An unescaped "&" or "=" in the code would start new mail fields such as cc or attach.
        // Encoded as %26 and %3D they remain part of the body.
        QTest::newRow("header fields stay in the body")
            << "x" << "&cc=a@b.c&attach=x"
            << QByteArray("mailto:?subject=Check%20out%20this%20snippet%3A%20x&body=%26cc%3Da%40b.c%26attach%3Dx")
            << "&cc=a@b.c&attach=x";
        // Each character is written as its UTF-8 bytes: U+00E9 is C3 A9 and so becomes %C3%A9.
        QTest::newRow("non-ASCII as UTF-8")
            << "caf\u00E9" << "\u00FC"
            << QByteArray("mailto:?subject=Check%20out%20this%20snippet%3A%20caf%C3%A9&body=%C3%BC") << "\u00FC";
    }

    void mailLink()
    {
        QFETCH(QString, title);
        QFETCH(QString, code);
        QFETCH(QByteArray, link);
        QFETCH(QString, body);
        selectCategory("One");
        selectSnippet(addSnippet(title, code), title, code);
        QMenu menu;
        w->lstContinutFolder_ConstructContextualMenu(&menu, 0, 0);
        // The handler returns false although it has carried out the command, so its result does
        // not tell whether anything was done.
        QCOMPARE(w->lstContinutFolder_ContextualMenuAction(itemNamed(menu, "Mail")), false);
        QCOMPARE(f.desktop->openedUrls.size(), 1);
        const QUrl url = f.desktop->openedUrls[0];
        // The encoded bytes are compared first, then the link is parsed again. Exactly two query
        // items show that nothing in the title or code turned into a further field.
        QCOMPARE(url.toEncoded(), link);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), "Check out this snippet: " + title);
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), body);
    }

    void deleteAsAnswered_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("removed");
        QTest::newRow("menu, Delete") << "Delete" << false << true;
        QTest::newRow("key, Delete") << "Delete" << true << true;
        QTest::newRow("key, Cancel") << "Cancel" << true << false;
        QTest::newRow("menu, Cancel") << "Cancel" << false << false;
    }

    void deleteAsAnswered()
    {
        QFETCH(QString, answer);
        QFETCH(bool, byKey);
        QFETCH(bool, removed);
        selectCategory("One");
        const qint32 first = addSnippet("first", "1");
        const qint32 second = addSnippet("second", "2");
        // The list is emptied so that it holds just these two rows and its count can be compared
        // with the table's. selectSnippet() then finds the second row and adds none.
        w->lstContinutFolder()->clear();
        w->lstContinutFolder()->addRow(QString::number(first), "first", "None");
        w->lstContinutFolder()->addRow(QString::number(second), "second", "None");
        selectSnippet(second, "second", "2");
        // The answer must be queued before the command, because the question is asked and answered
        // while the command runs.
        f.dialogs->messageAnswers << answer;
        if (byKey) {
            key(127);
        } else {
            QMenu menu;
            w->lstContinutFolder_ConstructContextualMenu(&menu, 0, 0);
            w->lstContinutFolder_ContextualMenuAction(itemNamed(menu, "Delete"));
        }
        QCOMPARE(f.dialogs->shown.size(), 1);
        QCOMPARE(f.dialogs->shown[0].actionCaption, QStringLiteral("Delete"));
        // The table and the list have to agree: after Delete both lose the second snippet, after
        // Cancel both keep two. The first row stays in either case.
        QCOMPARE(snippetCount(), removed ? 1 : 2);
        QCOMPARE(w->lstContinutFolder()->rowCount(), removed ? 1 : 2);
        QCOMPARE(w->lstContinutFolder()->cell(0, 0), QString::number(first));
    }

    void keysWithoutARowDoNothing_data()
    {
        QTest::addColumn<QString>("category");
        QTest::newRow("a category") << "One";
        QTest::newRow("all categories") << "All Categories";
        QTest::newRow("favourites") << "Snipplr Favorites";
    }

    void keysWithoutARowDoNothing()
    {
        QFETCH(QString, category);
        selectCategory(category);
        const qint32 id = addSnippet("kept", "k");
        // The record names a snippet that exists, while the list has no selected row. A command
        // that went by the record alone would open or delete this snippet.
        mSnippet::Snippet.SnipID = id; // shown earlier, no longer selected
        w->lstContinutFolder()->addRow(QString::number(id), "kept", "None");
        w->lstContinutFolder()->setListIndex(-1);
        key(201);
        key(127);
        w->lstContinutFolder_DoubleClick();
        QVERIFY(!winNewEditSnippet::existing());
        QVERIFY(f.dialogs->shown.isEmpty());
        QCOMPARE(snippetCount(), 1);
        // Chr(5) opens a new-snippet editor in every state.
        key(5);
        QVERIFY(winNewEditSnippet::existing());
        QVERIFY(!mSnippet::pSnippetEditMode);
        QVERIFY(modExtra::pWinNewEditVisible);
    }

    void editOpensOnTheShownSnippet()
    {
        selectCategory("One");
        selectSnippet(addSnippet("t", "c"), "t", "c");
        w->lstContinutFolder_DoubleClick();
        // The guarded pointer becomes null if the editor is destroyed, so the comparison after the
        // two keys also notices an editor that was closed and replaced.
        QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QVERIFY(mSnippet::pSnippetEditMode);
        // A second opener changes nothing while an editor is open.
        key(201);
        // This key would open an editor for a new snippet and clear the edit mode, so the flag
        // still being true shows that it was ignored.
        key(5);
        QCOMPARE(winNewEditSnippet::existing(), editor.data());
        QVERIFY(mSnippet::pSnippetEditMode);
        closeEditor();
        QVERIFY(!modExtra::pWinNewEditVisible);
        // In the favourites the edit commands do nothing.
        selectCategory("Snipplr Favorites");
        // A favourite's row, as the service's answer lists it.
        w->lstContinutFolder()->addRow(QStringLiteral("77"), QStringLiteral("fav"), QStringLiteral("C"));
        w->lstContinutFolder()->setListIndex(0);
        key(201);
        w->lstContinutFolder_DoubleClick();
        QVERIFY(!winNewEditSnippet::existing());
    }

    void staleRecordIsLeftAlone()
    {
        // After a failed load the record still holds the row shown before.
        selectCategory("One");
        const qint32 shown = addSnippet("shown", "s");
        const qint32 other = addSnippet("other", "o");
        // Leaves the record on the first snippet. The row selected next has another id, and this
        // mismatch is what the commands must notice before they act.
        selectSnippet(shown, "shown", "s");
        // A row whose snippet is gone: selecting it loads nothing.
        w->lstContinutFolder()->addRow(QString::number(other + 1000), "other", "None");
        w->lstContinutFolder()->setListIndex(w->lstContinutFolder()->rowCount() - 1);
        // A known text on the clipboard makes it visible if Copy writes the stale snippet there.
        QGuiApplication::clipboard()->setText("before");
        QMenu menu;
        w->lstContinutFolder_ConstructContextualMenu(&menu, 0, 0);
        for (const char *name : {"Edit", "Delete", "Copy", "Mail"})
            w->lstContinutFolder_ContextualMenuAction(itemNamed(menu, name));
        key(201);
        key(127);
        QVERIFY(!winNewEditSnippet::existing());
        QVERIFY(f.dialogs->shown.isEmpty());
        QVERIFY(f.desktop->openedUrls.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(snippetCount(), 2);
    }

    void saveServiceSnippetLocally()
    {
        selectCategory("Snipplr Favorites");
        // The save command takes its values from this record and not from a list row, which is why
        // no row is selected here.
        mSnippet::SnipplrSnipet = strucSnipplr{};
        mSnippet::SnipplrSnipet.title = "T";
        mSnippet::SnipplrSnipet.username = "u";
        mSnippet::SnipplrSnipet.comment = "c";
        mSnippet::SnipplrSnipet.source = "code()";
        mSnippet::SnipplrSnipet.tags = "a b";
        mSnippet::SnipplrSnipet.snipplr_url = "https://snipplr.example/v/1";
        modExtra::PopupSetText(w->cmbSyntaxHighlight(), "SQL");
        // The syntax can be compared only if the window's list offers SQL. Otherwise the check at
        // the end is skipped.
        const bool hasSql = w->cmbSyntaxHighlight()->currentText() == "SQL";
        QMenu menu;
        w->lstContinutFolder_ConstructContextualMenu(&menu, 0, 0);
        w->lstContinutFolder_ContextualMenuAction(itemNamed(menu, "snipplrSave"));
        winNewEditSnippet *editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        // Saving has to create a new local snippet, so the editor must not be in edit mode.
        QVERIFY(!mSnippet::pSnippetEditMode);
        QCOMPARE(editor->txtSnippetTitle->text(), QStringLiteral("T"));
        QCOMPARE(editor->VS11TextFieldLink->text(), QStringLiteral("https://snipplr.example/v/1"));
        QCOMPARE(editor->VS11TextFieldTags->text(), QStringLiteral("a b"));
        QCOMPARE(editor->code(), QStringLiteral("code()"));
        // The author's name has no field of its own in the editor; it is put on a line before the
        // service's comment.
        QCOMPARE(editor->txtComments->toPlainText(), QStringLiteral("Snippet created by: u\nc"));
        if (hasSql)
            QCOMPARE(editor->cmbSyntaxHighlight->currentText(), QStringLiteral("SQL"));
    }

    void copyGivesLineFeeds()
    {
        selectCategory("One");
        // The text mixes CRLF and a lone CR. Each must become a single line feed, so CRLF must not
        // turn into two.
        selectSnippet(addSnippet("t", "a\r\nb\rc"), "t", "a\r\nb\rc");
        QMenu menu;
        w->lstContinutFolder_ConstructContextualMenu(&menu, 0, 0);
        w->lstContinutFolder_ContextualMenuAction(itemNamed(menu, "Copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\nb\nc"));
    }

    void dragCarriesTheIdAndTheRunsMark()
    {
        w->lstContinutFolder()->addRow("42", "t", "None");
        QMimeData drag;
        QVERIFY(w->lstContinutFolder_DragRow(drag, 0));
        QCOMPARE(drag.formats(), (QStringList{"text", snippetDrag::kMarkType}));
        // The id is stored under the bare type "text" and not "text/plain". That is why hasText()
        // is false below, and why a drop that looks for ordinary text does not take the id for a
        // snippet.
        QCOMPARE(drag.data("text"), QByteArray("42"));
        QVERIFY(snippetDrag::isOwn(drag));
        QVERIFY(!drag.hasText());
        // Dropped back on the window it is neither text nor a file.
        QVERIFY(!winMain::dropIsWanted(drag));
    }

    // ---- drops -----------------------------------------------------------------------------

    void droppedTextOpensAnEditor()
    {
        QMimeData drop;
        drop.setText("select 1;\n");
        QVERIFY(winMain::dropIsWanted(drop));
        w->Event_DropObject(drop, 0);
        winNewEditSnippet *editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        // The text arrives unchanged, its final line feed included. The title stays empty, as
        // dropped text brings no file name.
        QCOMPARE(editor->code(), QStringLiteral("select 1;\n"));
        QCOMPARE(editor->txtSnippetTitle->text(), QString());
        QVERIFY(!mSnippet::pSnippetEditMode);
        QVERIFY(modExtra::pWinNewEditVisible);
    }

    void droppedFileOpensAnEditor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("code");
        // The bytes C3 A9 are valid UTF-8 and are read as one character. The CRLF is kept as it is
        // in the file.
        QTest::newRow("python") << "x.py" << QByteArray("print('\xC3\xA9')\r\n") << "print('\u00E9')\r\n";
        // A single E9 byte is not valid UTF-8, so the file is read as Latin-1, where it is the
        // same letter.
        QTest::newRow("latin-1") << "l.txt" << QByteArray("caf\xE9") << "caf\u00E9";
        // An empty file is not an error: it opens an editor with its name as the title and no
        // code.
        QTest::newRow("empty") << "empty.txt" << QByteArray() << "";
    }

    void droppedFileOpensAnEditor()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, code);
        const auto drop = filesDrop({write(name, bytes)});
        QVERIFY(winMain::dropIsWanted(*drop));
        w->Event_DropObject(*drop, 0);
        winNewEditSnippet *editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QCOMPARE(editor->txtSnippetTitle->text(), name);
        QCOMPARE(editor->code(), code);
        QVERIFY(!mSnippet::pSnippetEditMode);
    }

    // A dropped file that cannot be had is told plainly, by its name and the reason, and opens
    // nothing: no error report.
    void droppedFileNotReadIsToldPlainly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("over 20 MB") << "big" << "big.txt is larger than 20 MB and was not imported.";
        QTest::newRow("read fails") << "broken"
                                    << "broken.txt could not be read (Input/output error) and was not imported.";
    }
    void droppedFileNotReadIsToldPlainly()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString path;
        if (kind == "big") {
            path = write("big.txt", "");
            // One byte over the limit is the smallest size that must be refused. Resizing sets the
            // length without the test having to write 20 MB.
            QVERIFY(QFile::resize(path, fileText::kMaxBytes + 1));
        } else {
            // Reading this process's memory from its start fails with an input-output error.
            path = f.dir->filePath("broken.txt");
            // The link gives the unreadable target a name with an accepted extension, and the
            // message must show that name and not the target's.
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        }
        const auto drop = filesDrop({path});
        QVERIFY(winMain::dropIsWanted(*drop));
        w->Event_DropObject(*drop, 0);
        QVERIFY(!winNewEditSnippet::existing());
        QVERIFY(!modExtra::pWinNewEditVisible);
        QCOMPARE(f.dialogs->shown.size(), 1);
        QCOMPARE(f.dialogs->shown.first().message, message);
        QCOMPARE(f.dialogs->shown.first().icon, 0);
    }

    void refusedExtensionIgnored()
    {
        const auto drop = filesDrop({write("picture.png", "\x89PNG")});
        QVERIFY(!winMain::dropIsWanted(*drop));
        // The drop is delivered although dropIsWanted() refused it, to check that the handler
        // filters extensions itself.
        w->Event_DropObject(*drop, 0);
        QVERIFY(!winNewEditSnippet::existing());
        QVERIFY(modExtra::arDroppedFiles.isEmpty());
    }

    // Dropped items that are no regular file (FIFO, device, folder, link loop) are named in one
    // message and never opened: alone, beside one file (whose editor opens), and beside
    // several (after the import, with the one file the import could not read).
    void refusedItemsAreNamed_data()
    {
        QTest::addColumn<int>("files");
        QTest::newRow("only refused items") << 0;
        QTest::newRow("with one file") << 1;
        QTest::newRow("with several files") << 2;
    }
    void refusedItemsAreNamed()
    {
        QFETCH(int, files);
        const QString fifo = f.dir->filePath("țeavă.txt");
        // Opening a FIFO to read normally waits for a writer, and none exists here. Code that
        // opened it instead of checking its kind first would hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString folder = f.dir->filePath("dosar");
        QVERIFY(QDir().mkpath(folder));
        const QString loop = f.dir->filePath("buclă.txt");
        // The link points to itself, so resolving it fails with the system's "too many levels"
        // error, which gives this item a different reason from the others.
        QVERIFY(QFile::link(loop, loop));
        // The order matters, since the message lists the refused items as they were dropped. The
        // readable file is inserted at position 1, between refused ones, so it has to be picked
        // out from among them.
        QStringList paths{fifo, QStringLiteral("/dev/null"), folder, loop};
        if (files >= 1)
            paths.insert(1, write("ăla.txt", "unu\r\ndoi\r\n"));
        if (files >= 2) {
            paths << write("b.txt", "trei\r\n");
            paths << write("mare.txt", "");
            // This one is a regular file and passes the first check, so it is refused only by the
            // import. Its line therefore comes after the others in the expected message.
            QVERIFY(QFile::resize(paths.last(), fileText::kMaxBytes + 1));
        }
        const QStringList named{
            "țeavă.txt could not be read (not a regular file) and was not imported.",
            "null could not be read (not a regular file) and was not imported.",
            "dosar could not be read (not a regular file) and was not imported.",
            "buclă.txt could not be read (Too many levels of symbolic links) and was not imported.",
        };
        // With several files the import window waits for a click. The click is queued before the
        // drop and runs when the event loop next turns, whether during the drop or in the wait
        // below.
        if (files == 2) {
            QTimer::singleShot(0, [] {
                if (winDroppedFiles *import = winDroppedFiles::existing())
                    QTest::mouseClick(import->OKCancelControl1->RightButton(), Qt::LeftButton);
            });
        }
        const auto drop = filesDrop(paths);
        // Through the window's own drag and drop events, as the platform delivers them.
        const QPoint at(w->width() / 2, w->height() / 2);
        // The events hold a plain pointer to the data, which drop keeps alive until the end of the
        // test.
        QDragEnterEvent enter(at, Qt::CopyAction, drop.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, drop.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &dropped);
        QVERIFY(dropped.isAccepted());
        // Keeps handling events until the import window is gone, for at most ten seconds. Without
        // an import it passes at once.
        QTRY_VERIFY_WITH_TIMEOUT(!winDroppedFiles::existing(), 10000);

        QCOMPARE(f.dialogs->shown.size(), 1);
        const fw::MessageDialog &message = f.dialogs->shown.first();
        QCOMPARE(message.message, QStringLiteral("Some of the files were not imported."));
        QStringList expected = named;
        if (files == 2)
            expected << "mare.txt is larger than 20 MB and was not imported.";
        QCOMPARE(message.explanation.split(u'\n'), expected);
        winNewEditSnippet *editor = winNewEditSnippet::existing();
        // Just one usable file opens an editor. With none there is nothing to show, and several go
        // through the import instead.
        QCOMPARE(editor != nullptr, files == 1);
        if (editor)
            QCOMPARE(editor->code(), QStringLiteral("unu\r\ndoi\r\n"));
        if (files == 2) {
            // Sorted by bytes, "b.txt" comes before "ăla.txt", because the UTF-8 form of "ă"
            // starts above the ASCII letters. The end after two rows shows that neither the
            // oversized file nor a refused item was stored.
            const auto rows = db().select("SELECT Name, Content FROM tblSnippets ORDER BY Name");
            QVERIFY(rows && !rows->eof());
            QCOMPARE(rows->field("Name").stringValue(), QStringLiteral("b.txt"));
            rows->moveNext();
            QCOMPARE(rows->field("Name").stringValue(), QStringLiteral("ăla.txt"));
            rows->moveNext();
            QVERIFY(rows->eof());
        }
    }

    void severalFilesOpenTheImport_data()
    {
        QTest::addColumn<bool>("editorOpen");
        QTest::newRow("no editor") << false;
        QTest::newRow("an editor open") << true;
    }

    void severalFilesOpenTheImport()
    {
        QFETCH(bool, editorOpen);
        if (editorOpen)
            QVERIFY(winNewEditSnippet::openEditor(false));
        // The names are deliberately out of alphabetical order with a refused extension among
        // them, so the check on seen covers both the kept drop order and the filtering: c, a, b.
        const QStringList paths{write("c.txt", "3"), write("a.txt", "1"), write("skip.png", "x"), write("b.txt", "2")};
        QStringList seen;
        QWidget *sheetParent = nullptr;
        bool modal = false;
        // The function captures local variables by reference, so it has to run before the test
        // returns, during the drop or in settle(). It reads the window's state before closing it.
        // If no import is open, seen stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            winDroppedFiles *import = winDroppedFiles::existing();
            if (!import)
                return;
            seen = modExtra::arDroppedFiles;
            sheetParent = import->parentWidget();
            modal = import->windowModality() == Qt::WindowModal;
            import->close();
        });
        w->Event_DropObject(*filesDrop(paths), 0);
        f.settle();
        QCOMPARE(seen, (QStringList{paths[0], paths[1], paths[3]}));
        QCOMPARE(sheetParent, static_cast<QWidget *>(w));
        QVERIFY(modal);
        QVERIFY(!winDroppedFiles::existing());
    }

    void editorOpenIgnoresTextAndOneFile()
    {
        // The code is set while the editor is being opened, which gives a text that a wrongly
        // accepted drop would replace.
        winNewEditSnippet *editor = winNewEditSnippet::openEditor(false, [](winNewEditSnippet &e) { e.setCode("mine"); });
        QVERIFY(editor);
        QMimeData text;
        text.setText("dropped");
        w->Event_DropObject(text, 0);
        w->Event_DropObject(*filesDrop({write("one.py", "x = 1")}), 0);
        QCOMPARE(winNewEditSnippet::existing(), editor);
        QCOMPARE(editor->code(), QStringLiteral("mine"));
        QCOMPARE(editor->txtSnippetTitle->text(), QString());
        // existing() reports a single editor, so a second one could go unnoticed. Counting the
        // visible top-level windows of that type, each adding 1, would reveal it.
        int editors = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            editors += qobject_cast<winNewEditSnippet *>(top) && top->isVisible();
        QCOMPARE(editors, 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSnippetList)
#include "tst_snippetlist.moc"
