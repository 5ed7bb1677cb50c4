#include "online/Client.h"

#include "app/AppVersion.h"
#include "framework/Convert.h"
#include "framework/Exception.h"
#include "online/BoundedReply.h"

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

// The size of a cap as the error text gives it.
QString sizeText(qint64 bytes)
{
    constexpr qint64 MiB = 1024 * 1024;
    return bytes % MiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / MiB) : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

// One call: its message, what each of its posts sends, and what has come back so far.
struct Client::Call {
    std::shared_ptr<Message> message;
    QByteArray body;
    QByteArray userAgent;
    int redirects = 0; // followed so far
    Limits limits;
    QPointer<bounded::HttpExchange> reply; // the post under way
    QByteArray answer;             // the body received for it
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
    // Calls still running end without events.
    for (bounded::HttpExchange *reply : findChildren<bounded::HttpExchange *>(Qt::FindDirectChildrenOnly))
        bounded::discard(reply, this);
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
    const auto timedOut = [this, weak] {
        if (const std::shared_ptr<Call> c = weak.lock(); c && !c->ended)
            guarded([&] {
                const auto [code, text] = socketErrorReport(102); // the connection lost
                end(c, code, text);
            });
    };
    call->idle.setSingleShot(true);
    call->total.setSingleShot(true);
    connect(&call->idle, &QTimer::timeout, this, timedOut);
    connect(&call->total, &QTimer::timeout, this, timedOut);
    call->total.start(call->limits.totalMs);

    emit SendBegin(message);
    post(call, url);
}

void Client::post(const std::shared_ptr<Call> &call, const QUrl &url)
{
    // Redirects are ours to judge: the body carries the user's key.
    auto *reply = new bounded::HttpExchange(
        QByteArrayLiteral("POST"), url,
        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml")}, {QByteArrayLiteral("user-agent"), call->userAgent}},
        call->body, this);
    call->reply = reply;
    call->answer.clear();
    call->idle.start(call->limits.idleMs);
    connect(reply, &bounded::HttpExchange::uploadProgress, this, [this, call](qint64 sent, qint64 total) {
        if (call->ended)
            return;
        if (sent > 0)
            call->idle.start(call->limits.idleMs);
        guarded([&] { Event_SendProgress(call, sent, total - sent); });
    });
    connect(reply, &bounded::HttpExchange::headReceived, this, [this, call, reply] {
        if (call->ended)
            return;
        call->idle.start(call->limits.idleMs);
        guarded([&] { receive(call, reply); });
    });
    connect(reply, &bounded::HttpExchange::readyRead, this, [this, call, reply] {
        if (call->ended)
            return;
        call->idle.start(call->limits.idleMs); // arriving bytes keep the call from idling
        guarded([&] { receive(call, reply); });
    });
    connect(reply, &bounded::HttpExchange::downloadProgress, this, [this, call](qint64 received, qint64 total) {
        if (!call->ended)
            guarded([&] { Event_ReceiveProgress(call, received, total); });
    });
    connect(reply, &bounded::HttpExchange::finished, this, [this, call, reply] {
        reply->deleteLater();
        if (!call->ended)
            guarded([&] { finished(call, reply); });
    });
}

bool Client::receive(const std::shared_ptr<Call> &call, bounded::HttpExchange *reply)
{
    const qint64 cap = call->limits.maxAnswerBytes;
    if (bounded::readWithin(reply, call->answer, cap))
        return true;
    end(call, 500, QStringLiteral("The answer is larger than ") + sizeText(cap) + QLatin1Char('.'));
    return false;
}

void Client::end(const std::shared_ptr<Call> &call, qint32 code, const QString &text)
{
    call->ended = true;
    call->idle.stop();
    call->total.stop();
    if (call->reply) // stopped at once; it goes from the event loop
        bounded::discard(call->reply, this);
    IssueError(code, text);
}

void Client::finished(const std::shared_ptr<Call> &call, bounded::HttpExchange *reply)
{
    call->idle.stop();
    // An HTTP error status arrives as an error too: the status decides whenever the server
    // answered in full; only a failure below HTTP (no answer, a connection cut) is a socket error.
    const int status = reply->status();
    const QNetworkReply::NetworkError error = reply->error();
    const bool transportFailed = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (!receive(call, reply))
        return;
    call->ended = true; // unless a redirect posts again
    if (status > 0 && !transportFailed)
        Event_PageReceived(call, reply->url(), status, reply);
    else
        Event_Error(socketErrorNumber(error));
    if (call->ended)
        call->total.stop();
}

void Client::Event_PageReceived(const std::shared_ptr<Call> &call, const QUrl &url, int status, bounded::HttpExchange *reply)
{
    emit SendComplete(call->message);
    if (status == 200) {
        const QVariant result = ProcessResponse(std::exchange(call->answer, QByteArray()));
        if (result.isValid())
            emit ResponseReceived(call->message->MethodName, result);
        return;
    }
    if (status == 301 || status == 302) {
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
        IssueError(501, QString());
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
        IssueError(500, QString());
        return {};
    }
    const fw::XmlNode *root = nullptr;
    for (const fw::XmlNode &node : document.children)
        if (node.isElement())
            root = &node;
    if (!root || !named(*root, QLatin1String("methodResponse"))) {
        IssueError(500, QString());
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
    IssueError(fw::toInt32(fw::leadingNumber(codeText)), faultText);
    return {};
}

bool Client::IssueError(qint32 code, const QString &text)
{
    const bool dealtWith = Error ? Error(code, text) : false;
    return !dealtWith;
}

void Client::Event_Error(int socketError)
{
    const auto [code, text] = socketErrorReport(socketError);
    IssueError(code, text);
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

std::pair<qint32, QString> Client::socketErrorReport(int socketError)
{
    switch (socketError) {
    case 100: return {505, QStringLiteral("Socket drivers could not be initialized")};
    case 102: return {504, QStringLiteral("Server connection has been lost")};
    case 103: return {503, QStringLiteral("Could not find server at specified location")};
    case 105: return {505, QStringLiteral("Cannot bind to port: in use")};
    case 106: return {505, QStringLiteral("Socket was left in invalid state")};
    case 107: return {505, QStringLiteral("Cannot bind to port: permission denied")};
    case 108: return {505, QStringLiteral("Out of memory")};
    default: return {505, QStringLiteral("Unknown socket error #") + QString::number(socketError)};
    }
}

int Client::socketErrorNumber(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return 103;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
        return 102;
    default:
        // Unknown to the table: Qt's own number, moved out of the table's range where it
        // would land inside it.
        return error >= 100 && error <= 108 ? 1000 + error : int(error);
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
