/*
 * Wraps a QTimer so that setting the mode or period restarts the wait and each timeout reaches
 * Action through fired().
 */
#include "framework/Timer.h"

#include "framework/EventDispatch.h"

#include <algorithm>

namespace fw {

Timer::Timer(QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::fired);
}

void Timer::setMode(int mode)
{
    mode_ = mode == ModeSingle || mode == ModeMultiple ? mode : ModeOff;
    restart();
}

void Timer::setPeriod(int milliseconds)
{
    period_ = std::max(0, milliseconds);
    restart();
}

void Timer::restart()
{
    timer_.stop();
    if (mode_ == ModeOff)
        return;
    timer_.setSingleShot(mode_ == ModeSingle);
    timer_.start(period_);
}

void Timer::fired()
{
    if (mode_ == ModeSingle) {
        // Cleared before Action is emitted: done afterwards, it would cancel a wait the handler
        // had just started.
        mode_ = ModeOff;
        timer_.stop();
    }
    dispatch([this] { emit Action(); });
}

} // namespace fw
