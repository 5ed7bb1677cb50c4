#pragma once
// Runs the registered benchmarks and turns a failed check into the exit status. A benchmark
// reports a wrong result (or input it cannot use) with SkipWithError; the run goes on with the
// others, and the program then exits with 1 instead of 0, so a script that runs the benches
// sees the failure and not only a line in the table.

#include <benchmark/benchmark.h>

#include <vector>

namespace bench {

// Passes everything on to the display reporter and notes the runs that ended in an error.
class FailureWatch : public benchmark::BenchmarkReporter {
public:
    explicit FailureWatch(benchmark::BenchmarkReporter *display = benchmark::CreateDefaultDisplayReporter())
        : display(display)
    {
    }

    bool failed() const { return failures > 0; }

    bool ReportContext(const Context &context) override { return display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.error_occurred)
                ++failures;
        display->ReportRuns(runs);
    }
    void Finalize() override { display->Finalize(); }

private:
    benchmark::BenchmarkReporter *display;
    int failures = 0;
};

// RunSpecifiedBenchmarks through a FailureWatch: 1 when a benchmark failed, else 0.
inline int runBenchmarks(benchmark::BenchmarkReporter *display = benchmark::CreateDefaultDisplayReporter())
{
    FailureWatch watch(display);
    benchmark::RunSpecifiedBenchmarks(&watch);
    return watch.failed() ? 1 : 0;
}

} // namespace bench
