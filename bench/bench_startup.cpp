// Times the program's start: from launching the process to the main window painted with its
// snippet list filled, on a database of 10,000 snippets of about 2 KB in 50 categories (about
// 35 MB, like a real collection), with the start-up update check off. Every run is a new process (this program started again as a probe that
// runs the program's own start-up), so each is a cold start of the program; the database file
// stays in the system's file cache between runs. The probe then closes the main window and
// makes it again, which times a warm reopening (database, tree and list read again).
//
// The floor: a bare QMainWindow whose QTreeWidget lists the same rows, read by the same SELECT
// from the same encrypted file through the program's database module, in a fresh process as
// well, from launch to its first paint with the rows. Cold starts and floors alternate; both
// report min and median of the wall time from launch and of the process's CPU time (user +
// sys) at the paint, and the difference of the medians; "load" is the machine's load.
//
// The probes fail the run when the list does not hold every snippet.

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
#include <QMainWindow>
#include <QTreeWidget>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

const int kSnippets = 10000;
const int kCategories = 50;
const char *const kProbe = "--startup-probe";
const char *const kFloorProbe = "--floor-probe";

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the probe: the program's start-up, reporting the first paint of the filled list ----------

class PaintWatch : public QObject {
public:
    qint64 openedAt = 0;
    int reopened = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        winMain *w = winMain::existing();
        if (!w || watched != w->lstContinutFolder()->viewport())
            return false;
        const qint64 paintedAt = nowNs();
        const double cpu = bench::processCpuMs(); // before the count, which walks every row
        const int rows = w->lstContinutFolder()->rowCount();
        if (rows != kSnippets) {
            std::printf("rows %d\n", rows);
            std::fflush(stdout);
            std::_Exit(2);
        }
        if (reopened == 0) {
            std::printf("cold %lld\ncpu %.3f\n", static_cast<long long>(paintedAt), cpu);
        } else {
            std::printf("warm %lld\n", static_cast<long long>(paintedAt - openedAt));
            std::fflush(stdout);
            std::_Exit(0);
        }
        std::fflush(stdout);
        ++reopened;
        // Close and make the window again once this paint is over.
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                delete winMain::existing();
                openedAt = nowNs();
                winMain::instance()->Show();
            },
            Qt::QueuedConnection);
        return false;
    }
};

int probe(int argc, char **argv)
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

// ---- the floor: a bare window listing the same rows -------------------------------------------

class FloorWatch : public QObject {
public:
    QTreeWidget *tree = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && tree && watched == tree->viewport()) {
            const qint64 paintedAt = nowNs();
            const double cpu = bench::processCpuMs();
            if (tree->topLevelItemCount() != kSnippets) {
                std::printf("rows %d\n", tree->topLevelItemCount());
                std::fflush(stdout);
                std::_Exit(2);
            }
            std::printf("cold %lld\ncpu %.3f\n", static_cast<long long>(paintedAt), cpu);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

int floorProbe(int argc, char **argv, const QString &dbFolder)
{
    QApplication app(argc, argv);
    FloorWatch watch;
    app.installEventFilter(&watch);
    modBazaDeDate::DBInit(dbFolder);
    Database *db = modBazaDeDate::KolvaneDB.get();
    if (!db || !db->isConnected()) {
        std::printf("no database\n");
        return 3;
    }
    QMainWindow window;
    auto *tree = new QTreeWidget;
    tree->setColumnCount(2);
    tree->setRootIsDecorated(false);
    window.setCentralWidget(tree);
    window.resize(900, 600);
    const auto rows = db->select(QStringLiteral("SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax "
                                                "FROM tblSnippets ORDER BY tblSnippets.Name ASC"));
    QList<QTreeWidgetItem *> items;
    for (; rows && !rows->eof(); rows->moveNext())
        items << new QTreeWidgetItem(QStringList{rows->field(QStringLiteral("Name")).stringValue(),
                                                 rows->field(QStringLiteral("Syntax")).stringValue()});
    tree->addTopLevelItems(items);
    watch.tree = tree;
    window.show();
    app.exec();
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
    // the database itself, made and filled through the program's database module.
    bool make()
    {
        QDir().mkpath(config);
        QDir().mkpath(runtime);
        QDir().mkpath(dbFolder);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile prefs(config + QLatin1Char('/') + QString::fromLatin1(EasyPrefs::kBundleIdentifier));
        if (!prefs.open(QIODevice::WriteOnly))
            return false;
        prefs.write("dbLocation=" + dbFolder.toUtf8() + "\nsilentUpdate=false\n");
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

struct Figures {
    double cold = 0; // seconds from launch to the filled list painted
    double cpu = 0;  // the probe's CPU time then, in milliseconds
    double warm = 0; // seconds from making the window again to the list painted
    QString error;
};

Figures launch(bool floor = false)
{
    Figures f;
    QProcess process;
    process.setProcessEnvironment(home->environment());
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(floor ? QStringList{QString::fromLatin1(kFloorProbe), home->dbFolder}
                               : QStringList{QString::fromLatin1(kProbe)});
    const qint64 started = nowNs();
    process.start();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        f.error = QStringLiteral("the probe did not finish");
        return f;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("cold "))
            f.cold = double(line.mid(5).toLongLong() - started) / 1e9;
        else if (line.startsWith("cpu "))
            f.cpu = line.mid(4).toDouble();
        else if (line.startsWith("warm "))
            f.warm = double(line.mid(5).toLongLong()) / 1e9;
        else if (!line.isEmpty())
            f.error = QString::fromUtf8(line);
    }
    if (f.error.isEmpty() && (f.cold <= 0 || (!floor && f.warm <= 0)))
        f.error = QStringLiteral("the probe reported nothing (exit %1)").arg(process.exitCode());
    return f;
}

// One probe per iteration; the iteration's time is the figure named by which.
void timeProbes(benchmark::State &state, double Figures::*which)
{
    for (auto _ : state) {
        const Figures f = launch();
        if (!f.error.isEmpty()) {
            state.SkipWithError(qPrintable(f.error));
            return;
        }
        state.SetIterationTime(f.*which);
    }
}

void BM_StartupCold(benchmark::State &state)
{
    timeProbes(state, &Figures::cold);
}
BENCHMARK(BM_StartupCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReopenWarm(benchmark::State &state)
{
    timeProbes(state, &Figures::warm);
}
BENCHMARK(BM_ReopenWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Program and floor alternately, each a fresh process.
void BM_StartupVsFloor(benchmark::State &state)
{
    std::vector<double> cold, coldCpu, floor, floorCpu;
    double load = 0;
    for (auto _ : state) {
        for (int run = 0; run < 7; ++run) {
            load = std::max(load, bench::loadAverage());
            for (const bool isFloor : {false, true}) {
                const Figures f = launch(isFloor);
                if (!f.error.isEmpty()) {
                    state.SkipWithError(qPrintable((isFloor ? QStringLiteral("floor: ") : QString()) + f.error));
                    return;
                }
                (isFloor ? floor : cold).push_back(f.cold * 1e3);
                (isFloor ? floorCpu : coldCpu).push_back(f.cpu);
            }
        }
        state.SetIterationTime(bench::medianOf(cold) / 1e3);
    }
    state.counters["min_ms"] = bench::minOf(cold);
    state.counters["med_ms"] = bench::medianOf(cold);
    state.counters["cpu_min_ms"] = bench::minOf(coldCpu);
    state.counters["cpu_med_ms"] = bench::medianOf(coldCpu);
    state.counters["floor_min_ms"] = bench::minOf(floor);
    state.counters["floor_med_ms"] = bench::medianOf(floor);
    state.counters["floor_cpu_min_ms"] = bench::minOf(floorCpu);
    state.counters["floor_cpu_med_ms"] = bench::medianOf(floorCpu);
    state.counters["diff_med_ms"] = bench::medianOf(cold) - bench::medianOf(floor);
    state.counters["diff_cpu_med_ms"] = bench::medianOf(coldCpu) - bench::medianOf(floorCpu);
    state.counters["load"] = load;
}
BENCHMARK(BM_StartupVsFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kProbe) == 0)
        return probe(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], kFloorProbe) == 0)
        return floorProbe(argc, argv, QString::fromLocal8Bit(argv[2]));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    home.emplace();
    // KOLVANE_BENCH_KEEP_HOME=1 keeps the home and prints it, to run a probe by hand (as
    // HOME=... XDG_CONFIG_HOME=.../.config ... bench_startup --startup-probe) under a profiler.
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
