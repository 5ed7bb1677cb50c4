// Showing the selected snippet in the real main window: what the details panel and the viewer
// show, the stored row's conversions, the last-access stamp, the automatic copy, the load
// errors, and the choice of syntax definition from the two definition folders.

#include "WinMainFixture.h"

#include "controls/IntelliButton.h"
#include "controls/IntelliLinkLabel.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/CooperativeThread.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "framework/Label.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/ccSnipDetails.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include <condition_variable>
#include <mutex>
#include <thread>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

namespace {

const char *const kOldAccess = "2001-02-03 04:05:06";

QString viewerText(winMain *w)
{
    return QString::fromStdU32String(w->cK()->TheEditField()->Text());
}

int rowOfId(winMain *w, const QString &id)
{
    for (int row = 0; row < w->lstContinutFolder()->rowCount(); ++row) {
        if (w->lstContinutFolder()->cell(row, 0) == id)
            return row;
    }
    return -1;
}

QStringList popupRows(QComboBox *popup)
{
    QStringList out;
    for (int i = 0; i < popup->count(); ++i)
        out << popup->itemText(i);
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The threads that wrote a last-access stamp, seen by a trigger through a function that every
// connection of this process gets when it opens.
struct StampThreads {
    std::mutex lock;
    std::vector<std::thread::id> seen;

    static StampThreads &get()
    {
        static StampThreads threads;
        return threads;
    }
    std::vector<std::thread::id> take()
    {
        std::lock_guard guard(lock);
        return std::exchange(seen, {});
    }
};

void noteStampThread(sqlite3_context *context, int, sqlite3_value **)
{
    StampThreads &threads = StampThreads::get();
    std::lock_guard guard(threads.lock);
    threads.seen.push_back(std::this_thread::get_id());
    sqlite3_result_null(context);
}

// A stamp held inside its write: a trigger's call waits on the writer's thread, the write's
// transaction open, until the test lets it go (or a minute has passed).
struct StampHold {
    std::mutex lock;
    std::condition_variable wake;
    bool holding = false;
    bool released = false;

    static StampHold &get()
    {
        static StampHold hold;
        return hold;
    }
    void reset()
    {
        std::lock_guard guard(lock);
        holding = false;
        released = false;
    }
    bool isHolding()
    {
        std::lock_guard guard(lock);
        return holding;
    }
    void release()
    {
        std::lock_guard guard(lock);
        released = true;
        wake.notify_all();
    }
};

void holdStamp(sqlite3_context *context, int, sqlite3_value **)
{
    StampHold &hold = StampHold::get();
    std::unique_lock guard(hold.lock);
    hold.holding = true;
    hold.wake.wait_for(guard, std::chrono::minutes(1), [&hold] { return hold.released; });
    hold.holding = false;
    sqlite3_result_null(context);
}

int addStampProbe(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    const int rc =
        sqlite3_create_function(db, "note_stamp_thread", 0, SQLITE_UTF8, nullptr, noteStampThread, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function(db, "hold_stamp", 0, SQLITE_UTF8, nullptr, holdStamp, nullptr, nullptr);
}

} // namespace

class TestShownSnippet : public QObject {
    Q_OBJECT

    WinMainFixture f;
    winMain *w = nullptr;

    void addSnippet(int id, const QString &name, const QString &syntax, const QString &content)
    {
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Notes, Syntax, Tags, Url, ShellAppContent, "
                       "AttachedFileName, AttachedFileContent, DateCreated, DateLastAccess) "
                       "VALUES (?, 1, ?, ?, 'don''''t', ?, 'tag1, tag2', 'https://example.org/x', '6C73', 'a.txt', ?, "
                       "'2024-03-05 10:11:12', ?)",
                       {id, name, content, syntax, QByteArray("attached\0bytes", 14), QString::fromLatin1(kOldAccess)}));
    }

    void openWindow()
    {
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, sID) VALUES (1, 'One', NULL)"));
        addSnippet(1, "Read & Write", "c", "line1\r\nline2\rline3");
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (2, 1, 'plain', 'p', 'Unknown', '2024-01-01 00:00:00', '2000-01-01 00:00:00')"));
        w = f.open();
        QVERIFY(w);
    }

    QString lastAccess(int id)
    {
        return f.column("SELECT DateLastAccess AS v FROM tblSnippets WHERE SnipID = ?", {id}).value(0);
    }

    void select(const QString &id) { w->lstContinutFolder()->setListIndex(rowOfId(w, id)); }

    // A second connection to the window's database file, as another program would have.
    std::unique_ptr<Database> otherConnection()
    {
        auto other = std::make_unique<Database>();
        other->databaseFile = f.db().databaseFile;
        other->encryptionKey = f.db().encryptionKey;
        if (!other->connect())
            qWarning() << other->errorMessage();
        return other;
    }
    static QString read(Database &db, const char *column, int id)
    {
        auto rows = db.select(QStringLiteral("SELECT %1 AS v FROM tblSnippets WHERE SnipID = ?").arg(column), {id});
        return rows && !rows->eof() ? rows->field(QStringLiteral("v")).stringValue() : QString();
    }
    void watchStamps()
    {
        QVERIFY(f.exec("CREATE TRIGGER seen AFTER UPDATE OF DateLastAccess ON tblSnippets "
                       "BEGIN SELECT note_stamp_thread(); END"));
        StampThreads::get().take();
    }
    // The viewer paints the snippet shown, which hands its stamp on.
    void paintViewer()
    {
        w->cK()->TheEditField()->repaint();
        WinMainFixture::settle();
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(sqlite3_auto_extension(reinterpret_cast<void (*)()>(addStampProbe)), SQLITE_OK);
    }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void selectingShowsTheSnippet()
    {
        openWindow();
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        select("1");
        ccSnipDetails *panel = w->SnippetDetails();

        const strucSnippet &s = mSnippet::Snippet;
        QCOMPARE(s.SnipID, 1);
        QCOMPARE(s.CatID, 1);
        QCOMPARE(s.ShellCommand, QStringLiteral("ls"));
        QCOMPARE(s.Notes, QStringLiteral("don't"));
        QCOMPARE(s.DateCreated, QStringLiteral("2024-03-05"));
        QCOMPARE(s.DateLastAccess, QStringLiteral("2001-02-03")); // read before the stamp
        QCOMPARE(mSnippet::AttachedFileContent, QByteArray("attached\0bytes", 14));

        QCOMPARE(panel->lblTitle->text(), QStringLiteral("READ & WRITE"));
        QCOMPARE(panel->lblTitle->textFormat(), Qt::PlainText);
        QCOMPARE(panel->lblDate->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(panel->lblLink->text(), QStringLiteral("https://example.org/x"));
        QCOMPARE(panel->lblLink->Link, QStringLiteral("https://example.org/x"));
        QCOMPARE(panel->lblTags->text(), QStringLiteral("tag1, tag2"));
        QCOMPARE(panel->txtNotes->toPlainText(), QStringLiteral("don't"));
        QVERIFY(panel->btnCopySnipContent->isEnabled() && panel->btnEditSnippet->isEnabled());
        QVERIFY(!panel->btnRunShellApp->isHidden());
        QVERIFY(!panel->btnFileArchive->isHidden());
        QCOMPARE(panel->btnFileArchive->Caption, QStringLiteral("a.txt"));
        // The viewer keeps the stored line ends and has the syntax, matched without regard to case.
        QCOMPARE(viewerText(w), QStringLiteral("line1\r\nline2\rline3"));
        QCOMPARE(w->cmbSyntaxHighlight()->currentText(), QStringLiteral("C"));
        const auto definition =
            w->cmbSyntaxHighlight()->currentData().value<std::shared_ptr<HighlightDefinition>>();
        QVERIFY(definition);
        QCOMPARE(w->cK()->TheEditField()->SyntaxDefinition(), definition);
        QVERIFY(w->cK()->TheEditField()->EnableLineFoldings());

        // The stamp follows the viewer's paint.
        QTRY_VERIFY(lastAccess(1) != QString::fromLatin1(kOldAccess));
        const QDateTime stamped = QDateTime::fromString(lastAccess(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(stamped >= before, qPrintable(lastAccess(1)));
        QVERIFY(f.dialogs->shown.isEmpty());

        // A snippet without shell command or attachment hides both buttons; an unknown syntax
        // shows plain text.
        select("2");
        QVERIFY(panel->btnRunShellApp->isHidden());
        QVERIFY(panel->btnFileArchive->isHidden());
        QCOMPARE(w->cmbSyntaxHighlight()->currentIndex(), 0);
        QVERIFY(!w->cK()->TheEditField()->SyntaxDefinition());
        QVERIFY(!w->cK()->TheEditField()->EnableLineFoldings());
    }

    void autoClipboard_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void autoClipboard()
    {
        QFETCH(bool, on);
        openWindow();
        modSetari::Setari.AutoClipboard = on;
        QGuiApplication::clipboard()->setText("before");
        select("1");
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 on ? QStringLiteral("line1\nline2\nline3") : QStringLiteral("before"));
    }

    // A snippet of one very long line: the viewer shows it at once, measuring and drawing only
    // what fits the screen, and the last-access stamp (which rewrites the whole row) is
    // written only after the viewer painted it.
    void aLargeSnippetIsShownBeforeItsStamp()
    {
        openWindow();
        QString content;
        while (content.size() < 2'000'000)
            content += QStringLiteral("größe = wert + 1; ");
        content += QStringLiteral("\r\nend");
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (3, 1, 'large', ?, 'Unknown', '2024-01-01 00:00:00', ?)",
                       {content, QString::fromLatin1(kOldAccess)}));
        w->lstContinutFolder()->addRow("3", "large", "Unknown");
        KListbox *list = w->lstContinutFolder();
        const int row = rowOfId(w, "3");
        QVERIFY(row >= 0);
        list->scrollToItem(list->topLevelItem(row));
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());

        CustomEditField *viewer = w->cK()->TheEditField();
        QCOMPARE(viewer->Text().size(), size_t(content.size()));
        QCOMPARE(lastAccess(3), QString::fromLatin1(kOldAccess)); // not before the paint
        QTRY_VERIFY_WITH_TIMEOUT(lastAccess(3) != QString::fromLatin1(kOldAccess), 30000);

        // The long line was measured up to the screen's right edge, not to its end.
        struct Peek : CustomEditField {
            static LineManager *linesOf(CustomEditField *field)
            {
                LineManager *(CustomEditField::*get)() = &Peek::lines;
                return (field->*get)();
            }
        };
        const std::shared_ptr<TextLine> line = Peek::linesOf(viewer)->getLine(0);
        const TextSegments &segments = line->segments();
        QVERIFY(segments.size() > 1000);
        QVERIFY(segments.Width(0) >= 0);
        QCOMPARE(segments.Width(segments.size() - 1), -1.0);
        QCOMPARE(QString::fromStdU32String(viewer->Text()).right(5), QStringLiteral("\r\nend"));
    }

    // The stamp is written on a thread of its own, and only the stamp: an edit saved right
    // after the selection, before the stamp is written, stays.
    void theStampIsWrittenOffTheWindowsThread()
    {
        openWindow();
        watchStamps();
        const QString edited = QStringLiteral("größer\r\nnach dem Zeigen");
        select("1");
        QVERIFY(f.exec("UPDATE tblSnippets SET Content = ?, Name = 'Neu' WHERE SnipID = 1", {edited}));
        paintViewer();

        auto other = otherConnection();
        QTRY_VERIFY_WITH_TIMEOUT(read(*other, "DateLastAccess", 1) != QLatin1String(kOldAccess), 20000);
        const auto writers = StampThreads::get().take();
        QCOMPARE(writers.size(), size_t(1));
        QVERIFY(writers.front() != std::this_thread::get_id());
        QCOMPARE(read(*other, "Content", 1), edited);
        QCOMPARE(read(*other, "Name", 1), QStringLiteral("Neu"));
        QCOMPARE(read(*other, "DateLastAccess", 2), QStringLiteral("2000-01-01 00:00:00"));
    }

    // A large snippet's stamp rewrites its whole row. While that write is under way (held
    // inside its transaction, its pages past what the cache holds), another snippet clicked
    // is read and shown at once: the window's reads do not wait for the stamp.
    void anotherSnippetIsShownWhileALargeStampIsWritten()
    {
        openWindow();
#if defined(__SANITIZE_ADDRESS__)
        const qsizetype size = 8'000'000;
#else
        const qsizetype size = 50'000'000;
#endif
        QString content;
        content.reserve(size + 40);
        while (content.size() < size)
            content += QStringLiteral("größe = 'wert' + 1; // ✓\r\n");
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (3, 1, 'large', ?, 'Unknown', '2024-01-01 00:00:00', ?)",
                       {content, QString::fromLatin1(kOldAccess)}));
        const qsizetype length = content.size();
        content.clear();
        w->lstContinutFolder()->addRow("3", "large", "Unknown");
        QVERIFY(f.exec("CREATE TRIGGER hold AFTER UPDATE OF DateLastAccess ON tblSnippets WHEN NEW.SnipID = 3 "
                       "BEGIN SELECT hold_stamp(); END"));
        StampHold &hold = StampHold::get();
        hold.reset();
        struct Release {
            ~Release() { StampHold::get().release(); }
        } releaseAtEnd;

        select("3");
        QCOMPARE(w->cK()->TheEditField()->TextLength(), int32_t(length));
        paintViewer();
        QTRY_VERIFY_WITH_TIMEOUT(hold.isHolding(), 60000);

        select("2");
        QCOMPARE(mSnippet::Snippet.SnipID, 2);
        QCOMPARE(viewerText(w), QStringLiteral("p"));
        QVERIFY(f.dialogs->shown.isEmpty());
        // Shown while the stamp's write was still open.
        QVERIFY(hold.isHolding());
        QCOMPARE(lastAccess(3), QString::fromLatin1(kOldAccess));

        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(lastAccess(3) != QString::fromLatin1(kOldAccess), 60000);
        QCOMPARE(f.column("SELECT length(Content) AS v FROM tblSnippets WHERE SnipID = 3").value(0),
                 QString::number(length));
    }

    // Quitting while the stamp waits for a lock another program holds: the quit waits for it
    // to be written once the lock goes, or gives it up when the lock stays; the other
    // program's change is kept either way, and nothing is left running.
    void quittingWithAPendingStamp_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("lock released") << true;
        QTest::newRow("lock kept") << false;
    }
    void quittingWithAPendingStamp()
    {
        QFETCH(bool, released);
        openWindow();
        watchStamps();
        select("1");
        auto other = otherConnection();
        QVERIFY(other->execute("BEGIN IMMEDIATE"));
        QVERIFY(other->execute("UPDATE tblSnippets SET Notes = 'anderswo geändert' WHERE SnipID = 1"));
        paintViewer();

        std::thread releaser;
        if (released)
            releaser = std::thread([&other] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                other->commit();
            });
        w->close();
        delete w;
        w = nullptr;
        modBazaDeDate::DBClose();
        if (releaser.joinable())
            releaser.join();
        else
            QVERIFY(other->commit());

        QCOMPARE(read(*other, "Notes", 1), QStringLiteral("anderswo geändert"));
        QCOMPARE(read(*other, "DateLastAccess", 1) != QLatin1String(kOldAccess), released);
        QCOMPARE(StampThreads::get().take().size(), size_t(released ? 1 : 0));
    }

    // The read-only viewer is no trap for the keyboard: Tab and Shift+Tab move the focus to
    // the next and the previous control, and back again, without a beep or a change.
    void tabLeavesTheViewer()
    {
        openWindow();
        select("1");
        CustomEditField *viewer = w->cK()->TheEditField();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(viewer->width() / 2, 5));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(viewer), 10000);
        const QString shown = viewerText(w);

        for (const bool forward : {true, false}) {
            QTest::keyClick(viewer, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget *reached = QApplication::focusWidget();
            QVERIFY(reached && reached != viewer);
            QVERIFY(reached->window() == w);
            QTest::keyClick(reached, forward ? Qt::Key_Backtab : Qt::Key_Tab, forward ? Qt::ShiftModifier : Qt::NoModifier);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(viewer));
        }
        QCOMPARE(viewerText(w), shown);
        QCOMPARE(f.desktop->beeps, 0);
    }

    void noSnippetSelected_data()
    {
        QTest::addColumn<QString>("id"); // empty: no row selected
        QTest::newRow("no row") << "";
        QTest::newRow("row gone from the table") << "99";
        QTest::newRow("id that is no number") << "<nothing>";
    }
    void noSnippetSelected()
    {
        QFETCH(QString, id);
        openWindow();
        modSetari::Setari.AutoClipboard = true;
        select("1");
        QVERIFY(!viewerText(w).isEmpty());
        QVERIFY(f.exec("UPDATE tblSnippets SET DateLastAccess = ?", {QString::fromLatin1(kOldAccess)}));
        QGuiApplication::clipboard()->setText("before");
        if (id.isEmpty()) {
            w->lstContinutFolder()->setListIndex(-1);
        } else {
            w->lstContinutFolder()->addRow(id, "ghost", "C");
            select(id);
        }
        QVERIFY(viewerText(w).isEmpty());
        ccSnipDetails *panel = w->SnippetDetails();
        QVERIFY(panel->lblTitle->text().isEmpty());
        QVERIFY(!panel->btnCopySnipContent->isEnabled());
        QVERIFY(panel->btnRunShellApp->isHidden() && panel->btnFileArchive->isHidden());
        QCOMPARE(mSnippet::Snippet.SnipID, 1); // the record keeps the last snippet loaded
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(lastAccess(1), QString::fromLatin1(kOldAccess));
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    void aSelectErrorIsReported()
    {
        openWindow();
        modSetari::Setari.AutoClipboard = true;
        QGuiApplication::clipboard()->setText("before");
        QVERIFY(f.exec("ALTER TABLE tblSnippets RENAME TO kept"));
        select("1");
        QCOMPARE(f.dialogs->shown.size(), 1);
        const fw::MessageDialog &shown = f.dialogs->shown.first();
        QCOMPARE(shown.message, QStringLiteral("Error while trying to load the snippet data.1"));
        QVERIFY2(shown.explanation.startsWith(QStringLiteral("no such table: tblSnippets (1)")),
                 qPrintable(shown.explanation));
        QCOMPARE(shown.icon, 1);
        QCOMPARE(shown.title, QStringLiteral("Houston we have a problem..."));
        QCOMPARE(f.column("SELECT DateLastAccess AS v FROM kept WHERE SnipID = 1"), QStringList{kOldAccess});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(mSnippet::Snippet.SnipID, 0);
    }

    void syntaxChoice_data()
    {
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("chosen"); // the pop-up's text; empty: no selected row
        QTest::addColumn<bool>("fromUserFolder");
        QTest::newRow("user folder wins") << "C" << false << "C" << true;
        QTest::newRow("bundled only") << "python" << false << "Python" << false;
        QTest::newRow("no definition") << "Cobol" << false << "None" << false;
        QTest::newRow("highlighting disabled") << "C" << true << "" << false;
    }
    void syntaxChoice()
    {
        QFETCH(QString, syntax);
        QFETCH(bool, disabled);
        QFETCH(QString, chosen);
        QFETCH(bool, fromUserFolder);
        // A user definition of the bundled name C, and one of a version the reader refuses.
        QFile bundled(f.resources->filePath("C.lst"));
        QVERIFY(bundled.open(QIODevice::ReadOnly));
        const QByteArray c = bundled.readAll();
        writeFile(f.documents->path() + "/Kolvane/mine.lst", c);
        QByteArray future = c;
        future.replace("version=\"1.2\"", "version=\"1.3\"").replace("<name>C</name>", "<name>Future</name>");
        writeFile(f.documents->path() + "/Kolvane/future.lst", future);
        writeFile(f.documents->path() + "/Kolvane/broken.lst", "not xml");
        openWindow();
        QVERIFY(f.exec("UPDATE tblSnippets SET Syntax = ? WHERE SnipID = 2", {syntax}));
        select("1");
        const auto shownBefore = w->cK()->TheEditField()->SyntaxDefinition();
        modSetari::Setari.DisableSyntaxHighlight = disabled;
        select("2");

        QComboBox *popup = w->cmbSyntaxHighlight();
        if (disabled) {
            QCOMPARE(popupRows(popup), QStringList{"None"});
            QCOMPARE(popup->currentIndex(), -1);
            // Plain text: the definition of the snippet shown before does not colour this one.
            QVERIFY(shownBefore);
            QVERIFY(!w->cK()->TheEditField()->SyntaxDefinition());
            QVERIFY(!w->cK()->TheEditField()->EnableLineFoldings());
            return;
        }
        QCOMPARE(popupRows(popup), (QStringList{"None", "C", "Python", "SQL", "C"}));
        QCOMPARE(popup->currentText(), chosen);
        QCOMPARE(popup->currentIndex() == popup->count() - 1, fromUserFolder);
        QCOMPARE(w->cK()->TheEditField()->SyntaxDefinition(),
                 popup->currentData().value<std::shared_ptr<HighlightDefinition>>());
    }

    // A definition that cannot be used is left out with a message naming it and saying why,
    // once however often the snippets are selected; the others load and selecting goes on.
    // Files that cannot be read (a FIFO, a device, a folder, a link loop, larger than 4 MB),
    // damaged ones (nesting beyond any language's, bytes that are not UTF-8) and ones whose
    // expressions would make every search of a line too costly (thousands of contexts at one
    // level, a keyword list of megabytes) alike. A file the format itself rejects (not XML, a
    // newer version) is left out without a word (no reason: no message). A hang or a runaway
    // read shows as a timeout.
    void refusedDefinitionFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "FIFO" << "not a regular file";
        QTest::newRow("link to FIFO") << "link to FIFO" << "not a regular file";
        QTest::newRow("link to /dev/zero") << "link to /dev/zero" << "not a regular file";
        QTest::newRow("link to a folder") << "link to a folder" << "not a regular file";
        QTest::newRow("folder") << "folder" << "not a regular file";
        QTest::newRow("link loop") << "link loop" << "levels of symbolic links";
        QTest::newRow("larger than 4 MB") << "larger than 4 MB" << "larger than 4 MB";
        QTest::newRow("100,000 elements deep") << "100,000 elements deep" << "nested more than";
        QTest::newRow("contexts 200 deep") << "contexts 200 deep" << "nested more than";
        QTest::newRow("not UTF-8") << "not UTF-8" << "not valid UTF-8";
        QTest::newRow("32,000 contexts") << "32,000 contexts" << "capture groups in the top-level contexts";
        QTest::newRow("32,000 nested contexts") << "32,000 nested contexts" << "capture groups in the contexts nested in \"outer\"";
        QTest::newRow("a keyword list of 1 MB") << "a keyword list of 1 MB" << "characters of expressions in the top-level contexts";
        QTest::newRow("not XML") << "not XML" << "";
        QTest::newRow("a newer version") << "a newer version" << "";
    }
    void refusedDefinitionFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFile bundled(f.resources->filePath("C.lst"));
        QVERIFY(bundled.open(QIODevice::ReadOnly));
        QByteArray mine = bundled.readAll();
        mine.replace("<name>C</name>", "<name>Mine \xC3\xA9</name>");
        const QString folder = f.documents->path() + "/Kolvane";
        writeFile(folder + "/mine.lst", mine);
        const QString bad = folder + "/bad.lst";
        const QString fifo = f.documents->filePath("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // A definition whose contexts element holds what is given.
        const auto withContexts = [](const QByteArray &contexts) {
            return "<highlightDefinition version=\"1.2\"><name>Bad</name>"
                   "<contexts defaultColor=\"#0\" caseSensitive=\"yes\">" + contexts + "</contexts></highlightDefinition>";
        };
        // Many small contexts, as a file made by a program has them.
        const auto manyContexts = [](int n) {
            QByteArray out;
            for (int i = 0; i < n; ++i)
                out += "<highlightContext name=\"c" + QByteArray::number(i) + "\" highlightColor=\"#FF0000\">"
                       "<entryRegEx>w" + QByteArray::number(i) + "\\b</entryRegEx></highlightContext>\n";
            return out;
        };
        if (kind == "FIFO") {
            QVERIFY(::mkfifo(QFile::encodeName(bad).constData(), 0600) == 0);
        } else if (kind == "link to FIFO") {
            QVERIFY(QFile::link(fifo, bad));
        } else if (kind == "link to /dev/zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), bad));
        } else if (kind == "link to a folder") {
            QVERIFY(QFile::link(f.documents->path(), bad));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(bad));
        } else if (kind == "link loop") {
            QVERIFY(QFile::link(folder + "/loop.lst", bad));
            QVERIFY(QFile::link(bad, folder + "/loop.lst"));
        } else if (kind == "larger than 4 MB") { // well-formed up to the cap, so only the size refuses it
            writeFile(bad, QByteArray(mine).replace("<name>", QByteArray(4 * 1024 * 1024, ' ') + "<name>"));
        } else if (kind == "100,000 elements deep") {
            QByteArray deep;
            for (int i = 0; i < 100'000; ++i)
                deep += "<highlightContext name=\"d\">";
            writeFile(bad, withContexts(deep)); // never closed: the depth is met first
        } else if (kind == "contexts 200 deep") {
            QByteArray deep;
            for (int i = 0; i < 200; ++i)
                deep += "<highlightContext name=\"d\"><entryRegEx>d</entryRegEx>";
            for (int i = 0; i < 200; ++i)
                deep += "</highlightContext>";
            writeFile(bad, withContexts(deep));
        } else if (kind == "not UTF-8") {
            writeFile(bad, QByteArray(mine).replace("<name>Mine \xC3\xA9</name>", "<name>Bad \xC3</name>"));
        } else if (kind == "32,000 contexts") {
            const QByteArray file = withContexts(manyContexts(32'000));
            QVERIFY(file.size() > 3 * 1024 * 1024 && file.size() < 4 * 1024 * 1024);
            writeFile(bad, file);
        } else if (kind == "32,000 nested contexts") {
            writeFile(bad, withContexts("<highlightContext name=\"outer\" highlightColor=\"#FF\"><startRegEx>\\{</startRegEx>"
                                        "<endRegEx>\\}</endRegEx>" + manyContexts(32'000) + "</highlightContext>"));
        } else if (kind == "a keyword list of 1 MB") {
            QByteArray keywords;
            for (int i = 0; keywords.size() < 1024 * 1024; ++i)
                keywords += "<string>keyword" + QByteArray::number(i) + "</string>";
            writeFile(bad, withContexts("<highlightContext name=\"k\" highlightColor=\"#FF\"><keywords>" + keywords
                                        + "</keywords></highlightContext>"));
        } else if (kind == "not XML") {
            writeFile(bad, "not xml");
        } else if (kind == "a newer version") {
            writeFile(bad, QByteArray(mine).replace("version=\"1.2\"", "version=\"1.3\""));
        } else {
            QFAIL("unknown kind");
        }

        openWindow();
        select("1");
        select("2");
        select("1");
        QCOMPARE(viewerText(w), QStringLiteral("line1\r\nline2\rline3"));
        QComboBox *popup = w->cmbSyntaxHighlight();
        QCOMPARE(popupRows(popup), (QStringList{"None", "C", "Python", "SQL", QString::fromUtf8("Mine \xC3\xA9")}));
        QCOMPARE(popup->currentText(), QStringLiteral("C"));
        // Once, not at every selection: the refused file has not changed.
        QStringList messages;
        for (const fw::MessageDialog &d : f.dialogs->shown)
            messages << d.message;
        const QString path = QDir::toNativeSeparators(bad);
        if (reason.isEmpty()) {
            QCOMPARE(messages, QStringList());
        } else if (kind == "link loop") { // both ends of the loop are named
            QCOMPARE(messages.size(), 2);
            QVERIFY2(messages.first().contains(path), qPrintable(messages.first()));
            QVERIFY2(messages.last().contains(folder + "/loop.lst"), qPrintable(messages.last()));
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith(QStringLiteral("The syntax definition %1 was not loaded: ").arg(path)),
                     qPrintable(messages.first()));
        }
        for (const QString &message : messages)
            QVERIFY2(message.contains(reason), qPrintable(message));
    }

    // Selecting reads no definition file again; a file added, changed (in size, or only in
    // its time) or removed is seen at the next selection, and only that file is read.
    void definitionsAreReadOnlyWhenTheyChange()
    {
        QFile bundled(f.resources->filePath("C.lst"));
        QVERIFY(bundled.open(QIODevice::ReadOnly));
        const QByteArray c = bundled.readAll();
        const auto named = [&c](const char *name) {
            return QByteArray(c).replace("<name>C</name>", QByteArray("<name>") + name + "</name>");
        };
        const QString folder = f.documents->path() + "/Kolvane";
        const QString mine = folder + "/mine.lst";
        writeFile(mine, named("Eins"));
        openWindow();
        QComboBox *popup = w->cmbSyntaxHighlight();
        select("1");
        const auto shown = w->cK()->TheEditField()->SyntaxDefinition();
        QVERIFY(shown);
        int reads = modExtra::syntaxDefinitionReads();
        for (int i = 0; i < 3; ++i) {
            select("2");
            select("1");
        }
        QCOMPARE(modExtra::syntaxDefinitionReads(), reads);
        QCOMPARE(w->cK()->TheEditField()->SyntaxDefinition(), shown); // the same definition
        QCOMPARE(popupRows(popup), (QStringList{"None", "C", "Python", "SQL", "Eins"}));

        const auto step = [&](const std::function<void()> &change, const QStringList &rows, int read) {
            change();
            select(mSnippet::Snippet.SnipID == 1 ? "2" : "1");
            QCOMPARE(popupRows(popup), rows);
            QCOMPARE(modExtra::syntaxDefinitionReads(), reads + read);
            reads = modExtra::syntaxDefinitionReads();
        };
        step([&] { writeFile(mine, named("Zwei \xC3\xBC")); },
             {"None", "C", "Python", "SQL", QString::fromUtf8("Zwei \xC3\xBC")}, 1);
        step([&] {
            // Same size, an hour older: only the time tells.
            const QDateTime before = QFileInfo(mine).lastModified();
            writeFile(mine, named("Drei \xC3\xBC"));
            QFile file(mine);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(before.addSecs(-3600), QFileDevice::FileModificationTime));
        }, {"None", "C", "Python", "SQL", QString::fromUtf8("Drei \xC3\xBC")}, 1);
        step([&] { writeFile(folder + "/more.lst", named("Vier")); },
             {"None", "C", "Python", "SQL", QString::fromUtf8("Drei \xC3\xBC"), "Vier"}, 1);
        step([&] { QVERIFY(QFile::remove(mine)); }, {"None", "C", "Python", "SQL", "Vier"}, 0);
        step([] {}, {"None", "C", "Python", "SQL", "Vier"}, 0);
    }

    // A user's pattern that backtracks past the engine's limit on a long line: that line's
    // rest is plain, the lines after it are coloured, and the definition's problem is told
    // once in a plain message naming the definition and its file, however often the snippet is
    // selected again; no error report says that the program failed.
    void runawayUserPatternIsOneDefinitionProblem()
    {
        const QString folder = f.documents->path() + "/Kolvane";
        writeFile(folder + "/runaway.lst",
                  "<highlightDefinition version=\"1.2\"><name>Runaway \xC3\xBC</name>"
                  "<contexts defaultColor=\"#111111\" caseSensitive=\"yes\">"
                  "<highlightContext name=\"Word\" highlightColor=\"#0000AA\"><entryRegEx>kw</entryRegEx></highlightContext>"
                  "<highlightContext name=\"Bad\" highlightColor=\"#AA0000\"><entryRegEx>(a+)+b</entryRegEx></highlightContext>"
                  "</contexts></highlightDefinition>");
        QStringList reports;
        const auto record = [&reports](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const fw::Exception &e) {
                reports << e.className() + QStringLiteral(": ") + e.message();
            } catch (...) {
                reports << QStringLiteral("other");
            }
        };
        fw::unhandledExceptionHandler = record;
        fw::CooperativeThread::unhandledExceptionHandler = record;
        const auto restore = qScopeGuard([] {
            fw::unhandledExceptionHandler = nullptr;
            fw::CooperativeThread::unhandledExceptionHandler = nullptr;
        });
        const QString runaway = QStringLiteral("kw ") + QString(100'000, QLatin1Char('a'));
        openWindow();
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (3, 1, 'runaway', ?, ?, '2024-01-01 00:00:00', '2000-01-01 00:00:00')",
                       {runaway + QStringLiteral("\r\nkw größe\r\n\tkw"), QString::fromUtf8("Runaway \xC3\xBC")}));
        w->lstContinutFolder()->addRow("3", "runaway", QString::fromUtf8("Runaway \xC3\xBC"));

        struct Peek : CustomEditField {
            static LineManager *linesOf(CustomEditField *field)
            {
                LineManager *(CustomEditField::*get)() = &Peek::lines;
                return (field->*get)();
            }
        };
        CustomEditField *viewer = w->cK()->TheEditField();
        const auto coloured = [&](int index) {
            const TextSegments &s = Peek::linesOf(viewer)->getLine(index)->segments();
            for (int32_t i = 0; i < s.size(); ++i)
                if (s.Type(i) == TextSegment::TypeText && s.TextColor(i) == 0x0000AA)
                    return true;
            return false;
        };
        for (int round = 0; round < 3; ++round) {
            select("3");
            QCOMPARE(viewer->SyntaxDefinition()->Name, U"Runaway ü");
            QTRY_VERIFY_WITH_TIMEOUT(coloured(1) && coloured(2), 20000);
            // The start of the long line is coloured; the rest is one plain run.
            const TextSegments &s = Peek::linesOf(viewer)->getLine(0)->segments();
            QVERIFY(s.size() >= 3);
            QCOMPARE(s.TextColor(0), Color(0x0000AA));
            QCOMPARE(s.Type(1), int(TextSegment::TypeSpace));
            int32_t plain = 0;
            for (int32_t i = 2; i < s.size(); ++i) {
                if (s.Type(i) == TextSegment::TypeText) {
                    QCOMPARE(s.TextColor(i), Color(0x111111));
                    plain += s.Length(i);
                }
            }
            QCOMPARE(plain, 100'000);
            QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->shown.size(), 1, 20000);
            select("2");
        }
        QTest::qWait(50);
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        QCOMPARE(f.dialogs->shown.size(), 1);
        const fw::MessageDialog &told = f.dialogs->shown.first();
        QCOMPARE(told.message, QStringLiteral("The syntax definition \"Runaway ü\" (%1) takes too much work to "
                                              "highlight some lines: the rest of each such line is shown without colours.")
                                   .arg(QDir::toNativeSeparators(folder + "/runaway.lst")));
        QCOMPARE(told.icon, 0);
    }
};

QTEST_MAIN(TestShownSnippet)
#include "tst_shownsnippet.moc"
