#pragma once
// One HTTP/1.1 exchange read under a size cap, shared by every request the program reads (the
// XML-RPC client, the update list, the release notes).
//
// Qt's network access manager reads answers on a thread of its own as fast as the socket
// delivers them, and keeps what the program has not read yet: an answer that never ends (a
// chunked one above all) fills memory there before the program sees its bytes, and ending it
// waits for that thread. So these requests run on a socket of the calling thread whose read
// buffer holds at most kReadBufferBytes: what the program does not take stays with the sender
// (TCP holds it back), each byte is counted as it is taken, and stopping is immediate.
//
// The exchange sends one request (with "Connection: close"), reads the status line and headers,
// then the body by its length, chunk by chunk, or up to the close. Secure addresses (https) go
// over TLS with the platform's certificate checks. Redirects are the caller's to follow.
//
//     auto *exchange = new bounded::HttpExchange("GET", url, {}, {}, this);
//     connect(exchange, &bounded::HttpExchange::readyRead, this, [=] {
//         if (!bounded::readWithin(exchange, body, cap)) ... stop with the cap's error
//     });
//     ... when done with it: bounded::discard(exchange, this)

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <utility>

class QTcpSocket;

namespace bounded {

// The most of an answer that waits, read from the network but not taken by the program.
constexpr qint64 kReadBufferBytes = 64 * 1024;

class HttpExchange : public QObject {
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // Starts the request from the event loop: connect to the signals first. headers are sent
    // as given, after Host; a body is sent with its Content-Length.
    HttpExchange(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body,
                 QObject *parent = nullptr);
    ~HttpExchange() override;

    const QUrl &url() const { return url_; }
    // The answer's status; 0 until its head has come.
    int status() const { return status_; }
    // The value of the answer's header of that name (any case); empty when there is none.
    QByteArray header(const QByteArray &name) const;
    // The answer's Content-Length; -1 when it declares none (chunked, or up to the close).
    qint64 declaredLength() const { return declared_; }

    // Body bytes taken from the network and not read yet: at most kReadBufferBytes.
    qint64 bytesAvailable() const { return body_.size(); }
    QByteArray readAll();

    bool isFinished() const { return finished_; }
    // Why the exchange ended: NoError for a whole answer, whatever its status; a transport
    // failure as Qt's network access names it (refused, closed, host not found, TLS, ...);
    // OperationCanceledError after abort.
    QNetworkReply::NetworkError error() const { return error_; }

    // Ends the exchange at once, closing the connection; no signal follows.
    void abort();

signals:
    void headReceived();
    void readyRead();
    void downloadProgress(qint64 received, qint64 total); // total -1: not declared
    void uploadProgress(qint64 sent, qint64 total);
    void finished();

private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };

    void start();
    void send();
    // Takes what the socket holds, as far as the unread body leaves room.
    void take();
    bool takeHead();
    void takeBody();
    void finish(QNetworkReply::NetworkError error);
    void socketFailed();

    QByteArray method_;
    QUrl url_;
    Headers requestHeaders_;
    QByteArray requestBody_;
    QTcpSocket *socket_ = nullptr;
    qint64 headBytes_ = 0; // of the request, before its body
    qint64 written_ = 0;

    Stage stage_ = Stage::Head;
    QByteArray headText_; // the answer's head as it arrives
    int status_ = 0;
    Headers headers_;
    qint64 declared_ = -1;
    qint64 left_ = -1; // of the body by its length, or of the chunk; -1 up to the close
    QByteArray body_;
    qint64 received_ = 0;
    bool peerClosed_ = false;
    bool finished_ = false;
    bool taking_ = false;
    QNetworkReply::NetworkError error_ = QNetworkReply::NoError;
};

// Appends what has arrived to body, unless the answer's declared length or body with what has
// arrived would pass cap: then nothing is read and the answer is false.
bool readWithin(HttpExchange *exchange, QByteArray &body, qint64 cap);

// Lets an exchange go: receiver's connections to it are cut, it is aborted, and it is deleted
// from the event loop. Nothing waits. Null is ignored.
void discard(HttpExchange *exchange, const QObject *receiver);

} // namespace bounded
