#pragma once
// Test helpers that watch the test process itself: how far its resident memory grew during a
// piece of work, and the longest turn of its event loop.
//
//     testsupport::MemoryGrowth growth;   // from now on
//     ... work ...
//     QVERIFY(growth.bytes() <= 2 * cap);
//
//     testsupport::TurnGaps turns;        // from now on, while the event loop runs
//     ... work ...
//     qInfo() << turns.longestMs();       // a figure to report, never to assert on

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <malloc.h>

namespace testsupport {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when unknown.
inline qint64 processStatusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The growth of the peak resident size over the resident size when made: freed memory goes
// back to the system first (else reusing it would not count) and the peak is reset
// (clear_refs 5) so that earlier work does not count.
class MemoryGrowth {
public:
    MemoryGrowth()
    {
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        resetWorked_ = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        start_ = processStatusBytes("VmRSS");
    }
    // False where the peak could not be reset (the figure then includes earlier peaks).
    bool measurable() const { return resetWorked_ && start_ > 0; }
    qint64 bytes() const { return processStatusBytes("VmHWM") - start_; }

private:
    bool resetWorked_ = false;
    qint64 start_ = 0;
};

// The longest gap between two runs of a 0 ms timer: the longest the event loop was kept from
// turning.
class TurnGaps {
public:
    TurnGaps()
    {
        clock_.start();
        QObject::connect(&tick_, &QTimer::timeout, &tick_, [this] {
            longest_ = qMax(longest_, clock_.nsecsElapsed() - last_);
            last_ = clock_.nsecsElapsed();
        });
        tick_.start(0);
    }
    double longestMs() const { return double(qMax(longest_, clock_.nsecsElapsed() - last_)) / 1e6; }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace testsupport
