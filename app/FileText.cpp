/*
 * Loads a whole file into memory under a size limit and turns its bytes into text. read() is
 * readBytes() followed by decode(); a caller that wants raw bytes or another limit uses
 * readBytes() alone. A failed open, check or read leaves as ReadError, whose constructor builds
 * the report and the user's message from one reason.
 */
#include "app/FileText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileText {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor however the read ends.
struct Descriptor {
    // -1 after a failed open; the destructor then closes nothing.
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// The two-argument arg() fills both places in one pass, so a file named "a%2.txt" keeps its %2
// instead of having the reason put there.
ReadError::ReadError(const QString &path, const QString &reason, bool tooLarge)
    : fw::IOException(QStringLiteral("Cannot read \"") + path + QStringLiteral("\": ") + reason),
      reason_(reason),
      userMessage_(tooLarge ? QStringLiteral("%1 is larger than 20 MB and was not imported.").arg(QFileInfo(path).fileName())
                            : QStringLiteral("%1 could not be read (%2) and was not imported.")
                                  .arg(QFileInfo(path).fileName(), reason)),
      tooLarge_(tooLarge)
{
}

QString decode(const QByteArray &bytes)
{
    // Stateless: a sequence cut at the end is an error too, not left waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    // The conversion runs as the result becomes a QString, so hasError() has an answer only after
    // this line. A lone byte E9 fails here and is returned below as U+00E9.
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString read(const QString &path)
{
    return decode(readBytes(path, kMaxBytes));
}

QByteArray readBytes(const QString &path, qint64 maxBytes)
{
    const QString tooLarge = QStringLiteral("larger than %1 MB").arg(maxBytes / (1024 * 1024));
    const QByteArray native = QFile::encodeName(path);
    // Never waits in open(): a FIFO without a writer would block it for good.
    const Descriptor file{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        throw ReadError(path, systemReason(errno), false);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        throw ReadError(path, systemReason(errno), false);
    if (!S_ISREG(st.st_mode))
        throw ReadError(path, QStringLiteral("not a regular file"), false);
    if (st.st_size > maxBytes)
        throw ReadError(path, tooLarge, true);
    QByteArray bytes;
    // The size from fstat() only sets the first allocation, already capped by the check above. The
    // loop reads to the real end, so a file that has shrunk since comes back at its actual length.
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ReadError(path, systemReason(errno), false);
        }
        if (n == 0)
            break;
        // It may grow while it is read.
        if (bytes.size() + n > maxBytes)
            throw ReadError(path, tooLarge, true);
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace fileText
