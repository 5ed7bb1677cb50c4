#include "framework/CooperativeThread.h"

#include "framework/Exception.h"

#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

namespace ctx = boost::context;
using Clock = std::chrono::steady_clock;

#if defined(BOOST_USE_UCONTEXT)
// The installed library is built for fcontext switching. Sanitizer builds switch with ucontext
// (BOOST_USE_UCONTEXT + BOOST_USE_ASAN), whose per-thread record of the running context the
// library then lacks: define it here, starting at the OS thread's own context.
namespace boost::context::detail {
fiber_activation_record *&fiber_activation_record::current() noexcept
{
    thread_local fiber_activation_record mainRecord;
    thread_local fiber_activation_record *running = &mainRecord;
    return running;
}
} // namespace boost::context::detail
#endif

namespace fw {

std::function<void(std::exception_ptr)> CooperativeThread::unhandledExceptionHandler;

namespace {

// Thrown at a body's yield point to unwind it on Kill; never leaves the fiber.
struct ThreadKill {};

// Threads whose timer fired inside a body's nested event loop; resumed once control is back
// on the main loop.
thread_local std::vector<CooperativeThread *> t_deferred;

int currentLoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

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
    std::exception_ptr error;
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
    f_->loopLevel = currentLoopLevel();
    f_->sliceEnd = Clock::now() + std::chrono::milliseconds(std::max(1, Priority));
    if (!f_->body) {
        f_->body = ctx::fiber(std::allocator_arg, ctx::protected_fixedsize_stack(StackSize),
                              [this](ctx::fiber &&caller) {
                                  f_->caller = std::move(caller);
                                  try {
                                      Event_Run();
                                  } catch (const ctx::detail::forced_unwind &) {
                                      throw;
                                  } catch (const ThreadKill &) {
                                  } catch (...) {
                                      f_->error = std::current_exception();
                                  }
                                  return std::move(f_->caller);
                              });
    }
    switchIn();
    if (!f_->body)
        finish();
}

void CooperativeThread::switchIn()
{
    CooperativeThread *outer = detail::currentThread;
    detail::currentThread = this;
    f_->active = true;
    f_->body = std::move(f_->body).resume();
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
    f_->caller = std::move(f_->caller).resume();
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
    if (!t->killRequested_ && Clock::now() < f.sliceEnd)
        return;
    if (std::uncaught_exceptions() > 0 || currentLoopLevel() != f.loopLevel)
        return;
    if (!t->killRequested_) {
        if (std::current_exception())
            return;
        t->suspend();
    }
    if (t->killRequested_)
        throw ThreadKill{};
}

} // namespace fw
