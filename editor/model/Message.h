#pragma once
// One notification of the message bus: a dictionary of info entries plus the message type
// (the key under which receivers register; in this program always the sending object) and
// the sender. By convention entry 1 holds the message code and entries 2 and 3 its arguments.
// A receiver may add entries to a message it is handed; the sender sees them once
// MessageCenter::sendMessage returns (how requests get their answers).

#include "framework/Dictionary.h"

#include <QString>

class Message : public fw::Dictionary {
public:
    Message(const fw::Variant &type, const fw::Variant &sender) : type_(type), messageSender_(sender) {}

    void AddInfo(const fw::Variant &key, const fw::Variant &value) { setValue(key, value); }
    // The entry under key; nil when there is none (never fails).
    fw::Variant Info(const fw::Variant &key) const { return lookup(key); }
    // Info(key).toInteger() for a whole-number key, read without making values: the codes and
    // lines of messages sent for every line of a text.
    int64_t integerInfo(int64_t key) const
    {
        for (const Entry &e : *this) {
            // A key equal to a whole number is that integer, or a double holding it exactly.
            const fw::Variant::Type t = e.key.type();
            if (t == fw::Variant::Type::Integer ? e.key.toInteger() == key
                                                : t == fw::Variant::Type::Double && doubleKeyIs(e.key, key))
                return e.value.toInteger();
        }
        return 0;
    }
    int InfoCount() const { return count(); }
    const fw::Variant &MessageType() const { return type_; }
    const fw::Variant &Sender() const { return messageSender_; }

    // "Type: <type>" and one "<key>: <value>" line per entry, in the entries' order, each
    // line ended by LF.
    QString ToString() const;

private:
    static bool doubleKeyIs(const fw::Variant &key, int64_t n);

    fw::Variant type_;
    fw::Variant messageSender_;
};
