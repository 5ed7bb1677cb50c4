// A 50 MB snippet in the real main window and the real snippet editor, each figure from fresh
// processes (this program started again as a probe):
// - shown: from selecting its row to the viewer's first paint;
// - turn: the longest event-loop turn in the 3 s after that paint (the last-access stamp
//   included); the stamp must be written by the end (read back over a second connection);
// - open: from the Edit command to the editor's first paint, and the peak resident size of
//   the process (VmHWM) per byte of the text, of the whole process and over what it held
//   before the editor opened. Twice: "edit" as the user does it, the snippet selected and
//   shown in the main window (its stamp written) before the Edit command; "edit cold" with a
//   record that was not read from the row (as after a save), so the editor reads the row;
// - key: a key typed into that editor to the end of the frame that shows it (letters, a
//   bracket, Return), p50 and max of 30 (KOLVANE_BENCH_KEYS);
// - click: the snippet shown, then other snippets clicked every 100 ms for 4 s while its stamp
//   is written: the longest event-loop turn of those 4 s;
// - save: the snippet shown and opened in the editor, a quote typed at its end, then Ctrl+S in
//   the editor: the time until the editor closed on a stored row, the longest turn meanwhile,
//   and the peak resident size during the save per byte of the text (whole process, and over
//   what it held before); the stored code is then checked byte for byte.
// Min and median of KOLVANE_BENCH_RUNS probes (5 by default) with the highest load met.
// KOLVANE_BENCH_OLD names an older build of this program: its probes run in turn with this
// one's, and its figures are printed beside them.
// KOLVANE_BENCH_SNIPPET=line makes the snippet one line of 5 MB instead (the same C-like
// text, its line ends turned into spaces); KOLVANE_BENCH_SYNTAX names its syntax ("C" by
// default; "None" for none).
// Targets: turn <= 100 ms, open <= 1500 ms, peak <= 8 bytes a byte, key <= 16 ms; click turn
// <= 100 ms; save <= 1500 ms, its turn <= 250 ms, its peak <= 12 bytes a byte; for the
// single line, shown <= 500 ms and open <= 1000 ms.
// The program exits 1 when a probe fails or a check does not hold (text shown whole, stamp
// written, keys typed); a figure over its target is printed, not failed.

#include "FreshRuns.h"

#include "app/MainWindowHost.h"
#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modSetari.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "framework/SpecialFolders.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/ccSnipDetails.h"
#include "windows/main/winMain.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QPointer>
#include <QTest>

#include <malloc.h>

#include <cstdio>
#include <cstring>

namespace {

bool singleLine()
{
    return qEnvironmentVariable("KOLVANE_BENCH_SNIPPET") == QLatin1String("line");
}
const qint64 kTextBytes = singleLine() ? 5'000'000 : 50'000'000;
const char *const kOldAccess = "2001-02-03 04:05:06";

// C-like lines with CR LF ends and some non-ASCII text, about 50 MB of UTF-8.
QByteArray bigText()
{
    const QByteArray block = "int größe_%1 = wert(%1); // Ünïcode ✓\r\n"
                             "for (int i = 0; i < n; ++i) { total += values[i] * (i + 1); }\r\n"
                             "if (total > limit) {\r\n    return \"zu groß\";\r\n}\r\n";
    QByteArray out;
    out.reserve(kTextBytes + 200);
    for (int k = 0; out.size() < kTextBytes; ++k)
        out += QByteArray(block).replace("%1", QByteArray::number(k));
    if (singleLine())
        out.replace("\r\n", "  ");
    return out;
}

qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Notes the end of each paint of one widget.
class PaintEnd : public QObject {
public:
    explicit PaintEnd(QWidget *widget) : widget_(widget) { widget->installEventFilter(this); }
    int paints = 0;
    qint64 lastNs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != widget_ || event->type() != QEvent::Paint || inside_)
            return false;
        inside_ = true;
        QCoreApplication::sendEvent(widget_, event);
        inside_ = false;
        lastNs = bench::monotonicNs();
        ++paints;
        return true;
    }

private:
    QWidget *widget_;
    bool inside_ = false;
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int fail(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
    return 2;
}

struct Surroundings {
    QTemporaryDir resources, documents, runtime;

    explicit Surroundings(const QString &dbFolder)
    {
        for (const char *file : {"C.lst", "Python.lst"})
            QFile::copy(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/") + file, resources.filePath(file));
        fw::setSpecialFolder(fw::SpecialFolder::Resources, resources.path());
        fw::setSpecialFolder(fw::SpecialFolder::Documents, documents.path());
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, runtime.path());
        quitHook::setQuitHandler([] {});
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dbFolder);
        modSetari::Setari.EditorFontSize = 12;
        MainWindowHost::setFactory([] { return winMain::instance(); });
    }
};

winMain *openMain()
{
    winMain *w = winMain::instance();
    w->resize(1000, 700);
    w->show();
    if (!waitFor([w] { return w->isVisible() && w->lstContinutFolder()->rowCount() > 0; }, 30000))
        return nullptr;
    return w;
}

// The list row of a snippet id; -1 when it is not listed.
int rowOf(winMain *w, const char *id)
{
    SnippetListbox *list = w->lstContinutFolder();
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->Cell(row, 0) == QLatin1String(id))
            return row;
    return -1;
}

// The longest gap between two runs of a 0 ms timer while the loop runs for ms, with what
// happens along the way left to the caller's timers.
struct TurnWatch {
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    TurnWatch()
    {
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longest = std::max(longest, clock.nsecsElapsed() - last);
            last = clock.nsecsElapsed();
        });
    }
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
        tick.start(0);
    }
    double stopMs()
    {
        tick.stop();
        return double(std::max(longest, clock.nsecsElapsed() - last)) / 1e6;
    }
};

// Selects the snippet, then watches the event loop for 3 s.
int showProbe(int argc, char **argv, const QString &dbFolder)
{
    QApplication app(argc, argv);
    Surroundings around(dbFolder);
    winMain *w = openMain();
    if (!w)
        return fail("the main window did not list the snippet");
    CustomEditField *viewer = w->cK()->TheEditField();
    PaintEnd painted(viewer);
    waitFor([] { return false; }, 300); // the window settles
    const int before = painted.paints;

    const qint64 start = bench::monotonicNs();
    w->lstContinutFolder()->setListIndex(rowOf(w, "1"));
    if (!waitFor([&] { return painted.paints > before; }))
        return fail("the viewer did not paint");
    bench::report("shown_ms", double(painted.lastNs - start) / 1e6);
    if (viewer->TextLength() < kTextBytes / 2)
        return fail("the viewer does not hold the text");

    // The longest gap between two runs of a 0 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.nsecsElapsed() - last);
        last = clock.nsecsElapsed();
    });
    tick.start(0);
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    bench::report("turn_ms", double(std::max(longest, clock.nsecsElapsed() - last)) / 1e6);

    Database other;
    other.databaseFile = modBazaDeDate::KolvaneDB->databaseFile;
    other.encryptionKey = modBazaDeDate::KolvaneDB->encryptionKey;
    const auto stamped = [&] {
        auto rows = other.select(QStringLiteral("SELECT DateLastAccess FROM tblSnippets WHERE SnipID = 1"));
        return rows && !rows->eof() && rows->field(QStringLiteral("DateLastAccess")).stringValue() != kOldAccess;
    };
    if (!other.connect() || !waitFor(stamped, 60000))
        return fail("the stamp was not written");
    other.close();
    // Back to the old stamp for the next probe.
    modBazaDeDate::DBClose();
    Database reset;
    reset.databaseFile = other.databaseFile;
    reset.encryptionKey = other.encryptionKey;
    if (!reset.connect()
        || !reset.execute(QStringLiteral("UPDATE tblSnippets SET DateLastAccess = ?"), {QString::fromLatin1(kOldAccess)}))
        return fail("the stamp could not be reset");
    std::fflush(stdout);
    std::_Exit(0);
}

// The snippet's last-access stamp, read over a connection of its own.
QString storedStamp(const QString &file, const QByteArray &key)
{
    Database other;
    other.databaseFile = file;
    other.encryptionKey = key;
    if (!other.connect())
        return {};
    auto rows = other.select(QStringLiteral("SELECT DateLastAccess FROM tblSnippets WHERE SnipID = 1"));
    return rows && !rows->eof() ? rows->field(QStringLiteral("DateLastAccess")).stringValue() : QString();
}

// Opens the editor on the snippet, then types into it. Selected: the snippet is selected and
// shown in the main window first, and its stamp written; otherwise the record holds only its
// id, as one not read from the row.
int editProbe(int argc, char **argv, const QString &dbFolder, bool selected)
{
    QApplication app(argc, argv);
    Surroundings around(dbFolder);
    winMain *w = openMain();
    if (!w)
        return fail("the main window did not list the snippet");
    waitFor([] { return false; }, 300);
    if (selected) {
        const QString file = modBazaDeDate::KolvaneDB->databaseFile;
        const QByteArray key = modBazaDeDate::KolvaneDB->encryptionKey;
        if (!modBazaDeDate::KolvaneDB->execute(QStringLiteral("UPDATE tblSnippets SET DateLastAccess = ?"),
                                               {QString::fromLatin1(kOldAccess)}))
            return fail("the stamp could not be reset");
        CustomEditField *viewer = w->cK()->TheEditField();
        w->lstContinutFolder()->setListIndex(rowOf(w, "1"));
        if (!waitFor([&] { return viewer->TextLength() > kTextBytes / 2; }))
            return fail("the viewer did not show the snippet");
        // The stamp rewrites the row; the Edit command comes once it is written, as it would
        // from a user.
        if (!waitFor([&] { return storedStamp(file, key) != QLatin1String(kOldAccess); }, 60000))
            return fail("the stamp was not written");
        waitFor([] { return false; }, 300);
    } else {
        mSnippet::Snippet = strucSnippet{};
        mSnippet::Snippet.SnipID = 1;
        mSnippet::Snippet.CatID = 1;
    }
    malloc_trim(0);
    const qint64 rssBefore = statusBytes("VmRSS");

    const qint64 start = bench::monotonicNs();
    if (selected)
        w->SnippetDetails()->btnEditSnippet_Action();
    else
        winNewEditSnippet::openEditor(true);
    winNewEditSnippet *editor = winNewEditSnippet::existing();
    if (!editor)
        return fail("the editor did not open");
    CustomEditField *field = editor->cK->TheEditField();
    PaintEnd painted(field);
    if (!waitFor([&] { return painted.paints > 0; }))
        return fail("the editor did not paint");
    bench::report("open_ms", double(painted.lastNs - start) / 1e6);
    const qint64 length = field->TextLength();
    if (length < kTextBytes / 2)
        return fail("the editor does not hold the text");
    const qint64 peak = statusBytes("VmHWM");
    bench::report("peak_bytes_per_byte", double(peak) / double(kTextBytes));
    bench::report("peak_growth_per_byte", double(peak - rssBefore) / double(kTextBytes));

    // Keys through the event loop, each to the end of its frame.
    editor->activateWindow();
    field->setFocus();
    waitFor([] { return false; }, 300);
    std::vector<double> keys;
    const QList<std::pair<int, QString>> typed = {
        {Qt::Key_A, "a"}, {Qt::Key_ParenLeft, "("}, {Qt::Key_B, "b"}, {Qt::Key_Return, "\r"}, {Qt::Key_Z, "z"},
        {Qt::Key_BraceLeft, "{"}};
    const int keyCount = qEnvironmentVariableIntValue("KOLVANE_BENCH_KEYS") ?: 30;
    for (int i = 0; i < keyCount; ++i) {
        const auto &[key, text] = typed[i % typed.size()];
        const int before = painted.paints;
        const qint64 t0 = bench::monotonicNs();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::sendEvent(field, &release);
        if (!waitFor([&] { return painted.paints > before; }, 30000))
            return fail("a key showed no frame");
        keys.push_back(double(painted.lastNs - t0) / 1e6);
    }
    if (field->TextLength() <= length)
        return fail("the keys typed nothing");
    if (qEnvironmentVariableIsSet("KOLVANE_BENCH_KEYS"))
        for (double k : keys)
            std::fprintf(stderr, "key %.2f\n", k);
    bench::report("key_p50_ms", bench::medianOf(keys));
    bench::report("key_max_ms", *std::max_element(keys.begin(), keys.end()));
    std::fflush(stdout);
    std::_Exit(0);
}

// Shows the snippet, then clicks the two small ones in turn every 100 ms for 4 s, while the
// stamp of the large one is written.
int clickProbe(int argc, char **argv, const QString &dbFolder)
{
    QApplication app(argc, argv);
    Surroundings around(dbFolder);
    winMain *w = openMain();
    if (!w)
        return fail("the main window did not list the snippet");
    CustomEditField *viewer = w->cK()->TheEditField();
    PaintEnd painted(viewer);
    waitFor([] { return false; }, 300);
    const int before = painted.paints;
    w->lstContinutFolder()->setListIndex(rowOf(w, "1"));
    if (!waitFor([&] { return painted.paints > before && viewer->TextLength() > kTextBytes / 2; }))
        return fail("the viewer did not show the snippet");

    TurnWatch turns;
    int clicks = 0;
    bool shownOther = true;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        const int row = rowOf(w, clicks % 2 ? "3" : "2");
        w->lstContinutFolder()->setListIndex(row);
        // Each click shows its snippet's few bytes.
        shownOther = shownOther && viewer->TextLength() < 100;
        ++clicks;
    });
    turns.start();
    clicker.start(100);
    QEventLoop loop;
    QTimer::singleShot(4000, &loop, &QEventLoop::quit);
    loop.exec();
    clicker.stop();
    bench::report("click_turn_ms", turns.stopMs());
    if (clicks < 5 || !shownOther)
        return fail("the clicks did not show the other snippets");

    const QString file = modBazaDeDate::KolvaneDB->databaseFile;
    const QByteArray key = modBazaDeDate::KolvaneDB->encryptionKey;
    modBazaDeDate::DBClose();
    Database reset;
    reset.databaseFile = file;
    reset.encryptionKey = key;
    if (!reset.connect()
        || !reset.execute(QStringLiteral("UPDATE tblSnippets SET DateLastAccess = ?"), {QString::fromLatin1(kOldAccess)}))
        return fail("the stamp could not be reset");
    std::fflush(stdout);
    std::_Exit(0);
}

// Shows the snippet, opens it in the editor, types a quote at its end and saves with Ctrl+S.
int saveProbe(int argc, char **argv, const QString &dbFolder)
{
    QApplication app(argc, argv);
    Surroundings around(dbFolder);
    winMain *w = openMain();
    if (!w)
        return fail("the main window did not list the snippet");
    waitFor([] { return false; }, 300);
    const QString file = modBazaDeDate::KolvaneDB->databaseFile;
    const QByteArray key = modBazaDeDate::KolvaneDB->encryptionKey;
    // What the row must hold after the save, as a digest: the probe keeps no copy of the code.
    QByteArray expected;
    {
        auto rows = modBazaDeDate::KolvaneDB->select(QStringLiteral("SELECT Content FROM tblSnippets WHERE SnipID = 1"));
        const auto bytes = rows && !rows->eof() ? rows->field(QStringLiteral("Content")).bytesInPlace() : std::nullopt;
        if (!bytes)
            return fail("the snippet could not be read");
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(*bytes);
        hash.addData(QByteArrayView("''"));
        expected = hash.result();
    }
    CustomEditField *viewer = w->cK()->TheEditField();
    w->lstContinutFolder()->setListIndex(rowOf(w, "1"));
    if (!waitFor([&] { return viewer->TextLength() > kTextBytes / 2; }))
        return fail("the viewer did not show the snippet");
    if (!waitFor([&] { return storedStamp(file, key) != QLatin1String(kOldAccess); }, 60000))
        return fail("the stamp was not written");
    w->SnippetDetails()->btnEditSnippet_Action();
    QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
    if (!editor)
        return fail("the editor did not open");
    CustomEditField *field = editor->cK->TheEditField();
    if (!waitFor([&] { return field->TextLength() > kTextBytes / 2; }))
        return fail("the editor does not hold the text");
    editor->activateWindow();
    field->setFocus();
    waitFor([] { return false; }, 300);
    field->setSelStart(field->TextLength());
    QTest::keyClick(field, Qt::Key_Apostrophe, Qt::NoModifier);
    waitFor([] { return false; }, 300);

    malloc_trim(0);
    const qint64 rssBefore = statusBytes("VmRSS");
    // The peak from here on (VmHWM back to the resident size).
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return fail("the peak resident size cannot be reset");
    }
    TurnWatch turns;
    qint64 start = 0, saved = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!saved && (!editor || !editor->isVisible()))
            saved = bench::monotonicNs();
    });
    turns.start();
    watch.start(0);
    QTimer::singleShot(200, [&] {
        start = bench::monotonicNs();
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    });
    if (!waitFor([&] { return saved != 0; }, 120000))
        return fail("the editor did not close after the save");
    waitFor([] { return false; }, 300);
    const double longest = turns.stopMs();
    watch.stop();
    const qint64 peak = statusBytes("VmHWM");
    bench::report("save_ms", double(saved - start) / 1e6);
    bench::report("save_turn_ms", longest);
    bench::report("save_peak_bytes_per_byte", double(peak) / double(kTextBytes));
    bench::report("save_growth_per_byte", double(peak - rssBefore) / double(kTextBytes));
    bench::report("save_before_per_byte", double(rssBefore) / double(kTextBytes));

    // The stored code: what was there, and the quote doubled.
    {
        Database other;
        other.databaseFile = file;
        other.encryptionKey = key;
        if (!other.connect())
            return fail("the database could not be read after the save");
        auto rows = other.select(QStringLiteral("SELECT Content, typeof(Content) AS type FROM tblSnippets WHERE SnipID = 1"));
        const auto bytes = rows && !rows->eof() ? rows->field(QStringLiteral("Content")).bytesInPlace() : std::nullopt;
        if (!bytes || QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256) != expected
            || rows->field(QStringLiteral("type")).stringValue() != QLatin1String("text"))
            return fail("the saved code is not what the editor held");
    }
    // Back to the stored code for the next probe: the quote typed at its end taken off.
    modBazaDeDate::DBClose();
    Database reset;
    reset.databaseFile = file;
    reset.encryptionKey = key;
    if (!reset.connect()
        || !reset.execute(QStringLiteral("UPDATE tblSnippets SET Content = substr(Content, 1, length(Content) - 2), "
                                         "DateLastAccess = ? WHERE SnipID = 1"),
                          {QString::fromLatin1(kOldAccess)}))
        return fail("the snippet could not be reset");
    std::fflush(stdout);
    std::_Exit(0);
}

bool makeDatabase(const QString &dbFolder)
{
    modBazaDeDate::DBInit(dbFolder);
    Database *db = modBazaDeDate::KolvaneDB.get();
    if (!db || !db->isConnected())
        return false;
    const QString text = QString::fromUtf8(bigText());
    const bool ok = db->execute(QStringLiteral("INSERT INTO tblCategories (CatID, Name, sID) VALUES (1, 'Groß', NULL)"))
        && db->execute(QStringLiteral("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, "
                                      "DateLastAccess) VALUES (1, 1, 'fünfzig MB', ?, ?, '2024-01-01 00:00:00', ?)"),
                       {text, qEnvironmentVariable("KOLVANE_BENCH_SYNTAX", QStringLiteral("C")),
                        QString::fromLatin1(kOldAccess)})
        && db->execute(QStringLiteral("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, "
                                      "DateLastAccess) VALUES (2, 1, 'klein', 'int x = 1;', 'C', '2024-01-01 00:00:00', ?)"),
                       {QString::fromLatin1(kOldAccess)})
        && db->execute(QStringLiteral("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, "
                                      "DateLastAccess) VALUES (3, 1, 'mittel', 'x = ''y''', 'C', '2024-01-01 00:00:00', ?)"),
                       {QString::fromLatin1(kOldAccess)});
    modBazaDeDate::DBClose();
    modBazaDeDate::KolvaneDB.reset();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--probe-show") == 0)
        return showProbe(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "--probe-edit") == 0)
        return editProbe(argc, argv, QString::fromLocal8Bit(argv[2]), true);
    if (argc >= 3 && std::strcmp(argv[1], "--probe-edit-cold") == 0)
        return editProbe(argc, argv, QString::fromLocal8Bit(argv[2]), false);
    if (argc >= 3 && std::strcmp(argv[1], "--probe-click") == 0)
        return clickProbe(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "--probe-save") == 0)
        return saveProbe(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    // --make FOLDER: only the database, for a profiler to run a probe on.
    if (argc >= 3 && std::strcmp(argv[1], "--make") == 0)
        return makeDatabase(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    QTemporaryDir dir;
    std::printf("Building a database with one snippet of %lld MB%s, syntax %s...\n", kTextBytes / 1'000'000,
                singleLine() ? " on one line" : "", qPrintable(qEnvironmentVariable("KOLVANE_BENCH_SYNTAX", QStringLiteral("C"))));
    std::fflush(stdout);
    if (!dir.isValid() || !makeDatabase(dir.path())) {
        std::printf("the database could not be made\n");
        return 1;
    }
    struct Figure {
        const char *name;
        const char *probe;
        double target; // 0: none
    };
    const Figure figures[] = {
        {"shown_ms", "--probe-show", singleLine() ? 500.0 : 0},
        {"turn_ms", "--probe-show", 100},
        {"open_ms", "--probe-edit", singleLine() ? 1000.0 : 1500},
        {"peak_bytes_per_byte", "--probe-edit", 8},
        {"peak_growth_per_byte", "--probe-edit", 8},
        {"key_p50_ms", "--probe-edit", 16},
        {"key_max_ms", "--probe-edit", 0},
        {"open_ms", "--probe-edit-cold", singleLine() ? 1000.0 : 1500},
        {"peak_bytes_per_byte", "--probe-edit-cold", 8},
        {"peak_growth_per_byte", "--probe-edit-cold", 8},
        {"key_p50_ms", "--probe-edit-cold", 16},
        {"click_turn_ms", "--probe-click", 100},
        {"save_ms", "--probe-save", 1500},
        {"save_turn_ms", "--probe-save", 250},
        {"save_peak_bytes_per_byte", "--probe-save", 12},
        {"save_growth_per_byte", "--probe-save", 0},
        {"save_before_per_byte", "--probe-save", 0},
    };
    // This build first, then the older one, in turn.
    QStringList programs{QString()};
    const QString old = qEnvironmentVariable("KOLVANE_BENCH_OLD");
    if (!old.isEmpty())
        programs << old;
    // By probe, program and figure.
    std::map<std::pair<QByteArray, int>, std::map<QByteArray, std::vector<double>>> values;
    double load = 0;
    // KOLVANE_BENCH_PROBES: the probes to run, comma-separated ("show,click"); all by default.
    QList<QByteArray> probes;
    for (const QByteArray &name : qgetenv("KOLVANE_BENCH_PROBES").split(','))
        if (!name.trimmed().isEmpty())
            probes << "--probe-" + name.trimmed();
    if (probes.isEmpty())
        probes = {"--probe-show", "--probe-edit", "--probe-edit-cold", "--probe-click", "--probe-save"};
    for (const QByteArray &probe : probes) {
        for (int run = 0; run < std::max(1, qEnvironmentVariableIntValue("KOLVANE_BENCH_RUNS") ?: 5); ++run) {
            for (int program = 0; program < programs.size(); ++program) {
                load = std::max(load, bench::loadAverage());
                const bench::ProbeResult r = bench::runProbe({QString::fromLatin1(probe), dir.path()},
                                                             QProcessEnvironment::systemEnvironment(), 900000,
                                                             programs[program]);
                if (!r.error.isEmpty()) {
                    std::printf("%s%s failed: %s\n", probe.constData(), program ? " (old)" : "", qPrintable(r.error));
                    return 1;
                }
                for (const auto &[name, value] : r.values)
                    values[{probe, program}][name].push_back(value);
            }
        }
    }
    std::printf("\n%-18s %-22s %10s %10s", "probe", "figure", "min", "median");
    if (programs.size() > 1)
        std::printf(" %10s %10s", "old min", "old median");
    std::printf(" %10s\n", "target");
    for (const Figure &f : figures) {
        if (!probes.contains(QByteArray(f.probe)))
            continue;
        const auto &v = values[{QByteArray(f.probe), 0}][f.name];
        const double median = bench::medianOf(v);
        std::printf("%-18s %-22s %10.2f %10.2f", f.probe + 8, f.name, bench::minOf(v), median);
        if (programs.size() > 1) {
            const auto &o = values[{QByteArray(f.probe), 1}][f.name];
            std::printf(" %10.2f %10.2f", bench::minOf(o), bench::medianOf(o));
        }
        std::printf(" %10s%s\n", f.target > 0 ? qPrintable(QString::number(f.target)) : "-",
                    f.target > 0 && median > f.target ? "  over" : "");
    }
    std::printf("load (1 min, highest met): %.2f\n", load);
    return 0;
}
