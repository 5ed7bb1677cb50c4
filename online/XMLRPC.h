#pragma once
// The XML-RPC value codec: one typed value to a type element (the content of a <value>) and
// back. Message::Serialize writes each parameter with Encode; the client reads the first
// parameter of an answer with Decode. The module keeps no state.
//
// Values are QVariants of these exact types (a type that merely converts counts for nothing):
//
//   kind                          type name            QVariant type
//   Boolean                       "boolean"            bool
//   32-bit integer                "int" ("i4" read)    int
//   double                        "double"             double
//   text, or raw bytes            "string"             QString, QByteArray
//   date and time (no zone)       "dateTime.iso8601"   QDateTime, its local fields as they stand
//   array of values               "array"              QVariantList (QStringList is written too)
//   dictionary                    "struct"             QVariantMap (members in key order)
//
// Everything else (nil, 64-bit integers, floats, other objects) has no type name. A Pair forces
// a type name on an element of an array or a dictionary ("base64" over a text, say).
//
// Reading gives: int, i4 and double as double (an empty one as the int 0), base64 as the
// decoded QByteArray, boolean true only for "1", struct as a QVariantMap in which a later member
// of a name replaces an earlier one, and nil for a type element it does not know (bare text in a
// <value> included). Element names compare without regard to case; children are read by
// position, so names inside arrays and structs play no part, and whitespace-only text among
// them is layout (<data>\n</data> is the empty array, <struct>\n</struct> the empty struct);
// text inside a type element is kept. A malformed array or struct raises
// fw::NilObjectException; a number or date text that does not read gives 0 or now, silently.

#include "framework/XmlNodes.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace XMLRPC {

// A type name (Left, a text) and a value (Right), fixed when made.
struct Pair {
    Pair() = default;
    Pair(QVariant left, QVariant right) : Left(std::move(left)), Right(std::move(right)) {}

    const QVariant Left;
    const QVariant Right;
};

// The type element for the pair, with all its content, not yet attached to anything. The
// element takes the type name as written; the content is chosen by the name without regard to
// case; an unknown name (the empty one included) gives an empty element of that name, which the
// XML writer then refuses. A value that does not suit its type name (a "struct" that is no
// dictionary, a "dateTime.iso8601" that is no valid date) raises fw::IllegalCastException.
fw::XmlNode Encode(const Pair &pair);

// The value of one type element (the first child of a <value>); no node gives "".
QVariant Decode(const fw::XmlNode *node);

// The type name of the value, or "".
QString GuessType(const QVariant &value);

// The value itself when it is a Pair, else a Pair of its guessed type name and the value.
Pair VariantToPair(const QVariant &value);

// The date of "yyyyMMddTHH:mm:ss" or "yyyy-MM-ddTHH:mm:ss" at the start of text (what follows
// is ignored, "t" is taken for "T"); the current date and time when the text does not start so.
// Fields out of range carry over (month 13 is January of the next year).
QDateTime ParseISO8601(const QString &text);

// The decimal text of value with zeros before it up to width; never cut.
QString ZeroPad(qint32 value, qint32 width);

} // namespace XMLRPC

Q_DECLARE_METATYPE(XMLRPC::Pair)
