// Replays real editing sessions through GapBuffer and LineManager together, as the editor
// drives them: each edit goes to the buffer first, then to the line table with the same
// arguments, and a receiver takes the table's messages. Reports the cost per edit.
//
// Run:  build/bench/bench_linemanager [TRACE_DIR] [--benchmark_... options]
// The traces are found and read as EditingTraces.h says. Before timing, each replay is
// checked: the final text must be the trace's, and the table must equal a fresh scan of it.
// "time_per_edit" is the figure to watch.

#include "EditingTraces.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/MessageReceiver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using traces::Trace;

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

    void replay(const Trace &t)
    {
        buffer->setText(t.start);
        table.setText(buffer->Length());
        for (const traces::Edit &e : t.edits) {
            buffer->replace(e.offset, e.length, e.text);
            table.replace(e.offset, e.length, e.text);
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

void benchTrace(benchmark::State &state, const Trace *t)
{
    {
        Editor check;
        check.replay(*t);
        if (check.buffer->getText(0, check.buffer->Length()) != t->end) {
            state.SkipWithError("the replay does not end with the trace's final text");
            return;
        }
        LineManager fresh(check.buffer, 4);
        fresh.setText(check.buffer->Length());
        if (!sameLines(check.table, fresh)) {
            state.SkipWithError("the line table differs from a fresh scan of the final text");
            return;
        }
    }
    for (auto _ : state) {
        Editor e;
        e.replay(*t);
        benchmark::DoNotOptimize(e.receiver.sum);
    }
    traces::reportPerEdit(state, *t);
}

} // namespace

int main(int argc, char **argv)
{
    return traces::runTraceBenchmarks(argc, argv, QStringLiteral("LineManager"), benchTrace);
}
