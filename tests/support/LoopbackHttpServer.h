#pragma once
// Test helper: a small HTTP/1.1 server on 127.0.0.1 that plays a web service. Each request is
// recorded and answered by the next queued response, else by the handler, else 404; every
// answer closes its connection. A response can also drop the connection without answering.
// A connection that does not start like an HTTP request (a TLS greeting) is dropped. Qt's
// HTTP client posts a request once more when its connection was dropped before any answer.
//
//     testsupport::LoopbackHttpServer server;
//     server.queue(testsupport::HttpResponse::xml("<methodResponse>...</methodResponse>"));
//     client.RPCServer = server.url("/xml-rpc.php");

#include "tests/support/LocalTcpServer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace testsupport {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name, compared without regard to case.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool drop = false; // close the connection without a word

    static HttpResponse xml(const QByteArray &body, int status = 200)
    {
        HttpResponse r;
        r.status = status;
        r.headers = {{"Content-Type", "text/xml"}};
        r.body = body;
        return r;
    }
    static HttpResponse redirect(int status, const QByteArray &location)
    {
        HttpResponse r;
        r.status = status;
        if (!location.isNull())
            r.headers = {{"Location", location}};
        return r;
    }
    static HttpResponse plain(int code, const QByteArray &body = {})
    {
        HttpResponse r;
        r.status = code;
        r.body = body;
        return r;
    }
    static HttpResponse dropped()
    {
        HttpResponse r;
        r.drop = true;
        return r;
    }
};

class LoopbackHttpServer : public LocalTcpServer {
public:
    ~LoopbackHttpServer() override { stopServing(); }

    void queue(const HttpResponse &response) { queued_.append(response); }
    // Answers when nothing is queued; without one the answer is 404.
    std::function<HttpResponse(const HttpRequest &)> handler;

    // Every complete request, in arrival order.
    QList<HttpRequest> requests;

private:
    void serve(QTcpSocket *socket) override
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->isEmpty() && !(buffer->at(0) >= 'A' && buffer->at(0) <= 'Z')) {
                socket->abort();
                return;
            }
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            HttpRequest request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            requests.append(request);
            answer(socket, request);
        });
    }

    void answer(QTcpSocket *socket, const HttpRequest &request)
    {
        const HttpResponse response = !queued_.isEmpty() ? queued_.takeFirst()
            : handler                                     ? handler(request)
                                                          : HttpResponse::plain(404);
        if (response.drop) {
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto &[key, value] : response.headers)
            out += key + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += response.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    QList<HttpResponse> queued_;
};

} // namespace testsupport
