#pragma once
// Modal message boxes and file dialogs go through this seam, so tests can answer
// them from a script instead of blocking on a real modal dialog.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace fw {

// A three-button message dialog as the program describes it. Icons: 0 note, 1 caution, 2 stop, 3 question.
struct MessageDialog {
    int icon = 0;
    QString title;
    QString message;
    QString explanation;
    QString actionCaption = QStringLiteral("OK"); // the default button
    QString cancelCaption = QStringLiteral("Cancel");
    bool cancelVisible = false;
    QString alternateCaption;
    bool alternateVisible = false;
};

// The choose-folder dialog: title bar, a prompt line above the folders, the caption of the
// button that chooses, and the folder it starts in.
struct FolderDialog {
    QString title;
    QString prompt;
    QString actionCaption;
    QString initialFolder;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the dialog modally; returns the caption of the button pressed, or an empty
    // text when the dialog was closed without one.
    virtual QString showMessage(const MessageDialog &dialog) = 0;
    // Each returns the chosen path, or an empty text when the user cancelled.
    virtual QString selectFolder(const FolderDialog &dialog) = 0;
    virtual QString openFile(const QString &title, const QString &filter) = 0;
    virtual QString saveFile(const QString &title, const QString &suggestedName, const QString &filter) = 0;
    // The same, with a line of text shown in the dialog above its buttons (empty: none).
    virtual QString saveFile(const QString &title, const QString &suggestedName, const QString &filter,
                             const QString &prompt);
};

// The dialogs in use: the real ones unless a test installed others.
Dialogs &dialogs();
// Installs d (not owned); nullptr restores the real dialogs.
void setDialogs(Dialogs *d);

// Qt's dialogs. Every text is shown as plain text, never as HTML.
class QtDialogs : public Dialogs {
public:
    QString showMessage(const MessageDialog &dialog) override;
    QString selectFolder(const FolderDialog &dialog) override;
    QString openFile(const QString &title, const QString &filter) override;
    QString saveFile(const QString &title, const QString &suggestedName, const QString &filter) override;
    QString saveFile(const QString &title, const QString &suggestedName, const QString &filter,
                     const QString &prompt) override;
};

// Scripted dialogs for tests: installs itself while it lives, records every message
// shown, and answers from queues. A message with no scripted answer is answered with
// its action (default) button; a file dialog with no scripted answer is cancelled.
class FakeDialogs : public Dialogs {
public:
    FakeDialogs();
    ~FakeDialogs() override;

    QList<MessageDialog> shown;         // messages, in the order shown
    QStringList messageAnswers;         // captions to press, taken from the front
    QStringList folderAnswers;          // paths to choose, taken from the front
    QStringList fileAnswers;            // paths for open and save dialogs
    QStringList fileDialogTitles;       // titles of file and folder dialogs shown
    QStringList suggestedNames;         // suggested names of the save dialogs shown
    QStringList savePrompts;            // prompts of the save dialogs shown (empty: none)
    QList<FolderDialog> folderDialogs;  // folder dialogs, in the order shown

    QString showMessage(const MessageDialog &dialog) override;
    QString selectFolder(const FolderDialog &dialog) override;
    QString openFile(const QString &title, const QString &filter) override;
    QString saveFile(const QString &title, const QString &suggestedName, const QString &filter) override;
    QString saveFile(const QString &title, const QString &suggestedName, const QString &filter,
                     const QString &prompt) override;

private:
    Dialogs *previous_;
};

} // namespace fw
