/*
 * Sends a byte array through the raw descriptor of a save file in a loop, leaving the commit to
 * the caller.
 */
#include "framework/SaveFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace fw {

bool writeAll(QSaveFile &file, const QByteArray &bytes, QString *reason)
{
    const auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        file.cancelWriting();
        return false;
    };
    const int fd = file.handle();
    if (fd < 0)
        return fail(QStringLiteral("The file is not open."));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal interrupted the call before any byte went out, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        // Zero bytes written sets no errno, and retrying might never end, so it counts as an I/O
        // error.
        if (n == 0)
            return fail(QString::fromLocal8Bit(std::strerror(EIO)));
        // A short write, say 4096 of 10000 bytes, leaves 5904 for the next round.
        done += n;
    }
    return true;
}

} // namespace fw
