#include "framework/CooperativeThread.h"

#include "framework/Exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace ctx = boost::context;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace fw {

std::function<void(std::exception_ptr)> CooperativeThread::unhandledExceptionHandler;

namespace {

// Thrown at a body's yield point to unwind it on Kill; never leaves the fiber.
struct ThreadKill {};

// Threads whose timer fired inside a body's nested event loop; resumed once control is back
// on the main loop.
thread_local std::vector<CooperativeThread *> t_deferred;

// One slice per event-loop turn, whichever thread's: after a slice the gate closes until the
// posted events queued by then (a key's paint among them) are delivered; threads whose timer
// fires meanwhile wait in t_gated, and the one that ran joins them last, so they take turns.
thread_local bool t_gateClosed = false;
thread_local std::vector<CooperativeThread *> t_gated;
thread_local CooperativeThread::SliceCounter t_slices = 0;
// Moves at every slice and every HoldSlices: the gate opens on an event posted after the last.
thread_local unsigned long long t_gateSerial = 0;
thread_local CooperativeThread *t_lastRan = nullptr;

// The end of a slice in the processor's time-stamp counter. A body yields once per line of a
// text, and reading the counter costs a third of reading the clock. Used only where the counter
// runs at one constant rate (the invariant counter, which the kernel's clock also reads), once
// its rate is measured against the clock over the first slices; until then, and anywhere
// else, the clock is read.
class SliceTicks {
public:
    // At the start of a slice of ms milliseconds: the counter's reading at its end, or 0 when
    // the clock must be read.
    uint64_t endOf(Clock::time_point now, int ms)
    {
#if defined(__x86_64__)
        if (!invariant_)
            return 0;
        const uint64_t ticks = __rdtsc();
        if (perMs_ == 0) {
            if (since_ == 0) {
                since_ = ticks;
                sinceTime_ = now;
                return 0;
            }
            const auto elapsed = std::chrono::duration<double, std::milli>(now - sinceTime_).count();
            // Measured over at least 50 ms, the rate is off by a few parts in a million. Over
            // a long while the machine may have slept meanwhile (the clock stops, the counter
            // need not): measured again then, as is a rate no processor runs at.
            if (elapsed < 50)
                return 0;
            const double rate = ticks > since_ ? double(ticks - since_) / elapsed : 0;
            if (elapsed > 2000 || rate < 1e5 || rate > 1e8) {
                since_ = ticks;
                sinceTime_ = now;
                return 0;
            }
            perMs_ = rate;
        }
        start_ = ticks;
        return ticks + uint64_t(perMs_ * ms);
#else
        (void)now;
        (void)ms;
        return 0;
#endif
    }
    // The slice that ends at end (a reading from endOf) is spent, or the clock must tell.
    bool spent(uint64_t end)
    {
#if defined(__x86_64__)
        const uint64_t ticks = __rdtsc();
        // A reading behind the slice's start (another core's counter) leaves it to the clock,
        // which is also read now and then whatever the counter says.
        return ticks >= end || ticks < start_ || ++unchecked_ % 64 == 0;
#else
        (void)end;
        return true;
#endif
    }

private:
    static bool invariantCounter()
    {
#if defined(__x86_64__)
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000007u)
            return false;
        __get_cpuid(0x80000007u, &a, &b, &c, &d);
        if ((d & (1u << 8)) == 0)
            return false;
        // The kernel's clock reads the counter only when it found it in step on every core.
        QFile source(QStringLiteral("/sys/devices/system/clocksource/clocksource0/current_clocksource"));
        return source.open(QIODevice::ReadOnly) && source.readAll().trimmed() == "tsc";
#else
        return false;
#endif
    }
    bool invariant_ = invariantCounter();
    double perMs_ = 0;
    uint64_t since_ = 0;
    Clock::time_point sinceTime_;
    uint64_t start_ = 0;
    uint32_t unchecked_ = 0;
};

SliceTicks &sliceTicks()
{
    thread_local SliceTicks ticks;
    return ticks;
}

// Below the paint requests', so a turn's paints come before the gate opens.
constexpr int kGatePriority = Qt::LowEventPriority - 1;

// The gate's event; it opens the gate only when no slice ran since it was posted, or it would
// let the next slice in before the paints that slice asked for.
struct GateEvent : QEvent {
    explicit GateEvent(CooperativeThread::SliceCounter at) : QEvent(QEvent::User), at(at) {}
    CooperativeThread::SliceCounter at;
};

void postGate();

struct Gate : QObject {
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (static_cast<GateEvent *>(e)->at != t_gateSerial) {
            postGate();
            return true;
        }
        t_gateClosed = false;
        // Timers started together fire in the order started: the one that ran last goes last.
        std::vector<CooperativeThread *> waiting = std::exchange(t_gated, {});
        std::stable_partition(waiting.begin(), waiting.end(), [](CooperativeThread *t) { return t != t_lastRan; });
        for (CooperativeThread *t : waiting)
            CooperativeThread::gateOpened(t);
        return true;
    }
};

void postGate()
{
    // Lives as long as the thread; never deleted, so a late event finds it.
    thread_local Gate *gate = new Gate;
    QCoreApplication::postEvent(gate, new GateEvent(t_gateSerial), kGatePriority);
}

void closeGate()
{
    if (t_gateClosed || !QCoreApplication::instance())
        return;
    t_gateClosed = true;
    postGate();
}

int currentLoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Where a stack lies. AddressSanitizer must be told of every switch between the main stack
// and a body's, or it takes the body's frames for the main stack's: a throw in a body then
// leaves the frames it unwinds poisoned, and later calls there are reported as stack errors.
// (Boost.Context announces switches itself only in its ucontext variant, which the installed
// library is not built for.) The library's own short visit to a new stack while making the
// fiber runs none of our code and throws nothing, so it goes unannounced.
struct StackBounds {
    const void *bottom = nullptr;
    std::size_t size = 0;
};

// Just before leaving the running stack for `to`. The leaving stack's fake frames (those of
// stack-use-after-return checking) are kept in *keep; a null keep says the stack is done.
inline void beforeSwitch([[maybe_unused]] void **keep, [[maybe_unused]] const StackBounds &to)
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_start_switch_fiber(keep, to.bottom, to.size);
#endif
}

// First thing on arriving on a stack: kept are the fake frames it left with (null on its
// first entry); *from receives the stack that was left.
inline void afterSwitch([[maybe_unused]] void *kept, [[maybe_unused]] StackBounds *from)
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_finish_switch_fiber(kept, from ? &from->bottom : nullptr, from ? &from->size : nullptr);
#endif
}

// Stacks of bodies that ended, kept for the next body: a pass of a thread is short and
// frequent (the highlighter runs one per keystroke), and mapping and unmapping a stack each
// time costs more than the pass. Bodies run on the thread that owns their timers.
constexpr std::size_t kSpareStacks = 4;
struct SpareStacks {
    std::vector<ctx::stack_context> stacks;
    SpareStacks() { stacks.reserve(kSpareStacks); }
    ~SpareStacks()
    {
        ctx::protected_fixedsize_stack pages{CooperativeThread::StackSize};
        for (ctx::stack_context &s : stacks)
            pages.deallocate(s);
    }
};
std::vector<ctx::stack_context> &spareStacks()
{
    thread_local SpareStacks spare;
    return spare.stacks;
}

// A body's stack with a guard page below it; notes where it lies for the switches.
struct BodyStack {
    ctx::protected_fixedsize_stack pages{CooperativeThread::StackSize};
    StackBounds *bounds;

    ctx::stack_context allocate()
    {
        ctx::stack_context s;
        if (auto &spare = spareStacks(); !spare.empty()) {
            s = spare.back();
            spare.pop_back();
        } else {
            s = pages.allocate();
        }
        bounds->bottom = static_cast<char *>(s.sp) - s.size;
        bounds->size = s.size;
        return s;
    }
    void deallocate(ctx::stack_context &s) noexcept
    {
#if defined(__SANITIZE_ADDRESS__)
        // The frames that never returned (where the library enters and leaves the body) stay
        // poisoned; whatever is mapped at this address next would inherit that.
        __asan_unpoison_memory_region(static_cast<char *>(s.sp) - s.size, s.size);
#endif
        auto &spare = spareStacks();
        if (spare.size() < kSpareStacks) {
            spare.push_back(s);
            return;
        }
        pages.deallocate(s);
    }
};

} // namespace

void CooperativeThread::reportUnhandledException(std::exception_ptr error)
{
    if (CooperativeThread::unhandledExceptionHandler) {
        CooperativeThread::unhandledExceptionHandler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Unhandled exception in a cooperative thread:"
                             << exceptionClassName(e) << QString::fromUtf8(e.what());
    } catch (...) {
        qWarning("Unhandled exception in a cooperative thread: unknown exception");
    }
}

struct CooperativeThread::Fiber {
    QTimer timer;
    ctx::fiber body;    // the suspended body; empty while it executes and when there is none
    ctx::fiber caller;  // inside the body: the context to switch back to
    bool active = false;  // the body is executing (possibly switched into another to kill it)
    int loopLevel = 0;    // event-loop level of the main code that resumed the body
    Clock::time_point sliceEnd;
    uint64_t sliceEndTicks = 0; // the same in the time-stamp counter; 0: the clock is read
    std::exception_ptr error;
    StackBounds stack;         // the body's own
    StackBounds callerStack;   // the one the body was last resumed from
    void *fakeFrames = nullptr;  // the body's fake frames while it is switched out
};

CooperativeThread::CooperativeThread() : f_(std::make_unique<Fiber>())
{
    QObject::connect(&f_->timer, &QTimer::timeout, [this] { timerFired(); });
}

CooperativeThread::~CooperativeThread()
{
    if (f_->active)
        qFatal("A cooperative thread was destroyed from inside its own body");
    Kill();
    std::erase(t_deferred, this);
    std::erase(t_gated, this);
    if (t_lastRan == this)
        t_lastRan = nullptr;
}

void CooperativeThread::Run()
{
    if (running_)
        throw ThreadAlreadyRunningException(QStringLiteral("The thread is already running."));
    running_ = true;
    killRequested_ = false;
    f_->timer.start(0);
}

void CooperativeThread::Kill()
{
    if (!running_)
        return;
    killRequested_ = true;
    if (f_->active) {
        // From the body itself: unwind right here unless that would throw through a
        // destructor or a nested event loop; the next Yield does it then.
        if (detail::currentThread == this && std::uncaught_exceptions() == 0 && currentLoopLevel() == f_->loopLevel)
            throw ThreadKill{};
        return;
    }
    if (!f_->body) {  // the body has not started
        running_ = false;
        killRequested_ = false;
        f_->timer.stop();
        return;
    }
    // Resume the body once: its pending Yield throws, and it cannot suspend again.
    f_->loopLevel = currentLoopLevel();
    switchIn();
    Q_ASSERT(!f_->body);
    finish();
}

CooperativeThread::ThreadState CooperativeThread::State() const
{
    return running_ ? Running : NotRunning;
}

void CooperativeThread::timerFired()
{
    if (detail::currentThread) {
        // A body started an event loop of its own; only the main loop resumes bodies.
        f_->timer.stop();
        if (std::find(t_deferred.begin(), t_deferred.end(), this) == t_deferred.end())
            t_deferred.push_back(this);
        return;
    }
    if (!running_) {
        f_->timer.stop();
        return;
    }
    if (t_gateClosed) {
        wait();
        return;
    }
    runSlice(Priority);
    if (running_ && t_gateClosed)
        wait();
}

void CooperativeThread::wait()
{
    f_->timer.stop();
    if (std::find(t_gated.begin(), t_gated.end(), this) == t_gated.end())
        t_gated.push_back(this);
}

void CooperativeThread::gateOpened(CooperativeThread *t)
{
    if (t->running_ && !t->f_->active)
        t->f_->timer.start(0);
}

bool CooperativeThread::RunSliceNow(int ms)
{
    if (detail::currentThread || !running_ || f_->active)
        return false;
    runSlice(ms);
    return true;
}

void CooperativeThread::HoldSlices()
{
    ++t_gateSerial;
    closeGate();
}

CooperativeThread::SliceCounter CooperativeThread::SlicesRun()
{
    return t_slices;
}

void CooperativeThread::runSlice(int ms)
{
    f_->loopLevel = currentLoopLevel();
    sliceMs_ = std::max(1, ms);
    const Clock::time_point now = Clock::now();
    f_->sliceEnd = now + std::chrono::milliseconds(sliceMs_);
    f_->sliceEndTicks = sliceTicks().endOf(now, sliceMs_);
    if (!f_->body) {
        f_->body = ctx::fiber(std::allocator_arg, BodyStack{.bounds = &f_->stack},
                              [this](ctx::fiber &&caller) {
                                  afterSwitch(nullptr, &f_->callerStack);
                                  f_->caller = std::move(caller);
                                  try {
                                      Event_Run();
                                  } catch (const ctx::detail::forced_unwind &) {
                                      throw;
                                  } catch (const ThreadKill &) {
                                  } catch (...) {
                                      f_->error = std::current_exception();
                                  }
                                  beforeSwitch(nullptr, f_->callerStack);
                                  return std::move(f_->caller);
                              });
    }
    ++t_slices;
    ++t_gateSerial;
    t_lastRan = this;
    switchIn();
    closeGate();
    if (!f_->body)
        finish();
}

void CooperativeThread::switchIn()
{
    CooperativeThread *outer = detail::currentThread;
    detail::currentThread = this;
    f_->active = true;
    void *fakeFramesHere = nullptr;
    beforeSwitch(&fakeFramesHere, f_->stack);
    f_->body = std::move(f_->body).resume();
    afterSwitch(fakeFramesHere, nullptr);
    f_->active = false;
    detail::currentThread = outer;
    if (!outer) {
        const auto waiting = std::exchange(t_deferred, {});
        for (CooperativeThread *t : waiting)
            if (t->running_)
                t->f_->timer.start(0);
    }
}

void CooperativeThread::suspend()
{
    beforeSwitch(&f_->fakeFrames, f_->callerStack);
    f_->caller = std::move(f_->caller).resume();
    afterSwitch(f_->fakeFrames, &f_->callerStack);
    f_->fakeFrames = nullptr;
}

void CooperativeThread::finish()
{
    running_ = false;
    killRequested_ = false;
    f_->timer.stop();
    if (std::exception_ptr error = std::exchange(f_->error, nullptr))
        reportUnhandledException(error);
}

void detail::yieldInBody()
{
    CooperativeThread *t = detail::currentThread;
    if (!t)
        return;
    CooperativeThread::Fiber &f = *t->f_;
    if (!t->killRequested_
        && (f.sliceEndTicks ? !sliceTicks().spent(f.sliceEndTicks) || Clock::now() < f.sliceEnd
                            : Clock::now() < f.sliceEnd))
        return;
    if (std::uncaught_exceptions() > 0 || currentLoopLevel() != f.loopLevel)
        return;
    if (!t->killRequested_) {
        if (std::current_exception())
            return;
        ++detail::suspensions;
        t->suspend();
    }
    if (t->killRequested_)
        throw ThreadKill{};
}

} // namespace fw
