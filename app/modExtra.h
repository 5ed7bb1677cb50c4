#pragma once
// Small operations that many windows share: the standard message boxes, the version text,
// pop-up and window helpers.

#include <QString>

namespace modExtra {

// The program's message box: "OK" only. Icons 1 (caution) and 2 (stop) ask the user to
// send the message to the developer.
void MsgBoxExtra(const QString &message, const QString &explanation, int icon, const QString &title);

// Asks before deleting; True when the user chose "Delete".
bool ConfirmaStergere(const QString &what);

// "major.minor.nonrelease" plus the build stage's suffix.
QString GetAppVersion();

} // namespace modExtra
