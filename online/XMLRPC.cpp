/*
 * Turns QVariant values into XML-RPC elements and back. Encode() takes a Pair of type name and
 * value, converts the value with the helpers before it and builds the element; array items and
 * struct members pass through valueElement() and VariantToPair() back into Encode(), so nesting is
 * plain recursion. Decode() goes the other way and finds array data and struct parts by position,
 * not by element name. A value that cannot be converted raises fw::IllegalCastException, and a
 * missing structural part raises fw::NilObjectException.
 */
#include "online/XMLRPC.h"

#include "framework/Convert.h"
#include "framework/Exception.h"
#include "framework/RegEx.h"

#include <QByteArray>
#include <QStringList>

#include <charconv>
#include <cmath>

namespace XMLRPC {

namespace {

// The converters switch on this id. A variant that holds nothing gives QMetaType::UnknownType,
// which the scalar converters take as nil.
int typeOf(const QVariant &value)
{
    return value.metaType().id();
}

bool named(const QString &name, QLatin1String expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// Being noreturn, it can stand as the default case of a converter without a value to return after
// it.
[[noreturn]] void cannotConvert(const QVariant &value, const char *kind)
{
    throw fw::IllegalCastException(QStringLiteral("A value of type %1 cannot be taken as %2.")
                                       .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "nil"),
                                            QLatin1String(kind)));
}

// The node's own text: a text or CDATA node's characters; an element has none.
QString nodeText(const fw::XmlNode &node)
{
    return node.isElement() ? QString() : node.value;
}

// Null when the node has fewer children, which Decode() takes as an empty element. The pointer
// leads into the tree and is good only while that tree is unchanged.
const fw::XmlNode *child(const fw::XmlNode &node, int index)
{
    return index < node.children.size() ? &node.children.at(index) : nullptr;
}

// The children of an array, its data, a struct or a member, by position, layout left out.
QList<const fw::XmlNode *> parts(const fw::XmlNode &node)
{
    // Holds pointers into the tree, not copies, so node must outlive the list.
    QList<const fw::XmlNode *> found;
    for (const fw::XmlNode &c : node.children)
        if (!c.isLayoutText()) // the white space a server writes between elements
            found.append(&c);
    return found;
}

const fw::XmlNode *part(const QList<const fw::XmlNode *> &list, int index)
{
    return index < list.size() ? list.at(index) : nullptr;
}

// Turns a missing part into an exception whose text names the part, so the callers can work with a
// reference.
const fw::XmlNode &required(const fw::XmlNode *node, const char *what)
{
    if (!node)
        throw fw::NilObjectException(QStringLiteral("XML-RPC value without %1.").arg(QLatin1String(what)));
    return *node;
}

// Nil gives 0 and a Boolean 1 or 0. Text is read with fw::leadingNumber() and then converted like
// a double.
qint32 toInt32(const QVariant &value)
{
    switch (typeOf(value)) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Int: return value.toInt();
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        // Keeps the low 32 bits of a wider integer: 4294967301 becomes 5.
        return static_cast<qint32>(value.toLongLong());
    case QMetaType::Float: case QMetaType::Double: return fw::toInt32(value.toDouble());
    case QMetaType::QString: return fw::toInt32(fw::leadingNumber(value.toString()));
    default: cannotConvert(value, "an integer");
    }
}

double toDouble(const QVariant &value)
{
    switch (typeOf(value)) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Float: case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString: return fw::leadingNumber(value.toString());
    default: cannotConvert(value, "a number");
    }
}

// Numbers are true unless zero, but text is true only when it reads "true" in any case; the text
// "1" gives false.
bool toBoolean(const QVariant &value)
{
    switch (typeOf(value)) {
    case QMetaType::UnknownType: return false;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Float: case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString: return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    default: cannotConvert(value, "a Boolean");
    }
}

// Bytes are read as UTF-8, and Booleans are written "True" and "False". Lists, maps and dates are
// refused.
QString toText(const QVariant &value)
{
    switch (typeOf(value)) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::QString: return value.toString();
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Float: case QMetaType::Double:
        return value.toString();
    default: cannotConvert(value, "a text");
    }
}

// Nil is refused here, unlike in the number and text converters. A plain date is taken as midnight
// of that day.
QDateTime toDate(const QVariant &value)
{
    QDateTime date;
    switch (typeOf(value)) {
    case QMetaType::QDateTime: date = value.toDateTime(); break;
    case QMetaType::QDate: date = QDateTime(value.toDate(), QTime(0, 0)); break;
    default: cannotConvert(value, "a date");
    }
    // An invalid date has no fields to write ("00000000T-1:-1:-1" is no date).
    if (!date.isValid())
        cannotConvert(value, "a date (it is not a valid date)");
    return date;
}

// A string list is copied item by item into variants, so Encode() needs only one kind of list.
QVariantList toArray(const QVariant &value)
{
    switch (typeOf(value)) {
    case QMetaType::QVariantList: return value.toList();
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return list;
    }
    default: cannotConvert(value, "an array");
    }
}

QVariantMap toDictionary(const QVariant &value)
{
    if (typeOf(value) != QMetaType::QVariantMap)
        cannotConvert(value, "a dictionary");
    return value.toMap();
}

// "-#": digits with a minus before a negative value.
QString integerText(qint32 value)
{
    return QString::number(value);
}

// "-#.####################": fixed point, at most twenty decimals rounded at the twentieth, no
// trailing zeros, no point after a whole number, never an exponent.
QString doubleText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value); // no mask renders these; the server decides
    char buffer[400]; // 309 integer digits, the point, 20 decimals, the sign
    // With 20 decimals the text has a point, which stops the zero trimming: 100 is written
    // "100.00000000000000000000" and ends as "100", not "1". 1.5 ends as "1.5", and 0.1 as
    // "0.10000000000000000555".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 20);
    QString text = QString::fromLatin1(buffer, error == std::errc() ? end - buffer : 0);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative value such as -1e-30 rounds to zero but keeps its sign, which is dropped
    // here.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// Writes the date's own fields without a time zone: 5 March 2024, 07:08:09 becomes
// "20240305T07:08:09".
QString dateText(const QDateTime &date)
{
    const QDate d = date.date();
    const QTime t = date.time();
    return ZeroPad(d.year(), 4) + ZeroPad(d.month(), 2) + ZeroPad(d.day(), 2) + QLatin1Char('T')
        + ZeroPad(t.hour(), 2) + QLatin1Char(':') + ZeroPad(t.minute(), 2) + QLatin1Char(':') + ZeroPad(t.second(), 2);
}

// Wraps one array item or member value. A Pair inside the variant keeps the type it names; for
// other values the type is guessed.
fw::XmlNode valueElement(const QVariant &value)
{
    fw::XmlNode element = fw::XmlNode::element(QStringLiteral("value"));
    element.children.append(Encode(VariantToPair(value)));
    return element;
}

void appendText(fw::XmlNode &element, const QString &text)
{
    element.children.append(fw::XmlNode::text(text));
}

} // namespace

// The name decides both the element and the conversion. It is matched without regard to case but
// written as given, and a name no branch knows leaves the element without content.
fw::XmlNode Encode(const Pair &pair)
{
    const QString name = pair.Left.toString();
    const QVariant &value = pair.Right;
    fw::XmlNode element = fw::XmlNode::element(name);
    if (named(name, QLatin1String("array"))) {
        fw::XmlNode data = fw::XmlNode::element(QStringLiteral("data"));
        for (const QVariant &item : toArray(value))
            data.children.append(valueElement(item));
        element.children.append(std::move(data));
    } else if (named(name, QLatin1String("boolean"))) {
        appendText(element, toBoolean(value) ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (named(name, QLatin1String("dateTime.iso8601"))) {
        appendText(element, dateText(toDate(value)));
    } else if (named(name, QLatin1String("struct"))) {
        // QVariantMap is sorted by key, so members go out in key order, not in the order they were
        // inserted.
        const QVariantMap members = toDictionary(value);
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            fw::XmlNode member = fw::XmlNode::element(QStringLiteral("member"));
            fw::XmlNode memberName = fw::XmlNode::element(QStringLiteral("name"));
            appendText(memberName, it.key());
            member.children.append(std::move(memberName));
            member.children.append(valueElement(it.value()));
            element.children.append(std::move(member));
        }
    } else if (named(name, QLatin1String("double"))) {
        appendText(element, doubleText(toDouble(value)));
    } else if (named(name, QLatin1String("int")) || named(name, QLatin1String("i4"))) {
        appendText(element, integerText(toInt32(value)));
    } else if (named(name, QLatin1String("string")) || named(name, QLatin1String("base64"))) {
        appendText(element, toText(value));
    }
    return element;
}

// Takes the element that names the type, that is, the child of a value element and not the value
// element itself. Null stands for a value element without children and gives an empty text.
QVariant Decode(const fw::XmlNode *node)
{
    if (!node)
        return QStringLiteral("");
    const QString &name = node->name;
    const fw::XmlNode *first = child(*node, 0);

    if (named(name, QLatin1String("array"))) {
        // The first child that is not layout serves as the data element, whatever its name. An
        // array element without one raises the exception, while an empty data element gives an
        // empty list.
        const fw::XmlNode &data = required(part(parts(*node), 0), "the data of an array");
        const QList<const fw::XmlNode *> values = parts(data);
        QVariantList items;
        items.reserve(values.size());
        for (const fw::XmlNode *value : values)
            items.append(Decode(child(*value, 0)));
        return items;
    }
    // Gives a byte array when there is content, but an empty text when there is none.
    if (named(name, QLatin1String("base64")))
        return first ? QVariant(QByteArray::fromBase64(nodeText(*first).toLatin1())) : QVariant(QStringLiteral(""));
    // Only the exact text "1" is true; "true" or an empty element gives false.
    if (named(name, QLatin1String("boolean")))
        return first && nodeText(*first) == QLatin1String("1");
    if (named(name, QLatin1String("dateTime.iso8601")))
        return first ? ParseISO8601(nodeText(*first)) : QDateTime::currentDateTime();
    if (named(name, QLatin1String("struct"))) {
        QVariantMap members;
        // In each member the name comes first and the value second. When a name occurs twice, the
        // later value replaces the earlier one.
        for (const fw::XmlNode *member : parts(*node)) {
            const QList<const fw::XmlNode *> inside = parts(*member);
            const fw::XmlNode &memberName = required(part(inside, 0), "a member name");
            const QString key = nodeText(required(child(memberName, 0), "the text of a member name"));
            const fw::XmlNode &value = required(part(inside, 1), "a member value");
            members.insert(key, Decode(child(value, 0)));
        }
        return members;
    }
    // Integers arrive as doubles too, so callers should not expect QMetaType::Int: the text "5"
    // gives 5.0. Only an empty element gives an integer 0.
    if (named(name, QLatin1String("double")) || named(name, QLatin1String("int")) || named(name, QLatin1String("i4")))
        return first ? QVariant(fw::leadingNumber(nodeText(*first))) : QVariant(qint32(0));
    if (named(name, QLatin1String("string")))
        return first ? nodeText(*first) : QStringLiteral("");
    return QVariant();
}

// The names returned are those Encode() matches. A type not listed, such as qint64, gives an empty
// name; put in a Pair that names "int" or "double", it is still converted.
QString GuessType(const QVariant &value)
{
    switch (typeOf(value)) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: return QStringLiteral("array");
    case QMetaType::Bool: return QStringLiteral("boolean");
    case QMetaType::QDateTime: return QStringLiteral("dateTime.iso8601");
    case QMetaType::Double: return QStringLiteral("double");
    case QMetaType::Int: return QStringLiteral("int");
    case QMetaType::QVariantMap: return QStringLiteral("struct");
    case QMetaType::QString:
    case QMetaType::QByteArray: return QStringLiteral("string");
    default: return QString();
    }
}

// A Pair is passed on as it is, which lets a caller choose a type that GuessType() does not
// return, such as "base64" or "i4".
Pair VariantToPair(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Pair>())
        return *static_cast<const Pair *>(value.constData());
    return Pair(GuessType(value), value);
}

// Reads the digits as local time. Text that does not match gives the current date and time.
QDateTime ParseISO8601(const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    fw::RegEx re;
    // Anchored only at the start: whatever follows the seconds, such as a "Z" or an offset, is
    // ignored. The hyphens are optional, the colons are not.
    re.setSearchPattern(U"^(\\d\\d\\d\\d)\\-?(\\d\\d)\\-?(\\d\\d)T(\\d\\d)\\:(\\d\\d)\\:(\\d\\d)");
    const auto match = re.Search(text.toStdU32String());
    if (!match)
        return now;
    // Indexed like the subexpressions, from 1: year, month, day, hour, minute, second. Entry 0
    // stays unused.
    int field[7] = {};
    for (int i = 1; i <= 6; ++i)
        field[i] = QString::fromStdU32String(match->SubExpressionString(i)).toInt();
    QDate date(field[1], 1, 1);
    if (!date.isValid()) // the year 0000
        return now;
    // Counted on from 1 January, so fields out of range roll over and are not refused: "20240230"
    // goes to 1 February plus 29 days, which is 1 March 2024.
    date = date.addMonths(field[2] - 1).addDays(field[3] - 1);
    // Hours past 23 roll over in the same way: 25:00:00 is 90000 seconds, one day and 3600
    // seconds, so 01:00 on the next day.
    const int seconds = field[4] * 3600 + field[5] * 60 + field[6];
    return QDateTime(date.addDays(seconds / 86400), QTime(0, 0).addSecs(seconds % 86400));
}

// Pads but does not cut: 7 with width 2 gives "07", and 123 with width 2 stays "123".
QString ZeroPad(qint32 value, qint32 width)
{
    const QString digits = QString::number(value);
    return digits.size() < width ? QString(width - digits.size(), u'0') + digits : digits;
}

} // namespace XMLRPC
