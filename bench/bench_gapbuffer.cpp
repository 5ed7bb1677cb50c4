// Replays real editing sessions through GapBuffer alone and reports the cost per edit.
//
// Run:  build/bench/bench_gapbuffer [TRACE_DIR] [--benchmark_... options]
// TRACE_DIR holds the *.json.gz traces ({"startContent", "endContent", "txns": [{"patches":
// [[position, deleteCount, insertText], ...]}]}, positions in code points). Without it, the
// first "data/editing-traces" or "shared/data/editing-traces" found in the source folder or
// one of its parents is used. The traces are read through "gzip -dc". Each replay is checked
// against the trace's final text; "time_per_edit" is the figure to watch.

#include "editor/model/GapBuffer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Edit {
    int32_t offset;
    int32_t length;
    std::u32string text;
};

struct Trace {
    std::u32string start;
    std::u32string end;
    std::vector<Edit> edits;
};

QString findTraceDir(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            return QString::fromLocal8Bit(argv[i]);
    QDir dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    do {
        for (const char *rel : {"data/editing-traces", "shared/data/editing-traces"})
            if (dir.exists(QLatin1String(rel)))
                return dir.filePath(QLatin1String(rel));
    } while (dir.cdUp());
    return {};
}

bool loadTrace(const QString &path, Trace &out, QString &error)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    if (!gzip.waitForFinished(-1) || gzip.exitCode() != 0) {
        error = QStringLiteral("gzip -dc failed: ") + QString::fromLocal8Bit(gzip.readAllStandardError());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(gzip.readAllStandardOutput(), &parseError);
    if (doc.isNull()) {
        error = parseError.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    out.start = root.value(QLatin1String("startContent")).toString().toStdU32String();
    out.end = root.value(QLatin1String("endContent")).toString().toStdU32String();
    for (const QJsonValue txn : root.value(QLatin1String("txns")).toArray())
        for (const QJsonValue patch : txn.toObject().value(QLatin1String("patches")).toArray()) {
            const QJsonArray p = patch.toArray();
            out.edits.push_back({p.at(0).toInt(), p.at(1).toInt(), p.at(2).toString().toStdU32String()});
        }
    return true;
}

void replay(GapBuffer &b, const Trace &t)
{
    b.setText(t.start);
    for (const Edit &e : t.edits)
        b.replace(e.offset, e.length, e.text);
}

void benchTrace(benchmark::State &state, const Trace *t)
{
    {
        GapBuffer check;
        replay(check, *t);
        if (check.getText(0, check.Length()) != t->end) {
            state.SkipWithError("the replay does not end with the trace's final text");
            return;
        }
    }
    for (auto _ : state) {
        GapBuffer b;
        replay(b, *t);
        benchmark::DoNotOptimize(b.Length());
    }
    const double edits = static_cast<double>(t->edits.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t->edits.size()));
    state.counters["edits"] = edits;
    // Seconds per edit; printed with its SI prefix ("13.7n" = 13.7 ns).
    state.counters["time_per_edit"] = benchmark::Counter(edits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QString dirPath = findTraceDir(argc, argv);
    const QStringList files = dirPath.isEmpty()
        ? QStringList()
        : QDir(dirPath).entryList({QStringLiteral("*.json.gz")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "No editing traces found; pass the folder that holds the *.json.gz files.\n");
        return 1;
    }

    static std::vector<Trace> traces(static_cast<std::size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        QString error;
        if (!loadTrace(QDir(dirPath).filePath(files[i]), traces[static_cast<std::size_t>(i)], error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(files[i]), qPrintable(error));
            return 1;
        }
        const QString name = QStringLiteral("GapBuffer/") + QString(files[i]).remove(QStringLiteral(".json.gz"));
        benchmark::RegisterBenchmark(name.toStdString().c_str(), benchTrace, &traces[static_cast<std::size_t>(i)])
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
