#include "tests/support/EventLoop.h"
#include "framework/CooperativeThread.h"
#include "framework/Exception.h"

#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using fw::CooperativeThread;

namespace {

class TestThread : public CooperativeThread {
public:
    explicit TestThread(std::function<void(TestThread &)> b) : body(std::move(b)) {}
    std::function<void(TestThread &)> body;

protected:
    void Event_Run() override { body(*this); }
};

// Sets its flag when destroyed: shows that a body's locals were unwound.
struct Guard {
    bool *flag;
    ~Guard() { *flag = true; }
};

void busy(std::chrono::microseconds d)
{
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// Deep frames with buffers of their own; at the bottom it throws, or yields (where a kill
// unwinds it).
int dig(int depth, bool throwAtBottom)
{
    volatile char buffer[256];
    buffer[0] = char(depth);
    if (depth == 0) {
        if (throwAtBottom)
            throw std::runtime_error("bottom");
        fw::Yield();
        return buffer[0];
    }
    return dig(depth - 1, throwAtBottom) + buffer[0];
}

// A frame left out of AddressSanitizer's instrumentation, as a library's are, over the stack
// that dig used: memset, which the sanitizer checks, finds stale poison there unless every
// switch and unwinding was accounted for.
[[gnu::no_sanitize_address, gnu::noinline]] int touchStack(std::size_t n)
{
    char buffer[64 * 1024];
    std::memset(buffer, 1, std::min(n, sizeof buffer));
    return buffer[n / 2];
}

using testsupport::spinFor;
using testsupport::spinUntil;

bool stopped(const CooperativeThread &t)
{
    return t.State() == CooperativeThread::NotRunning;
}

} // namespace

class TestCooperativeThread : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { CooperativeThread::unhandledExceptionHandler = nullptr; }

    // A long CPU-bound body that yields lets the GUI's timers fire while it runs, between
    // its steps.
    void guiStaysResponsive()
    {
        int steps = 0;
        bool done = false;
        QList<int> stepsAtTicks;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!done)
                stepsAtTicks << steps;
        });
        TestThread t([&](TestThread &) {
            for (; steps < 2000; ++steps) {
                busy(200us);
                fw::Yield();
            }
            done = true;
        });
        tick.start(10);
        t.Run();
        QVERIFY(spinUntil([&] { return stopped(t); }, 60000));
        tick.stop();
        QVERIFY(done);
        // Ticks served at several points inside the body, not only before or after it.
        QSet<int> inside;
        for (int at : stepsAtTicks)
            if (at > 0 && at < 2000)
                inside << at;
        QVERIFY2(inside.size() >= 5, qPrintable(QString::number(inside.size())));
    }

    void runsToTheEndAndAgain()
    {
        int passes = 0;
        TestThread t([&](TestThread &) {
            for (int i = 0; i < 20; ++i) {
                ++passes;
                busy(1ms);
                fw::Yield();
            }
        });
        QCOMPARE(t.Priority, 5);
        QCOMPARE(t.State(), CooperativeThread::NotRunning);
        t.Run();
        // The body starts on the event loop, not inside Run.
        QCOMPARE(t.State(), CooperativeThread::Running);
        QCOMPARE(passes, 0);
        QVERIFY_THROWS_EXCEPTION(fw::ThreadAlreadyRunningException, t.Run());
        QVERIFY(spinUntil([&] { return stopped(t); }));
        QCOMPARE(passes, 20);
        QCOMPARE(int(t.State()), 4);
        t.Run();
        QVERIFY(spinUntil([&] { return stopped(t); }));
        QCOMPARE(passes, 40);
    }

    void killUnwindsAndRunStartsAnew()
    {
        int starts = 0, passes = 0;
        bool unwound = false, pastLoop = false, finishSoon = false;
        TestThread t([&](TestThread &) {
            ++starts;
            Guard g{&unwound};
            while (!finishSoon) {
                ++passes;
                busy(1ms);
                fw::Yield();
            }
            pastLoop = true;
        });
        t.Kill(); // never ran: nothing happens
        QCOMPARE(t.State(), CooperativeThread::NotRunning);

        t.Run();
        QVERIFY(spinUntil([&] { return passes >= 10; }));
        QVERIFY(!unwound);
        t.Kill();
        // Unwound before Kill returns, so the caller may run it again at once.
        QVERIFY(unwound);
        QVERIFY(!pastLoop);
        QCOMPARE(t.State(), CooperativeThread::NotRunning);
        const int killedAt = passes;
        spinFor(30);
        QCOMPARE(passes, killedAt);

        unwound = false;
        t.Run();
        QVERIFY(spinUntil([&] { return passes > killedAt; }));
        QCOMPARE(starts, 2);
        finishSoon = true;
        QVERIFY(spinUntil([&] { return stopped(t); }));
        QVERIFY(pastLoop);

        // Killed after Run but before its body started: the body never runs.
        t.Run();
        t.Kill();
        spinFor(30);
        QCOMPARE(starts, 2);
        QCOMPARE(t.State(), CooperativeThread::NotRunning);
    }

    void killFromABody_data()
    {
        QTest::addColumn<bool>("fromOtherThread");
        QTest::newRow("itself") << false;
        QTest::newRow("another thread") << true;
    }
    void killFromABody()
    {
        QFETCH(bool, fromOtherThread);
        int reported = 0;
        CooperativeThread::unhandledExceptionHandler = [&](std::exception_ptr) { ++reported; };
        int passes = 0;
        bool unwound = false, afterKill = false, killerWentOn = false, unwoundWhenKillReturned = false;
        TestThread victim([&](TestThread &self) {
            Guard g{&unwound};
            for (int i = 0;; ++i) {
                ++passes;
                if (!fromOtherThread && i == 3) {
                    self.Kill();
                    afterKill = true;
                }
                busy(1ms);
                fw::Yield();
            }
        });
        TestThread killer([&](TestThread &) {
            while (passes < 8)
                fw::Yield();
            victim.Kill();
            unwoundWhenKillReturned = unwound;
            killerWentOn = true;
        });
        victim.Run();
        if (fromOtherThread)
            killer.Run();
        QVERIFY(spinUntil([&] { return stopped(victim) && stopped(killer); }));
        QVERIFY(unwound);
        QVERIFY(!afterKill);
        QCOMPARE(reported, 0);
        QCOMPARE(killerWentOn, fromOtherThread);
        QCOMPARE(unwoundWhenKillReturned, fromOtherThread);
        if (fromOtherThread)
            QVERIFY(passes >= 8);
        else
            QCOMPARE(passes, 4);
    }

    void destroyingAThreadUnwindsIt()
    {
        int passes = 0, starts = 0;
        bool unwound = false;
        auto body = [&](TestThread &) {
            ++starts;
            Guard g{&unwound};
            for (;;) {
                ++passes;
                busy(1ms);
                fw::Yield();
            }
        };
        auto t = std::make_unique<TestThread>(body);
        t->Run();
        QVERIFY(spinUntil([&] { return passes >= 10; }));
        t.reset();
        QVERIFY(unwound);
        const int at = passes;
        spinFor(20);
        QCOMPARE(passes, at);

        // Destroyed with its start still pending.
        t = std::make_unique<TestThread>(body);
        t->Run();
        t.reset();
        spinFor(20);
        QCOMPARE(starts, 1);
    }

    // Bodies that throw and catch inside themselves, that are killed deep in their calls and
    // that end leave their stacks clean (meaningful in the sanitizer build: no report).
    void stacksStayCleanAfterUnwinding()
    {
        volatile std::size_t n = 48 * 1024;
        int touched = 0, starts = 0;
        bool deep = false;
        auto catcher = [&](TestThread &) {
            for (int i = 0; i < 10; ++i) {
                try {
                    dig(64, true);
                } catch (const std::runtime_error &) {
                }
                touched += touchStack(n);
                fw::Yield();
            }
        };
        auto digger = [&](TestThread &) {
            ++starts;
            touched += touchStack(n);
            for (;;) {
                deep = true;
                dig(64, false);
            }
        };
        TestThread a(catcher), b(digger);
        for (int round = 0; round < 3; ++round) {
            a.Run();
            b.Run();
            QVERIFY(spinUntil([&] { return deep && stopped(a); }));
            b.Kill();
            deep = false;
        }
        QCOMPARE(starts, 3);
        QCOMPARE(touched, 33);
    }

    void exceptionReachesTheHandler_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::newRow("framework exception") << true;
        QTest::newRow("anything else") << false;
    }
    void exceptionReachesTheHandler()
    {
        QFETCH(bool, ours);
        int reported = 0;
        QString className;
        bool stoppedWhenReported = false;
        bool unwound = false;
        TestThread *tp = nullptr;
        CooperativeThread::unhandledExceptionHandler = [&](std::exception_ptr e) {
            ++reported;
            stoppedWhenReported = stopped(*tp);
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &x) {
                className = fw::exceptionClassName(x);
            } catch (int) {
                className = QStringLiteral("int");
            }
        };
        TestThread t([&](TestThread &) {
            Guard g{&unwound};
            busy(6ms);
            fw::Yield();
            if (ours)
                throw fw::NilObjectException(QStringLiteral("no editor"));
            throw 42;
        });
        tp = &t;
        t.Run();
        QVERIFY(spinUntil([&] { return stopped(t); }));
        QVERIFY(unwound);
        QCOMPARE(reported, 1);
        QVERIFY(stoppedWhenReported);
        QCOMPARE(className, ours ? QStringLiteral("NilObjectException") : QStringLiteral("int"));
    }

    void exceptionWithoutHandlerIsLogged()
    {
        TestThread t([](TestThread &) { throw fw::OutOfBoundsException(QStringLiteral("line 7")); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("OutOfBoundsException.*line 7"));
        t.Run();
        QVERIFY(spinUntil([&] { return stopped(t); }));
    }

    void yieldOutsideABodyReturnsAtOnce()
    {
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        int passes = 0;
        TestThread t([&](TestThread &) { ++passes; });
        t.Run();
        for (int i = 0; i < 100000; ++i)
            fw::Yield();
        QVERIFY(!fired);
        QCOMPARE(passes, 0);
        QVERIFY(spinUntil([&] { return stopped(t) && fired; }));
    }

    void twoThreadsInterleave()
    {
        QString log;
        auto body = [&](QChar c) {
            return [&log, c](TestThread &) {
                for (int i = 0; i < 30; ++i) {
                    log += c;
                    busy(1ms);
                    fw::Yield();
                }
            };
        };
        TestThread a(body(QLatin1Char('a'))), b(body(QLatin1Char('b')));
        a.Run();
        b.Run();
        QVERIFY(spinUntil([&] { return stopped(a) && stopped(b); }));
        QCOMPARE(log.count(QLatin1Char('a')), 30);
        QCOMPARE(log.count(QLatin1Char('b')), 30);
        int switches = 0;
        for (qsizetype i = 1; i < log.size(); ++i)
            switches += log[i] != log[i - 1];
        QVERIFY2(switches >= 4, qPrintable(log));
    }

    // Threads busy at once take one slice per turn between them: an event posted (a key, a
    // paint) waits behind at most one slice, whichever thread's, and each still gets its turns.
    // RunSliceNow counts as the turn's slice.
    void postedEventsWaitForOneSliceAtMost_data()
    {
        QTest::addColumn<bool>("sliceNow");
        QTest::newRow("timers") << false;
        QTest::newRow("a slice run on the spot") << true;
    }
    void postedEventsWaitForOneSliceAtMost()
    {
        QFETCH(bool, sliceNow);
        QString log; // a letter per pass of a body, '|' per posted event delivered
        auto body = [&](QChar c) {
            return [&log, c](TestThread &) {
                for (int i = 0; i < 40; ++i) {
                    log += c;
                    busy(1ms);
                    fw::Yield();
                }
            };
        };
        TestThread a(body(QLatin1Char('a'))), b(body(QLatin1Char('b')));
        QObject receiver;
        std::function<void()> post = [&] {
            QMetaObject::invokeMethod(&receiver, [&] {
                log += QLatin1Char('|');
                if (sliceNow && log.count(QLatin1Char('|')) % 3 == 0)
                    b.RunSliceNow(2);
                if (!stopped(a) || !stopped(b))
                    post();
            }, Qt::QueuedConnection);
        };
        a.Run();
        b.Run();
        post();
        QVERIFY(spinUntil([&] { return stopped(a) && stopped(b); }, 60000));
        QCOMPARE(log.count(QLatin1Char('a')), 40);
        QCOMPARE(log.count(QLatin1Char('b')), 40);
        // Between two deliveries: one run of a single letter at most.
        for (const QString &between : log.split(QLatin1Char('|'))) {
            int runs = 0;
            for (qsizetype i = 0; i < between.size(); ++i)
                runs += i == 0 || between[i] != between[i - 1];
            QVERIFY2(runs <= 1, qPrintable(log));
        }
        QVERIFY2(log.contains(QLatin1String("a|b")) || log.contains(QLatin1String("b|a")), qPrintable(log));
    }

    // Each slice is as long as Priority says when it starts (at least 1 ms); a change made
    // while the thread runs counts from the next slice on.
    void priorityScalesTheSlice_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("slice");
        QTest::newRow("default") << 5 << 5;
        QTest::newRow("high") << 10 << 10;
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -3 << 1;
    }
    void priorityScalesTheSlice()
    {
        QFETCH(int, priority);
        QFETCH(int, slice);
        int turns = 0; // event-loop turns of the GUI, to tell one slice from the next
        QTimer turn;
        connect(&turn, &QTimer::timeout, this, [&] { ++turns; });
        QList<int> first, later;
        TestThread t([&](TestThread &self) {
            const int start = turns;
            while (turns == start) {
                first << self.SliceMs();
                busy(100us);
                fw::Yield();
            }
            self.Priority = 7;
            const int changed = turns;
            while (turns == changed) {
                later << self.SliceMs();
                busy(100us);
                fw::Yield();
            }
            later << self.SliceMs();
        });
        t.Priority = priority;
        QCOMPARE(t.SliceMs(), 0);
        turn.start(0);
        t.Run();
        QVERIFY(spinUntil([&] { return stopped(t); }, 60000));
        QVERIFY(!first.isEmpty());
        QCOMPARE(QSet<int>(first.begin(), first.end()), QSet<int>{slice});
        // The slice under way when Priority changed keeps its length; the next is 7 ms.
        QCOMPARE(later.first(), slice);
        QCOMPARE(later.last(), 7);
    }

    // A body that runs an event loop of its own (a modal dialog, say): no other thread is
    // resumed inside it, a Yield from one of its handlers stays put, and the others go on
    // once it has ended.
    void nestedEventLoopInABody()
    {
        int otherPasses = 0, otherDuringNested = -1, afterNested = 0;
        bool nestedDone = false, handlerSwitched = false, handlerRan = false;
        TestThread other([&](TestThread &) {
            for (;;) {
                ++otherPasses;
                busy(200us);
                fw::Yield();
                if (nestedDone && ++afterNested >= 5)
                    break;
            }
        });
        TestThread withLoop([&](TestThread &) {
            busy(6ms);
            fw::Yield();
            const int before = otherPasses;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                busy(10ms);
                const int p = otherPasses;
                fw::Yield();
                handlerSwitched = otherPasses != p;
                handlerRan = true;
            });
            QTimer::singleShot(40, &loop, &QEventLoop::quit);
            loop.exec();
            otherDuringNested = otherPasses - before;
            nestedDone = true;
        });
        other.Run();
        withLoop.Run();
        QVERIFY(spinUntil([&] { return stopped(other) && stopped(withLoop); }));
        QVERIFY(handlerRan);
        QVERIFY(!handlerSwitched);
        QCOMPARE(otherDuringNested, 0);
        QCOMPARE(afterNested, 5);
    }
};

QTEST_MAIN(TestCooperativeThread)
#include "tst_cooperativethread.moc"
