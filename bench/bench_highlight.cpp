// Highlights a large real C++ text with the bundled C++ definition, line by line through
// TextLine::Highlight as the background highlighter does: each line gets its segments,
// block marks and symbols, and the context left open at its end is handed to the next line.
//
// Run:  build/bench/bench_highlight [--benchmark_... options]
// The text is the system's C++ standard headers (the newest /usr/include/c++/<version>),
// concatenated in path order until at least 2 MB; the definition is resources/CPP.lst of
// the checkout. "MB_per_s" (10^6 bytes of UTF-8 text per second) is the figure to watch.

#include "CheckedRun.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightDefinition.h"

#include <benchmark/benchmark.h>

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr qint64 kMinimumBytes = 2'000'000;

QByteArray cppHeaders()
{
    QStringList versions = QDir(QStringLiteral("/usr/include/c++"))
                               .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (versions.isEmpty())
        return {};
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/include/c++/") + versions.last(), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QByteArray text;
    for (const QString &path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            text += f.readAll() + '\n';
        if (text.size() >= kMinimumBytes)
            break;
    }
    return text;
}

void BM_HighlightCppHeaders(benchmark::State &state)
{
    const QByteArray utf8 = cppHeaders();
    if (utf8.size() < kMinimumBytes) {
        state.SkipWithError("fewer than 2 MB of C++ headers under /usr/include/c++");
        return;
    }
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/CPP.lst")))) {
        state.SkipWithError("resources/CPP.lst does not load");
        return;
    }
    auto buffer = std::make_shared<GapBuffer>();
    const std::u32string text = QString::fromUtf8(utf8).toStdU32String();
    buffer->setText(text);
    LineManager lines(buffer, 4);
    lines.setText(int32_t(text.size()));

    for (auto _ : state) {
        std::shared_ptr<HighlightContext> open;
        for (int32_t i = 0; i < lines.Count(); ++i)
            open = lines.getLine(i)->Highlight(definition.get(), *buffer, open, definition->DefaultColor);
        benchmark::DoNotOptimize(open);
    }
    state.SetBytesProcessed(state.iterations() * utf8.size());
    state.counters["MB"] = double(utf8.size()) / 1e6;
    state.counters["lines"] = lines.Count();
    state.counters["MB_per_s"] = benchmark::Counter(double(utf8.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_HighlightCppHeaders)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
