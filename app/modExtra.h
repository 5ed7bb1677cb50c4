#pragma once
// Small operations that many windows share: the standard message boxes, the version text,
// pop-up and window helpers.

#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QWidget;

namespace modExtra {

// The program's message box: "OK" only. Icons 1 (caution) and 2 (stop) ask the user to
// send the message to the developer.
void MsgBoxExtra(const QString &message, const QString &explanation, int icon, const QString &title);

// Asks before deleting; True when the user chose "Delete".
bool ConfirmaStergere(const QString &what);

// "major.minor.nonrelease" plus the build stage's suffix.
QString GetAppVersion();

// Pop-ups. Texts compare without regard to case; each changes the selection like a user
// would, so the pop-up's change signal fires.
// Selects the first row with that text; no match leaves the selection alone.
void PopupSetText(QComboBox *popup, const QString &text);
// Removes the first row whose text is the value as text; no match changes nothing.
void RemovePopupMenuItem(QComboBox *popup, const QVariant &value);
// Selects the first row whose tag (Qt::UserRole data) is set and equals value; texts
// compare without regard to case. No match selects row 0.
void SetPopupMenuSelection(QComboBox *popup, const QVariant &value);

// Windows. Left and top are those of the window's client area (QWidget::geometry).
// Note the argument order: top before left.
void SetPos(QWidget *window, int top, int left, int width, int height);
// Places the window 25 px from the right and 45 px from the bottom of the main screen.
void WindowToBottomRight(QWidget *window);
// Gives the window's labels the standard pixel sizes: 11 word-wrapped, 13 bold, else 12.
void StandardizeLabelsTextSize(QWidget *window);

// Full paths of the files of the last drop on the main window.
extern QStringList arDroppedFiles;
// A snippet editor window is open; only one may be.
extern bool pWinNewEditVisible;

} // namespace modExtra
