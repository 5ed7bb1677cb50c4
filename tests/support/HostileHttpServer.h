#pragma once
// Test helper: an HTTP server on 127.0.0.1 that answers badly, for the bounds of the network
// code. Once a request's headers have come (and its declared body), it does what its mode
// says with every connection:
//   Silent   takes the request and never answers;
//   Endless  sends a 200 with a chunked body of filler that never ends, as fast as the peer
//            takes it: a thread of its own writes, so the event loop does not pace it;
//   Trickle  sends a 200 that declares bodyLength bytes and then one byte every intervalMs;
//   Body     sends a 200 with body whole, with or without a Content-Length;
//   EndlessHead     a 200 status line, then header lines without end (from a thread, as Endless);
//   EndlessInterim  "102 Processing" heads without end (from a thread, as Endless);
//   EndlessLine     a 200 status line, then one header line that never ends (from a thread);
//   EndlessTrailer  a chunked 200 with body whole, its last chunk, then trailer lines without
//                   end (from a thread);
//   BrokenChunked   a chunked 200 whose first chunk is body whole, then a chunk size that is
//                   no number, and the connection closed;
//   BadLength       a 200 with "Content-Length: abc" and body;
//   ClosedMidBody   a 200 that declares 1000 bytes more than body, body, and the close.
//
//     testsupport::HostileHttpServer server(testsupport::HostileHttpServer::Silent);
//     client.RPCServer = server.url("/xml-rpc.php");

#include "tests/support/LocalTcpServer.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class HostileHttpServer : public LocalTcpServer {
public:
    enum Mode {
        Silent,
        Endless,
        Trickle,
        Body,
        EndlessHead,
        EndlessInterim,
        EndlessLine,
        EndlessTrailer,
        BrokenChunked,
        BadLength,
        ClosedMidBody
    };

    explicit HostileHttpServer(Mode mode) : mode_(mode) {}
    ~HostileHttpServer() override
    {
        stopFlooding();
        stopServing();
    }

    QByteArray contentType = "text/xml";
    QByteArray body;             // Body
    bool declareLength = true;   // Body: send a Content-Length
    qint64 bodyLength = 1 << 20; // Trickle: the length declared
    int intervalMs = 100;        // Trickle

    int requests = 0;                  // requests whose headers arrived
    int closed = 0;                    // connections the peer or the server ended
    std::atomic<qint64> bytesSent = 0; // body bytes (the endless heads' bytes) written, all connections

    // Endless: when the body bytes written first passed mark (set before the request), on the
    // steady clock in nanoseconds; 0 while they have not.
    qint64 mark = 0;
    std::atomic<qint64> markPassedNs = 0;
    static qint64 nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    void serve(QTcpSocket *socket) override
    {
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            ++closed;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (*answered || headerEnd < 0)
                return;
            const QByteArray head = buffer->left(headerEnd).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\n', at) - at - 15).trimmed().toLongLong();
            if (buffer->size() < headerEnd + 4 + length)
                return;
            *answered = true;
            ++requests;
            answer(socket);
        });
    }

    void answer(QTcpSocket *socket)
    {
        const QByteArray type = "Content-Type: " + contentType + "\r\n";
        switch (mode_) {
        case Silent:
            break;
        case Body: {
            QByteArray out = "HTTP/1.1 200 OK\r\n" + type;
            if (declareLength)
                out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n" + body;
            socket->write(out);
            bytesSent += body.size();
            socket->disconnectFromHost();
            break;
        }
        case Endless: {
            const QByteArray filler(64 * 1024, 'x');
            startFlood(socket, "HTTP/1.1 200 OK\r\n" + type + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
                       QByteArray::number(filler.size(), 16) + "\r\n" + filler + "\r\n", filler.size());
            break;
        }
        case EndlessHead: {
            const QByteArray line = "X-Filler: " + QByteArray(1000, 'x') + "\r\n";
            startFlood(socket, "HTTP/1.1 200 OK\r\n" + type, line, line.size());
            break;
        }
        case EndlessInterim: {
            const QByteArray interim = "HTTP/1.1 102 Processing\r\nX-Filler: " + QByteArray(100, 'x') + "\r\n\r\n";
            startFlood(socket, {}, interim, interim.size());
            break;
        }
        case EndlessLine: {
            const QByteArray filler(64 * 1024, 'x');
            startFlood(socket, "HTTP/1.1 200 OK\r\n" + type + "X-Filler: ", filler, filler.size());
            break;
        }
        case EndlessTrailer: {
            const QByteArray line = "X-Trailer: " + QByteArray(1000, 'x') + "\r\n";
            startFlood(socket,
                       "HTTP/1.1 200 OK\r\n" + type + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                           + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n",
                       line, line.size());
            break;
        }
        case BrokenChunked:
            socket->write("HTTP/1.1 200 OK\r\n" + type + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                          + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\nzz\r\n");
            socket->disconnectFromHost();
            break;
        case BadLength:
            socket->write("HTTP/1.1 200 OK\r\n" + type + "Content-Length: abc\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
            break;
        case ClosedMidBody:
            socket->write("HTTP/1.1 200 OK\r\n" + type + "Content-Length: " + QByteArray::number(body.size() + 1000)
                          + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
            break;
        case Trickle: {
            socket->write("HTTP/1.1 200 OK\r\n" + type + "Content-Length: " + QByteArray::number(bodyLength)
                          + "\r\nConnection: close\r\n\r\n");
            auto *drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [this, socket] {
                if (socket->state() == QAbstractSocket::ConnectedState) {
                    socket->write("<");
                    ++bytesSent;
                }
            });
            drip->start(intervalMs);
            break;
        }
        }
    }

    // Writes head, then unit again and again from a thread of its own, on a descriptor of its
    // own (the socket object may go while the thread still writes); counts counted bytes a unit.
    void startFlood(QTcpSocket *socket, const QByteArray &head, const QByteArray &unit, qint64 counted)
    {
        const int descriptor = ::dup(int(socket->socketDescriptor()));
        if (descriptor < 0)
            return;
        const std::lock_guard<std::mutex> lock(floodLock_);
        floodDescriptors_.push_back(descriptor);
        floods_.emplace_back([this, descriptor, head, unit, counted] { flood(descriptor, head, unit, counted); });
    }

    // Writes until the peer goes or the server stops.
    void flood(int descriptor, const QByteArray &head, const QByteArray &unit, qint64 counted)
    {
        const auto writeAll = [&](const QByteArray &bytes) {
            for (qsizetype done = 0; done < bytes.size();) {
                const ssize_t n = ::send(descriptor, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) { // the socket object's non-blocking mode
                    pollfd writable{descriptor, POLLOUT, 0};
                    ::poll(&writable, 1, 100);
                    if (stopping_)
                        return false;
                    continue;
                }
                if (n <= 0 || stopping_)
                    return false;
                done += n;
            }
            return true;
        };
        if (writeAll(head))
            while (writeAll(unit)) {
                const qint64 sent = bytesSent += counted;
                if (mark > 0 && sent >= mark && markPassedNs == 0)
                    markPassedNs = nowNs();
            }
        ::shutdown(descriptor, SHUT_RDWR);
    }

    void stopFlooding()
    {
        std::vector<std::thread> floods;
        {
            const std::lock_guard<std::mutex> lock(floodLock_);
            stopping_ = true;
            for (const int descriptor : floodDescriptors_)
                ::shutdown(descriptor, SHUT_RDWR); // wakes a blocked send
            floods.swap(floods_);
        }
        for (std::thread &t : floods)
            t.join();
        for (const int descriptor : floodDescriptors_)
            ::close(descriptor);
    }

    Mode mode_;
    std::mutex floodLock_;
    std::vector<std::thread> floods_;
    std::vector<int> floodDescriptors_;
    std::atomic<bool> stopping_ = false;
};

} // namespace testsupport
