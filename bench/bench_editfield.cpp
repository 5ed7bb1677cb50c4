// The editor control on screen: an offscreen CustomEditField of 800 x 600 with line numbers,
// DejaVu Sans Mono 12 and the bundled C++ definition (resources/CPP.lst of the checkout).
//
// Run:  build/bench/bench_editfield [FILE] [--benchmark_... options]
// FILE defaults to the system's C++ headers (the newest /usr/include/c++/<version>/bits/*.h,
// concatenated in name order, as bench_highlight takes them), cut after the last line end
// within their first 1,000,000 bytes.
//
// Figures:
// - keystroke, what the user sees of a key: 1,000 keys typed into the middle of the text,
//   which is on screen and highlighted to completion beforehand; every 60th key is a Return,
//   the others characters. Each key is posted to the shown control as a press and a release
//   (the whole path a key from the keyboard takes through the event loop); the time runs from
//   posting it to the end of the first paint pass that drew the caret's row anew, with
//   nothing painted synchronously: the event loop decides when to paint, as in the program.
//   Between keys the loop runs until the highlighter's pass is done (untimed), as at a
//   typist's pace. "p50_ms", "p99_ms" and "min_ms" wall time per key; "char_p99_ms" of the
//   characters alone, "return_p50_ms" and "return_max_ms" of the Returns alone (a changed
//   line count draws every row anew); "rows_per_key" the rows drawn anew per key, "load" the
//   machine's load average over the last minute. The target
//   is p99 <= 16 ms, one frame at 60 Hz; the closing line says whether it was met. A key
//   whose row is not drawn within 100 ms fails the run.
// - first frame: from setting Text (10 MB: the text repeated) on a shown control that has its
//   definition to the end of the first synchronous repaint().
// - open, fresh process: the 10 MB text written to a file as UTF-8, then, in a new process of
//   this program for each run, from its bytes in memory to the first painted frame of a shown
//   control ("open"), and with highlight 1 on to the whole text highlighted. "cpu_*_ms" is
//   the probe's CPU time for that span, "proc_cpu_*_ms" the process's whole CPU time at its
//   end (start-up included), "wall_*_ms" the span's wall time, "since_launch_*_ms" the wall
//   time from launching the process; min and median of the runs (KOLVANE_BENCH_RUNS, 5 by
//   default), "VmHWM_MB" the highest peak resident size of a run, "load" the machine's load.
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
#include "CppText.h"
#include "FreshRuns.h"

#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

namespace {

constexpr qint64 kLargeBytes = 10'000'000;
constexpr int kKeystrokes = 1000;
constexpr qsizetype kTypingBytes = 1'000'000;
// Every this many keys one is a Return.
constexpr int kLineEndEvery = 60;
// A key whose row is not on the screen after this long fails the run.
constexpr double kKeyDeadlineMs = 100;
constexpr double kTargetP99Ms = 16;

// The keystroke figure for the closing line; p99 < 0 while not measured.
double keystrokeP50 = -1;
double keystrokeP99 = -1;

QString textFile; // from the command line; empty for the headers
const char *const kOpenProbe = "--open-probe";
std::optional<QTemporaryDir> largeFileDir; // holds the large text as a file for the fresh opens

using bench::cppHeaders;

const std::u32string &sourceText()
{
    static const std::u32string text = [] {
        QByteArray utf8;
        if (textFile.isEmpty()) {
            // The first megabyte of them, up to a line end.
            utf8 = cppHeaders();
            if (utf8.size() > kTypingBytes)
                utf8.truncate(utf8.lastIndexOf('\n', kTypingBytes - 1) + 1);
        } else {
            QFile f(textFile);
            if (f.open(QIODevice::ReadOnly))
                utf8 = f.readAll();
        }
        return QString::fromUtf8(utf8).toStdU32String();
    }();
    return text;
}

// The source repeated until its UTF-8 form holds at least kLargeBytes.
const std::u32string &largeText()
{
    static const std::u32string text = [] {
        std::u32string out;
        const qint64 bytes = QString::fromStdU32String(sourceText()).toUtf8().size();
        if (bytes == 0)
            return out;
        for (qint64 total = 0; total < kLargeBytes; total += bytes)
            out += sourceText();
        return out;
    }();
    return text;
}

using bench::cppDefinition;

// A shown control as the program sets it up, counting the rows each pass draws anew.
class Field : public CustomEditField {
public:
    Field()
    {
        setTextFont(QStringLiteral("DejaVu Sans Mono"));
        setTextSize(12);
        setBackColor(0xFFFFFF);
        setGutterBackgroundColor(0xE8E8E8);
        setLineNumbersColor(0x808080);
        setGutterSeparationLineColor(0xB0B0B0);
        setDisplayLineNumbers(true);
        setTextSelectionColor(0x3399FF);
        resize(800, 600);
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
    // Set while a pass draws the caret's row; the time the first such pass after a key ended.
    bool caretRowDrawn = false;
    std::optional<std::chrono::steady_clock::time_point> caretRowShown;
    // Quit when the caret's row has been shown.
    QEventLoop *waiting = nullptr;
    // The posted key press has been handled: only paints after it count.
    bool keyHandled = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        CustomEditField::keyPressEvent(event);
        keyHandled = true;
    }
    void paintEvent(QPaintEvent *event) override
    {
        caretRowDrawn = false;
        CustomEditField::paintEvent(event);
        if (keyHandled && caretRowDrawn && !caretRowShown) {
            caretRowShown = std::chrono::steady_clock::now();
            if (waiting)
                waiting->quit();
        }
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
std::unique_ptr<Field> typingField()
{
    auto field = std::make_unique<Field>();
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

// One key as the keyboard sends it (a line end is Return): a press and a release posted to
// the control; the event loop runs until the end of the first paint that drew the caret's
// row, or until a second has passed. The time from posting to that paint; nothing when the
// row was not drawn.
std::optional<double> keystroke(Field &field, char32_t c)
{
    const bool lineEnd = c == U'\n';
    const int key = lineEnd ? int(Qt::Key_Return) : c < 0x80 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
    const QString text = lineEnd ? QStringLiteral("\r") : QString::fromUcs4(&c, 1);
    field.caretRowShown.reset();
    field.keyHandled = false;
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    field.waiting = &loop;
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    loop.exec();
    field.waiting = nullptr;
    if (!field.caretRowShown)
        return std::nullopt;
    return ms(*field.caretRowShown - start);
}

// Untimed, between keys: the event loop runs until the highlighter's pass that the key
// started is done, as it is at a typist's pace.
void afterKeystroke(Field &field)
{
    QEventLoop loop;
    const auto c = QObject::connect(&field, &CustomEditField::HighlightingComplete, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    Field::settle();
}

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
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
    if (sourceText().empty()) {
        state.SkipWithError("no text: give a file, or install the C++ headers under /usr/include/c++");
        return false;
    }
    if (!cppDefinition()) {
        state.SkipWithError("resources/CPP.lst does not load");
        return false;
    }
    return true;
}

void BM_Keystroke(benchmark::State &state)
{
    if (!ready(state))
        return;
    auto field = typingField();
    if (!field) {
        state.SkipWithError("the highlighter did not finish the text");
        return;
    }
    std::vector<double> samples;
    std::vector<double> lineEnds;
    std::vector<double> characters;
    const std::u32string typing = U"abcdefghij klmnopqrstuvwxyz (0123456789); ";
    size_t next = 0;
    int late = 0;
    double worst = 0;
    field->rowsDrawn = 0;
    for (auto _ : state) {
        ++next;
        const char32_t c = next % kLineEndEvery == 0 ? U'\n' : typing[next % typing.size()];
        const std::optional<double> shown = keystroke(*field, c);
        const double t = shown.value_or(1000);
        state.SetIterationTime(t / 1000);
        samples.push_back(t);
        (c == U'\n' ? lineEnds : characters).push_back(t);
        if (t > kKeyDeadlineMs) {
            ++late;
            worst = std::max(worst, t);
        }
        afterKeystroke(*field); // not counted: the time is the one set above
    }
    keystrokeP50 = percentile(samples, 0.5);
    keystrokeP99 = percentile(samples, 0.99);
    state.counters["p50_ms"] = keystrokeP50;
    state.counters["p99_ms"] = keystrokeP99;
    state.counters["min_ms"] = percentile(samples, 0);
    // The two kinds apart: a Return changes the line count, which draws every row anew.
    state.counters["char_p99_ms"] = percentile(characters, 0.99);
    state.counters["return_p50_ms"] = percentile(lineEnds, 0.5);
    state.counters["return_max_ms"] = percentile(lineEnds, 1);
    state.counters["rows_per_key"] = double(field->rowsDrawn) / double(samples.size());
    state.counters["MB"] = double(QString::fromStdU32String(sourceText()).toUtf8().size()) / 1e6;
    state.counters["load"] = loadAverage();
    if (late > 0)
        state.SkipWithError(qPrintable(QStringLiteral("%1 keys had their row drawn only after %2 ms (worst %3 ms)")
                                           .arg(late)
                                           .arg(kKeyDeadlineMs)
                                           .arg(worst)));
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

QString largeFile()
{
    return largeFileDir->filePath(QStringLiteral("large.cpp"));
}

bool writeLargeFile()
{
    largeFileDir.emplace();
    QFile f(largeFile());
    const QByteArray bytes = QString::fromStdU32String(largeText()).toUtf8();
    return largeFileDir->isValid() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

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

int runCount()
{
    const int n = qEnvironmentVariableIntValue("KOLVANE_BENCH_RUNS");
    return n > 0 ? n : 5;
}

void BM_OpenFresh(benchmark::State &state)
{
    if (!ready(state))
        return;
    const bool highlight = state.range(0) != 0;
    const char *prefix = highlight ? "hl_" : "";
    std::vector<double> cpu, proc, wall, launch;
    double hwm = 0;
    double load = 0;
    for (auto _ : state) {
        for (int run = 0; run < runCount(); ++run) {
            load = std::max(load, bench::loadAverage());
            QStringList args{QString::fromLatin1(kOpenProbe), largeFile()};
            if (highlight)
                args << QStringLiteral("highlight");
            const bench::ProbeResult r = bench::runProbe(args);
            if (!r.error.isEmpty()) {
                state.SkipWithError(qPrintable(r.error));
                return;
            }
            const auto value = [&](const char *name) {
                const auto it = r.values.find(QByteArray(prefix) + name);
                return it == r.values.end() ? 0.0 : it->second;
            };
            cpu.push_back(value("cpu_ms"));
            proc.push_back(value("proc_cpu_ms"));
            wall.push_back(value("wall_ms"));
            launch.push_back((value("at_ns") - double(r.launchedNs)) / 1e6);
            hwm = std::max(hwm, r.values.count("VmHWM_MB") ? r.values.at("VmHWM_MB") : 0.0);
        }
        state.SetIterationTime(bench::medianOf(cpu) / 1e3);
    }
    state.counters["cpu_min_ms"] = bench::minOf(cpu);
    state.counters["cpu_med_ms"] = bench::medianOf(cpu);
    state.counters["proc_cpu_min_ms"] = bench::minOf(proc);
    state.counters["proc_cpu_med_ms"] = bench::medianOf(proc);
    state.counters["wall_min_ms"] = bench::minOf(wall);
    state.counters["wall_med_ms"] = bench::medianOf(wall);
    state.counters["since_launch_med_ms"] = bench::medianOf(launch);
    state.counters["VmHWM_MB"] = hwm;
    state.counters["load"] = load;
}

} // namespace

BENCHMARK(BM_OpenFresh)->Arg(0)->Arg(1)->ArgName("highlight")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Iterations(kKeystrokes)->UseManualTime()->Unit(benchmark::kMillisecond);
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
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            textFile = QString::fromLocal8Bit(argv[i]);
    QString error;
    if (sourceText().empty())
        error = textFile.isEmpty() ? QStringLiteral("no C++ headers under /usr/include/c++")
                                   : QStringLiteral("cannot read ") + textFile;
    else if (!cppDefinition())
        error = QStringLiteral("resources/CPP.lst does not load");
    else
        error = check();
    if (error.isEmpty() && !writeLargeFile())
        error = QStringLiteral("cannot write the large text to a file");
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_editfield: check failed: %s\n", qPrintable(error));
        return 1;
    }
    const int status = bench::runBenchmarks();
    benchmark::Shutdown();
    if (keystrokeP99 >= 0)
        std::printf("keystroke to screen: p50 %.2f ms, p99 %.2f ms; target p99 <= %.0f ms: %s (load %.1f)\n",
                    keystrokeP50, keystrokeP99, kTargetP99Ms, keystrokeP99 <= kTargetP99Ms ? "met" : "missed",
                    loadAverage());
    return status;
}
