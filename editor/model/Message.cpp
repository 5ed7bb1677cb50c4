/*
 * Renders a message as text and holds the out-of-line key comparison that integerInfo falls back
 * on for double keys.
 */
#include "editor/model/Message.h"

QString Message::ToString() const
{
    QString s = QStringLiteral("Type: ") + type_.toString() + QLatin1Char('\n');
    for (const Entry &e : *this)
        s += e.key.toString() + QStringLiteral(": ") + e.value.toString() + QLatin1Char('\n');
    return s;
}

bool Message::doubleKeyIs(const fw::Variant &key, int64_t n)
{
    return key == fw::Variant(n);
}
