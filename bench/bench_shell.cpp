// The shell runner while a command prints without end and without line ends
// (`yes | tr -d '\n'`): each run is a fresh process (this program started again as a probe)
// that opens the real window on the offscreen platform, waits for the first output, and then
// for 4 s notes:
//   turn_ms   the longest turn of the event loop (the target is 100 ms at most);
//   shown_mb  how much output went through the view meanwhile, in MB.
// Min and median of 5 runs; "load" is the machine's one-minute load at the worst run.

#include "CheckedRun.h"
#include "FreshRuns.h"

#include "app/mSnippet.h"
#include "controls/LabelButton.h"
#include "framework/SpecialFolders.h"
#include "tests/support/ProcessMemory.h"
#include "windows/tools/winShellApp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTextDocument>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

const char *const kProbe = "--shell-probe";
constexpr int kWatchMs = 4000;

// Runs the event loop until done() holds; false after limitMs.
bool spinUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

int probe()
{
    fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
    mSnippet::Snippet.ShellCommand = QStringLiteral("yes | tr -d '\\n'");
    QPointer<winShellApp> w = winShellApp::instance();
    w->show();
    QTextDocument *document = w->txtResult->document();
    if (!spinUntil([&] { return !document->isEmpty(); }))
        return 1;
    // What the view received, counted as it comes (the view itself keeps only 1 MB).
    qint64 shown = 0;
    QObject::connect(document, &QTextDocument::contentsChange, document, [&](int, int, int added) { shown += added; });
    std::optional<testsupport::TurnGaps> turns;
    turns.emplace();
    QElapsedTimer watch;
    watch.start();
    spinUntil([&] { return watch.elapsed() >= kWatchMs; }, kWatchMs + 60000);
    const double longest = turns->longestMs();
    turns.reset();
    if (w->btnClose->isEnabled())
        return 1; // the command ended: nothing was measured
    bench::report("turn_ms", longest);
    bench::report("shown_mb", double(shown) / 1e6);
    w->close();
    return spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }) ? 0 : 1;
}

void BM_EndlessLineInShellWindow(benchmark::State &state)
{
    std::map<QByteArray, std::vector<double>> figures;
    double load = 0;
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run) {
            load = std::max(load, bench::loadAverage());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            const bench::ProbeResult r = bench::runProbe({QString::fromLatin1(kProbe)}, environment);
            if (!r.error.isEmpty()) {
                state.SkipWithError(qPrintable(r.error));
                return;
            }
            for (const auto &[name, value] : r.values)
                figures[name].push_back(value);
        }
        state.SetIterationTime(bench::medianOf(figures["turn_ms"]) / 1e3);
    }
    for (const auto &[name, values] : figures) {
        state.counters[(name + "_min").toStdString()] = bench::minOf(values);
        state.counters[(name + "_med").toStdString()] = bench::medianOf(values);
    }
    state.counters["load"] = load;
}
BENCHMARK(BM_EndlessLineInShellWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kProbe) == 0) {
        QApplication app(argc, argv);
        return probe();
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return bench::runBenchmarks();
}
