#include "app/modExtra.h"

#include "app/AppVersion.h"
#include "framework/Dialogs.h"

namespace modExtra {

namespace {
const QString kSendToDeveloper = QStringLiteral("Please send this error message to the developer.");
}

void MsgBoxExtra(const QString &message, const QString &explanation, int icon, const QString &title)
{
    fw::MessageDialog d;
    d.icon = icon;
    d.title = title;
    d.message = message;
    d.actionCaption = QStringLiteral("OK");
    d.cancelVisible = false;
    d.alternateVisible = false;
    if (icon == 1 || icon == 2)
        d.explanation = explanation.isEmpty() ? kSendToDeveloper
                                              : explanation + QStringLiteral("\n\n") + kSendToDeveloper;
    else
        d.explanation = explanation;
    fw::dialogs().showMessage(d);
}

bool ConfirmaStergere(const QString &what)
{
    fw::MessageDialog d;
    d.icon = 1;
    d.message = (QStringLiteral("Are you sure you want to delete the selected ") + what + QStringLiteral("?")).toUpper();
    d.explanation = what.compare(QLatin1String("category"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("This action cannot be undone and it will delete all the subcategories (if any) and the snippets contained!").toUpper()
        : QStringLiteral("This action cannot be undone.");
    d.actionCaption = QStringLiteral("Delete");
    d.cancelCaption = QStringLiteral("Cancel");
    d.cancelVisible = true;
    d.alternateVisible = false;
    const QString pressed = fw::dialogs().showMessage(d);
    return pressed.compare(QLatin1String("Delete"), Qt::CaseInsensitive) == 0;
}

QString GetAppVersion()
{
    const AppVersion::Numbers &v = AppVersion::current();
    QString text = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.nonRelease);
    switch (v.stage) {
    case AppVersion::Development: text += QStringLiteral(" (Development Build)"); break;
    case AppVersion::Alpha: text += QStringLiteral(" (Alpha Build)"); break;
    case AppVersion::Beta: text += QStringLiteral(" (Beta Build)"); break;
    default: break;
    }
    return text;
}

} // namespace modExtra
