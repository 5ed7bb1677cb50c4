/*
 * Collects typed parameters and turns them into the text of a method call. Each adder stores a
 * type name with its value in Params, and Serialize() walks that list in order, has Encode() make
 * the element for each pair and wraps the results into one tree for the XML writer.
 */
#include "online/Message.h"

#include "framework/Exception.h"

namespace XMLRPC {

// The guessed name picks the adder, compared without regard to case. Both "int" and "i4" go to
// AddParam_Integer, so an "i4" value is stored as "int". A name that matches no branch appends
// nothing.
void Message::AddParam(const QVariant &value)
{
    const QString type = GuessType(value);
    const auto is = [&](const char *name) { return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("array"))
        AddParam_Array(value.toList());
    else if (is("boolean"))
        AddParam_Boolean(value.toBool());
    else if (is("dateTime.iso8601"))
        AddParam_Date(value.toDateTime());
    else if (is("double"))
        AddParam_Double(value.toDouble());
    else if (is("int") || is("i4"))
        AddParam_Integer(value.toInt());
    else if (is("struct"))
        AddParam_Dictionary(value.toMap());
    else if (is("string"))
        AddParam_String(value.toString());
}

// The typed adders bypass GuessType(), so a caller can fix the type name instead of leaving it to
// the value.
void Message::AddParam_Array(const QVariantList &value)
{
    Params.emplace_back(QStringLiteral("array"), value);
}

void Message::AddParam_Boolean(bool value)
{
    Params.emplace_back(QStringLiteral("boolean"), value);
}

void Message::AddParam_Date(const QDateTime &value)
{
    Params.emplace_back(QStringLiteral("dateTime.iso8601"), value);
}

void Message::AddParam_Dictionary(const QVariantMap &value)
{
    Params.emplace_back(QStringLiteral("struct"), value);
}

void Message::AddParam_Double(double value)
{
    Params.emplace_back(QStringLiteral("double"), value);
}

void Message::AddParam_Integer(qint32 value)
{
    Params.emplace_back(QStringLiteral("int"), value);
}

void Message::AddParam_String(const QString &value)
{
    Params.emplace_back(QStringLiteral("string"), value);
}

QString Message::Serialize() const
{
    fw::XmlNode call = fw::XmlNode::element(QStringLiteral("methodCall"));
    fw::XmlNode name = fw::XmlNode::element(QStringLiteral("methodName"));
    name.children.append(fw::XmlNode::text(MethodName));
    fw::XmlNode params = fw::XmlNode::element(QStringLiteral("params"));
    // Each node is filled before it is moved into its parent. With no parameters the document
    // still carries an empty <params>.
    for (const Pair &pair : Params) {
        fw::XmlNode value = fw::XmlNode::element(QStringLiteral("value"));
        value.children.append(Encode(pair));
        fw::XmlNode param = fw::XmlNode::element(QStringLiteral("param"));
        param.children.append(std::move(value));
        params.children.append(std::move(param));
    }
    call.children.append(std::move(name));
    call.children.append(std::move(params));
    // Only the writer's refusal becomes an empty string; what Encode() raises above passes through
    // to the caller. The declaration names UTF-8, so the text must be sent in that encoding, as
    // Client::SendMessage does with toUtf8().
    try {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + fw::writeXml(call);
    } catch (const fw::UnsupportedFormatException &) {
        return QString();
    }
}

} // namespace XMLRPC
