// Replays real editing sessions through GapBuffer alone and reports the cost per edit, on
// the trace's own document and on documents pre-filled with 1 MB and 10 MB of text, the edits
// before or after the fill (see EditingTraces.h).
//
// Run:  build/bench/bench_gapbuffer [TRACE_DIR] [--benchmark_... options]
// The traces are found and read as EditingTraces.h says. Only the edits are timed, not
// loading the start text. Each replay's final text is checked against the trace's (with the
// fill around it); a wrong one fails the benchmark and the exit status. "time_per_edit" is
// the figure to watch.

#include "EditingTraces.h"

#include "editor/model/GapBuffer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using traces::Case;

void benchTrace(benchmark::State &state, const Case *c)
{
    const std::u32string start = c->startText();
    const int32_t shift = c->shift();
    std::unique_ptr<GapBuffer> b;
    for (auto _ : state) {
        state.PauseTiming();
        b.reset();
        b = std::make_unique<GapBuffer>();
        b->setText(start);
        state.ResumeTiming();
        for (const traces::Edit &e : c->trace->edits)
            b->replace(e.offset + shift, e.length, e.text);
        benchmark::DoNotOptimize(b->Length());
    }
    if (b->getText(0, b->Length()) != c->endText()) {
        state.SkipWithError("the replay does not end with the trace's final text");
        return;
    }
    traces::reportPerEdit(state, *c->trace);
}

} // namespace

int main(int argc, char **argv)
{
    return traces::runTraceBenchmarks(argc, argv, QStringLiteral("GapBuffer"), benchTrace);
}
