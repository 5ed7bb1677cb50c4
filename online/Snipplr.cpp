/*
 * Connects the program to the Snipplr service in both directions. Outgoing, a request kind becomes
 * a one-parameter message that is handed to the XML-RPC client. Incoming, the decoded result fills
 * either a SnippetList or the shared SnipplrSnipet record, passing through helpers that turn
 * members into text and undo HTML escapes. The fill functions return false for a result of the
 * wrong type and leave their target untouched.
 */
#include "online/Snipplr.h"

#include "app/SnippetList.h"
#include "app/mSnippet.h"
#include "app/modSetari.h"
#include "framework/Exception.h"
#include "online/Client.h"
#include "online/Message.h"

#include <QLocale>
#include <QVariantMap>

#include <cmath>
#include <memory>

namespace mSnippet {

// One record for the whole program: each snippet filled in replaces the one before.
strucSnipplr SnipplrSnipet;

namespace {

// Marks a member the struct lacks; a member that is present but empty gives "" instead.
const QString kNothing = QStringLiteral("<nothing>");

// The text of a member's value; a whole number without a decimal point or an exponent.
QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // Below 2^53 a double holds every whole number exactly and fits a qint64, so 1234567.0
        // gives "1234567". Infinity equals its own trunc(), so the finite check must keep it from
        // the cast. Other values take the shortest fixed notation, such as "2.5".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

QString member(const QVariantMap &map, const QString &name, const QString &missing = kNothing)
{
    const auto it = map.constFind(name);
    return it == map.constEnd() ? missing : textOf(it.value());
}

// Like member(), but with escapes undone. The text for a missing member is returned as given,
// without cleaning.
QString cleaned(const QVariantMap &map, const QString &name, const QString &missing = kNothing)
{
    const auto it = map.constFind(name);
    return it == map.constEnd() ? missing : CleanSnipplrContent(textOf(it.value()));
}

} // namespace

// Handles just these four entities: "&lt;b&gt;" becomes "<b>", while others such as "&#39;" stay
// as they are.
QString CleanSnipplrContent(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    return out;
}

// Kind 1 asks for the list and sends the stored SnipplrApi text, ignoring id; kind 2 asks for the
// snippet named by id. Any other kind returns before the client is checked, so a null client
// raises only for these two.
void sendSnipplrRequest(qint32 kind, const QString &id, XMLRPC::Client *client)
{
    if (kind != 1 && kind != 2)
        return;
    if (!client)
        throw fw::NilObjectException(QStringLiteral("There is no Snipplr client."));
    auto message = std::make_shared<XMLRPC::Message>();
    message->MethodName = kind == 1 ? QStringLiteral("snippet.list") : QStringLiteral("snippet.get");
    message->AddParam_String(kind == 1 ? modSetari::Setari.SnipplrApi() : id);
    // Must come before SendMessage(), which reads RPCServer to choose the address and the default
    // port.
    client->RPCServer = modSetari::SnipplrServer();
    client->SendMessage(message);
}

void installSnipplrSender()
{
    setSnipplrSender(&sendSnipplrRequest);
}

// The result's type is checked first, so an answer that is no array returns false even without a
// list. An empty array clears the list and returns true.
bool fillSnipplrList(const QVariant &result, SnippetList *list)
{
    if (result.typeId() != QMetaType::QVariantList)
        return false;
    if (!list)
        throw fw::NilObjectException(QStringLiteral("No snippet list is given."));
    list->clear();
    for (const QVariant &element : result.toList()) {
        // The list is already cleared at this point, so when this raises, the old rows are gone
        // and those added before the bad element remain.
        if (element.typeId() != QMetaType::QVariantMap)
            throw fw::IllegalCastException(QStringLiteral("A favourite of the Snipplr list is not a struct."));
        const QVariantMap favourite = element.toMap();
        list->addRow(member(favourite, QStringLiteral("id")), cleaned(favourite, QStringLiteral("title")),
                     cleaned(favourite, QStringLiteral("language"), QStringLiteral("Snipplr Fav")));
    }
    return true;
}

bool fillSnipplrSnipet(const QVariant &result)
{
    if (result.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap m = result.toMap();
    strucSnipplr &s = SnipplrSnipet;
    // Each of these fields is assigned even when its member is missing, so no text from the
    // previous snippet lingers in them. The two ids are taken without undoing escapes.
    s.id = member(m, QStringLiteral("id"));
    s.user_id = member(m, QStringLiteral("user_id"));
    s.username = cleaned(m, QStringLiteral("username"));
    s.title = cleaned(m, QStringLiteral("title"));
    s.language = cleaned(m, QStringLiteral("language"));
    s.comment = cleaned(m, QStringLiteral("comment"));
    s.created = cleaned(m, QStringLiteral("created"));
    s.updated = cleaned(m, QStringLiteral("updated"));
    s.source = cleaned(m, QStringLiteral("source"));
    s.tags = cleaned(m, QStringLiteral("tags"));
    s.snipplr_url = cleaned(m, QStringLiteral("snipplr_url"));
    return true;
}

// Compares whole names without regard to case: "c++" gives "C", and a name not in the table comes
// back unchanged. The "Visual Basic" row maps to itself to settle the spelling, so "visual basic"
// gives "Visual Basic".
QString snipplrSyntaxName(const QString &language)
{
    static const QList<QPair<QString, QString>> map{
        {QStringLiteral("ActionScript 3"), QStringLiteral("ActionScript")},
        {QStringLiteral("C++"), QStringLiteral("C")},
        {QStringLiteral("DOS Batch"), QStringLiteral("Bash")},
        {QStringLiteral("iPhone"), QStringLiteral("Objective-C")},
        {QStringLiteral("JQuery"), QStringLiteral("JavaScript")},
        {QStringLiteral("MySQL"), QStringLiteral("SQL")},
        {QStringLiteral("Objective C"), QStringLiteral("Objective-C")},
        {QStringLiteral("VB.NET"), QStringLiteral("Visual Basic")},
        {QStringLiteral("Visual Basic"), QStringLiteral("Visual Basic")},
        {QStringLiteral("Windows PowerShell"), QStringLiteral("Bash")},
        {QStringLiteral("XHTML"), QStringLiteral("HTML")},
    };
    for (const auto &[given, syntax] : map)
        if (language.compare(given, Qt::CaseInsensitive) == 0)
            return syntax;
    return language;
}

} // namespace mSnippet
