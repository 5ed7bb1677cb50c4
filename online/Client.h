#pragma once
// The XML-RPC client control: posts a Message to the endpoint RPCServer and hands the answer
// back as an event on the main thread, the decoded result (ResponseReceived) or an error code
// with a text (Error). SendMessage returns at once. The main window holds one, through which
// the Snipplr calls go.
//
// One call runs: UserAgent, SendBegin, the POST, progress, then for each page received
// SendComplete and by its HTTP status
//   200       the answer read by ProcessResponse: ResponseReceived, or Error
//             (501 empty page, 500 no XML or no <methodResponse>, the fault's code and text),
//             or nothing when the value decodes to nothing;
//   301, 302  the same body posted again to "Location" (nothing more when there is none),
//             followed only to the same host, never from https to http, at most 5 in a row;
//             a redirect refused ends the call like any other status;
//   other     Error 502 "Connection did not complete due to HTTP error #<status>".
// A failure without an HTTP answer ends the call with the socket-error table's Error. After
// an Error nothing more follows for that call, whatever the handler answered.
//
// Each answer, progress and event belongs to the call that asked, even when a later call was
// sent meanwhile; calls are not cancelled by later ones, only by the client's end or a quit,
// which end them without events. A secure address (one that starts with "https", in any case)
// is fetched with the certificate checks of the platform, always on. A port in the address is
// used; RPCPort, 443 or 80, is the default.
//
// Answers are bounded: a body larger than Limits::maxAnswerBytes (16 MiB) is not read on; the
// request is aborted and the call ends with Error 500 "The answer is larger than 16 MiB.". The
// answer is read as it arrives through a bounded read buffer (BoundedReply.h), so the cap holds
// however fast a server sends and the call ends as soon as the cap is passed; arriving bytes
// keep the call from idling. A
// call that gets no byte for Limits::idleMs (30 s), or has not ended after Limits::totalMs
// (120 s, redirects included), is aborted and ends with Error 504 "Server connection has been
// lost". The answer's bytes are parsed in the encoding its XML declaration names. Values nested
// deeper than kMaxValueDepth end the call with Error 500 "The answer's values are nested deeper
// than 256 levels.".
//
// An answer that lacks the positions the reader takes (a <params> without <param>, a fault
// struct with one member, ...) raises fw::NilObjectException. That, and anything an event
// handler raises while an answer is handled, goes to the application's unhandled-exception
// step once the network code is out of the way; the call then ends with no further event.

#include "online/Message.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

namespace bounded {
class HttpExchange;
}

namespace XMLRPC {

class Client : public QObject {
    Q_OBJECT
public:
    explicit Client(QObject *parent = nullptr);
    ~Client() override;

    // The endpoint: a whole URL with scheme, host and path.
    QString RPCServer;
    // 443 while the secure flag is on (set by each send from RPCServer), else 80.
    qint32 RPCPort() const { return secure ? 443 : 80; }

    // Posts the message; the outcome arrives later as events. The client keeps the message.
    void SendMessage(std::shared_ptr<Message> message);

    // Events with a result. Error: true = dealt with (the client stops all the same); without
    // a handler the error counts as not dealt with. UserAgent: "" or no handler selects
    // DefaultUserAgent.
    std::function<bool(qint32 code, const QString &text)> Error;
    std::function<QString()> UserAgent;

    // "Kolvane <major>.<minor>.<bug> (<non-release>)" of the running build.
    static QString DefaultUserAgent();

    // The bounds of every call; tests lower them. Read when a call starts.
    struct Limits {
        qint64 maxAnswerBytes = 16 * 1024 * 1024;
        int idleMs = 30 * 1000;
        int totalMs = 120 * 1000;
    };
    static Limits &limits();

    // The deepest nesting of values an answer may hold (a value that is no array or struct is
    // one level); a deeper answer ends the call with Error 500 naming the cause.
    static constexpr int kMaxValueDepth = 256;

    // The socket-error table: the code and text reported for a platform socket error number
    // (100 to 108; others are unknown).
    static std::pair<qint32, QString> socketErrorReport(int socketError);
    // The platform socket error number of a request that got no HTTP answer.
    static int socketErrorNumber(QNetworkReply::NetworkError error);
    // Whether a call posted to from may follow a redirect to to: same host, not from https to
    // http, and fewer than 5 redirects followed already.
    static bool redirectAllowed(const QUrl &from, const QUrl &to, int followed);

signals:
    // Raised once, from the event loop, after construction.
    void Open();
    void ResponseReceived(const QString &methodName, const QVariant &result);
    void ResponseReceiveProgress(const std::shared_ptr<XMLRPC::Message> &message, double received, double total);
    void SendBegin(const std::shared_ptr<XMLRPC::Message> &message);
    void SendComplete(const std::shared_ptr<XMLRPC::Message> &message);
    void SendProgress(const std::shared_ptr<XMLRPC::Message> &message, double sent, double total);

private:
    struct Call;

    void post(const std::shared_ptr<Call> &call, const QUrl &url);
    void Event_PageReceived(const std::shared_ptr<Call> &call, const QUrl &url, int status, bounded::HttpExchange *reply);
    void Event_Error(int socketError);
    void Event_ReceiveProgress(const std::shared_ptr<Call> &call, qint64 received, qint64 total);
    void Event_SendProgress(const std::shared_ptr<Call> &call, qint64 sent, qint64 left);
    void finished(const std::shared_ptr<Call> &call, bounded::HttpExchange *reply);
    // Takes what arrived of the answer; false when the call was ended for its size.
    bool receive(const std::shared_ptr<Call> &call, bounded::HttpExchange *reply);
    // Ends every call under way without an event (when the client goes, and at quit).
    void cancelCalls();
    // Aborts the call's request; no event follows from it but the given error.
    void end(const std::shared_ptr<Call> &call, qint32 code, const QString &text);
    // The result of a 200 answer; invalid when there is none (an error was reported).
    QVariant ProcessResponse(const QByteArray &body);
    bool IssueError(qint32 code, const QString &text);
    // Runs work; what it raises is handed on to the application's unhandled-exception step.
    void guarded(const std::function<void()> &work);

    std::shared_ptr<Message> LastMessage;
    bool secure = false;
};

} // namespace XMLRPC
