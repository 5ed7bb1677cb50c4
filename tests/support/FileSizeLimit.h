#pragma once
// Test helper: a full disk without privileges. The child process gets a file-size limit
// (RLIMIT_FSIZE) and ignores SIGXFSZ, so a write that would make a file larger than the limit
// fails with EFBIG, as a write on a full disk fails, while the rest of the machine is untouched.
// Creating, renaming and removing files still work.

#include <QProcess>

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

// Makes process start its program under a file-size limit of bytes.
inline void limitFileSize(QProcess &process, rlim_t bytes)
{
    process.setChildProcessModifier([bytes] {
        // Between fork and exec: only calls that are safe there.
        const struct rlimit limit {bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
}

// The same limit on this process while it lives (the soft limit only, so it can be raised
// back without privileges): for a save made in the test itself.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, handler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    struct rlimit saved_ {};
    sighandler_t handler_ = SIG_DFL;
};

} // namespace testsupport
