#include "editor/model/Message.h"

QString Message::ToString() const
{
    QString s = QStringLiteral("Type: ") + type_.toString() + QLatin1Char('\n');
    for (const Entry &e : *this)
        s += e.key.toString() + QStringLiteral(": ") + e.value.toString() + QLatin1Char('\n');
    return s;
}

int64_t Message::integerInfo(int64_t key) const
{
    for (const Entry &e : *this) {
        // A key equal to a whole number is that integer, or a double holding it exactly.
        const fw::Variant::Type t = e.key.type();
        if (t == fw::Variant::Type::Integer ? e.key.toInteger() == key
                                            : t == fw::Variant::Type::Double && e.key == fw::Variant(key))
            return e.value.toInteger();
    }
    return 0;
}
