#pragma once
// The XML-RPC client control: posts a Message to the endpoint RPCServer and hands the answer
// back as an event on the main thread, the decoded result (ResponseReceived) or an error code
// with a text (Error). SendMessage returns at once. The main window holds one, through which
// the Snipplr calls go.
//
// One call runs: UserAgent, SendBegin, the POST, progress, then for each page received
// SendComplete and by its HTTP status
//   200       the answer read by ProcessResponse: ResponseReceived, or Error
//             (501 empty page, 500 no XML or no <methodResponse>, each with a text saying so;
//             the fault's code and text, "The service reported error <code>." for an empty one),
//             or nothing when the value decodes to nothing;
//   301, 302, 307, 308
//             the same body posted again to "Location" (nothing more when there is none),
//             followed only to the same host, never from https to http, at most 5 in a row
//             (307 and 308 ask for the same POST again, which is what is done for all four);
//             a redirect refused ends the call like any other status;
//   other     Error 502 "Connection did not complete due to HTTP error #<status>".
// A page is only an answer that arrived whole. Anything else ends the call with an Error that
// names the cause in words (WebRequest.h): 503 the server or proxy not found, 504 no
// connection or one lost before the answer was whole, 505 the rest (a refused certificate, an
// answer that is not valid HTTP, a head over 64 KiB, a compressed answer, ...). After an Error
// nothing more follows for that call, whatever the handler answered.
//
// Each answer, progress and event belongs to the call that asked, even when a later call was
// sent meanwhile; calls are not cancelled by later ones, only by the client's end or a quit,
// which end them at once without events. A secure address (one that starts with "https", in
// any case) is fetched with its certificate checked, always. A port in the address is used;
// RPCPort, 443 or 80, is the default. Proxies are the environment's (WebRequest.h).
//
// Answers are bounded: a body larger than Limits::maxAnswerBytes (16 MiB) is not read on; the
// request is stopped as the cap is passed and the call ends with Error 500 "The answer is
// larger than 16 MiB.". Arriving bytes keep the call from idling. A call that gets no byte for
// Limits::idleMs (30 s) ends with Error 504 "The server sent nothing for 30 s.", one that has
// not ended after Limits::totalMs (120 s, redirects included) with Error 504 "The server's
// answer took longer than 120 s.". The answer's bytes are parsed in the encoding its XML
// declaration names. Values nested deeper than kMaxValueDepth end the call with Error 500
// "The answer's values are nested deeper than 256 levels.".
//
// An answer that lacks the positions the reader takes (a <params> without <param>, a fault
// struct with one member, ...) raises fw::NilObjectException. That, and anything an event
// handler raises while an answer is handled, goes to the application's unhandled-exception
// step once the network code is out of the way; the call then ends with no further event.

#include "online/Message.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

class WebRequest;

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

    // The code reported for a request that ended without a whole answer: 503 the server or
    // proxy not found, 504 no connection or one lost, 500 an answer over its cap, else 505.
    static qint32 failureCode(int failure);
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
    void Event_PageReceived(const std::shared_ptr<Call> &call, const QUrl &url, int status, WebRequest *reply);
    void Event_ReceiveProgress(const std::shared_ptr<Call> &call, qint64 received, qint64 total);
    void Event_SendProgress(const std::shared_ptr<Call> &call, qint64 sent, qint64 left);
    void finished(const std::shared_ptr<Call> &call, WebRequest *reply);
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
