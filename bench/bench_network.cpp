// Every request the program reads, against a local server that sends a chunked answer without
// end as fast as the program takes it (tests/support/HostileHttpServer.h, Endless), with a cap of
// 16 MiB: the XML-RPC client, the update list on request, the check at start and the release
// notes. Each run is a fresh process (this program started again as a probe). Per caller:
//   after_cap_ms  from the moment the server had sent the cap's worth of body to the request's
//                 end (the program has read less than that then, so this bounds its delay);
//   growth_mb     the probe's peak resident size over its size before the request;
//   turn_ms       the longest turn of the event loop meanwhile.
// A last probe closes the release notes while their endless answer streams and reports the
// longest turn from the close to the window gone (the end must not wait for the network).
// Min and median of 5 runs each; "load" is the machine's load.

#include "CheckedRun.h"
#include "FreshRuns.h"

#include "app/EasyPrefs.h"
#include "app/modSetari.h"
#include "framework/Dialogs.h"
#include "online/Client.h"
#include "online/clsAutoUpdate.h"
#include "online/winUpdate.h"
#include "tests/support/HostileHttpServer.h"
#include "tests/support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include "tests/support/ProxyEnvironment.h"
#include <QPointer>
#include <QElapsedTimer>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char *const kProbe = "--network-probe";
constexpr qint64 kCap = 16 * 1024 * 1024;

// Runs the event loop until done() holds; false after 60 s.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

int probe(const QString &caller)
{
    testsupport::clearProxyEnvironment();
    fw::FakeDialogs dialogs;
    testsupport::HostileHttpServer endless(testsupport::HostileHttpServer::Endless);
    endless.mark = kCap;
    EasyPrefs::SetPrefString(QStringLiteral("webSite"), endless.url(QString()));
    clsAutoUpdate::limits().maxListBytes = kCap;
    clsAutoUpdate::limits().maxNotesBytes = caller == QLatin1String("close-notes") ? qint64(1) << 40 : kCap;
    clsAutoUpdate::limits().timeoutMs = 60000;
    XMLRPC::Client::limits() = {kCap, 30000, 120000};

    const qint64 start = testsupport::processStatusBytes("VmRSS");
    std::optional<testsupport::TurnGaps> turns;
    turns.emplace();
    bool ended = false;
    std::unique_ptr<XMLRPC::Client> client;
    if (caller == QLatin1String("xmlrpc")) {
        client = std::make_unique<XMLRPC::Client>();
        client->Error = [&](qint32, const QString &) { return ended = true; };
        client->RPCServer = endless.url(QStringLiteral("/xml-rpc.php"));
        auto message = std::make_shared<XMLRPC::Message>();
        message->MethodName = QStringLiteral("snippet.list");
        message->AddParam(QStringLiteral("key"));
        client->SendMessage(message);
        ended = spinUntil([&] { return ended; });
    } else if (caller == QLatin1String("update-list")) {
        // The check asks and returns; its answer comes from the event loop.
        clsAutoUpdate().CheckVersion();
        ended = spinUntil([&] { return dialogs.shown.size() == 1; });
    } else if (caller == QLatin1String("start-check")) {
        modSetari::Setari.SilentUpdate = true;
        modExtra::CheckForUpdates();
        ended = spinUntil([&] { return endless.closed >= 1; });
    } else if (caller == QLatin1String("notes")) {
        QPointer<winUpdate> w = winUpdate::instance();
        QObject::connect(w, &winUpdate::notesLoaded, [&] { ended = true; });
        ended = spinUntil([&] { return ended; });
    } else if (caller == QLatin1String("close-notes")) {
        QPointer<winUpdate> w = winUpdate::instance();
        w->show();
        if (!spinUntil([&] { return endless.bytesSent > 8 * 1024 * 1024; }))
            return 1;
        turns.emplace();
        w->close();
        ended = spinUntil([&] { return w.isNull(); }) && spinUntil([&] { return endless.closed >= 1; });
        QElapsedTimer settle;
        settle.start();
        spinUntil([&] { return settle.elapsed() > 200; });
        bench::report("turn_ms", turns->longestMs());
        return ended ? 0 : 1;
    }
    const qint64 endedNs = testsupport::HostileHttpServer::nowNs();
    if (!ended || endless.markPassedNs == 0)
        return 1;
    bench::report("after_cap_ms", double(endedNs - endless.markPassedNs) / 1e6);
    bench::report("growth_mb", double(testsupport::processStatusBytes("VmHWM") - start) / (1 << 20));
    bench::report("turn_ms", turns->longestMs());
    return 0;
}

void runCaller(benchmark::State &state, const char *caller)
{
    std::map<QByteArray, std::vector<double>> figures;
    double load = 0;
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run) {
            load = std::max(load, bench::loadAverage());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            const bench::ProbeResult r = bench::runProbe({QString::fromLatin1(kProbe), QString::fromLatin1(caller)}, environment);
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

void BM_EndlessXmlRpc(benchmark::State &state) { runCaller(state, "xmlrpc"); }
void BM_EndlessUpdateList(benchmark::State &state) { runCaller(state, "update-list"); }
void BM_EndlessStartCheck(benchmark::State &state) { runCaller(state, "start-check"); }
void BM_EndlessReleaseNotes(benchmark::State &state) { runCaller(state, "notes"); }
void BM_CloseStreamingNotes(benchmark::State &state) { runCaller(state, "close-notes"); }
BENCHMARK(BM_EndlessXmlRpc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EndlessUpdateList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EndlessStartCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EndlessReleaseNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CloseStreamingNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], kProbe) == 0) {
        QApplication app(argc, argv);
        return probe(QString::fromLatin1(argv[2]));
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return bench::runBenchmarks();
}
