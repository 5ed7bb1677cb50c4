// The snippet editor opened by the real main window's Edit command on the snippet it shows,
// over a real encrypted database: what the editor holds, whether it reads the row again, its
// unsaved-changes check, and what its save stores.

#include "WinMainFixture.h"

#include "controls/editor_container/CustomScrollableEditField.h"
#include "controls/IntelliButton.h"
#include "controls/IntelliTextArea.h"
#include "controls/LabelButton.h"
#include "editor/field/CustomEditField.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/ccSnipDetails.h"
#include "tests/support/ProcessMemory.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QUrlQuery>

#include <mutex>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

// The statements that read tblSnippets, on every connection of this process, seen through a
// trace that each connection gets when it opens.
struct SnippetReads {
    std::mutex lock;
    QStringList seen;

    static SnippetReads &get()
    {
        static SnippetReads reads;
        return reads;
    }
    QStringList take()
    {
        std::lock_guard guard(lock);
        return std::exchange(seen, {});
    }
};

int traceStatement(unsigned, void *, void *statement, void *)
{
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    if (sql.contains(QLatin1String("SELECT"), Qt::CaseInsensitive) && sql.contains(QLatin1String("tblSnippets"))) {
        SnippetReads &reads = SnippetReads::get();
        std::lock_guard guard(reads.lock);
        reads.seen << sql;
    }
    return 0;
}

int addReadTrace(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    return sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
}

QString editorCode(winNewEditSnippet *editor)
{
    return QString::fromStdU32String(editor->cK->TheEditField()->Text());
}

} // namespace

class TestEditShownSnippet : public QObject {
    Q_OBJECT

    WinMainFixture f;
    winMain *w = nullptr;

    // Code as stored: quotes doubled, one in the token form, CR LF and lone CR line ends,
    // letters outside ASCII and one outside the BMP.
    static QString storedCode()
    {
        return QStringLiteral("int gr\u00f6\u00dfe = ''\u00e4'';\r\nchar *s = \"safe-single_quotes\u00fc\";\r\n"
                              "// \U0001F600 \u2713\rend");
    }
    static QString shownCode()
    {
        return QStringLiteral("int gr\u00f6\u00dfe = '\u00e4';\r\nchar *s = \"'\u00fc\";\r\n"
                              "// \U0001F600 \u2713\rend");
    }

    void addSnippet(int id, const QString &code, const QVariant &attachment)
    {
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Notes, Syntax, Tags, Url, ShellAppContent, "
                       "AttachedFileName, AttachedFileContent, DateCreated, DateLastAccess) "
                       "VALUES (?, 1, 'Gr\u00fc\u00dfe', ?, 'n\u00f6tes', 'C', 'tag1', 'https://example.org', '6C73', ?, ?, "
                       "'2024-03-05 10:11:12', '2024-03-05 10:11:12')",
                       {id, code, attachment.isValid() ? QStringLiteral("a.bin") : QString(), attachment}));
    }

    void openWindow(const QVariant &attachment = QVariant())
    {
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, sID) VALUES (1, 'One', NULL)"));
        addSnippet(1, storedCode(), attachment);
        addSnippet(2, QStringLiteral("other"), QVariant());
        w = f.open();
        QVERIFY(w);
    }

    void select(int id)
    {
        for (int row = 0; row < w->lstContinutFolder()->rowCount(); ++row)
            if (w->lstContinutFolder()->cell(row, 0) == QString::number(id))
                w->lstContinutFolder()->setListIndex(row);
        QTRY_VERIFY_WITH_TIMEOUT(mSnippet::Snippet.SnipID == id && w->SnippetDetails()->btnEditSnippet->isEnabled(), 10000);
    }

    // The Edit command, clicked; the statements it ran that read snippets.
    winNewEditSnippet *edit(QStringList &reads)
    {
        SnippetReads::get().take();
        QTest::mouseClick(w->SnippetDetails()->btnEditSnippet, Qt::LeftButton);
        reads = SnippetReads::get().take();
        winNewEditSnippet *editor = winNewEditSnippet::existing();
        return editor;
    }

    QString stored(const char *column, int id)
    {
        auto rows = f.db().select(QStringLiteral("SELECT %1 AS v FROM tblSnippets WHERE SnipID = ?").arg(column), {id});
        if (!rows || rows->eof())
            return QStringLiteral("(no row)");
        const auto v = rows->field(QStringLiteral("v"));
        return v.isNull() ? QStringLiteral("NULL")
            : v.value().typeId() == QMetaType::QByteArray ? QStringLiteral("blob:") + QString::fromLatin1(v.value().toByteArray().toHex())
                                                          : v.stringValue();
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(sqlite3_auto_extension(reinterpret_cast<void (*)()>(addReadTrace)), SQLITE_OK);
    }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The editor of the shown snippet takes what the main window read, without reading the
    // row again: the code byte for byte, the other fields, and the attachment as stored
    // (none, empty or bytes), which its save writes back unchanged.
    void theShownSnippetIsNotReadAgain_data()
    {
        QTest::addColumn<QVariant>("attachment");
        QTest::addColumn<QString>("storedAttachment");
        QTest::addColumn<int>("reads");
        QTest::newRow("no attachment") << QVariant() << QStringLiteral("NULL") << 0;
        QTest::newRow("empty attachment") << QVariant(QByteArray("")) << QStringLiteral("blob:") << 0;
        QTest::newRow("attachment") << QVariant(QByteArray("\x00\xff\x01", 3)) << QStringLiteral("blob:00ff01") << 0;
        // Bytes would not give back a text: that row is read again, and its text stays one.
        QTest::newRow("attachment stored as text") << QVariant(QStringLiteral("t\u00e9xt")) << QStringLiteral("t\u00e9xt") << 1;
    }
    void theShownSnippetIsNotReadAgain()
    {
        QFETCH(QVariant, attachment);
        QFETCH(QString, storedAttachment);
        QFETCH(int, reads);
        openWindow(attachment);
        select(1);
        QStringList seen;
        QPointer<winNewEditSnippet> editor = edit(seen);
        QVERIFY(editor);
        QCOMPARE(seen.size(), reads);
        QCOMPARE(QString::fromStdU32String(w->cK()->TheEditField()->Text()).toUtf8(), shownCode().toUtf8());
        QCOMPARE(editorCode(editor).toUtf8(), shownCode().toUtf8());
        QCOMPARE(editor->txtSnippetTitle->text(), QStringLiteral("Gr\u00fc\u00dfe"));
        QCOMPARE(editor->txtComments->toPlainText(), QStringLiteral("n\u00f6tes"));
        QCOMPARE(editor->VS11TextFieldTags->text(), QStringLiteral("tag1"));
        QCOMPARE(editor->tempAttachedFileName, attachment.isValid() ? QStringLiteral("a.bin") : QString());
        QVERIFY(!editor->hasUnsavedChanges());

        // A character typed and taken back again leaves nothing to save; one kept does.
        CustomEditField *code = editor->cK->TheEditField();
        editor->cK->SetFocus();
        QTest::keyClick(code, Qt::Key_X, Qt::NoModifier);
        QVERIFY(editor->hasUnsavedChanges());
        QTest::keyClick(code, Qt::Key_Backspace);
        QVERIFY(!editor->hasUnsavedChanges());
        QTest::keyClick(code, Qt::Key_Y, Qt::NoModifier);
        QVERIFY(editor->hasUnsavedChanges());
        const QString typed = editorCode(editor);
        QCOMPARE(typed.size(), shownCode().size() + 1);

        editor->metSaveSnippet();
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 10000);
        QString quoted = typed;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        QCOMPARE(stored("Content", 1).toUtf8(), quoted.toUtf8());
        QCOMPARE(stored("AttachedFileContent", 1), storedAttachment);
        QCOMPARE(stored("Notes", 1), QStringLiteral("n\u00f6tes"));
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    // After a write through the program's connection, or a new connection, the editor reads
    // the row again and shows what it holds now.
    void aWriteSinceTheReadIsSeen_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("this snippet's code") << QStringLiteral("code");
        QTest::newRow("another snippet") << QStringLiteral("other");
        QTest::newRow("reconnected") << QStringLiteral("reconnect");
    }
    void aWriteSinceTheReadIsSeen()
    {
        QFETCH(QString, change);
        openWindow();
        select(1);
        QString now = shownCode();
        if (change == QLatin1String("code")) {
            QVERIFY(f.exec("UPDATE tblSnippets SET Content = ? WHERE SnipID = 1",
                           {QStringLiteral("neu: \u00e9t\u00e9\r\n''x''")}));
            now = QStringLiteral("neu: \u00e9t\u00e9\r\n'x'");
        } else if (change == QLatin1String("other")) {
            QVERIFY(f.exec("UPDATE tblSnippets SET Notes = 'n' WHERE SnipID = 2"));
        } else {
            f.db().close();
            QVERIFY(f.db().connect());
        }
        QStringList reads;
        QPointer<winNewEditSnippet> editor = edit(reads);
        QVERIFY(editor);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(editorCode(editor).toUtf8(), now.toUtf8());
        QVERIFY(!editor->hasUnsavedChanges());
    }

    // The viewer and the editor show a row's code as a QString would read it, whatever its
    // bytes: quote forms un-escaped, a byte order mark, bytes that are not UTF-8, CR LF.
    void theRowIsShownAsStored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("quotes, CR LF, not ASCII")
            << QByteArray("it''s \xc3\xa4 \xe2\x9c\x93\r\nSAFE-Single_Quotes\r\napostrofulachesafe-single_quotes");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf" "int x;\r\n");
        QTest::newRow("not UTF-8") << QByteArray("a \xff\xfe \xc3\x28 \xed\xa0\x80 b''c \xe2\x82");
        QTest::newRow("empty") << QByteArray("");
    }
    void theRowIsShownAsStored()
    {
        QFETCH(QByteArray, stored);
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, sID) VALUES (1, 'One', NULL)"));
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (1, 1, 'raw', CAST(? AS TEXT), 'None', '2024-03-05 10:11:12', '2024-03-05 10:11:12')",
                       {stored}));
        w = f.open();
        QVERIFY(w);
        select(1);
        const std::u32string expected = modBazaDeDate::mDeSanitizeSql(QString::fromUtf8(stored)).toStdU32String();
        QCOMPARE(w->cK()->TheEditField()->Text(), expected);
        QStringList reads;
        QPointer<winNewEditSnippet> editor = edit(reads);
        QVERIFY(editor);
        QCOMPARE(reads.size(), 0);
        QCOMPARE(editor->cK->TheEditField()->Text(), expected);
        QVERIFY(!editor->hasUnsavedChanges());
    }

    // Once the viewer's text changed, it no longer stands for the row: the editor reads the
    // row, and a mail takes the code from it too.
    void aChangedViewerIsNotTakenForTheCode()
    {
        openWindow();
        select(1);
        mail();
        QCOMPARE(mailedBody(), lfEnds(shownCode()));
        w->cK()->TheEditField()->setText(std::u32string_view(U"anders"));
        mail();
        QCOMPARE(mailedBody(), lfEnds(shownCode()));
        QStringList reads;
        QPointer<winNewEditSnippet> editor = edit(reads);
        QVERIFY(editor);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(editorCode(editor).toUtf8(), shownCode().toUtf8());
    }

    // A large shown snippet's code is held by the viewer and the editor, each once: not also
    // by the record, nor as a UTF-16 copy on its way into either.
    void aLargeShownSnippetIsHeldTwiceOnly()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer keeps freed blocks aside: its memory figure is not the program's");
#endif
        QString code;
        while (code.size() < 4'000'000)
            code += QStringLiteral("gr\u00f6\u00dfe = wert(''x''); // \u2713\r\n");
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, sID) VALUES (1, 'One', NULL)"));
        addSnippet(1, QStringLiteral("small"), QVariant());
        addSnippet(2, code, QVariant());
        w = f.open();
        QVERIFY(w);
        // The window's own first costs are paid on a small snippet first.
        select(1);
        QStringList reads;
        QPointer<winNewEditSnippet> editor = edit(reads);
        QVERIFY(editor);
        editor->close();
        QTRY_VERIFY(editor.isNull());

        const testsupport::MemoryGrowth growth;
        select(2);
        editor = edit(reads);
        QVERIFY(editor);
        const double perCharacter = double(growth.bytes()) / double(code.size());
        qInfo("showing and opening grew the process by %.1f bytes a character", perCharacter);
        const std::u32string shown = QString(code).replace(QLatin1String("''"), QLatin1String("'")).toStdU32String();
        QVERIFY(editor->cK->TheEditField()->Text() == shown);
        // Viewer and editor hold 4 bytes a character each, with their line tables and colours
        // (about 3 more); the row's bytes pass on the way. A copy in the record adds 2.
        if (growth.measurable())
            QVERIFY2(perCharacter < 12, qPrintable(QString::number(perCharacter)));
    }

    // A large save of the shown snippet empties the main window's viewer when it starts, as
    // the list read again after the save would: the viewer's copy of the old code is not held
    // beside the stored form. The row then holds exactly what the editor did; a save the
    // database refuses leaves the editor open with its code, says why, and the snippet is
    // selected and shown again.
    void aLargeSaveLetsTheViewerGo_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("stored") << false;
        QTest::newRow("refused") << true;
    }
    void aLargeSaveLetsTheViewerGo()
    {
        QFETCH(bool, refused);
        QString code;
        while (code.size() < 1'500'000)
            code += QStringLiteral("gr\u00f6\u00dfe = ''x''; // \U0001F600\r\n");
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, sID) VALUES (1, 'One', NULL)"));
        addSnippet(1, code, QVariant());
        addSnippet(2, QStringLiteral("other"), QVariant());
        w = f.open();
        QVERIFY(w);
        select(1);
        CustomEditField *viewer = w->cK()->TheEditField();
        QVERIFY(viewer->TextLength() > 1'100'000);
        QStringList reads;
        QPointer<winNewEditSnippet> editor = edit(reads);
        QVERIFY(editor);
        CustomEditField *field = editor->cK->TheEditField();
        field->setSelStart(field->TextLength());
        editor->cK->SetFocus();
        QTest::keyClick(field, Qt::Key_Apostrophe, Qt::NoModifier);
        const QString typed = editorCode(editor);
        if (refused)
            QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE UPDATE ON tblSnippets BEGIN SELECT RAISE(ABORT, 'no'); END"));

        editor->metSaveSnippet();
        QVERIFY(editor->isSaving());
        QCOMPARE(viewer->TextLength(), 0);
        QCOMPARE(w->lstContinutFolder()->ListIndex(), -1);
        if (refused) {
            QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->shown.size(), 1, 60000);
            QCOMPARE(f.dialogs->shown.first().message, QStringLiteral("We got an error while trying to modify the snippet."));
            QVERIFY(editor && editor->isVisible() && !editor->isSaving());
            QVERIFY(editorCode(editor) == typed);
            QVERIFY(stored("Content", 1) == code);
            QCOMPARE(w->lstContinutFolder()->cell(w->lstContinutFolder()->ListIndex(), 0), QStringLiteral("1"));
            QTRY_COMPARE_WITH_TIMEOUT(mSnippet::Snippet.SnipID, 1, 10000);
            QVERIFY(QString::fromStdU32String(viewer->Text()) == QString(code).replace(QLatin1String("''"), QLatin1String("'")));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull() || !editor->isVisible(), 60000);
        QVERIFY(f.dialogs->shown.isEmpty());
        QString quoted = typed;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        QVERIFY(stored("Content", 1) == quoted);
        QCOMPARE(stored("typeof(Content)", 1), QStringLiteral("text"));
        // The list is read again: the snippet is there, nothing selected, nothing shown.
        QTRY_COMPARE(w->lstContinutFolder()->rowCount(), 2);
        QCOMPARE(w->lstContinutFolder()->ListIndex(), -1);
        QCOMPARE(viewer->TextLength(), 0);
    }

private:
    void mail()
    {
        f.desktop->openedUrls.clear();
        QMenu menu;
        w->lstContinutFolder_ConstructContextualMenu(&menu, 0, 0);
        for (QAction *a : menu.actions())
            if (a->objectName() == QLatin1String("Mail"))
                w->lstContinutFolder_ContextualMenuAction(a);
    }
    QString mailedBody() const
    {
        if (f.desktop->openedUrls.size() != 1)
            return QStringLiteral("(no mail)");
        return QUrlQuery(f.desktop->openedUrls[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    }
    static QString lfEnds(QString text)
    {
        return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
};

QTEST_MAIN(TestEditShownSnippet)
#include "tst_editshownsnippet.moc"
