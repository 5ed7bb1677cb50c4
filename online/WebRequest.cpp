/*
 * Runs libcurl transfers inside the Qt event loop and turns what happens to them into Qt signals.
 * A WebRequest sets up an easy handle and gives it to CurlDriver, whose socket notifiers and timer
 * call act(), which lets curl do its work. Meanwhile the static callbacks only store head, body,
 * progress and failure in the request. Once curl has returned, act() has the requests report these
 * changes through deliver() and ends the finished ones through complete(). A request has to leave
 * the multi handle before its easy handle is cleaned up.
 */
#include "online/WebRequest.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <mutex>

namespace {

// Read once by each WebRequest constructor, so a change reaches the requests made after it and
// leaves running ones alone.
QString &authoritiesFile()
{
    static QString file;
    return file;
}

// Picks the largest unit that divides the size evenly, so the text is exact and not rounded:
// 1048576 gives "1 MiB", 65536 gives "64 KiB" and 1500 gives "1500 bytes".
QString sizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024, MiB = 1024 * 1024;
    if (bytes % MiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / MiB);
    if (bytes % KiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / KiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

// The one multi handle of the program, driven from the event loop: curl names the sockets to
// watch and the time-out to keep, and is told of each socket that is ready and of each time-out.
// Signals of the requests go out only once curl has returned, so a handler may delete a request
// or start another.
class CurlDriver : public QObject {
public:
    // The driver is a child of the application object and is deleted with it. The QPointer then
    // reads null, so the static does not keep a dangling pointer.
    static CurlDriver *instance()
    {
        static QPointer<CurlDriver> driver;
        if (!driver)
            driver = new CurlDriver(QCoreApplication::instance());
        return driver;
    }

    // The list holds plain pointers and owns nothing: a request stays in it until complete(), its
    // own destructor or the driver's destructor takes it out.
    void add(WebRequest *request)
    {
        requests_.append(request);
        curl_multi_add_handle(multi_, static_cast<CURL *>(request->easy_));
    }
    // Both callers do this before curl_easy_cleanup(), because curl wants a handle out of its
    // multi handle before it is freed. Curl may call onSocket() during the removal to give up the
    // socket.
    void remove(WebRequest *request)
    {
        requests_.removeOne(request);
        curl_multi_remove_handle(multi_, static_cast<CURL *>(request->easy_));
    }

private:
    // The notifiers of one socket, each made when curl first asks for that direction. Curl stores
    // the pointer to this struct and hands it back to onSocket() as assigned.
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    explicit CurlDriver(QObject *parent) : QObject(parent)
    {
        // Curl's global set-up must come before its other calls and is wanted once per process,
        // even if a second driver is made.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlDriver::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlDriver::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        // Curl names a new time-out through onTimer() when it wants one, so each value fires once.
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }
    ~CurlDriver() override
    {
        // Requests that outlive the application end here, without a signal.
        for (WebRequest *request : std::exchange(requests_, {})) {
            curl_multi_remove_handle(multi_, static_cast<CURL *>(request->easy_));
            // The easy handle still belongs to the request, which frees it in its destructor. The
            // flag keeps that destructor from calling instance(), which would make a new driver at
            // shutdown.
            request->detached_ = true;
        }
        curl_multi_cleanup(multi_);
        // Comes after curl's clean-up, which may still report sockets to onSocket() and so use
        // their watches. The notifiers are children of the driver and go with it.
        for (Watch *watch : std::as_const(watches_))
            delete watch;
    }

    // Curl calls this whenever its interest in a socket changes. On the first call for a socket
    // assigned is null; from then on it is the Watch stored with curl_multi_assign().
    static int onSocket(CURL *, curl_socket_t socket, int what, void *self, void *assigned)
    {
        auto *driver = static_cast<CurlDriver *>(self);
        auto *watch = static_cast<Watch *>(assigned);
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                driver->drop(watch);
                curl_multi_assign(driver->multi_, socket, nullptr);
            }
            return 0;
        }
        if (!watch) {
            watch = new Watch;
            driver->watches_.insert(watch);
            curl_multi_assign(driver->multi_, socket, watch);
        }
        // CURL_POLL_INOUT turns both notifiers on. A direction curl does not name must be off: an
        // idle connected socket is usually writable, and an enabled write notifier would wake the
        // loop again and again.
        driver->watchFor(watch->read, socket, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        driver->watchFor(watch->write, socket, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    // Makes the notifier only when its direction is first wanted; later changes just switch it on
    // or off. The reference lets the new pointer land in the Watch.
    void watchFor(QSocketNotifier *&notifier, curl_socket_t socket, QSocketNotifier::Type type, bool on)
    {
        if (!notifier && on) {
            notifier = new QSocketNotifier(qintptr(socket), type, this);
            const int mask = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            connect(notifier, &QSocketNotifier::activated, this, [this, socket, mask] { act(socket, mask); });
        }
        if (notifier)
            notifier->setEnabled(on);
    }

    // Curl closes the socket after this: its notifiers stop now and go from the event loop
    // (one of them may be the sender of the signal being handled).
    void drop(Watch *watch)
    {
        for (QSocketNotifier *notifier : {watch->read, watch->write})
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        watches_.remove(watch);
        delete watch;
    }

    // A negative time-out means that curl wants no timer. Zero goes through the timer as well, so
    // act() runs on a later turn of the loop and not inside the curl call that set it. The cap of
    // one day, 86400000 ms, fits the int QTimer takes.
    static int onTimer(CURLM *, long timeoutMs, void *self)
    {
        auto *driver = static_cast<CurlDriver *>(self);
        if (timeoutMs < 0)
            driver->timer_.stop();
        else
            driver->timer_.start(int(qMin<long>(timeoutMs, 24 * 3600 * 1000)));
        return 0;
    }

    // Works in three steps: curl runs and its callbacks fill the requests, then the finished
    // transfers are collected, then the signals go out. Emitting earlier would let a handler
    // change the handles or requests_ while curl or a loop here is using them.
    void act(curl_socket_t socket, int mask)
    {
        int running = 0;
        curl_multi_socket_action(multi_, socket, mask, &running);
        // A copy with guarded pointers, since a handler may delete requests or add new ones to
        // requests_ during the deliveries below.
        QList<QPointer<WebRequest>> touched;
        for (WebRequest *request : std::as_const(requests_))
            touched.append(request);
        QList<std::pair<QPointer<WebRequest>, CURLcode>> done;
        int left = 0;
        // The queue is emptied and each result copied before complete() runs, because a message is
        // no longer valid once its handle has left the multi handle.
        while (CURLMsg *message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            WebRequest *request = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
            done.append({request, message->data.result});
        }
        for (const QPointer<WebRequest> &request : touched)
            if (request)
                request->deliver();
        // The pointer is checked again, as a handler called by deliver() may have deleted a
        // request that was due to be completed.
        for (const auto &[request, result] : done)
            if (request && !request->finished_)
                request->complete(int(result));
    }

    CURLM *multi_ = nullptr;
    QTimer timer_;
    QList<WebRequest *> requests_;
    // Lets the destructor delete the watches of sockets curl has not reported as removed.
    QSet<Watch *> watches_;
};

WebRequest::WebRequest(Options options, QObject *parent)
    : QObject(parent), options_(std::move(options))
{
    // Fetched before curl_easy_init(), because making the driver is what runs curl_global_init().
    CurlDriver *driver = CurlDriver::instance();
    CURL *easy = curl_easy_init();
    easy_ = easy;
    // Curl copies string options, so the temporary byte array may end with this statement. The
    // same holds for the certificate file below.
    curl_easy_setopt(easy, CURLOPT_URL, options_.url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    // Curl writes here during the transfer, so the buffer is a member that lives as long as the
    // handle. describe() reads it afterwards.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are the caller's to judge; each request has a connection of its own.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!authoritiesFile().isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, authoritiesFile().toLocal8Bit().constData());
    // A proxy's own answer to CONNECT is not the server's head.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequest::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &WebRequest::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    curl_slist *headers = nullptr;
    for (const auto &[name, value] : std::as_const(options_.headers))
        headers = curl_slist_append(headers, QByteArray(name + ": " + value).constData());
    // No waiting for "100 Continue" before a large body.
    headers = curl_slist_append(headers, "Expect:");
    // Curl uses the list without copying it, so it is kept until the destructor has cleaned up the
    // easy handle.
    sentHeaders_ = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (options_.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(options_.body.size()));
        // Curl does not copy the body either: options_.body must stay unchanged until the transfer
        // ends. With the size given above, zero bytes in it are sent like others.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, options_.body.constData());
    } else {
        // A method other than "POST" is sent as GET, and options_.body is then ignored.
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    // Curl starts it from its timer, on a turn of the event loop.
    driver->add(this);
}

WebRequest::~WebRequest()
{
    // After complete() easy_ is null and only the header list is left to free. An unfinished
    // request leaves the driver first, unless the driver has already detached it.
    if (easy_) {
        if (!finished_ && !detached_)
            CurlDriver::instance()->remove(this);
        curl_easy_cleanup(static_cast<CURL *>(easy_));
    }
    curl_slist_free_all(static_cast<curl_slist *>(sentHeaders_));
}

void WebRequest::setCertificateAuthoritiesForTests(const QString &pemFile)
{
    authoritiesFile() = pemFile;
}

// When a header came several times, the first one is returned.
QByteArray WebRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers_)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Curl passes one complete header line per call. Returning less than n makes it abort the
// transfer; failure_ is set before that, so complete() reports this cause and not curl's write
// error.
size_t WebRequest::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *r = static_cast<WebRequest *>(self);
    const size_t n = size * count;
    if (r->failure_ != Failure::None)
        return 0;
    r->arrived_ = true;
    // Counted before the line is looked at and not reset by a new status line, so many interim
    // heads together still reach the bound.
    r->headBytes_ += qint64(n);
    if (r->headBytes_ > kMaxHeadBytes) {
        r->fail(Failure::HeadTooLarge,
                QStringLiteral("The server's answer has a head larger than %1.").arg(sizeText(kMaxHeadBytes)));
        return 0;
    }
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) { // a new head: an interim one, or the answer's own
        // "HTTP/1.1 200 OK" gives 200; a line without a number gives 0. Clearing the headers here
        // makes header() answer for the latest head only.
        const QList<QByteArray> parts = line.split(' ');
        r->status_ = parts.value(1).toInt();
        r->headers_.clear();
        r->inHead_ = true;
    } else if (line.isEmpty()) {
        // The blank line ends a head. The checks wait for a final status, since an interim 1xx
        // head says nothing about the body.
        if (r->inHead_ && r->status_ >= 200) {
            const QByteArray encoding = r->header("Content-Encoding").trimmed();
            if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0) {
                r->fail(Failure::Compressed, QStringLiteral("The server sent a compressed answer (%1), which was not asked for.")
                                                 .arg(QString::fromLatin1(encoding)));
                return 0;
            }
            // Stays -1 when the server declares no length; onBody() then enforces the cap alone.
            curl_off_t length = -1;
            curl_easy_getinfo(static_cast<CURL *>(r->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            r->declared_ = length;
            if (length > r->options_.maxBodyBytes) {
                r->fail(Failure::TooLarge,
                        QStringLiteral("The answer is larger than %1.").arg(sizeText(r->options_.maxBodyBytes)));
                return 0;
            }
            // The length has passed the cap check above, so a server cannot make this reserve more
            // than maxBodyBytes.
            if (length > 0)
                r->body_.reserve(qsizetype(length));
        }
        r->inHead_ = false;
    } else if (r->inHead_) { // trailers are counted, not kept
        // Cut at the first colon, so a value keeps the colons of its own. A line without a name
        // before the colon is left out.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            r->headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return n;
}

size_t WebRequest::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *r = static_cast<WebRequest *>(self);
    const qint64 n = qint64(size * count);
    if (r->failure_ != Failure::None)
        return 0;
    const qint64 cap = r->options_.maxBodyBytes;
    // Tested before anything is appended: a body of exactly the cap is accepted, and a chunk that
    // would pass it is refused whole.
    if (r->body_.size() + n > cap) {
        r->fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1.").arg(sizeText(cap)));
        return 0;
    }
    // Grown by hand so that the body with a copy being made never takes more than twice the cap.
    if (r->body_.capacity() < r->body_.size() + n)
        r->body_.reserve(qsizetype(qMin(cap, qMax<qint64>(2 * (r->body_.size() + n), 64 * 1024))));
    // The space is already there, so this does not reallocate. With a cap of 1 MiB, 600 KiB in a
    // full buffer and 16 KiB arriving, twice 616 KiB is cut to 1 MiB; a first chunk of 1000 bytes
    // reserves 64 KiB.
    r->body_.append(data, qsizetype(n));
    r->arrived_ = true;
    r->bodyMoved_ = true;
    return size_t(n);
}

// Curl calls this often, also without news, so only a changed upload count marks something to
// signal. A result other than 0 aborts the transfer, which ends a failed request even when no more
// data arrives.
int WebRequest::onProgress(void *self, qint64, qint64, qint64 upTotal, qint64 upNow)
{
    auto *r = static_cast<WebRequest *>(self);
    if (upNow != r->uploaded_ || upTotal != r->uploadTotal_) {
        r->uploaded_ = upNow;
        r->uploadTotal_ = upTotal;
        r->uploadMoved_ = true;
    }
    return r->failure_ == Failure::None ? 0 : 1;
}

// Chunks that came during one act() are merged into one signal of each kind. Each flag is cleared
// before its signal, so a nested call does not repeat it, and self is tested first because a
// handler may have deleted the request.
void WebRequest::deliver()
{
    const QPointer<WebRequest> self(this);
    if (std::exchange(uploadMoved_, false))
        emit uploadProgress(uploaded_, uploadTotal_);
    if (self && std::exchange(arrived_, false))
        emit bytesArrived();
    if (self && std::exchange(bodyMoved_, false))
        emit downloadProgress(body_.size(), declared_);
}

// Callers make sure that failure_ is still None, so the first cause is the one kept.
void WebRequest::fail(Failure failure, const QString &text)
{
    failure_ = failure;
    failureText_ = text;
}

namespace {

// Joins a lead for the user with curl's detail, such as "Could not connect to the server
// (Connection refused).". When the error buffer is empty, curl's general text for the code is
// used, so the brackets are filled.
std::pair<WebRequest::Failure, QString> describe(CURLcode result, const char *errorBuffer)
{
    using F = WebRequest::Failure;
    QString detail = QString::fromLocal8Bit(errorBuffer).trimmed();
    if (detail.isEmpty())
        detail = QString::fromLatin1(curl_easy_strerror(result));
    const auto with = [&](F failure, const QString &lead) {
        return std::make_pair(failure, lead + QStringLiteral(" (") + detail + QStringLiteral(")."));
    };
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST: return with(F::HostNotFound, QStringLiteral("The server could not be found"));
    case CURLE_COULDNT_RESOLVE_PROXY: return with(F::HostNotFound, QStringLiteral("The proxy server could not be found"));
    case CURLE_COULDNT_CONNECT: return with(F::CannotConnect, QStringLiteral("Could not connect to the server"));
    case CURLE_OPERATION_TIMEDOUT: return with(F::CannotConnect, QStringLiteral("The server did not answer in time"));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return with(F::Certificate, QStringLiteral("The server's certificate was refused"));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return with(F::Secure, QStringLiteral("The secure connection could not be set up"));
    case CURLE_GOT_NOTHING: return with(F::ConnectionLost, QStringLiteral("The server closed the connection without an answer"));
    case CURLE_PARTIAL_FILE: return with(F::ConnectionLost, QStringLiteral("The answer was cut short"));
    case CURLE_SEND_ERROR: return with(F::ConnectionLost, QStringLiteral("The request could not be sent"));
    case CURLE_RECV_ERROR: return with(F::ConnectionLost, QStringLiteral("The answer could not be read"));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return with(F::Broken, QStringLiteral("The server's answer is not valid HTTP"));
    case CURLE_URL_MALFORMAT: return with(F::Other, QStringLiteral("The address cannot be used"));
    default: return with(F::Other, QStringLiteral("The request failed"));
    }
}

} // namespace

// Sends the last progress before finished(), and stops if a handler deleted the request meanwhile.
void WebRequest::complete(int result)
{
    const QPointer<WebRequest> self(this);
    deliver();
    if (!self)
        return;
    // From here the destructor must not remove the request again, which finished_ tells it;
    // clearing easy_ below likewise prevents a second clean-up.
    CurlDriver::instance()->remove(this);
    finished_ = true;
    // Both branches need failure_ to be None: when a callback refused the data, curl's result is
    // only the consequence of that.
    if (failure_ == Failure::None && result == CURLE_OUT_OF_MEMORY && (status_ == 0 || inHead_)) {
        // Curl's own bound on one header line (100 KiB), past ours on the whole head.
        fail(Failure::HeadTooLarge, QStringLiteral("The server's answer has a head larger than %1.").arg(sizeText(kMaxHeadBytes)));
    } else if (failure_ == Failure::None && result != CURLE_OK) {
        const auto [failure, text] = describe(CURLcode(result), errorBuffer_);
        fail(failure, text);
    }
    curl_easy_cleanup(static_cast<CURL *>(easy_));
    easy_ = nullptr;
    // Must stay the last statement, since a handler may delete the request.
    emit finished();
}
