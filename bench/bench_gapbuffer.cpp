// Replays real editing sessions through GapBuffer alone and reports the cost per edit.
//
// Run:  build/bench/bench_gapbuffer [TRACE_DIR] [--benchmark_... options]
// The traces are found and read as EditingTraces.h says. Each replay is checked against the
// trace's final text; "time_per_edit" is the figure to watch.

#include "EditingTraces.h"

#include "editor/model/GapBuffer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using traces::Trace;

void replay(GapBuffer &b, const Trace &t)
{
    b.setText(t.start);
    for (const traces::Edit &e : t.edits)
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
    traces::reportPerEdit(state, *t);
}

} // namespace

int main(int argc, char **argv)
{
    return traces::runTraceBenchmarks(argc, argv, QStringLiteral("GapBuffer"), benchTrace);
}
