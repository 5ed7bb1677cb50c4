// One very long line in the editor control: the system's C++ headers (as bench_editfield takes
// them) with their line ends turned into spaces, repeated and cut to 5,000,000 characters, in
// an offscreen CustomEditField of 800 x 600 with line numbers, DejaVu Sans Mono 12 and the
// bundled C++ definition, highlighted to completion first.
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
// - "load": the highest one-minute load average (/proc/loadavg) met.
// With KOLVANE_BENCH_BASELINE naming another build of this program (an earlier version, say),
// every round runs its editable probe too, alternating with this one's, and the key figures of
// both are reported side by side ("base_" ones; a build without the CPU figure reports none).
// Targets: Ctrl+End <= 100 ms, a key <= 16 ms. Checks: the caret ends at the end of the line
// and the view is scrolled to it; the typed text is at the end of the document. A failed
// check fails the run.

#include "CheckedRun.h"
#include "CppText.h"
#include "FreshRuns.h"
#include "LargeText.h"

#include "editor/field/CustomEditField.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/SpecialFolders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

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
    Field()
    {
        setTextFont(QStringLiteral("DejaVu Sans Mono"));
        setTextSize(12);
        setDisplayLineNumbers(true);
        resize(800, 600);
        show();
        setSyntaxDefinition(bench::cppDefinition());
    }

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

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        CustomEditField::keyPressEvent(event);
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

// One round in this process: prints its figures, or the reason and status 1.
int probe(bool editor)
{
    const std::u32string &text = longLine();
    if (text.empty() || !bench::cppDefinition()) {
        std::printf("no text or no definition\n");
        return 1;
    }
    Field field;
    field.setReadOnly(!editor);
    field.setText(text);
    if (!field.highlightToCompletion()) {
        std::printf("the highlighter did not finish the line\n");
        return 1;
    }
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
    std::sort(keys.begin(), keys.end());
    bench::report("key_p50_ms", keys[keys.size() / 2]);
    bench::report("key_max_ms", keys.back());
    std::sort(cpu.begin(), cpu.end());
    bench::report("key_cpu_p50_ms", cpu[cpu.size() / 2]);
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
            // The baseline's editor probe before this build's in odd rounds, after it in even ones.
            std::vector<std::pair<const char *, QString>> probes = {{"viewer", QString()}, {"editor", QString()}};
            if (!baseline.isEmpty())
                probes.insert(round % 2 ? probes.begin() : probes.end(), {"base_editor", baseline});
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
    const double viewer = bench::medianOf(figures["viewer_ctrl_end_ms"]);
    const double editor = bench::medianOf(figures["editor_ctrl_end_ms"]);
    const double key = bench::medianOf(figures["editor_key_p50_ms"]);
    const auto verdict = [](bool met) { return met ? "met" : "missed"; };
    std::printf("5 MB line, %d fresh rounds, min / median: Ctrl+End viewer %.1f / %.1f ms, editor %.1f / %.1f ms; "
                "key at the end p50 %.2f / %.2f ms, max %.2f / %.2f ms (load %.2f)\n",
                bench::runCount(), bench::minOf(figures["viewer_ctrl_end_ms"]), viewer,
                bench::minOf(figures["editor_ctrl_end_ms"]), editor, bench::minOf(figures["editor_key_p50_ms"]), key,
                bench::minOf(figures["editor_key_max_ms"]), bench::medianOf(figures["editor_key_max_ms"]), load);
    std::printf("targets, on the medians: Ctrl+End <= %.0f ms: %s; key <= %.0f ms: %s\n", kTargetCtrlEndMs,
                verdict(std::max(viewer, editor) <= kTargetCtrlEndMs), kTargetKeyMs, verdict(key <= kTargetKeyMs));
    std::printf("key at the end, p50 of a round, min / median: %.2f / %.2f ms wall, %.2f / %.2f ms CPU; target <= %.0f "
                "ms: %s (load %.2f)\n",
                bench::minOf(figures["editor_key_p50_ms"]), key, bench::minOf(figures["editor_key_cpu_p50_ms"]),
                bench::medianOf(figures["editor_key_cpu_p50_ms"]), kTargetKeyMs, verdict(key <= kTargetKeyMs), load);
    if (!baseline.isEmpty()) {
        const auto &base = figures["base_editor_key_p50_ms"];
        std::printf("baseline %s, same rounds: key at the end p50 %.2f / %.2f ms wall", qPrintable(baseline),
                    bench::minOf(base), bench::medianOf(base));
        if (!figures["base_editor_key_cpu_p50_ms"].empty())
            std::printf(", %.2f / %.2f ms CPU", bench::minOf(figures["base_editor_key_cpu_p50_ms"]),
                        bench::medianOf(figures["base_editor_key_cpu_p50_ms"]));
        std::printf("; Ctrl+End %.1f / %.1f ms; target <= %.0f ms: %s\n", bench::minOf(figures["base_editor_ctrl_end_ms"]),
                    bench::medianOf(figures["base_editor_ctrl_end_ms"]), kTargetKeyMs,
                    verdict(bench::medianOf(base) <= kTargetKeyMs));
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
    if (argc > 2 && std::strcmp(argv[1], kProbe) == 0)
        return probe(std::strcmp(argv[2], "editor") == 0);
    benchmark::Initialize(&argc, argv);
    const int status = bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
