#pragma once
// What the editor benchmarks (bench_editfield, bench_highlight) share around their text: the
// text given on the command line or the C++ headers, the same repeated to the large size, the
// large text written to a file for the fresh processes, the figures of those processes, and
// the checks main makes before anything is timed.

#include "CppText.h"
#include "FreshRuns.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace bench {

// The size of the large text, in bytes of UTF-8.
constexpr qint64 kLargeBytes = 10'000'000;

// The file named on the command line (its first argument that is not an option); empty for
// the headers.
inline QString &textFile()
{
    static QString path;
    return path;
}

// The bytes of that file, or the headers; loaded once, empty when there are none.
inline const QByteArray &sourceBytes()
{
    static const QByteArray text = [] {
        if (textFile().isEmpty())
            return cppHeaders();
        QFile f(textFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return text;
}

// text repeated until it holds at least minimum bytes (text itself when it does already).
inline QByteArray repeated(const QByteArray &text, qint64 minimum)
{
    QByteArray out = text;
    while (!text.isEmpty() && out.size() < minimum)
        out += text;
    return out;
}

// The large text as a file, for the fresh processes.
class LargeFile {
public:
    bool write(const QByteArray &bytes)
    {
        dir.emplace();
        QFile f(path());
        return dir->isValid() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    QString path() const { return dir->filePath(QStringLiteral("large.cpp")); }

private:
    std::optional<QTemporaryDir> dir;
};

inline LargeFile &largeFile()
{
    static LargeFile file;
    return file;
}

// Fresh processes per figure: KOLVANE_BENCH_RUNS, 5 by default.
inline int runCount()
{
    const int n = qEnvironmentVariableIntValue("KOLVANE_BENCH_RUNS");
    return n > 0 ? n : 5;
}

// The figures of runCount() probes run with the same arguments: each name's values in run
// order ("launched_ns" the time each probe was started), the highest load met, or the first
// probe's error.
struct ProbeSeries {
    std::map<QByteArray, std::vector<double>> values;
    double load = 0;
    QString error;

    std::vector<double> of(const QByteArray &name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? std::vector<double>() : it->second;
    }
    double min(const QByteArray &name) const { return minOf(of(name)); }
    double median(const QByteArray &name) const { return medianOf(of(name)); }
    double max(const QByteArray &name) const
    {
        const std::vector<double> v = of(name);
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    }
    // The last run's value; 0 when none reported it.
    double last(const QByteArray &name) const
    {
        const std::vector<double> v = of(name);
        return v.empty() ? 0 : v.back();
    }
};

inline ProbeSeries runProbes(const QStringList &arguments)
{
    ProbeSeries s;
    for (int run = 0; run < runCount(); ++run) {
        s.load = std::max(s.load, loadAverage());
        const ProbeResult r = runProbe(arguments);
        if (!r.error.isEmpty()) {
            s.error = r.error;
            return s;
        }
        for (const auto &[name, value] : r.values)
            s.values[name].push_back(value);
        s.values["launched_ns"].push_back(double(r.launchedNs));
    }
    return s;
}

// A benchmark can run: it has its text and the definition; else it is failed with the reason.
inline bool ready(benchmark::State &state, bool hasText)
{
    if (!hasText) {
        state.SkipWithError("no text: give a file, or install the C++ headers under /usr/include/c++");
        return false;
    }
    if (!cppDefinition()) {
        state.SkipWithError("resources/CPP.lst does not load");
        return false;
    }
    return true;
}

// What main does before the benchmarks: takes their options, the text file from the command
// line, and checks that there is a text and the definition, that check() passes and that the
// large text (largeBytes()) is written. False, with the reason on stderr, when one fails.
inline bool prepare(const char *program, int *argc, char **argv, const std::function<QString()> &check,
                    const std::function<QByteArray()> &largeBytes)
{
    benchmark::Initialize(argc, argv);
    for (int i = 1; i < *argc; ++i)
        if (argv[i][0] != '-')
            textFile() = QString::fromLocal8Bit(argv[i]);
    QString error;
    if (sourceBytes().isEmpty())
        error = textFile().isEmpty() ? QStringLiteral("no C++ headers under /usr/include/c++")
                                     : QStringLiteral("cannot read ") + textFile();
    else if (!cppDefinition())
        error = QStringLiteral("resources/CPP.lst does not load");
    else
        error = check();
    if (error.isEmpty() && !largeFile().write(largeBytes()))
        error = QStringLiteral("cannot write the large text to a file");
    if (error.isEmpty())
        return true;
    std::fprintf(stderr, "%s: check failed: %s\n", program, qPrintable(error));
    return false;
}

} // namespace bench
