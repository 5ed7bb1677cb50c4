// Replays real editing sessions through GapBuffer and LineManager together, as the editor
// drives them: each edit goes to the buffer first, then to the line table with the same
// arguments, and a receiver takes the table's messages. Reports the cost per edit, on the
// trace's own document and on documents pre-filled with 1 MB and 10 MB of text, the edits
// before or after the fill (see EditingTraces.h).
//
// Run:  build/bench/bench_linemanager [TRACE_DIR] [--benchmark_... options]
// The traces are found and read as EditingTraces.h says. Only the edits are timed, not
// loading the start text. Each replay is checked afterwards: the final text must be the
// trace's (with the fill around it), and the table must equal a fresh scan of it; a failed
// check fails the benchmark and the exit status. "time_per_edit" is the figure to watch.

#include "EditingTraces.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/MessageReceiver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using traces::Case;

// Stands for the editor: looks at every message as the editor's handler would.
struct Receiver : MessageReceiver {
    int64_t sum = 0;
    void receiveMessage(const std::shared_ptr<Message> &msg) override { sum += msg->Info(1).toInteger(); }
};

struct Editor {
    std::shared_ptr<GapBuffer> buffer = std::make_shared<GapBuffer>();
    LineManager table{buffer, 4};
    Receiver receiver;

    Editor() { MessageCenter::registerForMessage(&receiver, fw::Variant(&table)); }

    void load(const std::u32string &text)
    {
        buffer->setText(text);
        table.setText(buffer->Length());
    }

    void replay(const Case &c)
    {
        const int32_t shift = c.shift();
        for (const traces::Edit &e : c.trace->edits) {
            buffer->replace(e.offset + shift, e.length, e.text);
            table.replace(e.offset + shift, e.length, e.text);
        }
    }
};

bool sameLines(const LineManager &a, const LineManager &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int32_t i = 0; i < a.Count(); ++i) {
        const auto x = a.getLine(i);
        const auto y = b.getLine(i);
        if (x->StartOffset() != y->StartOffset() || x->Length() != y->Length() || x->delimiterLength != y->delimiterLength)
            return false;
    }
    return true;
}

void benchTrace(benchmark::State &state, const Case *c)
{
    const std::u32string start = c->startText();
    std::unique_ptr<Editor> e;
    for (auto _ : state) {
        state.PauseTiming();
        e.reset();
        e = std::make_unique<Editor>();
        e->load(start);
        state.ResumeTiming();
        e->replay(*c);
        benchmark::DoNotOptimize(e->receiver.sum);
    }
    if (e->buffer->getText(0, e->buffer->Length()) != c->endText()) {
        state.SkipWithError("the replay does not end with the trace's final text");
        return;
    }
    LineManager fresh(e->buffer, 4);
    fresh.setText(e->buffer->Length());
    if (!sameLines(e->table, fresh)) {
        state.SkipWithError("the line table differs from a fresh scan of the final text");
        return;
    }
    traces::reportPerEdit(state, *c->trace);
}

} // namespace

int main(int argc, char **argv)
{
    return traces::runTraceBenchmarks(argc, argv, QStringLiteral("LineManager"), benchTrace);
}
