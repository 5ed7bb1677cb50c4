#pragma once
// Test helper: an HTTP server on 127.0.0.1 that answers badly, for the bounds of the network
// code. Once a request's headers have come (and its declared body), it does what its mode
// says with every connection:
//   Silent   takes the request and never answers;
//   Endless  sends a 200 with no length and then filler for as long as the peer reads;
//   Trickle  sends a 200 that declares bodyLength bytes and then one byte every intervalMs;
//   Body     sends a 200 with body whole, with or without a Content-Length.
//
//     testsupport::HostileHttpServer server(testsupport::HostileHttpServer::Silent);
//     client.RPCServer = server.url("/xml-rpc.php");

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace testsupport {

class HostileHttpServer {
public:
    enum Mode { Silent, Endless, Trickle, Body };

    explicit HostileHttpServer(Mode mode) : mode_(mode)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
        server_.listen(QHostAddress::LocalHost);
    }

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    QByteArray contentType = "text/xml";
    QByteArray body;             // Body
    bool declareLength = true;   // Body: send a Content-Length
    qint64 bodyLength = 1 << 20; // Trickle: the length declared
    int intervalMs = 100;        // Trickle

    int requests = 0;      // requests whose headers arrived
    int closed = 0;        // connections the peer or the server ended
    qint64 bytesSent = 0;  // body bytes written, all connections

private:
    void serve(QTcpSocket *socket)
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
            socket->write("HTTP/1.1 200 OK\r\n" + type + "Connection: close\r\n\r\n");
            const QByteArray filler(64 * 1024, 'x');
            auto *pump = new QTimer(socket);
            QObject::connect(pump, &QTimer::timeout, socket, [this, socket, filler] {
                // Only as fast as the peer reads: the test's own memory stays small.
                if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)) {
                    socket->write(filler);
                    bytesSent += filler.size();
                }
            });
            pump->start(1);
            break;
        }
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

    Mode mode_;
    QTcpServer server_;
};

} // namespace testsupport
