#include "app/modErr.h"

#include "app/modExtra.h"
#include "framework/Exception.h"

namespace modErr {

QStringList CleanStack(const std::exception &e)
{
    QStringList lines;
    if (auto *ours = dynamic_cast<const fw::Exception *>(&e)) {
        for (const QString &frame : ours->stack()) {
            const QString name = frame.trimmed();
            if (!name.isEmpty())
                lines << name;
        }
    }
    return lines;
}

void Display(const QString &location, const std::exception &e, const QString &stack)
{
    auto *ours = dynamic_cast<const fw::Exception *>(&e);
    const QString message = ours ? ours->message() : QString::fromUtf8(e.what());
    QString explanation = QStringLiteral("Type: ") + fw::exceptionClassName(e);
    if (!message.isEmpty())
        explanation += QLatin1Char('\n') + message;
    if (!stack.isEmpty())
        explanation += QLatin1Char('\n') + stack;
    modExtra::MsgBoxExtra(QStringLiteral("Error location: ") + location, explanation, 2,
                          QStringLiteral("Houston we have a problem..."));
}

} // namespace modErr
