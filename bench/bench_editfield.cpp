// The editor control on screen: an offscreen CustomEditField of 800 x 600 with line numbers,
// DejaVu Sans Mono 12 and the bundled C++ definition (resources/CPP.lst of the checkout).
//
// Run:  build/bench/bench_editfield [FILE] [--benchmark_... options]
// FILE defaults to the system's C++ headers (the newest /usr/include/c++/<version>/bits/*.h,
// concatenated in name order, as bench_highlight takes them), cut after the last line end
// within their first 1,000,000 bytes.
//
// Figures:
// - keystroke, what the user sees of a key: 1,000 keys (KOLVANE_BENCH_KEYS: fewer, for a
//   profiler) typed into the middle line of the
//   text, which is on screen and highlighted to completion beforehand; every 60th key is a
//   Return, the others characters of a line of code with brackets of all three kinds. Each
//   key is posted to the shown control as a press and a release (the whole path a key from
//   the keyboard takes through the event loop); the time runs from posting it to the end of
//   the first paint pass that drew the caret's row anew, with nothing painted synchronously:
//   the event loop decides when to paint, as in the program. Between keys the loop runs until
//   the highlighter's pass is done (untimed), as at a typist's pace. Each round types in a
//   fresh process of this program with glibc's default heap thresholds pinned
//   (MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ at 131072), so that large frees before
//   it cannot move them; the rounds (KOLVANE_BENCH_RUNS, 5 by default) take turns between
//   the editor with line numbers, the editor without them ("nonum_*"), a peer ("peer_*"): a
//   QPlainTextEdit as a user has it (default frame and scroll bars as needed) in the editor's
//   font, with a QSyntaxHighlighter that sets the C++ keywords bold, and the same peer without
//   its highlighter ("plainpeer_*"; a QSyntaxHighlighter makes the control repaint all of its
//   view at every key, which this one does not), each of the same text, size and caret line,
//   typed the same way. "p50_*_ms" and "p99_*_ms" are the min and the median over the rounds
//   of each round's percentile of wall time per key, "cpu_p50_med_ms" the median of the
//   rounds' p50 of the process's CPU time per key (all threads: Qt's raster engine may hand
//   large fills to a pool of threads); "paint_px_per_key" the pixel rows the control's paints
//   covered per key, within the key's timed window (a key's own row is 15 px);
//   "char_p99_ms", "bracket_p99_ms" of the plain characters and of the brackets alone,
//   "return_p50_ms" and "return_max_ms" of the Returns alone (a changed line count draws every
//   row anew), medians over the rounds but the max; "rows_per_key" the rows drawn anew per key,
//   "paints_per_key" the paint events the editor got per key (timed and untimed parts),
//   "load" the machine's highest load average over the last minute. The targets, for the editor
//   with and without line numbers: p99 <= 16 ms (one frame at 60 Hz) and <= 1.5 times the
//   peer's, p50 <= the peer's; the closing lines say which were met, and give the editor's
//   p50 beside the peer without highlighter too. A key whose row is not drawn within 100 ms
//   fails the run, and so does a
//   round whose document does not hold what was typed. A key counts as shown at the end of
//   the window's update request that painted it (the frame handed to the platform), or at the
//   end of the paint when none was under way.
// - keystroke on X11: the same rounds on the xcb platform, editor and peer on the same X
//   server: the one DISPLAY names, or else (DISPLAY unset, Xvfb on PATH) an Xvfb that the run
//   starts on a free display number and ends after it. "median_ms", "p99_ms" and "min_ms" are
//   the medians over the rounds of each round's median and p99 per key and the least min,
//   "peer_*" the same of the peer, "plainpeer_*" of the peer without highlighter; the target:
//   median <= the peer's. Without an X server the
//   benchmark is skipped with the reason.
// - first frame: from setting Text (10 MB: the text repeated) on a shown control that has its
//   definition to the end of the first synchronous repaint().
// - open, fresh process: the 10 MB text written to a file as UTF-8, then, in a new process of
//   this program for each run, from its bytes in memory to the first painted frame of a shown
//   control ("open"), and with highlight 1 on to the whole text highlighted. "cpu_*_ms" is
//   the probe's CPU time for that span, "proc_cpu_*_ms" the process's whole CPU time at its
//   end (start-up included), "wall_*_ms" the span's wall time, "since_launch_*_ms" the wall
//   time from launching the process; min and median of the runs (KOLVANE_BENCH_RUNS, 5 by
//   default), "VmHWM_MB" the highest peak resident size of a run, "load" the machine's load.
//   With highlight, when the bench was built with QScintilla (libqscintilla2-qt6-dev), a
//   QsciScintilla peer in the same font with its C++ lexer opens the same bytes in its own
//   fresh processes, in turn with the editor's: from the bytes to the text set, the whole text
//   coloured (SCI_COLOURISE 0, -1) and a first frame painted ("peer_cpu_*_ms"); "vs_peer" is
//   the editor's median CPU time over the peer's, target <= 0.8. Without QScintilla the label
//   says so.
// - page: paging from the top of the highlighted text to its bottom, one ScrollPosition step
//   of MaxVisibleLines and one synchronous repaint() per page; "p50_ms" and "p99_ms", and
//   in CPU time "cpu_p50_ms" and "cpu_p99_ms".
//
// Checks before timing: the typed text is in the document exactly where it was typed; the
// first frame draws every row of the screen; paging reaches the last line and each page draws
// every row on it. Each fresh open checks that its frame drew every row and that the control
// holds every line of the file. The program exits with status 1 when a check fails, when a
// timed key's row is not drawn within 100 ms, or when it has no text or no definition.

#include "CheckedRun.h"
#include "LargeText.h"

#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>

#ifndef KOLVANE_QSCINTILLA_PEER
#define KOLVANE_QSCINTILLA_PEER 0
#endif
#if KOLVANE_QSCINTILLA_PEER
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The keys of a round: 1,000, or KOLVANE_BENCH_KEYS (fewer, for a profiler).
const int kKeystrokes = [] {
    const int n = qEnvironmentVariableIntValue("KOLVANE_BENCH_KEYS");
    return n > 0 ? n : 1000;
}();
constexpr qsizetype kTypingBytes = 1'000'000;
// Every this many keys one is a Return.
constexpr int kLineEndEvery = 60;
// What the other keys type, in turn.
constexpr std::u32string_view kTyping = U"if (a[i] < b) { f(x, y[2]); } else { g(); } ";
// A key whose row is not on the screen after this long fails the run.
constexpr double kKeyDeadlineMs = 100;
constexpr double kTargetP99Ms = 16;
constexpr double kTargetP99PerPeer = 1.5;

// The keystroke figures of one kind of round for the closing lines: min and median over the
// rounds; p99 < 0 while not measured.
struct KindFigures {
    double p50Min = -1, p50Median = -1, p99Min = -1, p99Median = -1, cpuP50Median = -1, paintPx = -1;
};
struct KeystrokeFigures {
    KindFigures editor, noNumbers, peer, plainPeer;
    int rounds = 0;
    double load = 0;
} keystrokes;

const char *const kOpenProbe = "--open-probe";
const char *const kScintillaProbe = "--scintilla-probe";
constexpr double kTargetOpenPerPeer = 0.8;
const char *const kKeystrokeProbe = "--keystroke-probe";

// The first megabyte of the headers, up to a line end; a file given as it is.
const QByteArray &sourceUtf8()
{
    static const QByteArray text = [] {
        QByteArray utf8 = bench::sourceBytes();
        if (bench::textFile().isEmpty() && utf8.size() > kTypingBytes)
            utf8.truncate(utf8.lastIndexOf('\n', kTypingBytes - 1) + 1);
        return utf8;
    }();
    return text;
}

const std::u32string &sourceText()
{
    static const std::u32string text = QString::fromUtf8(sourceUtf8()).toStdU32String();
    return text;
}

// The source repeated until its UTF-8 form holds at least bench::kLargeBytes.
const std::u32string &largeText()
{
    static const std::u32string text =
        QString::fromUtf8(bench::repeated(sourceUtf8(), bench::kLargeBytes)).toStdU32String();
    return text;
}

using bench::cppDefinition;

// The process's CPU time in milliseconds, all threads: Qt's raster engine hands large fills and
// copies to a pool of threads, whose work a key's wall time shows only as waiting.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What timing a key needs of the control it goes to: whether the key press was handled, the
// time the first paint pass after it that drew the caret's row ended, and the loop to quit then.
struct KeyWatch {
    bool keyHandled = false;
    std::optional<std::chrono::steady_clock::time_point> caretRowShown;
    // The process's CPU time (all its threads) then, in ms.
    double caretRowCpuMs = 0;
    QEventLoop *waiting = nullptr;
    // Inside the window's update request, which paints and then hands the frame to the
    // platform: the key counts as shown once that is done.
    bool updating = false;
    bool shownInUpdate = false;
    // The highlighter's pass after the key has ended (the editor's; it may end before the
    // key's frame, which waits for it).
    bool highlightingDone = false;
    // The pixel rows painted while a key is timed (between its posting and its row shown).
    QRegion keyPaints;

    // At the start of a paint pass.
    void painting(const QRegion &region)
    {
        if (waiting && !caretRowShown)
            for (const QRect &r : region)
                keyPaints += QRect(0, r.y(), 1, r.height());
    }

    // At the end of a paint pass.
    void painted(bool drewCaretRow)
    {
        if (!keyHandled || !drewCaretRow || caretRowShown)
            return;
        if (updating) {
            shownInUpdate = true;
            return;
        }
        shown();
    }
    // Around the top-level window's events.
    template <class Event>
    bool watchUpdate(QEvent *event, Event &&handle)
    {
        const bool update = event->type() == QEvent::UpdateRequest;
        updating = updating || update;
        const bool result = handle(event);
        if (update) {
            updating = false;
            if (std::exchange(shownInUpdate, false))
                shown();
        }
        return result;
    }

private:
    void shown()
    {
        caretRowShown = std::chrono::steady_clock::now();
        caretRowCpuMs = processCpuMs();
        if (waiting)
            waiting->quit();
    }
};

// A shown control as the program sets it up, counting the rows each pass draws anew.
class Field : public CustomEditField, public KeyWatch {
public:
    explicit Field(bool lineNumbers = true)
    {
        setTextFont(QStringLiteral("DejaVu Sans Mono"));
        setTextSize(12);
        setBackColor(0xFFFFFF);
        setGutterBackgroundColor(0xE8E8E8);
        setLineNumbersColor(0x808080);
        setGutterSeparationLineColor(0xB0B0B0);
        setDisplayLineNumbers(lineNumbers);
        setTextSelectionColor(0x3399FF);
        resize(800, 600);
        connect(this, &CustomEditField::HighlightingComplete, this, [this] {
            highlightingDone = true;
            if (highlightWait)
                highlightWait->quit();
        });
        connect(this, &CustomEditField::PaintBelowLine, this,
                [this](int32_t line, fw::Graphics *, int32_t, int32_t, int32_t, int32_t) {
                    ++rowsDrawn;
                    if (line == CaretLine())
                        caretRowDrawn = true;
                });
        show();
        SyntaxDefinitionSet();
    }
    void SyntaxDefinitionSet() { setSyntaxDefinition(cppDefinition()); }

    // Runs the event loop until the highlighter reports its pass done.
    bool highlightToCompletion()
    {
        QEventLoop loop;
        bool done = false;
        const auto c = connect(this, &CustomEditField::HighlightingComplete, &loop, [&] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(c);
        return done;
    }
    // What the event loop has waiting (the highlighter's slices included), untimed.
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    int rowsDrawn = 0;
    int paints = 0;
    QEventLoop *highlightWait = nullptr;
    // Set while a pass draws the caret's row.
    bool caretRowDrawn = false;

protected:
    bool event(QEvent *event) override
    {
        return watchUpdate(event, [this](QEvent *e) { return CustomEditField::event(e); });
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        CustomEditField::keyPressEvent(event);
        keyHandled = true;
    }
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        painting(event->region());
        caretRowDrawn = false;
        CustomEditField::paintEvent(event);
        painted(caretRowDrawn);
    }
};

// The peer's highlighting: the C++ keywords in bold.
class KeywordHighlighter : public QSyntaxHighlighter {
public:
    explicit KeywordHighlighter(QTextDocument *document)
        : QSyntaxHighlighter(document)
    {
        keyword.setFontWeight(QFont::Bold);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        static const QRegularExpression keywords(QStringLiteral(
            "\\b(?:alignas|alignof|auto|bool|break|case|catch|char|class|const|constexpr|const_cast|continue|"
            "decltype|default|delete|do|double|dynamic_cast|else|enum|explicit|extern|false|float|for|friend|"
            "goto|if|inline|int|long|mutable|namespace|new|noexcept|nullptr|operator|private|protected|public|"
            "register|reinterpret_cast|return|short|signed|sizeof|static|static_assert|static_cast|struct|"
            "switch|template|this|throw|true|try|typedef|typeid|typename|union|unsigned|using|virtual|void|"
            "volatile|while)\\b"));
        for (auto it = keywords.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword);
        }
    }

private:
    QTextCharFormat keyword;
};

// The peer: Qt's own plain text control as a user sets it up, with that highlighter, in the
// font the Field draws with (the application's font given the family and pixel size, as the
// editor's graphics make it), the same size and no wrapping; its frame and scroll bars are
// Qt's defaults.
class PeerField : public QPlainTextEdit, public KeyWatch {
public:
    explicit PeerField(bool highlighted)
    {
        QFont font = QGuiApplication::font();
        font.setFamilies({QStringLiteral("DejaVu Sans Mono")});
        font.setPixelSize(12);
        setFont(font);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        resize(800, 600);
        if (highlighted)
            new KeywordHighlighter(document());
        show();
    }

protected:
    bool event(QEvent *event) override
    {
        return watchUpdate(event, [this](QEvent *e) { return QPlainTextEdit::event(e); });
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        QPlainTextEdit::keyPressEvent(event);
        keyHandled = true;
    }
    void paintEvent(QPaintEvent *event) override
    {
        painting(event->region());
        QPlainTextEdit::paintEvent(event);
        painted(event->region().intersects(cursorRect()));
    }
};

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[index];
}

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// This thread's CPU time in milliseconds: on a loaded machine the wall time of a step also
// holds the time other processes had the core.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// ---- The work, shared by the checks and the benchmarks ---------------------------------------

// A control holding the headers, highlighted, with the caret in the middle of the text and on
// screen.
std::unique_ptr<Field> typingField(bool lineNumbers = true)
{
    auto field = std::make_unique<Field>(lineNumbers);
    field->setText(sourceText());
    if (!field->highlightToCompletion())
        return nullptr;
    const int32_t middle = field->LineCount() / 2;
    field->setScrollPosition(std::max(0, middle - 10));
    field->setSelStart(field->CharPosAtLineNum(middle) + 4);
    field->repaint();
    Field::settle();
    return field;
}

// The peer holding the same text, its highlighting done, with the caret on the same line and
// column and the same line at the top.
std::unique_ptr<PeerField> typingPeer(bool highlighted)
{
    auto peer = std::make_unique<PeerField>(highlighted);
    peer->setPlainText(QString::fromStdU32String(sourceText()));
    Field::settle(); // the highlighter's first pass runs from the event loop
    const int middle = peer->document()->blockCount() / 2;
    QTextCursor cursor(peer->document());
    cursor.setPosition(peer->document()->findBlockByNumber(middle).position() + 4);
    peer->verticalScrollBar()->setValue(std::max(0, middle - 10));
    peer->setTextCursor(cursor);
    peer->repaint();
    Field::settle();
    return peer;
}

// One key as the keyboard sends it (a line end is Return): a press and a release posted to
// the control; the event loop runs until the end of the first paint that drew the caret's
// row, or until a second has passed. The wall and process CPU time from posting to that paint;
// nothing when the row was not drawn.
struct KeyTime {
    double wallMs = 0;
    double cpuMs = 0;
};

template <class Control>
std::optional<KeyTime> keystroke(Control &field, char32_t c)
{
    const bool lineEnd = c == U'\n';
    const int key = lineEnd ? int(Qt::Key_Return) : c < 0x80 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
    const QString text = lineEnd ? QStringLiteral("\r") : QString::fromUcs4(&c, 1);
    field.caretRowShown.reset();
    field.keyHandled = false;
    field.highlightingDone = false;
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    field.waiting = &loop;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuMs();
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    loop.exec();
    field.waiting = nullptr;
    if (!field.caretRowShown)
        return std::nullopt;
    return KeyTime{ms(*field.caretRowShown - start), field.caretRowCpuMs - cpuStart};
}

// Untimed, between keys: the event loop runs until the highlighter's pass that the key
// started is done, as it is at a typist's pace.
void afterKeystroke(Field &field)
{
    if (!field.highlightingDone) {
        QEventLoop loop;
        field.highlightWait = &loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        field.highlightWait = nullptr;
    }
    Field::settle();
}

// The peer highlights the changed lines within the key's own handling.
void afterKeystroke(PeerField &)
{
    Field::settle();
}

// The index'th key (from 1) of a timed round.
char32_t typedKey(int index)
{
    return index % kLineEndEvery == 0 ? U'\n' : kTyping[std::size_t(index) % kTyping.size()];
}

bool isBracket(char32_t c)
{
    return std::u32string_view(U"()[]{}").find(c) != std::u32string_view::npos;
}

// The keys of a round, each timed.
struct Round {
    std::vector<double> all, characters, brackets, lineEnds;
    std::vector<double> cpu; // process CPU time per key
    int late = 0;
    double worst = 0;
    qint64 paintedPx = 0; // pixel rows the control's paints covered while keys were timed
};

// The pixel rows the control painted while the key was timed, forgotten then.
qint64 takeKeyPaints(KeyWatch &field)
{
    qint64 px = 0;
    for (const QRect &r : std::exchange(field.keyPaints, QRegion()))
        px += r.height();
    return px;
}

template <class Control>
Round typeRound(Control &control)
{
    Round r;
    for (int i = 1; i <= kKeystrokes; ++i) {
        const char32_t c = typedKey(i);
        const KeyTime key = keystroke(control, c).value_or(KeyTime{1000, 1000});
        const double t = key.wallMs;
        r.paintedPx += takeKeyPaints(control);
        r.all.push_back(t);
        r.cpu.push_back(key.cpuMs);
        (c == U'\n' ? r.lineEnds : isBracket(c) ? r.brackets : r.characters).push_back(t);
        if (t > kKeyDeadlineMs) {
            ++r.late;
            r.worst = std::max(r.worst, t);
        }
        afterKeystroke(control); // not counted
    }
    return r;
}

// The text without spaces and tabs: the editor indents the lines a Return starts, and lines
// up a typed block end.
std::u32string withoutBlanks(std::u32string_view s)
{
    std::u32string out;
    std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](char32_t c) { return c != U' ' && c != U'\t'; });
    return out;
}

// ---- The checks ----------------------------------------------------------------------------

QString check()
{
    {
        auto field = typingField();
        if (!field)
            return QStringLiteral("the highlighter did not finish the text");
        const int32_t at = field->SelStart();
        const std::u32string typed = U"int x = (a + b);";
        for (char32_t c : typed) {
            if (!keystroke(*field, c))
                return QStringLiteral("the row of a typed character was not drawn within a second");
            afterKeystroke(*field);
        }
        std::u32string expected = sourceText();
        expected.insert(size_t(at), typed);
        if (field->Text() != expected)
            return QStringLiteral("the typed text is not in the document where it was typed");
        if (field->SelStart() != at + int32_t(typed.size()))
            return QStringLiteral("the caret did not follow the typing");

        // Paging to the bottom draws every row of every page.
        field->setSelStart(0);
        field->setScrollPosition(0);
        field->repaint();
        const int rows = field->MaxVisibleLines();
        while (field->ScrollPosition() + rows < field->LineCount()) {
            const int32_t before = field->ScrollPosition();
            field->rowsDrawn = 0;
            field->setScrollPosition(before + rows);
            field->repaint();
            if (field->ScrollPosition() <= before)
                return QStringLiteral("paging stopped at row %1 of %2").arg(before).arg(field->LineCount());
            if (field->rowsDrawn < std::min(rows, field->LineCount() - field->ScrollPosition()))
                return QStringLiteral("a page drew %1 rows").arg(field->rowsDrawn);
        }
    }
    Field field;
    Field::settle(); // shown and exposed
    field.rowsDrawn = 0;
    field.setText(largeText());
    field.repaint();
    if (field.rowsDrawn < field.MaxVisibleLines())
        return QStringLiteral("the first frame of the large text drew %1 rows").arg(field.rowsDrawn);
    return {};
}

// ---- The benchmarks ------------------------------------------------------------------------

bool ready(benchmark::State &state)
{
    return bench::ready(state, !sourceText().empty());
}

// One timed round in this process, of the editor or of the peer: prints the round's figures,
// or the reason and exit status 1 when the control is not ready or its document does not hold
// what was typed.
int keystrokeProbe(bool peer, bool lineNumbers, bool highlighted)
{
    if (sourceText().empty() || !cppDefinition()) {
        std::printf("no text or no definition\n");
        return 1;
    }
    std::u32string typed;
    for (int i = 1; i <= kKeystrokes; ++i)
        typed += typedKey(i);
    Round round;
    if (peer) {
        auto field = typingPeer(highlighted);
        const int at = field->textCursor().position();
        round = typeRound(*field);
        QString expected = QString::fromStdU32String(sourceText());
        expected.insert(at, QString::fromStdU32String(typed));
        if (field->toPlainText() != expected) {
            std::printf("the peer's document does not hold the typing\n");
            return 1;
        }
    } else {
        auto field = typingField(lineNumbers);
        if (!field) {
            std::printf("the highlighter did not finish the text\n");
            return 1;
        }
        const auto at = std::size_t(field->SelStart());
        field->rowsDrawn = 0;
        field->paints = 0;
        round = typeRound(*field);
        bench::report("rows_per_key", double(field->rowsDrawn) / kKeystrokes);
        bench::report("paints_per_key", double(field->paints) / kKeystrokes);
        std::u32string expected = sourceText();
        expected.insert(at, typed);
        if (withoutBlanks(field->Text()) != withoutBlanks(expected)) {
            std::printf("the document does not hold the typing\n");
            return 1;
        }
    }
    bench::report("paint_px_per_key", double(round.paintedPx) / kKeystrokes);
    bench::report("p50_ms", percentile(round.all, 0.5));
    bench::report("p99_ms", percentile(round.all, 0.99));
    bench::report("cpu_p50_ms", percentile(round.cpu, 0.5));
    bench::report("cpu_p99_ms", percentile(round.cpu, 0.99));
    bench::report("min_ms", percentile(round.all, 0));
    bench::report("char_p99_ms", percentile(round.characters, 0.99));
    bench::report("bracket_p99_ms", percentile(round.brackets, 0.99));
    bench::report("return_p50_ms", percentile(round.lineEnds, 0.5));
    bench::report("return_max_ms", percentile(round.lineEnds, 1));
    bench::report("late", round.late);
    bench::report("worst_ms", percentile(round.all, 1));
    return 0;
}

// The rounds of the keystroke figure on one platform: each probe's figures, the editor's and
// the peer's apart, and the machine's highest load meanwhile.
struct KeystrokeRounds {
    std::map<QByteArray, std::vector<double>> editor;
    std::map<QByteArray, std::vector<double>> noNumbers; // the editor without line numbers
    std::map<QByteArray, std::vector<double>> peer;
    std::map<QByteArray, std::vector<double>> plainPeer; // the peer without its highlighter
    double load = 0;
    QString error;
};

KeystrokeRounds keystrokeRounds(const QProcessEnvironment &platform)
{
    // glibc's default thresholds, pinned: large frees would otherwise raise them as the
    // process goes, and the figure would depend on what ran before it.
    QProcessEnvironment environment = platform;
    environment.insert(QStringLiteral("MALLOC_MMAP_THRESHOLD_"), QStringLiteral("131072"));
    environment.insert(QStringLiteral("MALLOC_TRIM_THRESHOLD_"), QStringLiteral("131072"));
    QStringList file;
    if (!bench::textFile().isEmpty())
        file << bench::textFile();
    KeystrokeRounds rounds;
    const char *const kinds[] = {"editor", "editor-nonumbers", "peer", "peer-plain"};
    std::map<QByteArray, std::vector<double>> *const figures[] = {&rounds.editor, &rounds.noNumbers, &rounds.peer,
                                                                  &rounds.plainPeer};
    constexpr int kKinds = int(std::size(kinds));
    for (int round = 0; round < bench::runCount(); ++round) {
        // They take turns, each going first in its own rounds.
        for (int turn = 0; turn < kKinds; ++turn) {
            const int kind = (round + turn) % kKinds;
            rounds.load = std::max(rounds.load, bench::loadAverage());
            const bench::ProbeResult r = bench::runProbe(
                QStringList{QString::fromLatin1(kKeystrokeProbe), QString::fromLatin1(kinds[kind])} + file, environment);
            if (!r.error.isEmpty()) {
                rounds.error = QString::fromLatin1(kinds[kind]) + QStringLiteral(": ") + r.error;
                return rounds;
            }
            for (const auto &[name, value] : r.values)
                (*figures[kind])[name].push_back(value);
        }
    }
    return rounds;
}

void BM_Keystroke(benchmark::State &state)
{
    if (!ready(state))
        return;
    KeystrokeRounds rounds;
    for (auto _ : state) {
        rounds = keystrokeRounds(QProcessEnvironment::systemEnvironment());
        if (!rounds.error.isEmpty()) {
            state.SkipWithError(qPrintable(rounds.error));
            return;
        }
        state.SetIterationTime(bench::medianOf(rounds.editor["p50_ms"]) / 1e3);
    }
    auto &editor = rounds.editor;
    auto &noNumbers = rounds.noNumbers;
    const auto summary = [&](std::map<QByteArray, std::vector<double>> &figures, const char *prefix,
                             KindFigures &kind) {
        kind.p50Min = bench::minOf(figures["p50_ms"]);
        kind.p50Median = bench::medianOf(figures["p50_ms"]);
        kind.p99Min = bench::minOf(figures["p99_ms"]);
        kind.p99Median = bench::medianOf(figures["p99_ms"]);
        kind.cpuP50Median = bench::medianOf(figures["cpu_p50_ms"]);
        kind.paintPx = bench::medianOf(figures["paint_px_per_key"]);
        const std::string p = prefix;
        state.counters[p + "p50_min_ms"] = kind.p50Min;
        state.counters[p + "p50_med_ms"] = kind.p50Median;
        state.counters[p + "p99_min_ms"] = kind.p99Min;
        state.counters[p + "p99_med_ms"] = kind.p99Median;
        state.counters[p + "cpu_p50_med_ms"] = kind.cpuP50Median;
        state.counters[p + "paint_px_per_key"] = kind.paintPx;
    };
    summary(editor, "", keystrokes.editor);
    summary(noNumbers, "nonum_", keystrokes.noNumbers);
    summary(rounds.peer, "peer_", keystrokes.peer);
    summary(rounds.plainPeer, "plainpeer_", keystrokes.plainPeer);
    keystrokes.rounds = int(editor["p50_ms"].size());
    keystrokes.load = rounds.load;
    state.counters["min_ms"] = bench::minOf(editor["min_ms"]);
    // The kinds of key apart: a Return changes the line count, which draws every row anew.
    state.counters["char_p99_ms"] = bench::medianOf(editor["char_p99_ms"]);
    state.counters["bracket_p99_ms"] = bench::medianOf(editor["bracket_p99_ms"]);
    state.counters["return_p50_ms"] = bench::medianOf(editor["return_p50_ms"]);
    const std::vector<double> &returnMax = editor["return_max_ms"];
    state.counters["return_max_ms"] = returnMax.empty() ? 0 : *std::max_element(returnMax.begin(), returnMax.end());
    state.counters["rows_per_key"] = bench::medianOf(editor["rows_per_key"]);
    state.counters["paints_per_key"] = bench::medianOf(editor["paints_per_key"]);
    state.counters["MB"] = double(QString::fromStdU32String(sourceText()).toUtf8().size()) / 1e6;
    state.counters["load"] = rounds.load;
    double late = 0;
    std::vector<double> worst;
    for (const auto *figures : {&editor, &noNumbers}) {
        for (double n : figures->at("late"))
            late += n;
        worst.insert(worst.end(), figures->at("worst_ms").begin(), figures->at("worst_ms").end());
    }
    if (late > 0)
        state.SkipWithError(qPrintable(QStringLiteral("%1 keys had their row drawn only after %2 ms (worst %3 ms)")
                                           .arg(late)
                                           .arg(kKeyDeadlineMs)
                                           .arg(*std::max_element(worst.begin(), worst.end()))));
}

// An X server for the X11 figure: the one DISPLAY names, or else an Xvfb of this run's own on
// a free display, ended with the run.
class XServer {
public:
    XServer()
    {
        display = qEnvironmentVariable("DISPLAY");
        if (!display.isEmpty())
            return;
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            missing = QStringLiteral("no DISPLAY and no Xvfb on PATH");
            return;
        }
        // With -displayfd the server takes the first free display number itself and writes
        // it on the given descriptor once it accepts connections.
        server.setProgram(xvfb);
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start();
        QByteArray number;
        while (!number.endsWith('\n') && server.waitForReadyRead(30000))
            number += server.readAllStandardOutput();
        if (number.trimmed().isEmpty()) {
            missing = QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(server.readAllStandardError()).trimmed().right(200));
            return;
        }
        display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~XServer()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(10000)) {
            server.kill();
            server.waitForFinished();
        }
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    QString display; // empty when there is none
    QString missing; // why not
    bool ownServer() const { return server.state() != QProcess::NotRunning; }

private:
    QProcess server;
};

// The X11 figures for the closing line: medians over the rounds of each round's median, p99
// and min per key, and the least min; median < 0 while not measured.
struct X11Figures {
    double median = -1, p99 = -1, min = -1;
    double peerMedian = -1, peerP99 = -1, peerMin = -1;
    double plainPeerMedian = -1, plainPeerP99 = -1;
    int rounds = 0;
    double load = 0;
    QString display;
} x11;

// Open and highlight 10 MB beside QScintilla: CPU min and median; rounds 0 while not measured.
struct OpenFigures {
    double min = 0, median = 0, peerMin = 0, peerMedian = 0, load = 0;
    int rounds = 0;
} openFigures;

// The keystroke figure again on the xcb platform, editor and peer on the same X server: the
// time runs to the end of the window's update that painted the key and handed the frame to
// the X server.
void BM_KeystrokeX11(benchmark::State &state)
{
    if (!ready(state))
        return;
    XServer server;
    if (server.display.isEmpty()) {
        state.SkipWithError(qPrintable(server.missing));
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server.display);
    KeystrokeRounds rounds;
    for (auto _ : state) {
        rounds = keystrokeRounds(environment);
        if (!rounds.error.isEmpty()) {
            state.SkipWithError(qPrintable(rounds.error));
            return;
        }
        state.SetIterationTime(bench::medianOf(rounds.editor["p50_ms"]) / 1e3);
    }
    x11.median = bench::medianOf(rounds.editor["p50_ms"]);
    x11.p99 = bench::medianOf(rounds.editor["p99_ms"]);
    x11.min = bench::minOf(rounds.editor["min_ms"]);
    x11.peerMedian = bench::medianOf(rounds.peer["p50_ms"]);
    x11.peerP99 = bench::medianOf(rounds.peer["p99_ms"]);
    x11.peerMin = bench::minOf(rounds.peer["min_ms"]);
    x11.plainPeerMedian = bench::medianOf(rounds.plainPeer["p50_ms"]);
    x11.plainPeerP99 = bench::medianOf(rounds.plainPeer["p99_ms"]);
    x11.rounds = int(rounds.editor["p50_ms"].size());
    x11.load = rounds.load;
    x11.display = server.display + (server.ownServer() ? QStringLiteral(" (Xvfb of this run)") : QString());
    state.counters["median_ms"] = x11.median;
    state.counters["p99_ms"] = x11.p99;
    state.counters["min_ms"] = x11.min;
    state.counters["peer_median_ms"] = x11.peerMedian;
    state.counters["peer_p99_ms"] = x11.peerP99;
    state.counters["peer_min_ms"] = x11.peerMin;
    state.counters["plainpeer_median_ms"] = x11.plainPeerMedian;
    state.counters["plainpeer_p99_ms"] = x11.plainPeerP99;
    state.counters["rows_per_key"] = bench::medianOf(rounds.editor["rows_per_key"]);
    state.counters["paints_per_key"] = bench::medianOf(rounds.editor["paints_per_key"]);
    state.counters["load"] = x11.load;
}

void BM_FirstFrame(benchmark::State &state)
{
    if (!ready(state))
        return;
    const std::u32string &text = largeText();
    std::vector<double> samples;
    double setting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto field = std::make_unique<Field>();
        Field::settle();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        field->setText(text);
        const auto set = std::chrono::steady_clock::now();
        field->repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        samples.push_back(ms(end - start));
        setting += ms(set - start);
        state.PauseTiming();
        field.reset();
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = percentile(samples, 0.5);
    // Of the time to the first frame, what setting Text took (the model and the control).
    state.counters["setText_ms"] = setting / double(samples.size());
    state.counters["MB"] = double(QString::fromStdU32String(text).toUtf8().size()) / 1e6;
}

void BM_Page(benchmark::State &state)
{
    if (!ready(state))
        return;
    Field field;
    field.setText(sourceText());
    if (!field.highlightToCompletion()) {
        state.SkipWithError("the highlighter did not finish the text");
        return;
    }
    field.repaint();
    const int32_t rows = field.MaxVisibleLines();
    std::vector<double> samples;
    std::vector<double> cpu;
    for (auto _ : state) {
        int32_t target = field.ScrollPosition() + rows;
        if (target + rows > field.LineCount())
            target = 0; // from the top again
        const double cpuStart = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        field.setScrollPosition(target);
        field.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        samples.push_back(ms(end - start));
        cpu.push_back(cpuMs() - cpuStart);
    }
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["cpu_p50_ms"] = percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    state.counters["pages"] = double(field.LineCount()) / rows;
}

// ---- Opening in a fresh process -------------------------------------------------------------

// The probe: a shown control, the file's bytes read, then timed from the bytes to the first
// frame (and, with highlight, to the whole text highlighted).
int openProbe(const QString &path, bool highlight)
{
    Field field;
    Field::settle();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("cannot read the text\n");
        return 1;
    }
    QByteArray bytes = f.readAll();
    const int32_t expectedLines = int32_t(bytes.count('\n')) + 1;
    field.rowsDrawn = 0;
    const double cpu0 = bench::processCpuMs();
    const qint64 wall0 = bench::monotonicNs();
    field.setText(QString::fromUtf8(bytes));
    bytes = QByteArray(); // the caller's copy would be gone by now as well
    field.repaint();
    const double cpu1 = bench::processCpuMs();
    const qint64 wall1 = bench::monotonicNs();
    if (field.rowsDrawn < field.MaxVisibleLines()) {
        std::printf("the first frame drew %d rows\n", field.rowsDrawn);
        return 1;
    }
    if (field.LineCount() != expectedLines) {
        std::printf("the control holds %d lines of %d\n", field.LineCount(), expectedLines);
        return 1;
    }
    bench::report("cpu_ms", cpu1 - cpu0);
    bench::report("wall_ms", double(wall1 - wall0) / 1e6);
    bench::report("proc_cpu_ms", cpu1);
    bench::report("at_ns", double(wall1));
    if (highlight) {
        if (!field.highlightToCompletion()) {
            std::printf("the highlighter did not finish the text\n");
            return 1;
        }
        const double cpu2 = bench::processCpuMs();
        const qint64 wall2 = bench::monotonicNs();
        bench::report("hl_cpu_ms", cpu2 - cpu0);
        bench::report("hl_wall_ms", double(wall2 - wall0) / 1e6);
        bench::report("hl_proc_cpu_ms", cpu2);
        bench::report("hl_at_ns", double(wall2));
    }
    bench::report("VmHWM_MB", bench::peakRssMB());
    return 0;
}

#if KOLVANE_QSCINTILLA_PEER
// The peer's probe: a shown QsciScintilla in the Field's font and size with its C++ lexer; from
// the file's bytes to the whole text coloured and painted.
int scintillaProbe(const QString &path)
{
    QsciScintilla editor;
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans Mono")});
    font.setPixelSize(12);
    auto *lexer = new QsciLexerCPP(&editor);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    editor.setLexer(lexer);
    editor.resize(800, 600);
    editor.show();
    Field::settle();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("cannot read the text\n");
        return 1;
    }
    QByteArray bytes = f.readAll();
    const int expectedLines = int(bytes.count('\n')) + 1;
    const double cpu0 = bench::processCpuMs();
    const qint64 wall0 = bench::monotonicNs();
    editor.setText(QString::fromUtf8(bytes));
    bytes = QByteArray();
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    editor.repaint();
    const double cpu1 = bench::processCpuMs();
    const qint64 wall1 = bench::monotonicNs();
    if (editor.lines() != expectedLines) {
        std::printf("the peer holds %d lines of %d\n", editor.lines(), expectedLines);
        return 1;
    }
    const long styled = editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    if (styled < editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) {
        std::printf("the peer coloured %ld bytes of the text\n", styled);
        return 1;
    }
    bench::report("cpu_ms", cpu1 - cpu0);
    bench::report("wall_ms", double(wall1 - wall0) / 1e6);
    return 0;
}
#endif

void BM_OpenFresh(benchmark::State &state)
{
    if (!ready(state))
        return;
    const bool highlight = state.range(0) != 0;
    const QByteArray prefix = highlight ? "hl_" : "";
    const bool withPeer = highlight && KOLVANE_QSCINTILLA_PEER;
    bench::ProbeSeries runs;
    bench::ProbeSeries peer;
    for (auto _ : state) {
        QStringList args{QString::fromLatin1(kOpenProbe), bench::largeFile().path()};
        if (highlight)
            args << QStringLiteral("highlight");
        // The editor and the peer in turn, run after run: the machine's load falls on both.
        runs = {};
        peer = {};
        for (int run = 0; run < bench::runCount(); ++run) {
            for (int which = 0; which < (withPeer ? 2 : 1); ++which) {
                bench::ProbeSeries &series = which == 0 ? runs : peer;
                series.load = std::max(series.load, bench::loadAverage());
                const bench::ProbeResult r = bench::runProbe(
                    which == 0 ? args : QStringList{QString::fromLatin1(kScintillaProbe), bench::largeFile().path()});
                if (!r.error.isEmpty()) {
                    state.SkipWithError(qPrintable((which ? QStringLiteral("peer: ") : QString()) + r.error));
                    return;
                }
                for (const auto &[name, value] : r.values)
                    series.values[name].push_back(value);
                series.values["launched_ns"].push_back(double(r.launchedNs));
            }
        }
        state.SetIterationTime(runs.median(prefix + "cpu_ms") / 1e3);
    }
    if (highlight && !withPeer)
        state.SetLabel("no QScintilla peer: built without libqscintilla2-qt6-dev");
    if (withPeer) {
        state.SetLabel("peer: QsciScintilla, QsciLexerCPP, SCI_COLOURISE(0, -1)");
        state.counters["peer_cpu_min_ms"] = peer.min("cpu_ms");
        state.counters["peer_cpu_med_ms"] = peer.median("cpu_ms");
        state.counters["vs_peer"] = runs.median(prefix + "cpu_ms") / peer.median("cpu_ms");
        openFigures = {runs.min(prefix + "cpu_ms"), runs.median(prefix + "cpu_ms"), peer.min("cpu_ms"),
                       peer.median("cpu_ms"), std::max(runs.load, peer.load), int(peer.of("cpu_ms").size())};
    }
    std::vector<double> launch;
    const std::vector<double> at = runs.of(prefix + "at_ns");
    const std::vector<double> launched = runs.of("launched_ns");
    for (size_t i = 0; i < at.size() && i < launched.size(); ++i)
        launch.push_back((at[i] - launched[i]) / 1e6);
    state.counters["cpu_min_ms"] = runs.min(prefix + "cpu_ms");
    state.counters["cpu_med_ms"] = runs.median(prefix + "cpu_ms");
    state.counters["proc_cpu_min_ms"] = runs.min(prefix + "proc_cpu_ms");
    state.counters["proc_cpu_med_ms"] = runs.median(prefix + "proc_cpu_ms");
    state.counters["wall_min_ms"] = runs.min(prefix + "wall_ms");
    state.counters["wall_med_ms"] = runs.median(prefix + "wall_ms");
    state.counters["since_launch_med_ms"] = bench::medianOf(launch);
    state.counters["VmHWM_MB"] = runs.max("VmHWM_MB");
    state.counters["load"] = std::max(runs.load, peer.load);
}

} // namespace

BENCHMARK(BM_OpenFresh)->Arg(0)->Arg(1)->ArgName("highlight")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeX11)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
    if (argc > 2 && std::strcmp(argv[1], kOpenProbe) == 0)
        return openProbe(QString::fromLocal8Bit(argv[2]), argc > 3);
#if KOLVANE_QSCINTILLA_PEER
    if (argc > 2 && std::strcmp(argv[1], kScintillaProbe) == 0)
        return scintillaProbe(QString::fromLocal8Bit(argv[2]));
#endif
    if (argc > 2 && std::strcmp(argv[1], kKeystrokeProbe) == 0) {
        if (argc > 3)
            bench::textFile() = QString::fromLocal8Bit(argv[3]);
        const std::string_view kind = argv[2];
        return keystrokeProbe(kind.starts_with("peer"), kind != "editor-nonumbers", kind != "peer-plain");
    }
    if (!bench::prepare("bench_editfield", &argc, argv, check,
                        [] { return QString::fromStdU32String(largeText()).toUtf8(); }))
        return 1;
    const int status = bench::runBenchmarks();
    benchmark::Shutdown();
    if (keystrokes.editor.p99Median >= 0) {
        const auto verdict = [](bool met) { return met ? "met" : "missed"; };
        std::printf("keystroke to screen, %d fresh rounds each, min / median (load %.1f):\n", keystrokes.rounds,
                    keystrokes.load);
        const struct {
            const char *name;
            const KindFigures &f;
        } kinds[] = {{"peer, QPlainTextEdit as a user's (keyword highlighter)", keystrokes.peer},
                     {"peer without its highlighter", keystrokes.plainPeer},
                     {"editor, line numbers on", keystrokes.editor},
                     {"editor, line numbers off", keystrokes.noNumbers}};
        for (const auto &k : kinds)
            std::printf("  %s: p50 %.3f / %.3f ms (CPU %.3f ms), p99 %.2f / %.2f ms, %.0f px painted per key\n", k.name,
                        k.f.p50Min, k.f.p50Median, k.f.cpuP50Median, k.f.p99Min, k.f.p99Median, k.f.paintPx);
        const KindFigures &peer = keystrokes.peer;
        for (const auto &k : {kinds[2], kinds[3]}) {
            std::printf("  targets, %s, on the medians: p99 <= %.0f ms: %s; p99 <= %.1f x peer's: %s (%.2f x); "
                        "p50 <= peer's: %s (%.2f x; %.2f x the peer without highlighter)\n",
                        k.name, kTargetP99Ms, verdict(k.f.p99Median <= kTargetP99Ms), kTargetP99PerPeer,
                        verdict(k.f.p99Median <= kTargetP99PerPeer * peer.p99Median), k.f.p99Median / peer.p99Median,
                        verdict(k.f.p50Median <= peer.p50Median), k.f.p50Median / peer.p50Median,
                        k.f.p50Median / keystrokes.plainPeer.p50Median);
        }
    }
    if (openFigures.rounds > 0)
        std::printf("open and highlight 10 MB, %d fresh rounds each, CPU min / median: editor %.1f / %.1f ms, "
                    "QScintilla %.1f / %.1f ms: %.2f x; target <= %.1f x: %s (load %.1f)\n",
                    openFigures.rounds, openFigures.min, openFigures.median, openFigures.peerMin, openFigures.peerMedian,
                    openFigures.median / openFigures.peerMedian, kTargetOpenPerPeer,
                    openFigures.median <= kTargetOpenPerPeer * openFigures.peerMedian ? "met" : "missed", openFigures.load);
    if (x11.median >= 0) {
        std::printf("X11 (%s), key to frame, %d fresh rounds each, median of the rounds: median %.2f ms, p99 %.2f ms, "
                    "min %.2f ms; peer median %.2f ms, p99 %.2f ms, min %.2f ms; peer without highlighter median "
                    "%.2f ms, p99 %.2f ms\n",
                    qPrintable(x11.display), x11.rounds, x11.median, x11.p99, x11.min, x11.peerMedian, x11.peerP99,
                    x11.peerMin, x11.plainPeerMedian, x11.plainPeerP99);
        std::printf("target, X11: median <= peer's: %s (load %.1f)\n", x11.median <= x11.peerMedian ? "met" : "missed",
                    x11.load);
    }
    return status;
}
