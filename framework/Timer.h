#pragma once
// The framework's timer, over a QTimer on the GUI thread. Mode ModeOff stops it; ModeSingle
// fires Action once, after which Mode reads ModeOff again (so the handler may start it anew);
// ModeMultiple fires every Period milliseconds. Period 0 fires at the event loop's first
// opportunity after the event being handled. Setting Mode or Period while the timer runs
// starts the wait over. A timer is a control of its window without a place on screen.
//
// Action runs through fw::dispatch: what its handler throws goes to the unhandled-exception
// step.

#include <QObject>
#include <QTimer>

namespace fw {

class Timer : public QObject {
    Q_OBJECT
public:
    enum TimerMode { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    explicit Timer(QObject *parent = nullptr);

    int Mode() const { return mode_; }
    // Values other than the three modes count as ModeOff.
    void setMode(int mode);
    int Period() const { return period_; }
    // Negative periods count as 0.
    void setPeriod(int milliseconds);

signals:
    void Action();

private:
    void restart();
    void fired();

    QTimer timer_;
    int mode_ = ModeOff;
    int period_ = 1000;
};

} // namespace fw
