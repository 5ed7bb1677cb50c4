// Opening a large text with a syntax definition, as the editor does it: the text goes into a
// GapBuffer, the LineManager cuts it into lines, the line table's "lines changed" message
// becomes a dirty run, and the background LineHighlighter works it off on its cooperative
// thread (lines on screen first) until it reports that it is done. The definition is
// resources/CPP.lst of the checkout, loaded once beforehand, as the program loads its syntax
// lists at start-up.
//
// Run:  build/bench/bench_highlight [FILE] [--benchmark_... options]
// FILE defaults to the system's C++ headers (the newest /usr/include/c++/<version>/bits/*.h,
// concatenated in name order). The text is measured as it is and, when smaller, repeated
// until it reaches 10 MB.
//
// Figures:
// - first pass: from setText to every line highlighted, on a freshly made model.
//   "MB_per_s" counts 10^6 bytes of UTF-8 text per second.
//   "peak_B_per_B" is the highest number of heap bytes the model (buffer, line table, lines,
//   segments and whatever the pass allocates meanwhile) held at once, per byte of UTF-8
//   text; "kept_B_per_B" what it still holds when the pass is over. Heap bytes are counted
//   by this program's own malloc family, which wraps glibc's and adds every block's usable
//   size plus its 8-byte chunk header, for every allocation of the process (Qt's and the
//   engine's included), so nothing the model allocates escapes the count.
// - first pass, fresh process: the 10 MB text written to a file as UTF-8, then, in a new
//   process of this program for each run (KOLVANE_BENCH_RUNS, 5 by default), from its bytes in
//   memory (decoded as the viewer and the editor decode a snippet's code) to every line
//   highlighted. "MB_per_s" by the probe's CPU time (user + sys; min and
//   median of "cpu_ms" beside it, and of "wall_ms"), "VmHWM_MB" the highest peak resident size
//   of a run, "load" the machine's load. "open_B_per_B" is what the buffer holds on the heap
//   right after the text is set, per byte of UTF-8 text, and "open_B_per_line" what the line
//   table then holds per line. KOLVANE_BENCH_OLD names an older build of this program: its
//   probes then run in turn with this one's, on the same file, and its figures ("old_...")
//   are given beside them with "speedup", the old median CPU time over this one's (and
//   "speedup_min" of the minima). With KOLVANE_BENCH_DIGEST set, each probe also reports a
//   digest of every line's segments, block marks, symbols and open context (by name), "digest_hi" and "digest_lo",
//   for comparing the results of two builds. A summary line at the end compares the speedup with the
//   1.5x this pass is meant to reach; a figure short of it is printed, not failed.
// - warm pass: every line highlighted again through the same highlighter (all lines marked
//   changed), segments and contexts replacing those of the first pass.
// - event-loop turns: the longest time between two firings of a 0 ms timer (so the longest
//   turn of the event loop) while the 10 MB text is highlighted ("first_ms"), and while,
//   after a line is typed at its top, it is highlighted again, every line marked changed
//   ("again_ms"), up to the end of the packing that follows; "moved_per_slice" is the most
//   packed segments one turn moved while the pool was made compact again.
// - first pass on text that does not repeat, fresh process: the first pass again, in a new
//   process for each run, over texts taken once: the C headers (/usr/include/*.h in name
//   order, about 3.5 MB) and the C++ headers (the default text, 3.6 MB) with
//   resources/CPP.lst, and Python's standard modules (/usr/lib/python3.<newest>/*.py in
//   name order, about 4.7 MB) with resources/Python.lst; the label names the text and the
//   definition. When kate-syntax-highlighter (KDE's syntax highlighting tools) is on PATH, it
//   is the peer: it highlights the same file with its own definition of the language ("C++",
//   "Python") into HTML on /dev/null, in turn with this program's probes; its CPU time less
//   that of the same call on an empty file (its start-up) is "kate_net_ms", and
//   "vs_kate" = kate_net_ms / cpu_ms, medians of the runs; target 1.5. With
//   KOLVANE_BENCH_OLD the older build runs these probes in turn as well ("old_cpu_*"); it must
//   have been built with this bench's source (an older probe takes no definition, and fails
//   the benchmark).
// - unclosed context: resources/HTML.lst over the 10 MB text whose first line is "<!--",
//   which never closes: the comment is carried over every line. First pass and a warm pass,
//   CPU time, beside the same on the text without that line ("ratio" = unclosed / normal).
//
// Before timing, one first pass is checked: every line must be reported highlighted, its
// segments must cover it in order without gaps and be those (and the open context that) the
// definition gives for the line's text when asked directly, line after line, and a warm pass
// must give the same again. The program exits with status 1 when a check fails, or when it
// has no text or no definition to check.

#include "CheckedRun.h"
#include "LargeText.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/MessageReceiver.h"
#include "editor/model/ModifiedLineRangeManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighter.h"
#include "editor/syntax/LineHighlighterOwner.h"
#include "framework/Dictionary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

// ---- Counting the heap ---------------------------------------------------------------------
//
// glibc lets a program replace its malloc family; these wrap glibc's own entry points and
// keep the bytes in use and their peak. Left out under AddressSanitizer, which brings its own.

#if defined(__SANITIZE_ADDRESS__)
#define KOLVANE_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOLVANE_OWN_HEAP 0
#endif
#endif
#ifndef KOLVANE_OWN_HEAP
#define KOLVANE_OWN_HEAP 1
#endif

#if KOLVANE_OWN_HEAP
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
}

namespace heap {
std::atomic<int64_t> inUse{0};
std::atomic<int64_t> peak{0};
constexpr bool counting = true;
// Off in the probes timed beside another program, which counts nothing: set before any
// block that would be freed later is counted.
bool off = false;

inline int64_t footprint(void *p)
{
    return p && !off ? int64_t(malloc_usable_size(p)) + int64_t(sizeof(size_t)) : 0;
}
inline void *added(void *p)
{
    if (p && !off) {
        const int64_t now = inUse.fetch_add(footprint(p), std::memory_order_relaxed) + footprint(p);
        int64_t high = peak.load(std::memory_order_relaxed);
        while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}
inline void removed(void *p)
{
    if (p)
        inUse.fetch_sub(footprint(p), std::memory_order_relaxed);
}
} // namespace heap

extern "C" {
void *malloc(size_t n) { return heap::added(__libc_malloc(n)); }
void *calloc(size_t n, size_t size) { return heap::added(__libc_calloc(n, size)); }
void free(void *p)
{
    if (!heap::off)
        heap::removed(p);
    __libc_free(p);
}
void *realloc(void *p, size_t n)
{
    if (heap::off)
        return __libc_realloc(p, n);
    // The old block's size is taken before it may be moved or freed.
    const int64_t before = heap::footprint(p);
    void *q = __libc_realloc(p, n);
    if (!q && n != 0)
        return nullptr; // the old block stays
    heap::inUse.fetch_sub(before, std::memory_order_relaxed);
    return heap::added(q);
}
void *memalign(size_t alignment, size_t n) { return heap::added(__libc_memalign(alignment, n)); }
void *aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void **out, size_t alignment, size_t n)
{
    void *p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void *valloc(size_t n) { return memalign(size_t(sysconf(_SC_PAGESIZE)), n); }
void *pvalloc(size_t n)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return memalign(page, (n + page - 1) / page * page);
}
}
#else
namespace heap {
std::atomic<int64_t> inUse{0};
std::atomic<int64_t> peak{0};
constexpr bool counting = false;
bool off = true;
} // namespace heap
#endif

namespace {

// ---- The text ----------------------------------------------------------------------------

using bench::kLargeBytes;
const char *const kPassProbe = "--first-pass-probe";

// The source repeated until it holds at least minimum bytes (the source itself for 0).
const QByteArray &textOfSize(qint64 minimum)
{
    static std::map<qint64, QByteArray> made;
    QByteArray &text = made[minimum];
    if (text.isEmpty())
        text = bench::repeated(bench::sourceBytes(), minimum);
    return text;
}

using bench::cppDefinition;

std::shared_ptr<HighlightDefinition> htmlDefinition()
{
    static std::shared_ptr<HighlightDefinition> definition = [] {
        auto d = std::make_shared<HighlightDefinition>();
        if (!d->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/HTML.lst"))))
            d.reset();
        return d;
    }();
    return definition;
}

// The longest turn of the event loop while it watches: the longest time between two firings
// of a 0 ms timer, which fires once in every turn.
class TurnWatch {
public:
    TurnWatch()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            if (watching)
                longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            watching = true;
        });
    }
    // Starts again from now.
    void start()
    {
        longest = 0;
        watching = false;
        timer.start();
    }
    double stop()
    {
        timer.stop();
        return longest;
    }

private:
    QTimer timer;
    std::chrono::steady_clock::time_point last;
    double longest = 0;
    bool watching = false;
};

// ---- The editor's part ---------------------------------------------------------------------

// What the editor control does when a text is opened: the line table's changed lines become
// a dirty run, the highlighter is made (which starts it) and its messages are taken; the first
// screenful of lines is on screen.
class Editor : public LineHighlighterOwner, public MessageReceiver {
public:
    explicit Editor(std::shared_ptr<HighlightDefinition> d) : definition(std::move(d))
    {
        MessageCenter::registerForMessage(this, fw::Variant(lines.get()));
    }
    ~Editor() override
    {
        MessageCenter::unregisterReceiver(this);
        if (highlighter)
            highlighter->Kill();
    }

    void open(const std::u32string &text)
    {
        const auto start = std::chrono::steady_clock::now();
        buffer->setText(text);
        lines->setText(buffer->Length());
        loaded = std::chrono::steady_clock::now() - start;
        highlight();
    }
    // Runs the highlighter and the event loop until the pass has ended.
    void highlight()
    {
        done = false;
        if (!highlighter) {
            highlighter = std::make_unique<LineHighlighter>(this, definition, changed, buffer, lines);
            highlighter->Priority = 10;
            MessageCenter::registerForMessage(this, fw::Variant(highlighter.get()));
        } else {
            highlighter->Run();
        }
        // The pass has ended when its code 0 arrives: the queue delivers it on this loop, after
        // the thread's body returned.
        if (!done)
            loop.exec();
    }

    std::shared_ptr<ModifiedLineRange> VisibleLineRange() override { return screen; }
    int32_t CaretLine() const override { return 0; }
    bool KeepEntireTextIndented() const override { return false; }
    bool IndentVisually() const override { return false; }
    int32_t LineCount() const override { return lines->Count(); }
    bool IsUndoing() const override { return false; }
    bool EnableLineFoldings() const override { return true; }
    void InvalidateLine(int32_t) override {}

    void receiveMessage(const std::shared_ptr<Message> &msg) override
    {
        const int64_t code = msg->Info(1).toInteger();
        if (msg->Sender() == fw::Variant(lines.get())) {
            if (code == 5) {
                changed->linesMoved(int32_t(msg->Info(2).toInteger()), int32_t(msg->Info(3).toInteger()));
                if (highlighter)
                    highlighter->linesMoved(int32_t(msg->Info(2).toInteger()), int32_t(msg->Info(3).toInteger()));
            }
            if (code == 2)
                changed->AddRange(std::make_shared<ModifiedLineRange>(int32_t(msg->Info(2).toInteger()),
                                                                      int32_t(msg->Info(3).toInteger())));
            return;
        }
        if (code == LineHighlighter::kLineHighlighted) {
            const auto line = size_t(msg->Info(2).toInteger());
            if (line >= reported.size())
                reported.resize(line + 1);
            reported[line] = true;
        }
        else if (code == LineHighlighter::kHighlightingDone) {
            done = true;
            loop.quit();
        }
    }

    // An edit as the editor makes it: buffer, line table, then highlighting.
    void edit(int32_t offset, int32_t length, const std::u32string &text)
    {
        buffer->replace(offset, length, text);
        lines->replace(offset, length, text);
    }
    // Runs the loop until the packing that follows a pass is over.
    void settle()
    {
        do
            QCoreApplication::processEvents();
        while (lines->PackedCompacting());
    }

    std::shared_ptr<HighlightDefinition> definition;
    std::shared_ptr<GapBuffer> buffer = std::make_shared<GapBuffer>();
    std::shared_ptr<LineManager> lines = std::make_shared<LineManager>(buffer, 4);
    std::shared_ptr<ModifiedLineRangeManager> changed = std::make_shared<ModifiedLineRangeManager>();
    std::shared_ptr<ModifiedLineRange> screen = std::make_shared<ModifiedLineRange>(0, 60);
    std::unique_ptr<LineHighlighter> highlighter;
    bool done = false;
    QEventLoop loop;
    std::chrono::steady_clock::duration loaded{}; // by open: buffer and line table filled
    std::vector<bool> reported; // by line index: reported highlighted at least once
};

// ---- The check -----------------------------------------------------------------------------

// A digest of every line's segments, block marks, symbols and open context, or an error.
struct Digest {
    uint64_t value = 1469598103934665603ull;
    QString error;
    void add(uint64_t v)
    {
        value ^= v;
        value *= 1099511628211ull;
    }
};

// byName: the open context by its name, which another build gives alike.
Digest digest(const Editor &e, bool byName = false)
{
    Digest d;
    for (int32_t i = 0; i < e.lines->Count(); ++i) {
        const std::shared_ptr<TextLine> line = e.lines->getLine(i);
        int32_t next = 0;
        const TextSegments &w = line->segments();
        for (int32_t k = 0; k < w.size(); ++k) {
            if (w.Offset(k) != next || w.Length(k) <= 0) {
                d.error = QStringLiteral("line %1: its segments leave a gap or are empty").arg(i);
                return d;
            }
            next = w.EndOffset(k);
            d.add(uint64_t(w.Offset(k)) << 32 | uint32_t(w.Length(k)));
            d.add(uint64_t(w.Type(k)) << 32 | w.TextColor(k));
            d.add(uint64_t(w.BackgroundColor(k)) << 4 | w.HasBackgroundColor(k) << 3 | w.Bold(k) << 2
                  | w.Italic(k) << 1 | w.Underline(k));
        }
        if (next != line->Length()) {
            d.error = QStringLiteral("line %1: its segments do not cover it").arg(i);
            return d;
        }
        d.add(uint64_t(line->isBlockStart) << 1 | uint64_t(line->isBlockEnd));
        if (line->LineSymbols)
            for (const auto &entry : *line->LineSymbols)
                d.add(qHash(entry.key.toString()) ^ qHash(entry.value.toString()) << 1);
        if (byName)
            d.add(line->Context ? std::hash<std::u32string>()(line->Context->Name) : 0);
        else
            d.add(reinterpret_cast<uintptr_t>(line->Context.get()));
    }
    return d;
}

QString check()
{
    Editor e(cppDefinition());
    const QByteArray &utf8 = textOfSize(0);
    e.open(QString::fromUtf8(utf8).toStdU32String());
    const auto reported = std::count(e.reported.begin(), e.reported.end(), true);
    if (reported != e.lines->Count() || int64_t(e.reported.size()) != e.lines->Count())
        return QStringLiteral("%1 of %2 lines were reported highlighted").arg(reported).arg(e.lines->Count());
    const Digest first = digest(e);
    if (!first.error.isEmpty())
        return first.error;
    // The definition asked directly, each line's text with one CR, its segment dropped again.
    std::shared_ptr<HighlightContext> open;
    for (int32_t i = 0; i < e.lines->Count(); ++i) {
        const std::shared_ptr<TextLine> line = e.lines->getLine(i);
        if (line->Length() == 0)
            continue;
        TextSegments expected;
        open = e.definition->Highlight(e.buffer->getText(line->StartOffset(), line->Length()) + U'\r', expected, open);
        expected.removeLast();
        const TextSegments &got = line->segments();
        bool same = expected.size() == got.size() && open == line->Context;
        for (int32_t k = 0; same && k < got.size(); ++k)
            same = expected.Offset(k) == got.Offset(k) && expected.Length(k) == got.Length(k)
                && expected.Type(k) == got.Type(k) && expected.TextColor(k) == got.TextColor(k)
                && expected.BackgroundColor(k) == got.BackgroundColor(k)
                && expected.HasBackgroundColor(k) == got.HasBackgroundColor(k) && expected.Bold(k) == got.Bold(k)
                && expected.Italic(k) == got.Italic(k) && expected.Underline(k) == got.Underline(k);
        if (!same)
            return QStringLiteral("line %1: not what the definition gives for its text").arg(i);
    }
    e.lines->MarkAllLinesAsChanged();
    e.highlight();
    const Digest again = digest(e);
    if (!again.error.isEmpty())
        return again.error;
    if (again.value != first.value)
        return QStringLiteral("a second pass gives other segments or contexts than the first");
    return {};
}

// ---- The benchmarks ------------------------------------------------------------------------

bool ready(benchmark::State &state, const QByteArray &utf8)
{
    return bench::ready(state, !utf8.isEmpty());
}

// A new editor with the text opened and highlighted: what the first pass times. Kept out of
// line so that a profiler can be pointed at it alone.
[[gnu::noinline]] std::unique_ptr<Editor> openEditor(const std::u32string &text)
{
    auto e = std::make_unique<Editor>(cppDefinition());
    e->open(text);
    return e;
}

void BM_FirstPass(benchmark::State &state)
{
    const QByteArray &utf8 = textOfSize(state.range(0));
    if (!ready(state, utf8))
        return;
    const std::u32string text = QString::fromUtf8(utf8).toStdU32String();
    double peak = 0;
    double kept = 0;
    double loading = 0;
    int32_t lineCount = 0;
    for (auto _ : state) {
        const int64_t before = heap::inUse.load();
        heap::peak.store(before);
        const auto start = std::chrono::steady_clock::now();
        auto e = openEditor(text);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        peak = double(heap::peak.load() - before);
        kept = double(heap::inUse.load() - before);
        lineCount = e->lines->Count();
        loading += std::chrono::duration<double>(e->loaded).count();
        e.reset();
    }
    const double bytes = double(utf8.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * utf8.size());
    state.counters["MB"] = bytes / 1e6;
    state.counters["lines"] = lineCount;
    // Of the time per pass, what setText took (buffer and line table).
    state.counters["setText_ms"] = loading * 1e3 / double(state.iterations());
    state.counters["MB_per_s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    if (heap::counting) {
        state.counters["peak_B_per_B"] = peak / bytes;
        state.counters["kept_B_per_B"] = kept / bytes;
    }
}

void BM_WarmPass(benchmark::State &state)
{
    const QByteArray &utf8 = textOfSize(state.range(0));
    if (!ready(state, utf8))
        return;
    Editor e(cppDefinition());
    e.open(QString::fromUtf8(utf8).toStdU32String());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        e.lines->MarkAllLinesAsChanged();
        e.highlight();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double bytes = double(utf8.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * utf8.size());
    state.counters["MB"] = bytes / 1e6;
    state.counters["MB_per_s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- The first pass in a fresh process --------------------------------------------------------

// The definition in file (resources/<file> of the checkout), loaded once per file; null when it
// does not load.
std::shared_ptr<HighlightDefinition> bundledDefinition(const QString &file)
{
    static std::map<QString, std::shared_ptr<HighlightDefinition>> loaded;
    auto &definition = loaded[file];
    if (!definition) {
        auto d = std::make_shared<HighlightDefinition>();
        if (d->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/") + file)))
            definition = d;
    }
    return definition;
}

// The probe: the file's first pass with the definition in definitionFile (CPP.lst when none is
// given); the heap counted unless off.
int passProbe(const QString &path, const QString &definitionFile)
{
    const auto definition = definitionFile.isEmpty() ? cppDefinition() : bundledDefinition(definitionFile);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !definition) {
        std::printf("cannot read the text or the definition\n");
        return 1;
    }
    QByteArray bytes = f.readAll();
    const double size = double(bytes.size());
    const int32_t expectedLines = int32_t(bytes.count('\n')) + 1;
    Editor e(definition);
    const double cpu0 = bench::processCpuMs();
    const qint64 wall0 = bench::monotonicNs();
    const int64_t heap0 = heap::inUse.load();
    // As the viewer and the editor take a snippet's code: decoded straight into the cells.
    e.buffer->setUtf8Text(bytes);
    const int64_t heap1 = heap::inUse.load();
    e.lines->setText(e.buffer->Length());
    const int64_t heap2 = heap::inUse.load();
    bytes = QByteArray(); // after the counts, which are the model's alone
    e.highlight();
    const double cpu1 = bench::processCpuMs();
    const qint64 wall1 = bench::monotonicNs();
    const auto reported = std::count(e.reported.begin(), e.reported.end(), true);
    if (e.lines->Count() != expectedLines || reported != expectedLines) {
        std::printf("%d lines, %d reported highlighted, of %d\n", e.lines->Count(), int(reported), expectedLines);
        return 1;
    }
    bench::report("cpu_ms", cpu1 - cpu0);
    bench::report("wall_ms", double(wall1 - wall0) / 1e6);
    bench::report("MB", size / 1e6);
    if (!definitionFile.isEmpty())
        bench::report("definition_taken", 1);
    bench::report("lines", expectedLines);
    if (heap::counting && !heap::off) {
        bench::report("open_B_per_B", double(heap1 - heap0) / size);
        bench::report("open_B_per_line", double(heap2 - heap1) / expectedLines);
    }
    bench::report("VmHWM_MB", bench::peakRssMB());
    if (qEnvironmentVariableIsSet("KOLVANE_BENCH_DIGEST")) {
        // After the figures: what every line was given, the same in any build.
        const Digest d = digest(e, true);
        if (!d.error.isEmpty()) {
            std::printf("%s\n", qPrintable(d.error));
            return 1;
        }
        bench::report("digest_hi", double(d.value >> 32));
        bench::report("digest_lo", double(d.value & 0xFFFFFFFFu));
    }
    return 0;
}

void BM_EventLoopTurns(benchmark::State &state)
{
    const QByteArray &utf8 = textOfSize(kLargeBytes);
    if (!ready(state, utf8))
        return;
    const std::u32string text = QString::fromUtf8(utf8).toStdU32String();
    double first = 0;
    double again = 0;
    int32_t moved = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Editor e(cppDefinition());
        e.buffer->setText(text);
        e.lines->setText(e.buffer->Length());
        TurnWatch watch;
        watch.start();
        e.highlight();
        e.settle();
        first = watch.stop();
        watch.start();
        e.edit(0, 0, U"// éditée\r\n");
        e.lines->MarkAllLinesAsChanged();
        e.highlight();
        e.settle();
        again = watch.stop();
        moved = e.lines->MostPackedMovedInASlice();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["MB"] = double(utf8.size()) / 1e6;
    state.counters["first_ms"] = first;
    state.counters["again_ms"] = again;
    state.counters["moved_per_slice"] = moved;
}

// CPU time of a first and a warm pass of the HTML definition over text.
double htmlPasses(const std::u32string &text)
{
    Editor e(htmlDefinition());
    const double cpu0 = bench::processCpuMs();
    e.open(text);
    e.settle();
    e.lines->MarkAllLinesAsChanged();
    e.highlight();
    e.settle();
    return bench::processCpuMs() - cpu0;
}

void BM_UnclosedContext(benchmark::State &state)
{
    const QByteArray &utf8 = textOfSize(kLargeBytes);
    if (!ready(state, utf8))
        return;
    if (!htmlDefinition()) {
        state.SkipWithError("resources/HTML.lst does not load");
        return;
    }
    const std::u32string normal = QString::fromUtf8(utf8).toStdU32String();
    const std::u32string unclosed = U"<!--\r\n" + normal;
    double plainMs = 0;
    double openMs = 0;
    for (auto _ : state) {
        plainMs = htmlPasses(normal);
        openMs = htmlPasses(unclosed);
        state.SetIterationTime(openMs / 1e3);
    }
    state.counters["MB"] = double(utf8.size()) / 1e6;
    state.counters["normal_ms"] = plainMs;
    state.counters["unclosed_ms"] = openMs;
    state.counters["ratio"] = plainMs > 0 ? openMs / plainMs : 0;
}

// The first pass in fresh processes of this build and, when KOLVANE_BENCH_OLD names one, of an
// older build, in turn; kept for the summary after the table.
struct FreshFigures {
    bench::ProbeSeries now;
    bench::ProbeSeries old;
    bool compared = false;
};
FreshFigures &freshFigures()
{
    static FreshFigures figures;
    return figures;
}
constexpr double kFreshSpeedupTarget = 1.5;

void BM_FirstPassFresh(benchmark::State &state)
{
    if (!ready(state, textOfSize(kLargeBytes)))
        return;
    const QString oldProgram = qEnvironmentVariable("KOLVANE_BENCH_OLD");
    FreshFigures &f = freshFigures();
    const QStringList arguments{QString::fromLatin1(kPassProbe), bench::largeFile().path()};
    for (auto _ : state) {
        f = {};
        f.compared = !oldProgram.isEmpty();
        // This build first, then the older one, run after run: the machine's load falls on both.
        for (int run = 0; run < bench::runCount(); ++run) {
            for (int which = 0; which < (f.compared ? 2 : 1); ++which) {
                bench::ProbeSeries &series = which == 0 ? f.now : f.old;
                series.load = std::max(series.load, bench::loadAverage());
                const bench::ProbeResult r =
                    bench::runProbe(arguments, QProcessEnvironment::systemEnvironment(), 300000,
                                    which == 0 ? QString() : oldProgram);
                if (!r.error.isEmpty()) {
                    state.SkipWithError(qPrintable((which ? QStringLiteral("old build: ") : QString()) + r.error));
                    return;
                }
                for (const auto &[name, value] : r.values)
                    series.values[name].push_back(value);
            }
        }
        state.SetIterationTime(f.now.median("cpu_ms") / 1e3);
    }
    const bench::ProbeSeries &runs = f.now;
    const double size = runs.last("MB");
    state.counters["MB"] = size;
    state.counters["MB_per_s"] = size / (runs.median("cpu_ms") / 1e3);
    state.counters["cpu_min_ms"] = runs.min("cpu_ms");
    state.counters["cpu_med_ms"] = runs.median("cpu_ms");
    state.counters["wall_min_ms"] = runs.min("wall_ms");
    state.counters["wall_med_ms"] = runs.median("wall_ms");
    state.counters["VmHWM_MB"] = runs.max("VmHWM_MB");
    state.counters["load"] = std::max(runs.load, f.old.load);
    if (heap::counting) {
        state.counters["open_B_per_B"] = runs.last("open_B_per_B");
        state.counters["open_B_per_line"] = runs.last("open_B_per_line");
    }
    if (f.compared) {
        state.counters["old_MB_per_s"] = f.old.last("MB") / (f.old.median("cpu_ms") / 1e3);
        state.counters["old_cpu_min_ms"] = f.old.min("cpu_ms");
        state.counters["old_cpu_med_ms"] = f.old.median("cpu_ms");
        state.counters["speedup"] = f.old.median("cpu_ms") / runs.median("cpu_ms");
        state.counters["speedup_min"] = f.old.min("cpu_ms") / runs.min("cpu_ms");
    }
}

// The fresh first pass, old and new, after the table.
void printFreshSummary()
{
    const FreshFigures &f = freshFigures();
    const bench::ProbeSeries &now = f.now;
    if (now.of("cpu_ms").empty())
        return;
    auto mbPerS = [](const bench::ProbeSeries &s, double ms) { return ms > 0 ? s.last("MB") / (ms / 1e3) : 0; };
    std::printf("\nFirst pass, fresh process, %.1f MB, %zu runs each (CPU time; load up to %.1f):\n",
                now.last("MB"), now.of("cpu_ms").size(), std::max(now.load, f.old.load));
    std::printf("  %-6s %10s %10s %12s %12s\n", "build", "min ms", "median ms", "MB/s (min)", "MB/s (med)");
    std::printf("  %-6s %10.1f %10.1f %12.2f %12.2f\n", "this", now.min("cpu_ms"), now.median("cpu_ms"),
                mbPerS(now, now.min("cpu_ms")), mbPerS(now, now.median("cpu_ms")));
    if (!f.compared) {
        std::printf("  (set KOLVANE_BENCH_OLD to an older bench_highlight to compare)\n");
        return;
    }
    const bench::ProbeSeries &old = f.old;
    std::printf("  %-6s %10.1f %10.1f %12.2f %12.2f\n", "old", old.min("cpu_ms"), old.median("cpu_ms"),
                mbPerS(old, old.min("cpu_ms")), mbPerS(old, old.median("cpu_ms")));
    const double median = old.median("cpu_ms") / now.median("cpu_ms");
    const double least = old.min("cpu_ms") / now.min("cpu_ms");
    std::printf("  speedup: %.2fx by the medians, %.2fx by the minima; target %.1fx: %s\n", median, least,
                kFreshSpeedupTarget, median >= kFreshSpeedupTarget ? "met" : "short");
}

// ---- The first pass on text that does not repeat, beside kate-syntax-highlighter -----------

// The C headers: /usr/include/*.h in name order (the C library's and the other packages' top
// level); empty when there are none.
QByteArray cHeaders()
{
    const QDir dir(QStringLiteral("/usr/include"));
    QByteArray text;
    for (const QString &name : dir.entryList({QStringLiteral("*.h")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += f.readAll();
    }
    return text;
}

// Python's standard modules: the newest /usr/lib/python3.<minor>/*.py, in name order; empty
// when there is none.
QByteArray pythonModules()
{
    QStringList versions = QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("python3.*")}, QDir::Dirs);
    if (versions.isEmpty())
        return {};
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    const QDir dir(QStringLiteral("/usr/lib/") + versions.last());
    QByteArray text;
    for (const QString &name : dir.entryList({QStringLiteral("*.py")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += f.readAll();
    }
    return text;
}

struct OnceText {
    const char *name;
    QByteArray (*bytes)();
    const char *definition; // resources/<definition>
    const char *kateSyntax; // the peer's definition of the same language
};
const OnceText kOnceTexts[] = {
    {"C headers once (/usr/include/*.h)", cHeaders, "CPP.lst", "C++"},
    {"C++ headers once", [] { return bench::sourceBytes(); }, "CPP.lst", "C++"},
    {"Python modules", pythonModules, "Python.lst", "Python"},
};

// The CPU time (user + sys) of program run with arguments, its output to /dev/null; < 0 when
// it could not run or failed.
double childCpuMs(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> args{program.toLocal8Bit()};
    for (const QString &a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct OnceFigures {
    QString label;
    double mb = 0;
    bench::ProbeSeries now, old;
    std::vector<double> kate; // net of its start-up
    bool compared = false;
};
std::vector<OnceFigures> &onceFigures()
{
    static std::vector<OnceFigures> figures;
    return figures;
}
constexpr double kKateTarget = 1.5;

void BM_FirstPassOnce(benchmark::State &state)
{
    const OnceText &t = kOnceTexts[state.range(0)];
    const QByteArray bytes = t.bytes();
    if (bytes.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("no text for ") + QString::fromLatin1(t.name)));
        return;
    }
    if (!bundledDefinition(QString::fromLatin1(t.definition))) {
        state.SkipWithError(qPrintable(QStringLiteral("resources/%1 does not load").arg(QString::fromLatin1(t.definition))));
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text"));
    QFile f(path);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the text to a file");
        return;
    }
    f.close();
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString kate = QStandardPaths::findExecutable(QStringLiteral("kate-syntax-highlighter"));
    const QString oldProgram = qEnvironmentVariable("KOLVANE_BENCH_OLD");
    // The heap is not counted in these probes, as the peer counts nothing.
    const QStringList arguments{QString::fromLatin1(kPassProbe), path, QString::fromLatin1(t.definition),
                                QStringLiteral("uncounted")};
    const auto kateArguments = [&](const QString &file) {
        return QStringList{QStringLiteral("-s"), QString::fromLatin1(t.kateSyntax), QStringLiteral("-o"),
                           QStringLiteral("/dev/null"), file};
    };
    OnceFigures fig;
    fig.label = QStringLiteral("%1, %2").arg(QString::fromLatin1(t.name), QString::fromLatin1(t.definition));
    fig.mb = double(bytes.size()) / 1e6;
    fig.compared = !oldProgram.isEmpty();
    for (auto _ : state) {
        for (int run = 0; run < bench::runCount(); ++run) {
            for (int which = 0; which < (fig.compared ? 2 : 1); ++which) {
                bench::ProbeSeries &series = which == 0 ? fig.now : fig.old;
                series.load = std::max(series.load, bench::loadAverage());
                const bench::ProbeResult r = bench::runProbe(arguments, QProcessEnvironment::systemEnvironment(),
                                                             300000, which == 0 ? QString() : oldProgram);
                if (!r.error.isEmpty()) {
                    state.SkipWithError(qPrintable((which ? QStringLiteral("old build: ") : QString()) + r.error));
                    return;
                }
                // An older probe would take its default definition for every text.
                if (!r.values.count("definition_taken")) {
                    state.SkipWithError("the old build's probe does not take a definition: build it with this bench's source");
                    return;
                }
                for (const auto &[name, value] : r.values)
                    series.values[name].push_back(value);
            }
            if (!kate.isEmpty()) {
                fig.now.load = std::max(fig.now.load, bench::loadAverage());
                const double whole = childCpuMs(kate, kateArguments(path));
                const double start = childCpuMs(kate, kateArguments(empty));
                if (whole < 0 || start < 0) {
                    state.SkipWithError("kate-syntax-highlighter failed");
                    return;
                }
                fig.kate.push_back(whole - start);
            }
        }
        state.SetIterationTime(fig.now.median("cpu_ms") / 1e3);
    }
    state.SetLabel(qPrintable(fig.label + (kate.isEmpty() ? QStringLiteral("; no kate-syntax-highlighter on PATH")
                                                          : QStringLiteral("; peer kate -s ") + QString::fromLatin1(t.kateSyntax))));
    state.counters["MB"] = fig.mb;
    state.counters["cpu_min_ms"] = fig.now.min("cpu_ms");
    state.counters["cpu_med_ms"] = fig.now.median("cpu_ms");
    state.counters["MB_per_s"] = fig.mb / (fig.now.median("cpu_ms") / 1e3);
    state.counters["load"] = std::max(fig.now.load, fig.old.load);
    if (!fig.kate.empty()) {
        state.counters["kate_net_min_ms"] = bench::minOf(fig.kate);
        state.counters["kate_net_med_ms"] = bench::medianOf(fig.kate);
        state.counters["vs_kate"] = bench::medianOf(fig.kate) / fig.now.median("cpu_ms");
    }
    if (fig.compared) {
        state.counters["old_cpu_min_ms"] = fig.old.min("cpu_ms");
        state.counters["old_cpu_med_ms"] = fig.old.median("cpu_ms");
    }
    onceFigures().push_back(std::move(fig));
}

void printOnceSummary()
{
    for (const OnceFigures &f : onceFigures()) {
        std::printf("\nFirst pass, fresh process, %s, %.1f MB, %zu runs (CPU time, min / median; load up to %.1f):\n",
                    qPrintable(f.label), f.mb, f.now.of("cpu_ms").size(), std::max(f.now.load, f.old.load));
        std::printf("  this build %.1f / %.1f ms\n", f.now.min("cpu_ms"), f.now.median("cpu_ms"));
        if (f.compared)
            std::printf("  old build  %.1f / %.1f ms (%.2fx by the medians)\n", f.old.min("cpu_ms"),
                        f.old.median("cpu_ms"), f.old.median("cpu_ms") / f.now.median("cpu_ms"));
        if (f.kate.empty()) {
            std::printf("  (no kate-syntax-highlighter on PATH: no peer)\n");
            continue;
        }
        const double ratio = bench::medianOf(f.kate) / f.now.median("cpu_ms");
        std::printf("  kate-syntax-highlighter, net of its start-up, %.1f / %.1f ms: this build %.2fx its speed; "
                    "target %.1fx: %s\n",
                    bench::minOf(f.kate), bench::medianOf(f.kate), ratio, kKateTarget, ratio >= kKateTarget ? "met" : "short");
        if (f.compared)
            std::printf("  old build %.2fx its speed\n", bench::medianOf(f.kate) / f.old.median("cpu_ms"));
    }
}

} // namespace

BENCHMARK(BM_FirstPassOnce)->DenseRange(0, 2)->ArgName("text")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPassFresh)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventLoopTurns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedContext)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPass)->Arg(0)->Arg(kLargeBytes)->ArgName("min_bytes")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_WarmPass)->Arg(0)->ArgName("min_bytes")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char **argv)
{
    if (argc > 4 && std::strcmp(argv[1], kPassProbe) == 0 && std::strcmp(argv[4], "uncounted") == 0)
        heap::off = true;
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], kPassProbe) == 0) {
        return passProbe(QString::fromLocal8Bit(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    if (!bench::prepare("bench_highlight", &argc, argv, check, [] { return textOfSize(kLargeBytes); }))
        return 1;
    const int status = bench::runBenchmarks();
    printFreshSummary();
    printOnceSummary();
    benchmark::Shutdown();
    return status;
}
