#pragma once
// Cooperative threads. A thread's body (Event_Run) runs as a fiber on the GUI thread, so it
// shares the text model and the widgets with the main code without locks: the two only ever
// switch where the body calls fw::Yield().
//
// Scheduling. Run() starts a 0 ms timer; each firing of it on the main event loop resumes the
// body for one time slice of Priority milliseconds (at least 1: 5 ms at the default priority 5,
// 10 ms at 10). fw::Yield() inside the body goes straight on while the slice lasts and returns
// to the event loop once it is spent; the next firing picks up right after that Yield. So a body
// keeps the shape of a plain loop, and several threads, each with its own fiber and timer,
// share the event loop in turn with the GUI's own events: after any thread's slice no other
// slice starts before the events posted by then (a key's paint) are delivered, and the threads
// take their slices in turn, so input and paints never wait behind more than one slice.
// RunSliceNow runs one slice on the spot, for main code that needs the body's next steps
// before it goes on (an editor about to paint a key).
//
// fw::Yield() is a no-op (returns at once, never processes events):
//   - outside any thread body, i.e. in main-thread loops such as list fills;
//   - while an exception is in flight or being handled (in a destructor during unwinding, or
//     inside a catch block): the C++ runtime keeps that state per OS thread, not per fiber;
//   - inside an event loop that the body itself started (a modal dialog shown from the body):
//     handlers of that nested loop run on the body's stack and must not switch away from it.
// While a body is inside such a nested loop no other cooperative thread is resumed (their
// timers wait until control is back on the main loop); a fiber is never resumed from inside
// another one's slice, except to unwind it on Kill (below).
//
// Kill(). From outside the body it unwinds the body at once: the body's pending Yield throws a
// private exception, destructors of its locals run, and when Kill returns the thread is not
// running, so Run() may start it anew right away. From inside the body it throws that exception
// on the spot (or, inside a nested event loop or during unwinding, at the body's next Yield).
// Bodies must let it pass: a catch (...) has to rethrow; a swallowed kill strikes again at the
// next Yield. Killing a thread that is not running does nothing; killing one whose body has not
// started yet just cancels the start.
//
// Exceptions escaping the body end the thread (State() becomes NotRunning) and are then handed,
// on the main loop, to unhandledExceptionHandler: the application installs its unhandled-
// exception step there; when none is installed a warning is logged.
//
// Destroying a thread kills it first. The base class can only do that after the subclass's own
// members are gone, so a subclass whose body's locals touch its members on the way out calls
// Kill() in its own destructor. A body must not destroy its own thread object.

#include "framework/Variant.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace fw {

class CooperativeThread;
namespace detail {
void yieldInBody();
}

class CooperativeThread : public Object {
public:
    // Numbered as the old framework's thread states; 1 to 3 (waiting, suspended, sleeping)
    // are never entered here.
    enum ThreadState { Running = 0, NotRunning = 4 };

    // Room for deep regular-expression work; a guard page below it turns an overflow into a
    // crash instead of silent corruption.
    static constexpr std::size_t StackSize = 1024 * 1024;

    CooperativeThread();
    ~CooperativeThread() override;
    CooperativeThread(const CooperativeThread &) = delete;
    CooperativeThread &operator=(const CooperativeThread &) = delete;

    // Schedules the body to start on the event loop. Raises ThreadAlreadyRunningException
    // when the thread is running already.
    void Run();
    void Kill();
    ThreadState State() const;

    // Length of the thread's time slice in milliseconds; read at the start of each slice.
    int Priority = 5;
    // Length in milliseconds of the slice under way or last run: Priority as read at its
    // start (RunSliceNow's length for that one), at least 1; 0 before the first.
    int SliceMs() const { return sliceMs_; }

    // Runs one slice of at most ms milliseconds right now, from the main code (not from a
    // body, nor while this body executes); false, running nothing, when the thread is not
    // running or cannot be resumed here. It counts as the turn's slice for the other threads.
    bool RunSliceNow(int ms);
    // No thread's slice starts before the events posted by now are delivered (RunSliceNow
    // aside): for main code that has posted work a slice must not delay.
    static void HoldSlices();
    // Slices run so far by all threads of the GUI thread.
    using SliceCounter = unsigned long long;
    static SliceCounter SlicesRun();
    // Resumes a thread that waited for the turn's gate; internal.
    static void gateOpened(CooperativeThread *t);

    // The application's unhandled-exception step for exceptions escaping a body.
    static std::function<void(std::exception_ptr)> unhandledExceptionHandler;
    // Hands error to unhandledExceptionHandler, or logs a warning when none is installed.
    // For errors a body catches but must still bring to the user.
    static void reportUnhandledException(std::exception_ptr error);

protected:
    // The thread's body.
    virtual void Event_Run() = 0;

private:
    friend void detail::yieldInBody();
    struct Fiber;

    void timerFired();
    void runSlice(int ms);
    void wait();
    void switchIn();
    void suspend();
    void finish();

    std::unique_ptr<Fiber> f_;
    bool running_ = false;       // between Run and the body's end (or Kill)
    bool killRequested_ = false;
    int sliceMs_ = 0;
};

namespace detail {
// The body executing now (innermost, when one was switched into to be killed); null on the
// main loop. Every cooperative thread lives on the GUI thread, so one global serves.
inline CooperativeThread *currentThread = nullptr;
} // namespace detail

namespace detail {
// How many times a body has switched away to the event loop so far.
inline uint64_t suspensions = 0;
} // namespace detail

// Code in a body that must know whether a call it made switched away (anything may have
// changed meanwhile) compares two readings of this.
inline uint64_t suspensionCount()
{
    return detail::suspensions;
}

// True inside a thread's body, where Yield can switch.
inline bool insideCooperativeThread()
{
    return detail::currentThread != nullptr;
}

// The yield point of cooperative threads; see above. Inline: model loops call it once per
// line, almost always outside any body, where it must cost next to nothing.
inline void Yield()
{
    if (detail::currentThread)
        detail::yieldInBody();
}

} // namespace fw
