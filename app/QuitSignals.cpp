/*
 * Carries a signal from its handler to the event loop: onSignal() writes a byte to fds_[1], the
 * notifier watches fds_[0], and readSignals() makes one call for each byte it finds. The write end
 * is a file-level atomic because the handler is given no object.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

void onSignal(int)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        // Non-blocking: with the pair full, a quit is already on its way.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, QObject *parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    // The write end and the notifier are ready before the handlers go in, so a signal that arrives
    // at once gets through.
    writeEnd.store(fds_[1]);
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignals);

    struct sigaction action = {};
    action.sa_handler = ::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    active_ = true;
    for (int i = 0; i < 3; ++i) {
        installed_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
        active_ = active_ && installed_[i];
    }
}

QuitSignals::~QuitSignals()
{
    // Earlier handlers come back first, so that no later signal writes to a descriptor being
    // closed, whose number may be reused.
    for (int i = 0; i < 3; ++i)
        if (installed_[i])
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    writeEnd.store(-1);
    delete notifier_;
    for (int fd : fds_)
        if (fd >= 0)
            ::close(fd);
}

void QuitSignals::readSignals()
{
    char bytes[64];
    ssize_t n;
    int count = 0;
    // Once the socket is empty, the non-blocking read returns -1 and ends the loop.
    while ((n = ::read(fds_[0], bytes, sizeof bytes)) > 0)
        count += int(n);
    for (int i = 0; i < count; ++i)
        if (onSignal_)
            onSignal_();
}
