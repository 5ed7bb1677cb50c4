#pragma once
// One XML-RPC call: a method name and typed parameters, and the text of the <methodCall>
// document that carries them. Parameters are only appended; Serialize changes nothing, so the
// same message gives the same text each time. The client holds the message it sent (by
// shared_ptr) and hands it to its events.
//
// Parameters are held as values: an array, dictionary or date changed by the caller after it
// was added is written as it was when added.

#include "online/XMLRPC.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

namespace XMLRPC {

class Message {
public:
    Message() = default;

    QString MethodName;

    // Appends the value under its guessed type name; a value of a kind without one (a 64-bit
    // integer, a float, nil, a Pair, another object) is dropped without a word.
    void AddParam(const QVariant &value);
    void AddParam_Array(const QVariantList &value);
    void AddParam_Boolean(bool value);
    void AddParam_Date(const QDateTime &value);
    void AddParam_Dictionary(const QVariantMap &value);
    void AddParam_Double(double value);
    void AddParam_Integer(qint32 value);
    void AddParam_String(const QString &value);

    // The <methodCall> document as UTF-8 text, with an XML declaration and no whitespace
    // between elements; "" when the XML writer refuses it (an element name, a character).
    // A parameter whose value does not suit its type name raises fw::IllegalCastException.
    QString Serialize() const;

private:
    std::vector<Pair> Params;
};

} // namespace XMLRPC
