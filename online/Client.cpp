#include "online/Client.h"

#include "app/AppVersion.h"
#include "framework/Convert.h"
#include "framework/Exception.h"
#include "online/WebRequest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace XMLRPC {

namespace {

constexpr int kMaxRedirects = 5;

// Values nest three elements a level (value, array, data or value, struct, member) below
// methodResponse, params and param; the parser takes one level more than is accepted, so that
// the count below, not the parser, names the cause.
constexpr int kAnswerElementDepth = 3 + 3 * (Client::kMaxValueDepth + 1) + 2;

const QString &tooDeepText()
{
    static const QString text =
        QStringLiteral("The answer's values are nested deeper than %1 levels.").arg(Client::kMaxValueDepth);
    return text;
}

// The most <value> elements on one path down from node; no recursion.
int valueDepth(const fw::XmlNode &node)
{
    int deepest = 0;
    QList<std::pair<const fw::XmlNode *, int>> pending{{&node, 0}};
    while (!pending.isEmpty()) {
        const auto [at, above] = pending.takeLast();
        const int depth = above + (at->isElement() && at->name.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0);
        deepest = qMax(deepest, depth);
        for (const fw::XmlNode &child : at->children)
            pending.append({&child, depth});
    }
    return deepest;
}

bool named(const fw::XmlNode &node, QLatin1String name)
{
    return node.name.compare(name, Qt::CaseInsensitive) == 0;
}

// The child at index of an answer's node; a position the answer lacks raises, as reading
// past the end of the document would.
const fw::XmlNode &at(const fw::XmlNode &node, int index)
{
    if (index >= node.children.size())
        throw fw::NilObjectException(
            QStringLiteral("The XML-RPC answer has no child %1 in <%2>.").arg(index).arg(node.name));
    return node.children.at(index);
}

QString textOf(const fw::XmlNode &node)
{
    return node.isElement() ? QString() : node.value;
}

// A time limit as the error text gives it.
QString secondsText(int ms)
{
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

} // namespace

// One call: its message, what each of its posts sends, and what has come back so far.
struct Client::Call {
    std::shared_ptr<Message> message;
    QByteArray body;
    QByteArray userAgent;
    int redirects = 0; // followed so far
    Limits limits;
    QPointer<WebRequest> reply; // the post under way
    bool ended = false;            // nothing more is to come from this call
    QTimer idle;
    QTimer total;
};

Client::Client(QObject *parent)
    : QObject(parent)
{
    // Handlers connect after construction; Open reaches them from the event loop.
    QMetaObject::invokeMethod(this, [this] { emit Open(); }, Qt::QueuedConnection);
    // A call still waiting at quit is cancelled while the event loop can tidy up after it.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Client::cancelCalls);
}

Client::~Client()
{
    cancelCalls();
}

void Client::cancelCalls()
{
    // Calls still running end at once, without events.
    qDeleteAll(findChildren<WebRequest *>(Qt::FindDirectChildrenOnly));
}

QString Client::DefaultUserAgent()
{
    const AppVersion::Numbers &v = AppVersion::current();
    return QStringLiteral("Kolvane %1.%2.%3 (%4)").arg(v.major).arg(v.minor).arg(v.bug).arg(v.nonRelease);
}

Client::Limits &Client::limits()
{
    static Limits bounds;
    return bounds;
}

void Client::SendMessage(std::shared_ptr<Message> message)
{
    if (!message)
        throw fw::NilObjectException(QStringLiteral("SendMessage: no message."));
    QString agent = UserAgent ? UserAgent() : QString();
    const QString body = message->Serialize();
    if (agent.isEmpty())
        agent = DefaultUserAgent();

    auto call = std::make_shared<Call>();
    call->message = message;
    call->body = body.toUtf8();
    call->userAgent = agent.toUtf8();
    call->limits = limits();
    LastMessage = message;

    secure = RPCServer.left(5).compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QUrl url(RPCServer);
    const int schemeDefault = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port() == -1 && RPCPort() != schemeDefault)
        url.setPort(RPCPort());

    // The timers hold the call weakly: a call that has gone needs no time-out.
    const std::weak_ptr<Call> weak = call;
    const auto timedOut = [this, weak](const QString &text) {
        if (const std::shared_ptr<Call> c = weak.lock(); c && !c->ended)
            guarded([&] { end(c, 504, text); });
    };
    call->idle.setSingleShot(true);
    call->total.setSingleShot(true);
    connect(&call->idle, &QTimer::timeout, this, [timedOut, ms = call->limits.idleMs] {
        timedOut(QStringLiteral("The server sent nothing for ") + secondsText(ms) + QLatin1Char('.'));
    });
    connect(&call->total, &QTimer::timeout, this, [timedOut, ms = call->limits.totalMs] {
        timedOut(QStringLiteral("The server's answer took longer than ") + secondsText(ms) + QLatin1Char('.'));
    });
    call->total.start(call->limits.totalMs);

    emit SendBegin(message);
    post(call, url);
}

void Client::post(const std::shared_ptr<Call> &call, const QUrl &url)
{
    // Redirects are ours to judge: the body carries the user's key.
    auto *reply = new WebRequest({QByteArrayLiteral("POST"), url,
                                  {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml")},
                                   {QByteArrayLiteral("user-agent"), call->userAgent}},
                                  call->body, call->limits.maxAnswerBytes},
                                 this);
    call->reply = reply;
    call->idle.start(call->limits.idleMs);
    connect(reply, &WebRequest::uploadProgress, this, [this, call](qint64 sent, qint64 total) {
        if (call->ended)
            return;
        if (sent > 0)
            call->idle.start(call->limits.idleMs);
        guarded([&] { Event_SendProgress(call, sent, total - sent); });
    });
    connect(reply, &WebRequest::bytesArrived, this, [call] {
        if (!call->ended)
            call->idle.start(call->limits.idleMs); // arriving bytes keep the call from idling
    });
    connect(reply, &WebRequest::downloadProgress, this, [this, call](qint64 received, qint64 total) {
        if (!call->ended)
            guarded([&] { Event_ReceiveProgress(call, received, total); });
    });
    connect(reply, &WebRequest::finished, this, [this, call, reply] {
        reply->deleteLater();
        if (!call->ended)
            guarded([&] { finished(call, reply); });
    });
}

void Client::end(const std::shared_ptr<Call> &call, qint32 code, const QString &text)
{
    call->ended = true;
    call->idle.stop();
    call->total.stop();
    delete call->reply.data(); // stopped at once
    IssueError(code, text);
}

void Client::finished(const std::shared_ptr<Call> &call, WebRequest *reply)
{
    call->idle.stop();
    call->ended = true; // unless a redirect posts again
    // Only an answer that arrived whole is a page, whatever its status.
    if (reply->failure() == WebRequest::Failure::None)
        Event_PageReceived(call, reply->url(), reply->status(), reply);
    else
        IssueError(failureCode(int(reply->failure())), QString(reply->failureText()));
    if (call->ended)
        call->total.stop();
}

void Client::Event_PageReceived(const std::shared_ptr<Call> &call, const QUrl &url, int status, WebRequest *reply)
{
    emit SendComplete(call->message);
    if (status == 200) {
        const QVariant result = ProcessResponse(reply->takeBody());
        if (result.isValid())
            emit ResponseReceived(call->message->MethodName, result);
        return;
    }
    if (status == 301 || status == 302 || status == 307 || status == 308) {
        const QString location = QString::fromUtf8(reply->header(QByteArrayLiteral("Location")));
        if (location.isEmpty())
            return;
        const QUrl target = url.resolved(QUrl(location));
        if (redirectAllowed(url, target, call->redirects)) {
            ++call->redirects;
            call->ended = false; // the time in all goes on running
            post(call, target);
            return;
        }
    }
    IssueError(502, QStringLiteral("Connection did not complete due to HTTP error #") + QString::number(status));
}

QVariant Client::ProcessResponse(const QByteArray &body)
{
    if (body.isEmpty()) {
        IssueError(501, QStringLiteral("The server's answer is empty."));
        return {};
    }
    fw::XmlNode document;
    try {
        // The bytes, not a text: the declaration names their encoding.
        document = fw::parseXml(body, kAnswerElementDepth);
    } catch (const fw::XmlTooDeepException &) {
        IssueError(500, tooDeepText());
        return {};
    } catch (const fw::UnsupportedFormatException &) {
        IssueError(500, QStringLiteral("The server's answer is not XML."));
        return {};
    }
    const fw::XmlNode *root = nullptr;
    for (const fw::XmlNode &node : document.children)
        if (node.isElement())
            root = &node;
    if (!root || !named(*root, QLatin1String("methodResponse"))) {
        IssueError(500, QStringLiteral("The server's answer is not an XML-RPC answer."));
        return {};
    }

    if (valueDepth(*root) > kMaxValueDepth) {
        IssueError(500, tooDeepText());
        return {};
    }

    const fw::XmlNode &first = at(*root, 0);
    if (named(first, QLatin1String("params"))) {
        const fw::XmlNode &value = at(at(first, 0), 0);
        return Decode(value.children.isEmpty() ? nullptr : &value.children.first());
    }
    // Anything else is a fault, read by position: <value><struct>, code member then text member,
    // each member's value holding a type element holding the text.
    const fw::XmlNode &faultStruct = at(at(first, 0), 0);
    const auto typeElement = [](const fw::XmlNode &member) -> const fw::XmlNode & { return at(at(member, 1), 0); };
    const QString codeText = textOf(at(typeElement(at(faultStruct, 0)), 0));
    // An empty fault string (<string></string>) is written with no text node: still a fault.
    const fw::XmlNode &textElement = typeElement(at(faultStruct, 1));
    const QString faultText = textElement.children.isEmpty() ? QString() : textOf(textElement.children.first());
    const qint32 faultCode = fw::toInt32(fw::leadingNumber(codeText));
    IssueError(faultCode, faultText.isEmpty() ? QStringLiteral("The service reported error %1.").arg(faultCode) : faultText);
    return {};
}

bool Client::IssueError(qint32 code, const QString &text)
{
    const bool dealtWith = Error ? Error(code, text) : false;
    return !dealtWith;
}

void Client::Event_ReceiveProgress(const std::shared_ptr<Call> &call, qint64 received, qint64 total)
{
    emit ResponseReceiveProgress(call->message, double(received), double(total));
}

void Client::Event_SendProgress(const std::shared_ptr<Call> &call, qint64 sent, qint64 left)
{
    emit SendProgress(call->message, double(sent), double(sent + left));
}

void Client::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        // Not thrown through the network code: raised again from an event of our own, which
        // the application's event handling reports.
        std::exception_ptr error = std::current_exception();
        QMetaObject::invokeMethod(this, [error] { std::rethrow_exception(error); }, Qt::QueuedConnection);
    }
}

qint32 Client::failureCode(int failure)
{
    using F = WebRequest::Failure;
    switch (F(failure)) {
    case F::HostNotFound: return 503;
    case F::CannotConnect:
    case F::ConnectionLost: return 504;
    case F::TooLarge: return 500;
    default: return 505;
    }
}

bool Client::redirectAllowed(const QUrl &from, const QUrl &to, int followed)
{
    if (followed >= kMaxRedirects || !to.isValid())
        return false;
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    if (toScheme != QLatin1String("https") && toScheme != QLatin1String("http"))
        return false;
    if (fromScheme == QLatin1String("https") && toScheme != QLatin1String("https"))
        return false;
    return !to.host().isEmpty() && from.host().compare(to.host(), Qt::CaseInsensitive) == 0;
}

} // namespace XMLRPC
