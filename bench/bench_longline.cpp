// One very long line in the editor control: the system's C++ headers (as bench_editfield takes
// them) with their line ends turned into spaces and, every 1,000 characters or so, CJK letters
// and letters with combining marks put in, repeated and cut to 5,000,000 characters, in an
// offscreen CustomEditField of 800 x 600 with line numbers, DejaVu Sans Mono 12 and the
// bundled C++ definition ("editor", "viewer") or syntax "None" ("plain"), highlighted to
// completion first.
//
// Run:  build/bench/bench_longline [--benchmark_... options]
//
// Figures, each from a fresh process of this program per round (KOLVANE_BENCH_RUNS, 5 by
// default), min and median over the rounds:
// - "viewer_ctrl_end_ms", "editor_ctrl_end_ms": Ctrl+End with the caret at the start of the
//   line, in a read-only control and in an editable one: from posting the key (press and
//   release, through the event loop) to the end of the first paint pass after it.
// - "key_p50_ms", "key_max_ms": KOLVANE_BENCH_KEYS characters (20 by default) typed at the
//   end of the line in the editable control, each from posting it to the end of the first
//   paint pass after it; between keys the loop runs until the highlighter is done (untimed).
//   "key_cpu_p50_ms": the CPU time the process spent over the same stretch, which other
//   programs on the machine do not lengthen.
// - "open_ms": from setText to the end of the first paint after the highlighter finished (with
//   a definition) or after setText (plain); "qsci_open_ms" the same for a QsciScintilla with
//   its C++ lexer (or none), coloured whole (SCI_COLOURISE), when the bench was built with
//   QScintilla (libqscintilla2-qt6-dev); the ratio is reported beside it.
// - "click_p50_ms", "click_max_ms": a click at 8 places (KOLVANE_BENCH_CLICKS) across the
//   line (each scrolled into view first, untimed), from posting the press and release to the
//   end of the paint after it; "click_misses": clicks 2 px inside a character's left end whose caret is not before
//   that character by a fresh measurement of the line cut there (QFontMetricsF);
//   "caret_err_px": the largest distance of the caret's x at those places from that fresh
//   measurement.
// - After a key at the line's start ("start") and one at its middle ("middle"): "key_start_ms"
//   (and its CPU time), the key itself; "scroll_start_ms", the view scrolled near the line's
//   end and painted; "click_start_ms", a click there (and "click_start_miss",
//   "caret_start_err_px" as above); "end_start_ms", End after another key there. The same with
//   "middle".
// - "measured_ms": from setText to the last change of the longest line's width (the line is
//   measured in slices after the first paint); Ctrl+End and the keys come after it.
// - "key_first_ms": the first key at the end, beside the p50 and max of all.
// - "peak_mb": the process's peak resident memory once the line is measured (the peer's once
//   it is shown).
// - "load": the highest one-minute load average (/proc/loadavg) met.
// With KOLVANE_BENCH_BASELINE naming another build of this program (an earlier version, say),
// every round runs its editable probes too ("editor" and "plain"), alternating with this
// one's, and their figures are reported beside them ("base_" ones).
// Targets: Ctrl+End <= 100 ms, a key <= 16 ms, a click <= 16 ms, the caret within 0.5 px,
// open and whole highlight and measure (the later of open_ms and measured_ms) <= 1.5 x
// QScintilla's open; after a key at the start or middle, the scroll to the end, the click
// there and End <= 16 ms each. Checks: the caret ends at the end of the line
// and the view is scrolled to it; the typed text is at the end of the document. A failed
// check fails the run.

#include "CheckedRun.h"
#include "CppText.h"
#include "FreshRuns.h"
#include "LargeText.h"

#include "editor/field/CustomEditField.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/SpecialFolders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <sys/resource.h>

#ifdef KOLVANE_BENCH_QSCI
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype kLineCharacters = 5'000'000;
constexpr double kTargetCtrlEndMs = 100;
constexpr double kTargetKeyMs = 16;
const char *const kProbe = "--longline-probe";

int keyCount()
{
    const int n = qEnvironmentVariableIntValue("KOLVANE_BENCH_KEYS");
    return n > 0 ? n : 20;
}

const std::u32string &longLine()
{
    static const std::u32string text = [] {
        QByteArray bytes = bench::cppHeaders();
        bytes.replace('\r', ' ').replace('\n', ' ');
        QString line = QString::fromUtf8(bytes);
        // Letters from another font and letters with combining marks now and then.
        QString mixed;
        mixed.reserve(line.size() + line.size() / 50);
        for (qsizetype i = 0; i < line.size(); i += 1000) {
            mixed += line.mid(i, 1000);
            const qsizetype space = mixed.lastIndexOf(QLatin1Char(' '));
            if (space >= 0 && space >= mixed.size() - 100)
                mixed.insert(space + 1, QStringLiteral("\u6f22\u5b57\u304b\u306a cafe\u0301 n\u0303o "));
        }
        line = mixed;
        QString out;
        while (!line.isEmpty() && out.size() < kLineCharacters)
            out += line;
        std::u32string u = out.toStdU32String();
        if (u.size() > size_t(kLineCharacters))
            u.resize(size_t(kLineCharacters));
        return u;
    }();
    return text;
}

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class Field : public CustomEditField {
public:
    explicit Field(bool coloured)
    {
        setTextFont(QStringLiteral("DejaVu Sans Mono"));
        setTextSize(12);
        setDisplayLineNumbers(true);
        resize(800, 600);
        show();
        if (coloured)
            setSyntaxDefinition(bench::cppDefinition());
    }
    using CustomEditField::lines;
    using CustomEditField::XposForOffset;

    bool keyHandled = false;
    bool highlighting()
    {
        LineHighlighter *h = highLighter();
        return h && h->State() == fw::CooperativeThread::Running;
    }
    std::optional<std::chrono::steady_clock::time_point> shown;
    double shownCpuMs = 0;
    QEventLoop *waiting = nullptr;

    bool highlightToCompletion()
    {
        QEventLoop loop;
        bool done = false;
        const auto c = connect(this, &CustomEditField::HighlightingComplete, &loop, [&] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(c);
        return done;
    }
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // From posting the key to the end of the first paint after it was handled; nothing when
    // no paint came within a minute.
    std::optional<double> key(int key, Qt::KeyboardModifiers modifiers, const QString &text, double *cpuMs = nullptr)
    {
        shown.reset();
        keyHandled = false;
        QEventLoop loop;
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        waiting = &loop;
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = bench::processCpuMs();
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
        loop.exec();
        waiting = nullptr;
        if (!shown)
            return std::nullopt;
        if (cpuMs)
            *cpuMs = shownCpuMs - startCpu;
        return ms(*shown - start);
    }

    // From posting a click at p to the end of the first paint after it.
    std::optional<double> click(QPoint p)
    {
        shown.reset();
        keyHandled = false;
        QEventLoop loop;
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        waiting = &loop;
        const auto start = std::chrono::steady_clock::now();
        const QPointF global = mapToGlobal(QPointF(p));
        QCoreApplication::postEvent(
            this, new QMouseEvent(QEvent::MouseButtonPress, QPointF(p), global, Qt::LeftButton, Qt::LeftButton, {}));
        QCoreApplication::postEvent(
            this, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(p), global, Qt::LeftButton, Qt::NoButton, {}));
        loop.exec();
        waiting = nullptr;
        if (!shown)
            return std::nullopt;
        return ms(*shown - start);
    }
    // Untimed: the next paint.
    void paintedOnce()
    {
        shown.reset();
        keyHandled = true;
        QEventLoop loop;
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        waiting = &loop;
        update();
        loop.exec();
        waiting = nullptr;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        CustomEditField::keyPressEvent(event);
        keyHandled = true;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        CustomEditField::mouseReleaseEvent(event);
        keyHandled = true;
    }
    void paintEvent(QPaintEvent *event) override
    {
        CustomEditField::paintEvent(event);
        if (keyHandled && !shown) {
            shown = std::chrono::steady_clock::now();
            shownCpuMs = bench::processCpuMs();
            if (waiting)
                waiting->quit();
        }
    }
};

// The widths of text's first offsets[i] characters (offsets ascending), measured afresh with
// QFontMetricsF in the control's font, a tab as tabWidth spaces: the cut line in pieces that
// end after a space (the font shapes nothing across one), the last piece up to the cut.
std::vector<double> freshWidths(const std::u32string &text, const std::vector<int32_t> &offsets, int tabWidth)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    const QString tab(tabWidth, QLatin1Char(' '));
    const auto measure = [&](size_t from, size_t to) {
        QString piece = QString::fromUcs4(text.data() + from, qsizetype(to - from));
        piece.replace(QLatin1Char('\t'), tab);
        return metrics.horizontalAdvance(piece);
    };
    std::vector<double> widths;
    size_t start = 0;
    double sum = 0;
    for (const int32_t offset : offsets) {
        for (;;) {
            const size_t end = text.find(U' ', std::min(start + 2048, text.size()));
            if (end == std::u32string::npos || end + 1 > size_t(offset))
                break;
            sum += measure(start, end + 1);
            start = end + 1;
        }
        widths.push_back(sum + measure(start, size_t(offset)));
    }
    return widths;
}

bool combining(char32_t c)
{
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining;
}

// Places from the start to the end of text (8, or KOLVANE_BENCH_CLICKS), on a character that
// is neither blank nor a combining mark, nor followed by one.
std::vector<int32_t> clickTargets(const std::u32string &text)
{
    std::vector<int32_t> targets;
    const int32_t size = int32_t(text.size());
    const int count = std::max(2, qEnvironmentVariableIntValue("KOLVANE_BENCH_CLICKS") ?: 8);
    for (int i = 0; i < count; ++i) {
        int32_t j = std::min(size - 2, int32_t(int64_t(size - 2) * i / (count - 1)));
        while (j > 0
               && (combining(text[size_t(j)]) || combining(text[size_t(j) + 1]) || text[size_t(j)] == U' '
                   || text[size_t(j)] == U'\t'))
            --j;
        targets.push_back(j);
    }
    return targets;
}

// The process's peak resident memory so far, in MB.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

#ifdef KOLVANE_BENCH_QSCI
// The peer: QScintilla with its C++ lexer (or none), the same font, size and line numbers.
class Peer : public QsciScintilla {
public:
    std::optional<std::chrono::steady_clock::time_point> shown;
    QEventLoop *waiting = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QsciScintilla::paintEvent(event);
        if (!shown) {
            shown = std::chrono::steady_clock::now();
            if (waiting)
                waiting->quit();
        }
    }
};

int peerProbe(bool coloured)
{
    const std::u32string &text = longLine();
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    Peer peer;
    QsciLexerCPP lexer;
    lexer.setDefaultFont(font);
    lexer.setFont(font);
    peer.setFont(font);
    if (coloured)
        peer.setLexer(&lexer);
    peer.setMarginLineNumbers(0, true);
    peer.setMarginWidth(0, QStringLiteral("00000"));
    peer.resize(800, 600);
    peer.show();
    Field::settle();
    const QString qtext = QString::fromUcs4(text.data(), qsizetype(text.size()));
    peer.shown.reset();
    const auto start = std::chrono::steady_clock::now();
    peer.setText(qtext);
    peer.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    peer.viewport()->update();
    QEventLoop loop;
    QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
    peer.waiting = &loop;
    if (!peer.shown)
        loop.exec();
    peer.waiting = nullptr;
    if (!peer.shown) {
        std::printf("the peer did not paint\n");
        return 1;
    }
    bench::report("open_ms", ms(*peer.shown - start));
    bench::report("peak_mb", peakMb());
    if (peer.length() < int(text.size())) {
        std::printf("the peer does not hold the text\n");
        return 1;
    }
    return 0;
}
#endif

// One round in this process: prints its figures, or the reason and status 1. kind: "viewer"
// and "editor" with the C++ definition, "plain" an editor with syntax "None".
int probe(const char *kind)
{
    const bool editor = std::strcmp(kind, "viewer") != 0;
    const bool coloured = std::strcmp(kind, "plain") != 0;
    const std::u32string &text = longLine();
    if (text.empty() || !bench::cppDefinition()) {
        std::printf("no text or no definition\n");
        return 1;
    }
    Field field(coloured);
    field.setReadOnly(!editor);
    Field::settle();
    const auto opened = std::chrono::steady_clock::now();
    field.setText(text);
    if (coloured && !field.highlightToCompletion()) {
        std::printf("the highlighter did not finish the line\n");
        return 1;
    }
    field.paintedOnce();
    if (!field.shown) {
        std::printf("the opened line was not painted\n");
        return 1;
    }
    bench::report("open_ms", ms(*field.shown - opened));
    // Untimed: the line measured whole, which may go on in slices after the first paint; the
    // last change of its width tells when that was done.
    {
        auto last = std::chrono::steady_clock::now();
        const auto c = QObject::connect(&field, &CustomEditField::MaxLineLengthChanged, &field,
                                        [&] { last = std::chrono::steady_clock::now(); });
        while (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(500)
               && std::chrono::steady_clock::now() - opened < std::chrono::minutes(5))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QObject::disconnect(c);
        bench::report("measured_ms", ms(last - opened));
    }
    bench::report("peak_mb", peakMb());
    field.setSelStart(0);
    field.repaint();
    field.setFocus();
    Field::settle();
    const std::optional<double> end = field.key(Qt::Key_End, Qt::ControlModifier, QString());
    if (!end) {
        std::printf("Ctrl+End was not painted\n");
        return 1;
    }
    if (field.SelStart() != int32_t(text.size()) || field.ScrollPositionX() <= 0) {
        std::printf("Ctrl+End left the caret at %d, the view at x %d\n", field.SelStart(), field.ScrollPositionX());
        return 1;
    }
    bench::report("ctrl_end_ms", *end);
    if (!editor)
        return 0;
    Field::settle();
    std::vector<double> keys;
    std::vector<double> cpu;
    std::u32string typed;
    for (int i = 0; i < keyCount(); ++i) {
        const char32_t c = U"abc(x);"[i % 7];
        double cpuMs = 0;
        const std::optional<double> t =
            field.key(c < 0x80 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown), Qt::NoModifier,
                      QString::fromUcs4(&c, 1), &cpuMs);
        if (!t) {
            std::printf("a typed key was not painted\n");
            return 1;
        }
        keys.push_back(*t);
        cpu.push_back(cpuMs);
        typed += c;
        // Untimed: the highlighter's pass that the key started, when it outlived the paint.
        if (field.highlighting()) {
            QEventLoop loop;
            const auto c2 = QObject::connect(&field, &CustomEditField::HighlightingComplete, &loop, &QEventLoop::quit);
            QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
            loop.exec();
            QObject::disconnect(c2);
        }
        Field::settle();
    }
    const std::u32string result = field.Text();
    if (result.size() < typed.size() || result.compare(result.size() - typed.size(), typed.size(), typed) != 0) {
        std::printf("the typed text is not at the end of the line\n");
        return 1;
    }
    bench::report("key_first_ms", keys.front());
    std::sort(keys.begin(), keys.end());
    bench::report("key_p50_ms", keys[keys.size() / 2]);
    bench::report("key_max_ms", keys.back());
    std::sort(cpu.begin(), cpu.end());
    bench::report("key_cpu_p50_ms", cpu[cpu.size() / 2]);

    // Clicks 2 px inside the left end of characters across the line, each scrolled to first.
    const std::vector<int32_t> targets = clickTargets(result);
    const std::vector<double> fresh = freshWidths(result, targets, field.TabWidth());
    const auto line = field.lines()->getLine(0);
    std::vector<double> clicks;
    int misses = 0;
    double caretError = 0;
    // Each at another place of the control: two clicks at one place would be a double click.
    const auto clickAt = [&](int32_t j, double x, int i) -> std::optional<double> {
        field.setScrollPositionX(std::max(0, int(x) - 160 - 60 * (i % 8)));
        field.paintedOnce();
        Field::settle();
        int x0 = 0;
        int y0 = 0;
        field.XYAtCharPos(0, x0, y0);
        const std::optional<double> t = field.click(QPoint(x0 + int(x) + 2, y0 - field.TextHeight() / 2));
        if (t && field.SelStart() != j) {
            ++misses;
            if (qEnvironmentVariableIsSet("KOLVANE_BENCH_DEBUG"))
                std::fprintf(stderr, "miss: target %d at %.2f, caret %d, scroll %d, x0 %d, width %d\n", j, x,
                             field.SelStart(), field.ScrollPositionX(), x0, field.width());
        }
        return t;
    };
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::optional<double> t = clickAt(targets[i], fresh[i], int(i));
        if (!t) {
            std::printf("a click was not painted\n");
            return 1;
        }
        clicks.push_back(*t);
        caretError = std::max(caretError, std::abs(field.XposForOffset(*line, targets[i]) - line->indent - fresh[i]));
    }
    std::sort(clicks.begin(), clicks.end());
    bench::report("click_p50_ms", clicks[clicks.size() / 2]);
    bench::report("click_max_ms", clicks.back());
    bench::report("click_misses", misses);
    bench::report("caret_err_px", caretError);

    // A key at the line's start, and one at its middle: each then the view scrolled near the
    // end and a click there, and again with End (left out with KOLVANE_BENCH_EDITED_CLICK=0:
    // older builds take minutes for it).
    if (qEnvironmentVariable("KOLVANE_BENCH_EDITED_CLICK") == QLatin1String("0"))
        return 0;
    const auto keyAt = [&](int32_t at, const char *figure) -> bool {
        field.setSelStart(at);
        double cpuMs = 0;
        const std::optional<double> t = field.key(Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"), &cpuMs);
        if (!t) {
            std::printf("the key at %d was not painted\n", at);
            return false;
        }
        if (figure) {
            bench::report((QByteArray("key_") + figure + "_ms").constData(), *t);
            bench::report((QByteArray("key_") + figure + "_cpu_ms").constData(), cpuMs);
        }
        // Untimed: the highlighter's pass the key started.
        if (field.highlighting())
            field.highlightToCompletion();
        Field::settle();
        return true;
    };
    for (const char *place : {"start", "middle"}) {
        const QByteArray p(place);
        const auto at = [&] { return p == "start" ? 0 : int32_t(field.Text().size() / 2); };
        if (!keyAt(at(), place))
            return 1;
        const std::u32string edited = field.Text();
        const int32_t j = clickTargets(edited).back();
        const double x = freshWidths(edited, {j}, field.TabWidth()).front();
        const auto scrolled = std::chrono::steady_clock::now();
        field.setScrollPositionX(std::max(0, int(x) - 100));
        field.paintedOnce();
        bench::report(("scroll_" + p + "_ms").constData(), ms(std::chrono::steady_clock::now() - scrolled));
        int x0 = 0;
        int y0 = 0;
        field.XYAtCharPos(0, x0, y0);
        const std::optional<double> t = field.click(QPoint(x0 + int(x) + 2, y0 - field.TextHeight() / 2));
        if (!t) {
            std::printf("the click after the edit was not painted\n");
            return 1;
        }
        bench::report(("click_" + p + "_ms").constData(), *t);
        bench::report(("click_" + p + "_miss").constData(), field.SelStart() != j ? 1 : 0);
        bench::report(("caret_" + p + "_err_px").constData(), std::abs(field.XposForOffset(*line, j) - line->indent - x));
        // Another key there, then End: the caret's x at the line's end and the view scrolled to it.
        if (!keyAt(at(), nullptr))
            return 1;
        field.setScrollPositionX(0);
        field.paintedOnce();
        const std::optional<double> e = field.key(Qt::Key_End, Qt::NoModifier, QString());
        if (!e || field.SelStart() != int32_t(field.Text().size()) || field.ScrollPositionX() <= 0) {
            std::printf("End after the edit at the %s did not reach the line's end\n", place);
            return 1;
        }
        bench::report(("end_" + p + "_ms").constData(), *e);
    }
    return 0;
}

void BM_LongLine(benchmark::State &state)
{
    if (bench::cppHeaders().isEmpty() || !bench::cppDefinition()) {
        state.SkipWithError("no C++ headers under /usr/include/c++, or resources/CPP.lst does not load");
        return;
    }
    std::map<QByteArray, std::vector<double>> figures;
    double load = 0;
    const QString baseline = qEnvironmentVariable("KOLVANE_BENCH_BASELINE");
    for (auto _ : state) {
        for (int round = 0; round < bench::runCount(); ++round) {
            // The baseline's probes before this build's in odd rounds, after them in even ones.
            std::vector<std::pair<const char *, QString>> probes = {
                {"viewer", QString()}, {"editor", QString()}, {"plain", QString()}};
#ifdef KOLVANE_BENCH_QSCI
            probes.push_back({"qsci_editor", QString()});
            probes.push_back({"qsci_plain", QString()});
#endif
            if (!baseline.isEmpty()) {
                const std::vector<std::pair<const char *, QString>> base = {{"base_editor", baseline},
                                                                            {"base_plain", baseline}};
                probes.insert(round % 2 ? probes.begin() : probes.end(), base.begin(), base.end());
            }
            for (const auto &[kind, program] : probes) {
                load = std::max(load, bench::loadAverage());
                const QString argument = QString::fromLatin1(kind).remove(QStringLiteral("base_"));
                const bench::ProbeResult r = bench::runProbe({QString::fromLatin1(kProbe), argument},
                                                             QProcessEnvironment::systemEnvironment(), 1'800'000, program);
                if (!r.error.isEmpty()) {
                    state.SkipWithError(qPrintable(QString::fromLatin1(kind) + QStringLiteral(": ") + r.error));
                    return;
                }
                for (const auto &[name, value] : r.values)
                    figures[QByteArray(kind) + "_" + name].push_back(value);
            }
        }
        state.SetIterationTime(bench::medianOf(figures["editor_ctrl_end_ms"]) / 1e3);
    }
    for (const auto &[name, values] : figures) {
        state.counters[(name + "_min").toStdString()] = bench::minOf(values);
        state.counters[(name + "_med").toStdString()] = bench::medianOf(values);
    }
    state.counters["load"] = load;
    std::printf("\n5 MB line, %d fresh rounds (load %.2f, highest met)\n%-34s %12s %12s\n", bench::runCount(), load,
                "figure", "min", "median");
    for (const auto &[name, values] : figures)
        std::printf("%-34s %12.2f %12.2f\n", name.constData(), bench::minOf(values), bench::medianOf(values));
    const auto verdict = [](bool met) { return met ? "met" : "missed"; };
    const auto median = [&](const QByteArray &name) { return bench::medianOf(figures[name]); };
    for (const char *kind : {"editor", "plain"}) {
        const QByteArray k(kind);
        std::printf("%s: Ctrl+End <= %.0f ms: %s; key (first, p50, max) <= %.0f ms: %s; click (max) <= 16 ms: %s; "
                    "caret within 0.5 px: %s; clicks on the character: %s\n",
                    kind, kTargetCtrlEndMs, verdict(median(k + "_ctrl_end_ms") <= kTargetCtrlEndMs), kTargetKeyMs,
                    verdict(std::max({median(k + "_key_first_ms"), median(k + "_key_p50_ms"), median(k + "_key_max_ms")})
                            <= kTargetKeyMs),
                    verdict(median(k + "_click_max_ms") <= 16), verdict(median(k + "_caret_err_px") <= 0.5),
                    verdict(median(k + "_click_misses") == 0));
        std::printf("%s: the key at the start / middle <= 16 ms: %s / %s\n", kind,
                    verdict(median(k + "_key_start_ms") <= 16), verdict(median(k + "_key_middle_ms") <= 16));
        std::printf("%s: after a key at the start / middle: scroll to the end, click there, End <= 16 ms: %s / %s; "
                    "caret within 0.5 px and clicks on the character: %s\n",
                    kind,
                    verdict(std::max({median(k + "_scroll_start_ms"), median(k + "_click_start_ms"),
                                      median(k + "_end_start_ms")})
                            <= 16),
                    verdict(std::max({median(k + "_scroll_middle_ms"), median(k + "_click_middle_ms"),
                                      median(k + "_end_middle_ms")})
                            <= 16),
                    verdict(std::max(median(k + "_caret_start_err_px"), median(k + "_caret_middle_err_px")) <= 0.5
                            && median(k + "_click_start_miss") + median(k + "_click_middle_miss") == 0));
#ifdef KOLVANE_BENCH_QSCI
        const double peer = median("qsci_" + k + "_open_ms");
        // Whole: until the line is highlighted and measured to its end, which goes on after
        // the first paint; the peer lays it out whole before its first paint.
        std::vector<double> whole = figures[k + "_open_ms"];
        const std::vector<double> &measured = figures[k + "_measured_ms"];
        for (std::size_t i = 0; i < whole.size() && i < measured.size(); ++i)
            whole[i] = std::max(whole[i], measured[i]);
        const double wholeMs = bench::medianOf(whole);
        std::printf("%s: open to the first paint %.0f ms, QScintilla %.0f ms: %.2f x\n", kind, median(k + "_open_ms"),
                    peer, median(k + "_open_ms") / peer);
        std::printf("%s: open and whole highlight and measure %.0f ms (min %.0f), QScintilla %.0f ms (min %.0f): "
                    "%.2f x; target <= 1.5 x: %s\n",
                    kind, wholeMs, bench::minOf(whole), peer, bench::minOf(figures["qsci_" + k + "_open_ms"]),
                    wholeMs / peer, verdict(wholeMs <= 1.5 * peer));
#endif
    }
}

} // namespace

BENCHMARK(BM_LongLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
    if (argc > 2 && std::strcmp(argv[1], kProbe) == 0) {
#ifdef KOLVANE_BENCH_QSCI
        if (std::strncmp(argv[2], "qsci_", 5) == 0)
            return peerProbe(std::strcmp(argv[2], "qsci_editor") == 0);
#endif
        return probe(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    const int status = bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
