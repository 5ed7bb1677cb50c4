#pragma once
// Turns the signals that ask a program to end (SIGTERM from logout or kill, SIGINT from
// Ctrl+C, SIGHUP from a closed terminal) into a call on the GUI thread, so that they quit
// the program in order instead of ending it where it stands.
//
// The handler only writes a byte to a socket pair (async-signal-safe); a socket notifier on
// the other end makes the call from the event loop. One instance at a time; it restores
// the handlers it replaced when destroyed.

#include <QObject>

#include <functional>
#include <signal.h>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs on the GUI thread, once for each signal that arrived.
    explicit QuitSignals(std::function<void()> onSignal, QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the socket pair or a handler could not be set up (the signals then keep
    // their earlier handling).
    bool isActive() const { return active_; }

private:
    void readSignals();

    std::function<void()> onSignal_;
    QSocketNotifier *notifier_ = nullptr;
    int fds_[2] = {-1, -1};
    struct sigaction previous_[3] = {};
    bool installed_[3] = {};
    bool active_ = false;
};
