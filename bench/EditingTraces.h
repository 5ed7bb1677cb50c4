#pragma once
// Reading the editing traces that the text-model benchmarks replay, and the documents they
// replay them in.
//
// A trace folder holds *.json.gz files ({"startContent", "endContent", "txns": [{"patches":
// [[position, deleteCount, insertText], ...]}]}, positions in code points), read through
// "gzip -dc". The folder is the first command-line argument that is not an option; without
// one, the first "data/editing-traces" or "shared/data/editing-traces" found in the source
// folder or one of its parents.

#include "CheckedRun.h"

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
#include <iterator>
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

// One replay: a trace alone, or with fill characters of filler text before or after the
// trace's own text ("edits after the fill": every offset moves by fill). Shows how the cost
// of an edit depends on the size of the document around it.
struct Case {
    const Trace *trace;
    int32_t fill = 0;
    bool editsAfterFill = false;

    int32_t shift() const { return editsAfterFill ? fill : 0; }
    // The document the replay starts from, and the one it must end with.
    std::u32string startText() const { return withFill(trace->start); }
    std::u32string endText() const { return withFill(trace->end); }
    std::u32string withFill(const std::u32string &own) const;
};

// fill characters of source-like ASCII lines, the last one ending with a line feed.
inline std::u32string filler(int32_t fill)
{
    static const char32_t *const lines[] = {
        U"    for (int32_t i = 0; i < count; ++i)",
        U"        total += values[i] * weights[i];",
        U"",
        U"// Keeps the running sum in step with the table.",
        U"    if (total > limit) {",
        U"        report(QStringLiteral(\"over the limit: %1\").arg(total));",
        U"        return false;",
        U"    }",
        U"}",
        U"",
        U"bool Table::update(const Row &row)",
        U"{",
    };
    std::u32string text;
    text.reserve(static_cast<std::size_t>(fill) + 100);
    for (std::size_t i = 0; static_cast<int32_t>(text.size()) < fill; ++i)
        text.append(lines[i % std::size(lines)]).push_back(U'\n');
    text.resize(static_cast<std::size_t>(fill));
    if (!text.empty())
        text.back() = U'\n';
    return text;
}

inline std::u32string Case::withFill(const std::u32string &own) const
{
    if (fill == 0)
        return own;
    return editsAfterFill ? filler(fill) + own : own + filler(fill);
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

// The main of a trace benchmark: for each trace found, "<prefix>/<trace>" on the trace alone,
// then "<prefix>/<trace>/edits_before_1MB" and "/edits_after_1MB", and the same for 10 MB
// (10^6 and 10^7 characters of filler). Exits with 1 when a replay fails its check.
inline int runTraceBenchmarks(int argc, char **argv, const QString &prefix,
                              void (*replay)(benchmark::State &, const Case *))
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    static std::vector<Trace> all = loadTraces(argc, argv);
    if (all.empty())
        return 1;
    static std::vector<Case> cases;
    for (const Trace &t : all) {
        cases.push_back({&t});
        for (int32_t fill : {1'000'000, 10'000'000})
            for (bool after : {false, true})
                cases.push_back({&t, fill, after});
    }
    for (const Case &c : cases) {
        QString name = prefix + QLatin1Char('/') + c.trace->name;
        if (c.fill > 0)
            name += QStringLiteral("/edits_%1_%2MB").arg(c.editsAfterFill ? "after" : "before").arg(c.fill / 1'000'000);
        benchmark::RegisterBenchmark(name.toStdString().c_str(), replay, &c)->Unit(benchmark::kMillisecond);
    }
    const int status = bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}

} // namespace traces
