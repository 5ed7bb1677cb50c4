#pragma once
// Test helpers that run a real event loop, as the program does, for a while.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace testsupport {

// Runs the event loop until done() holds or timeoutMs have passed; answers done().
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Runs the event loop for ms milliseconds.
inline void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

} // namespace testsupport
