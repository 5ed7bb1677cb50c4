#pragma once
// One HTTP(S) request on libcurl, driven from the Qt event loop of the thread that makes it:
// every request the program sends (the XML-RPC client, the update list, the release notes)
// goes through this class.
//
// Curl's multi interface runs the transfers: its sockets are watched with socket notifiers and
// its time-outs with a timer, so nothing here blocks the GUI thread, and deleting a request
// ends its transfer at once (its connection is closed, nothing is waited for). Curl does the
// HTTP framing, TLS and proxies; proxies are taken from the environment as curl reads it
// (http_proxy, https_proxy/HTTPS_PROXY, all_proxy/ALL_PROXY, no_proxy/NO_PROXY). Certificates
// are always checked. Redirects are not followed: the status and Location are the caller's.
//
// Bounds, both applied in curl's callbacks as the bytes arrive:
//   - the body: at most maxBodyBytes are kept; an answer that declares or brings more ends the
//     request at once (Failure::TooLarge), so the body never grows past the cap;
//   - the head: the status lines and header lines of every head (1xx heads and trailers
//     included) together at most kMaxHeadBytes (Failure::HeadTooLarge).
// No compressed answer is asked for, and one sent all the same ends the request
// (Failure::Compressed): its decoded size could not be bounded.
//
// A request that ends for any reason but a whole answer carries a failure and a text a user
// understands (curl's own words for the cause where it has them); a truncated answer, a bad
// length or broken chunked framing is such a failure, never a whole answer.
//
//     auto *request = new WebRequest({"GET", url, {}, {}, 1 << 20}, this);
//     connect(request, &WebRequest::finished, this, [=] { ... request->deleteLater(); });

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <utility>

class WebRequest : public QObject {
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Options {
        QByteArray method = "GET"; // GET or POST
        QUrl url;
        Headers headers; // sent as given
        QByteArray body; // POST: sent with its Content-Length
        qint64 maxBodyBytes = 1024 * 1024;
    };

    // The most the heads of one answer may take, all together.
    static constexpr qint64 kMaxHeadBytes = 64 * 1024;

    // Why a request ended without a whole answer.
    enum class Failure {
        None,
        HostNotFound,  // the server's or the proxy's name
        CannotConnect, // refused, unreachable
        ConnectionLost, // closed or cut before the answer was whole
        Certificate,   // the server's certificate was refused
        Secure,        // any other failure of the secure connection
        Broken,        // the answer's framing or head is not HTTP
        TooLarge,      // the body passed maxBodyBytes
        HeadTooLarge,  // the heads passed kMaxHeadBytes
        Compressed,    // a compressed answer
        Other,
    };

    // Starts the request from the event loop: connect to the signals first.
    explicit WebRequest(Options options, QObject *parent = nullptr);
    // Ends the transfer at once when it is still running; no signal follows.
    ~WebRequest() override;

    const QUrl &url() const { return options_.url; }
    bool isFinished() const { return finished_; }
    // The status of the last head; 0 until one has come.
    int status() const { return status_; }
    // A header of the last head (any case); empty when there is none.
    QByteArray header(const QByteArray &name) const;
    // The body received so far (at most maxBodyBytes).
    const QByteArray &body() const { return body_; }
    QByteArray takeBody() { return std::exchange(body_, QByteArray()); }

    // Set once finished: None for a whole answer, whatever its status.
    Failure failure() const { return failure_; }
    // Never empty when failure() is not None.
    const QString &failureText() const { return failureText_; }

    // Makes every later request trust the authorities of this PEM file instead of the system's
    // (empty: the system's again). For tests that run a server with a test authority; nothing
    // else calls it, and no certificate is ever taken unchecked.
    static void setCertificateAuthoritiesForTests(const QString &pemFile);

signals:
    void uploadProgress(qint64 sent, qint64 total);
    void downloadProgress(qint64 received, qint64 total); // total -1: not declared
    // Bytes of the answer (head or body) have arrived.
    void bytesArrived();
    void finished();

private:
    friend class CurlDriver;

    // Curl's callbacks; none of them calls back into the program.
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, qint64 downTotal, qint64 downNow, qint64 upTotal, qint64 upNow);

    // From the driver, outside curl's callbacks: signals what the callbacks gathered.
    void deliver();
    void complete(int curlResult);
    void fail(Failure failure, const QString &text);

    Options options_;
    void *easy_ = nullptr; // CURL *
    void *sentHeaders_ = nullptr; // curl_slist *
    char errorBuffer_[256 + 1] = {};
    qint64 headBytes_ = 0;
    int status_ = 0;
    Headers headers_;
    QByteArray body_;
    qint64 declared_ = -1;
    qint64 uploaded_ = 0, uploadTotal_ = 0;
    bool arrived_ = false, uploadMoved_ = false, bodyMoved_ = false;
    bool inHead_ = false; // between a status line and the blank line that ends its head
    bool finished_ = false;
    bool detached_ = false; // the driver went first
    Failure failure_ = Failure::None;
    QString failureText_;
};
