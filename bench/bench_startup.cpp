// Times the program's start: from launching the process to the main window painted with its
// snippet list filled, on a database of 10,000 snippets of about 2 KB in 50 categories (about
// 35 MB, like a real collection), with the start-up update check off. Every run is a new
// process of the built kolvane program, so each is a cold start of the program; the database
// file stays in the system's file cache between runs. The paint is reported by the watch
// plugin (StartupWatch.cpp), which Qt loads into the started process.
//
// The floor: startup_floor, a small program of its own (Qt Widgets and SQLCipher only) whose
// main window lists the same categories and snippets, read from the same encrypted file with
// the same settings and statements, timed by the same plugin. Program and floor runs
// alternate; both report min and median of the wall time from launch and of the process's CPU
// time (user + sys) at the paint, with the ratio and the difference of the medians against
// the targets (at most 1.15 times the floor and at most 60 ms over it); "load" is the
// machine's load.
//
// KOLVANE_BENCH_BASE=<another kolvane executable> (an older build, say) adds it to the
// alternation against the same floor, so two builds are compared in the same run.
//
// A warm reopening is timed in this program started again as a probe: it runs the program's
// own start-up, then closes the main window and makes it again (database, tree and list read
// again).
//
// The runs fail when the painted list does not hold every snippet.

#include "CheckedRun.h"
#include "FreshRuns.h"

#include "app/App.h"
#include "app/Database.h"
#include "app/EasyPrefs.h"
#include "app/MainWindowHost.h"
#include "app/modBazaDeDate.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/winMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

const int kSnippets = 10000;
const int kCategories = 50;
const char *const kReopenProbe = "--reopen-probe";

// What the start must stay within, against the floor's median.
const double kTargetRatio = 1.15;
const double kTargetOverFloorMs = 60;

// ---- the reopening probe: the program's start-up, then the main window made again ---------------

class PaintWatch : public QObject {
public:
    qint64 openedAt = 0;
    bool reopened = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        winMain *w = winMain::existing();
        if (!w || watched != w->lstContinutFolder()->viewport())
            return false;
        const qint64 paintedAt = bench::monotonicNs();
        const int rows = w->lstContinutFolder()->rowCount();
        if (rows != kSnippets) {
            std::printf("rows %d\n", rows);
            std::fflush(stdout);
            std::_Exit(2);
        }
        if (reopened) {
            std::printf("warm %lld\n", static_cast<long long>(paintedAt - openedAt));
            std::fflush(stdout);
            std::_Exit(0);
        }
        reopened = true;
        // Close and make the window again once this paint is over.
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                delete winMain::existing();
                openedAt = bench::monotonicNs();
                winMain::instance()->Show();
            },
            Qt::QueuedConnection);
        return false;
    }
};

int reopenProbe(int argc, char **argv)
{
    App app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    PaintWatch watch;
    app.installEventFilter(&watch);
    MainWindowHost::setFactory([] { return winMain::instance(); });
    app.run();
    std::printf("no paint\n");
    return 3;
}

// ---- the runs -------------------------------------------------------------------------------

struct Home {
    QTemporaryDir dir;
    QString config = dir.filePath(QStringLiteral(".config"));
    QString runtime = dir.filePath(QStringLiteral("runtime"));
    QString dbFolder = dir.filePath(QStringLiteral("db"));

    // A preference file that names the database folder and turns the update check off, and
    // the database itself, made and filled through the program's database module. The file
    // says no Snipplr key is stored, as every file this version writes does: only the first
    // start over a file from an older version, which does not say, asks the credential store.
    bool make()
    {
        QDir().mkpath(config);
        QDir().mkpath(runtime);
        QDir().mkpath(dbFolder);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile prefs(config + QLatin1Char('/') + QString::fromLatin1(EasyPrefs::kBundleIdentifier));
        if (!prefs.open(QIODevice::WriteOnly))
            return false;
        prefs.write("dbLocation=" + dbFolder.toUtf8() + "\nsilentUpdate=false\nsnipplrKeyStored=false\n");
        prefs.close();

        modBazaDeDate::DBInit(dbFolder);
        Database *db = modBazaDeDate::KolvaneDB.get();
        if (!db || !db->isConnected() || !db->execute(QStringLiteral("BEGIN")))
            return false;
        for (int c = 1; c <= kCategories; ++c) {
            if (!db->execute(QStringLiteral("INSERT INTO tblCategories (Name, sID) VALUES (?, NULL)"),
                             {QStringLiteral("Category %1").arg(c)}))
                return false;
        }
        // About 2 KB of code per snippet.
        QString code;
        for (int k = 0; code.size() < 2000; ++k)
            code += QStringLiteral("for (int i%1 = 0; i%1 < n; ++i%1)\n    total += values[i%1] * weight(%1);\n").arg(k);
        for (int s = 0; s < kSnippets; ++s) {
            const QString stamp = QStringLiteral("2024-%1-%2 10:%3:00")
                                      .arg(1 + s % 12, 2, 10, QLatin1Char('0'))
                                      .arg(1 + s % 28, 2, 10, QLatin1Char('0'))
                                      .arg(s % 60, 2, 10, QLatin1Char('0'));
            if (!db->execute(QStringLiteral("INSERT INTO tblSnippets (CatID, Name, Content, Syntax, Tags, DateCreated, "
                                            "DateLastAccess) VALUES (?, ?, ?, 'C++', 'loop sum', ?, ?)"),
                             {1 + s % kCategories, QStringLiteral("Snippet number %1").arg(s), code, stamp, stamp}))
                return false;
        }
        const bool ok = db->commit();
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        return ok;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_DIRS"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        return env;
    }
};

std::optional<Home> home;

enum class Run { Program, Base, Floor, Reopen };

// The build compared with the program, when one is given.
QString baseExecutable()
{
    return qEnvironmentVariable("KOLVANE_BENCH_BASE");
}

struct Figures {
    double cold = 0; // milliseconds from launch to the filled list painted
    double cpu = 0;  // the process's CPU time then, in milliseconds
    double warm = 0; // milliseconds from making the window again to the list painted
    QString error;
};

Figures launch(Run run)
{
    Figures f;
    QProcessEnvironment env = home->environment();
    // The floor has no key of its own: both read the file with the one the bench made it with.
    env.insert(QStringLiteral("KOLVANE_DB_KEY"), QString::fromLatin1(modBazaDeDate::databaseKey()));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KOLVANE_WATCH_PLUGINS));
    QProcess process;
    switch (run) {
    case Run::Program:
    case Run::Base:
        process.setProgram(run == Run::Base ? baseExecutable() : QStringLiteral(KOLVANE_EXECUTABLE));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kolvanestartupwatch:SnippetListbox:%1").arg(kSnippets));
        break;
    case Run::Floor:
        process.setProgram(QStringLiteral(KOLVANE_FLOOR_EXECUTABLE));
        process.setArguments({QDir(home->dbFolder).filePath(QStringLiteral("kv2.db"))});
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kolvanestartupwatch:snippetList:%1").arg(kSnippets));
        break;
    case Run::Reopen:
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({QString::fromLatin1(kReopenProbe)});
        break;
    }
    process.setProcessEnvironment(env);
    const qint64 started = bench::monotonicNs();
    process.start();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        f.error = QStringLiteral("the probe did not finish");
        return f;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("cold "))
            f.cold = double(line.mid(5).toLongLong() - started) / 1e6;
        else if (line.startsWith("cpu "))
            f.cpu = line.mid(4).toDouble();
        else if (line.startsWith("warm "))
            f.warm = double(line.mid(5).toLongLong()) / 1e6;
        else if (!line.isEmpty())
            f.error = QString::fromUtf8(line);
    }
    if (f.error.isEmpty() && (run == Run::Reopen ? f.warm <= 0 : f.cold <= 0))
        f.error = QStringLiteral("the probe reported nothing (exit %1): %2")
                      .arg(process.exitCode())
                      .arg(QString::fromUtf8(process.readAllStandardError()).trimmed().right(300));
    if (!f.error.isEmpty() && run == Run::Floor)
        f.error = QStringLiteral("floor: ") + f.error;
    if (!f.error.isEmpty() && run == Run::Base)
        f.error = QStringLiteral("base: ") + f.error;
    return f;
}

// One probe per iteration; the iteration's time is the figure named by which.
void timeProbes(benchmark::State &state, Run run, double Figures::*which)
{
    for (auto _ : state) {
        const Figures f = launch(run);
        if (!f.error.isEmpty()) {
            state.SkipWithError(qPrintable(f.error));
            return;
        }
        state.SetIterationTime(f.*which / 1e3);
    }
}

void BM_StartupCold(benchmark::State &state)
{
    timeProbes(state, Run::Program, &Figures::cold);
}
BENCHMARK(BM_StartupCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReopenWarm(benchmark::State &state)
{
    timeProbes(state, Run::Reopen, &Figures::warm);
}
BENCHMARK(BM_ReopenWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Program and floor alternately (and the base build between them when given), each a fresh
// process; KOLVANE_BENCH_PAIRS sets how many rounds (21 by default, never fewer than 15).
void BM_StartupVsFloor(benchmark::State &state)
{
    const int pairs = std::max(15, qEnvironmentVariableIsSet("KOLVANE_BENCH_PAIRS")
                                       ? qEnvironmentVariableIntValue("KOLVANE_BENCH_PAIRS")
                                       : 21);
    std::vector<double> cold, coldCpu, floor, floorCpu, base, baseCpu;
    const bool withBase = !baseExecutable().isEmpty();
    std::vector<Run> order{Run::Program, Run::Floor};
    if (withBase)
        order.insert(order.begin() + 1, Run::Base);
    double load = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < pairs; ++pair) {
            load = std::max(load, bench::loadAverage());
            for (const Run run : order) {
                const Figures f = launch(run);
                if (!f.error.isEmpty()) {
                    state.SkipWithError(qPrintable(f.error));
                    return;
                }
                (run == Run::Floor ? floor : run == Run::Base ? base : cold).push_back(f.cold);
                (run == Run::Floor ? floorCpu : run == Run::Base ? baseCpu : coldCpu).push_back(f.cpu);
            }
        }
        state.SetIterationTime(bench::medianOf(cold) / 1e3);
    }
    const double median = bench::medianOf(cold), floorMedian = bench::medianOf(floor);
    const double ratio = median / floorMedian, over = median - floorMedian;
    state.counters["min_ms"] = bench::minOf(cold);
    state.counters["med_ms"] = median;
    state.counters["cpu_min_ms"] = bench::minOf(coldCpu);
    state.counters["cpu_med_ms"] = bench::medianOf(coldCpu);
    state.counters["floor_min_ms"] = bench::minOf(floor);
    state.counters["floor_med_ms"] = floorMedian;
    state.counters["floor_cpu_min_ms"] = bench::minOf(floorCpu);
    state.counters["floor_cpu_med_ms"] = bench::medianOf(floorCpu);
    state.counters["ratio_med"] = ratio;
    state.counters["diff_med_ms"] = over;
    state.counters["diff_cpu_med_ms"] = bench::medianOf(coldCpu) - bench::medianOf(floorCpu);
    state.counters["load"] = load;
    std::printf("start-up against the floor, %d runs each, load up to %.2f:\n"
                "  program: min %.1f ms, median %.1f ms (CPU min %.1f ms, median %.1f ms)\n"
                "  floor:   min %.1f ms, median %.1f ms (CPU min %.1f ms, median %.1f ms)\n"
                "  median ratio %.3f (target <= %.2f): %s; median difference %+.1f ms (target <= +%.0f ms): %s\n",
                pairs, load, bench::minOf(cold), median, bench::minOf(coldCpu), bench::medianOf(coldCpu),
                bench::minOf(floor), floorMedian, bench::minOf(floorCpu), bench::medianOf(floorCpu), ratio,
                kTargetRatio, ratio <= kTargetRatio ? "met" : "NOT met", over, kTargetOverFloorMs,
                over <= kTargetOverFloorMs ? "met" : "NOT met");
    if (withBase) {
        const double baseMedian = bench::medianOf(base);
        std::printf("  base:    min %.1f ms, median %.1f ms (CPU min %.1f ms, median %.1f ms), %s\n"
                    "  base's median ratio %.3f, difference %+.1f ms\n",
                    bench::minOf(base), baseMedian, bench::minOf(baseCpu), bench::medianOf(baseCpu),
                    qPrintable(baseExecutable()), baseMedian / floorMedian, baseMedian - floorMedian);
        state.counters["base_med_ms"] = baseMedian;
        state.counters["base_cpu_med_ms"] = bench::medianOf(baseCpu);
    }
    std::fflush(stdout);
}
BENCHMARK(BM_StartupVsFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kReopenProbe) == 0)
        return reopenProbe(argc, argv);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    home.emplace();
    // KOLVANE_BENCH_KEEP_HOME=1 keeps the home and prints it, to run a start by hand (as
    // HOME=... XDG_CONFIG_HOME=.../.config ... kolvane) under a profiler.
    if (qEnvironmentVariableIntValue("KOLVANE_BENCH_KEEP_HOME") == 1) {
        home->dir.setAutoRemove(false);
        std::fprintf(stderr, "home: %s\n", qPrintable(home->dir.path()));
    }
    if (!home->make()) {
        std::fprintf(stderr, "could not make the database\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    const int status = bench::runBenchmarks();
    home.reset();
    return status;
}
