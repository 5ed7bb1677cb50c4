/*
 * Runs one HTTP request over a plain or TLS socket and hands the answer over in bounded pieces,
 * all as callbacks of the event loop. Once the connection is up, the request goes out in one
 * write; arriving bytes then drive take(), which moves stage_ through the head and the body
 * framing and fills body_. A full body_ stops the reading, and readAll() empties it and sets it
 * going again, so a caller that stops reading also holds the sender back. finished_ is the final
 * state: take() and finish() do nothing once it is set. readWithin() and discard() are the
 * caller's side, for collecting a body under a cap and for letting an exchange go.
 */
#include "online/BoundedReply.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

namespace bounded {

namespace {

// A value put into a request header: one line, whatever it was given.
QByteArray oneLine(QByteArray value)
{
    // A CR or LF inside a value would end the header line early and turn the rest into a header of
    // its own.
    return value.replace('\r', ' ').replace('\n', ' ');
}

// Puts a socket error into the terms error() reports. The three TLS errors become one, and
// whatever has no case here becomes UnknownNetworkError.
QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::NetworkError: return QNetworkReply::TemporaryNetworkFailureError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return QNetworkReply::SslHandshakeFailedError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

HttpExchange::HttpExchange(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body,
                           QObject *parent)
    : QObject(parent), method_(method), url_(url), requestHeaders_(headers), requestBody_(body)
{
    // Queued, so the caller can connect its signals first; an abort() before the event loop runs
    // leaves start() nothing to do.
    QMetaObject::invokeMethod(this, &HttpExchange::start, Qt::QueuedConnection);
}

HttpExchange::~HttpExchange()
{
    // Disconnected before the abort, because closing can emit disconnected at once and would call
    // take() on an object being destroyed.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

QByteArray HttpExchange::header(const QByteArray &name) const
{
    // With repeated headers the first one wins.
    for (const auto &[key, value] : headers_)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray HttpExchange::readAll()
{
    // Leaves body_ empty, so the whole buffer is free again. A further take() is queued here
    // unless one is already running, as when a readyRead slot calls this; that one goes on by
    // itself. peerClosed_ counts too: with the socket empty, take() must still run once more to
    // finish the exchange.
    QByteArray taken = std::exchange(body_, QByteArray());
    // Room again: what waits in the socket is taken from the event loop.
    if (!finished_ && !taking_ && socket_ && (socket_->bytesAvailable() > 0 || peerClosed_))
        QMetaObject::invokeMethod(this, &HttpExchange::take, Qt::QueuedConnection);
    return taken;
}

void HttpExchange::abort()
{
    if (!finished_) {
        finished_ = true;
        error_ = QNetworkReply::OperationCanceledError;
    }
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void HttpExchange::start()
{
    if (finished_)
        return;
    const QString scheme = url_.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if (!secure && scheme != QLatin1String("http")) {
        finish(QNetworkReply::ProtocolUnknownError);
        return;
    }
    QSslSocket *tls = secure ? new QSslSocket(this) : nullptr;
    socket_ = secure ? tls : new QTcpSocket(this);
    // The sender waits while this much is unread: nothing piles up unseen.
    socket_->setReadBufferSize(kReadBufferBytes);
    // Over TLS the request waits for the handshake, not just for the TCP connection.
    if (tls)
        connect(tls, &QSslSocket::encrypted, this, &HttpExchange::send);
    else
        connect(socket_, &QTcpSocket::connected, this, &HttpExchange::send);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpExchange::take);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
        written_ += bytes;
        // bytesWritten counts the head as well, so it is subtracted: with a head of 200 bytes and
        // a body of 1000, 700 written bytes report 500 of 1000. While the head is going out the
        // result is held at 0.
        emit uploadProgress(qBound(qint64(0), written_ - headBytes_, qint64(requestBody_.size())), requestBody_.size());
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        // Bytes may still wait in the socket after the close, so take() decides whether the answer
        // was whole.
        peerClosed_ = true;
        take();
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, &HttpExchange::socketFailed);
    const quint16 port = quint16(url_.port(secure ? 443 : 80));
    if (tls)
        tls->connectToHostEncrypted(url_.host(), port);
    else
        socket_->connectToHost(url_.host(), port);
}

void HttpExchange::send()
{
    QByteArray target = url_.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url_.hasQuery())
        target += '?' + url_.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url_.host(QUrl::FullyEncoded).toUtf8();
    // QUrl gives an IPv6 host without brackets; "::1" with port 8080 becomes "[::1]:8080", so the
    // port stays distinguishable.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url_.port() != -1)
        host += ':' + QByteArray::number(url_.port());

    QByteArray head = method_ + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : std::as_const(requestHeaders_))
        head += oneLine(name) + ": " + oneLine(value) + "\r\n";
    // A POST without a body still says "Content-Length: 0", so the server does not wait for one.
    if (!requestBody_.isEmpty() || method_ == "POST")
        head += "Content-Length: " + QByteArray::number(requestBody_.size()) + "\r\n";
    // Nothing here decompresses, hence identity. The close lets an answer without a length end
    // with its connection.
    head += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
    // Set before the write, since the upload progress is reckoned from it.
    headBytes_ = head.size();
    socket_->write(head + requestBody_);
}

void HttpExchange::take()
{
    if (finished_ || taking_ || !socket_)
        return;
    // Guards against re-entry: a slot called below may cause another take(), which would read the
    // same stages out of turn.
    taking_ = true;
    // A slot may delete the exchange, so alive is tested before any member after each signal
    // emitted here.
    const QPointer<HttpExchange> alive(this);
    for (bool more = true; more;) {
        more = false;
        if (stage_ == Stage::Head) {
            if (!takeHead())
                break; // more bytes to come, or failed
            emit headReceived();
            if (!alive || finished_)
                return;
        }
        // Compared afterwards to tell whether body bytes came; chunk sizes and line ends alone
        // raise no readyRead.
        const qint64 before = received_;
        takeBody();
        if (finished_)
            return;
        if (received_ > before) {
            emit downloadProgress(received_, declared_);
            if (!alive || finished_)
                return;
            emit readyRead();
            if (!alive || finished_)
                return;
            // Read meanwhile: there is room for what waits.
            more = body_.size() < kReadBufferBytes && socket_->bytesAvailable() > 0;
        }
    }
    taking_ = false;
    if (stage_ == Stage::Done) {
        // Reached with the last bytes possibly still in body_; readAll() gives them out after
        // finished() too.
        finish(QNetworkReply::NoError);
    } else if (peerClosed_ && socket_->bytesAvailable() == 0) {
        // An answer without a length ends with its connection; any other is cut short.
        if (stage_ == Stage::Body && left_ < 0)
            finish(QNetworkReply::NoError);
        else
            finish(QNetworkReply::RemoteHostClosedError);
    }
}

// Reads whole lines until a blank one closes the head, then chooses the stage that fits the body.
// False means either that more is needed or that the exchange has failed; true comes once, for the
// final answer's head.
bool HttpExchange::takeHead()
{
    while (socket_->canReadLine()) {
        const QByteArray line = socket_->readLine();
        if (headText_.isEmpty() && line.trimmed().isEmpty())
            continue; // blank lines before the status line
        headText_ += line;
        if (!line.trimmed().isEmpty())
            continue;

        const QList<QByteArray> lines = headText_.trimmed().split('\n');
        headText_.clear();
        const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
        bool ok = false;
        // "HTTP/1.1 200 OK" gives 200; a line without a second word gives an empty value, which
        // fails the conversion.
        status_ = statusLine.value(1).toInt(&ok);
        if (!statusLine.first().startsWith("HTTP/") || !ok) {
            finish(QNetworkReply::ProtocolFailure);
            return false;
        }
        headers_.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                headers_.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        if (status_ / 100 == 1) { // an interim answer: the real one follows
            // Back to 0, so status() does not show the interim code, and the loop collects the
            // next head from the start.
            status_ = 0;
            continue;
        }
        const QByteArray length = header("Content-Length");
        // These answers have no body whatever their headers say, so this comes before any length
        // is looked at. Chunked is tested next and overrides a Content-Length, leaving declared_
        // at -1.
        if (method_ == "HEAD" || status_ == 204 || status_ == 304) {
            stage_ = Stage::Done;
        } else if (header("Transfer-Encoding").toLower().contains("chunked")) {
            stage_ = Stage::ChunkSize;
        } else if (!length.isEmpty()) {
            declared_ = length.toLongLong(&ok);
            if (!ok || declared_ < 0) {
                finish(QNetworkReply::ProtocolFailure);
                return false;
            }
            left_ = declared_;
            stage_ = declared_ > 0 ? Stage::Body : Stage::Done;
        } else {
            stage_ = Stage::Body; // up to the close
        }
        return true;
    }
    // A head line that does not fit the buffer is no head.
    if (socket_->bytesAvailable() >= kReadBufferBytes)
        finish(QNetworkReply::ProtocolFailure);
    return false;
}

void HttpExchange::takeBody()
{
    while (!finished_ && body_.size() < kReadBufferBytes) {
        const qint64 room = kReadBufferBytes - body_.size();
        switch (stage_) {
        case Stage::Body:
        case Stage::ChunkData: {
            // Never past the free room nor past the body or chunk. With 100000 bytes left and
            // body_ empty, at most 65536 are read, leaving 34464 for after the next readAll().
            const QByteArray bytes = socket_->read(left_ < 0 ? room : qMin(room, left_));
            if (bytes.isEmpty())
                return;
            body_ += bytes;
            received_ += bytes.size();
            // A left_ of -1 is not counted down: that body ends with the connection.
            if (left_ > 0 && (left_ -= bytes.size()) == 0)
                stage_ = stage_ == Stage::Body ? Stage::Done : Stage::ChunkEnd;
            break;
        }
        case Stage::ChunkSize: {
            if (!socket_->canReadLine()) {
                if (socket_->bytesAvailable() >= kReadBufferBytes)
                    finish(QNetworkReply::ProtocolFailure);
                return;
            }
            QByteArray line = socket_->readLine();
            // A size line may carry extensions: "1a;x=y" is cut to "1a", which is 26 bytes in hex.
            if (const qsizetype extension = line.indexOf(';'); extension >= 0)
                line.truncate(extension);
            line = line.trimmed();
            if (line.isEmpty())
                break;
            bool ok = false;
            left_ = line.toLongLong(&ok, 16);
            if (!ok || left_ < 0) {
                finish(QNetworkReply::ProtocolFailure);
                return;
            }
            // Size 0 marks the last chunk; trailer lines may follow, read and dropped up to a
            // blank line.
            stage_ = left_ == 0 ? Stage::Trailer : Stage::ChunkData;
            break;
        }
        case Stage::ChunkEnd:
            if (!socket_->canReadLine())
                return;
            socket_->readLine(); // the line end after a chunk's data
            stage_ = Stage::ChunkSize;
            break;
        case Stage::Trailer:
            if (!socket_->canReadLine())
                return;
            if (socket_->readLine().trimmed().isEmpty())
                stage_ = Stage::Done;
            break;
        case Stage::Head:
        case Stage::Done:
            return;
        }
    }
}

void HttpExchange::finish(QNetworkReply::NetworkError error)
{
    if (finished_)
        return;
    // The first ending wins. State and socket are settled before finished() goes out, so its slots
    // see the final error().
    finished_ = true;
    error_ = error;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    emit finished();
}

void HttpExchange::socketFailed()
{
    const QAbstractSocket::SocketError error = socket_->error();
    // A close by the peer is also how a body without a length ends, so it is not an error yet. If
    // take() is already running, the call returns at once and the running one sees peerClosed_ at
    // its end.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        peerClosed_ = true; // what came before the close is still read
        take();
        return;
    }
    finish(networkError(error));
}

bool readWithin(HttpExchange *exchange, QByteArray &body, qint64 cap)
{
    const qint64 needed = body.size() + exchange->bytesAvailable();
    // A declared length over the cap is refused before any of the body is collected; an undeclared
    // one is -1 and passes, leaving the running total to be checked on each call.
    if (exchange->declaredLength() > cap || needed > cap)
        return false;
    // Grown by doubling, but never past the cap: a body at its cap holds no more than that.
    if (needed > body.capacity())
        body.reserve(qMin(cap, qMax(needed, 2 * body.capacity())));
    body += exchange->readAll();
    return true;
}

void discard(HttpExchange *exchange, const QObject *receiver)
{
    if (!exchange)
        return;
    // Cut first, so nothing still reaches the receiver. Deletion is left to the event loop because
    // this may be called from one of the exchange's own signals.
    if (receiver)
        exchange->disconnect(receiver);
    exchange->abort();
    exchange->deleteLater();
}

} // namespace bounded
