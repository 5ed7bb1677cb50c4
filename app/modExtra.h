#pragma once
// Small operations that many windows share: the standard message boxes, the version text,
// pop-up and window helpers.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class HighlightDefinition;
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

// Fills the pop-up with every category of the snippet database, sorted by stored name, each
// row showing the name in display form with its CatID (qint32) as tag, and selects row 0.
// A database without categories leaves the pop-up as it was. When connecting fails it shows
// "We got an error while loading the categories." and asks the program to quit.
void LoadCategories(QComboBox *popup);
// Fills the pop-up with "None" (no tag) and every syntax definition that loads (see
// forEachSyntaxDefinition), each row showing the definition's Name with the definition
// itself as tag, and selects row 0. The tag holds a
// std::shared_ptr<HighlightDefinition>:
//     popup->itemData(row).value<std::shared_ptr<HighlightDefinition>>()
void LoadSyntaxes(QComboBox *popup);
// Loads every ".lst" file (extension in any case) of the Resources folder, then of the
// folder "Kolvane" in the user's Documents folder, each folder in file-name order, into a
// new definition and hands each one that loads to use; a missing folder adds nothing. Every
// entry of such a name that is refused (not a regular file, larger than
// kMaxSyntaxDefinitionBytes, not valid UTF-8, or a definition that does not load, with
// HighlightDefinition::loadError as the reason) is named in a message with the reason, once
// until it changes; the others still load. A file is read only
// when it is new or its size, times or inode changed since the last call; otherwise the
// definition of that reading is handed on again (shared by every caller, never changed
// after its load). Other cooperative threads get a turn after each file read. The syntax pop-ups of the windows fill themselves through this too.
inline constexpr qint64 kMaxSyntaxDefinitionBytes = qint64(4) * 1024 * 1024;
void forEachSyntaxDefinition(const std::function<void(std::shared_ptr<HighlightDefinition>)> &use);
// How many definition files forEachSyntaxDefinition has read so far.
int syntaxDefinitionReads();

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
