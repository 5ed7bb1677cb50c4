#pragma once
// Reading the editing traces that the text-model benchmarks replay.
//
// A trace folder holds *.json.gz files ({"startContent", "endContent", "txns": [{"patches":
// [[position, deleteCount, insertText], ...]}]}, positions in code points), read through
// "gzip -dc". The folder is the first command-line argument that is not an option; without
// one, the first "data/editing-traces" or "shared/data/editing-traces" found in the source
// folder or one of its parents.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace traces {

struct Edit {
    int32_t offset;
    int32_t length;
    std::u32string text;
};

struct Trace {
    QString name; // the file name without ".json.gz"
    std::u32string start;
    std::u32string end;
    std::vector<Edit> edits;
};

inline QString findTraceDir(int argc, char **argv)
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

inline bool loadTrace(const QString &path, Trace &out, QString &error)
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
    out.name = QFileInfo(path).fileName().remove(QStringLiteral(".json.gz"));
    out.start = root.value(QLatin1String("startContent")).toString().toStdU32String();
    out.end = root.value(QLatin1String("endContent")).toString().toStdU32String();
    for (const QJsonValue txn : root.value(QLatin1String("txns")).toArray())
        for (const QJsonValue patch : txn.toObject().value(QLatin1String("patches")).toArray()) {
            const QJsonArray p = patch.toArray();
            out.edits.push_back({p.at(0).toInt(), p.at(1).toInt(), p.at(2).toString().toStdU32String()});
        }
    return true;
}

// Every trace of the folder named on the command line (or found), in file-name order; an
// empty list after a message on stderr when there is none or one cannot be read.
inline std::vector<Trace> loadTraces(int argc, char **argv)
{
    const QString dirPath = findTraceDir(argc, argv);
    const QStringList files = dirPath.isEmpty()
        ? QStringList()
        : QDir(dirPath).entryList({QStringLiteral("*.json.gz")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "No editing traces found; pass the folder that holds the *.json.gz files.\n");
        return {};
    }
    std::vector<Trace> traces(static_cast<std::size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        QString error;
        if (!loadTrace(QDir(dirPath).filePath(files[i]), traces[static_cast<std::size_t>(i)], error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(files[i]), qPrintable(error));
            return {};
        }
    }
    return traces;
}

// Counts the edits of one replay and prints the time per edit ("13.7n" = 13.7 ns).
inline void reportPerEdit(benchmark::State &state, const Trace &t)
{
    const double edits = static_cast<double>(t.edits.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.edits.size()));
    state.counters["edits"] = edits;
    state.counters["time_per_edit"] = benchmark::Counter(
        edits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The main of a trace benchmark: one benchmark "<prefix>/<trace>" per trace found.
inline int runTraceBenchmarks(int argc, char **argv, const QString &prefix,
                              void (*replay)(benchmark::State &, const Trace *))
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    static std::vector<Trace> all = loadTraces(argc, argv);
    if (all.empty())
        return 1;
    for (const Trace &t : all) {
        const QString name = prefix + QLatin1Char('/') + t.name;
        benchmark::RegisterBenchmark(name.toStdString().c_str(), replay, &t)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace traces
