/*
 * Shows modal message, folder and file dialogs through one replaceable Dialogs object and hands
 * back the user's choice as text. dialogs() picks the installed object or the Qt one at each call.
 * The Qt versions build each dialog on the stack or use Qt's static functions, and return after it
 * closes, while the fake records the request and returns the next queued answer at once.
 */
#include "framework/Dialogs.h"

#include "framework/Window.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw {

namespace {
QtDialogs realDialogs;
// Not owned: whoever installs an object must take it out again before it dies.
Dialogs *current = nullptr;
} // namespace

Dialogs &dialogs()
{
    return current ? *current : realDialogs;
}

void setDialogs(Dialogs *d)
{
    current = d;
}

QString QtDialogs::showMessage(const MessageDialog &d)
{
    // Centred on its owner, so on the owner's monitor; above every window of the program.
    QWidget *owner = ownerOfNewWindow();
    QMessageBox box(owner);
    makeDialogOf(&box, owner);
    box.setWindowTitle(d.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(d.message);
    // The explanation gets a label of its own, which setTextFormat on the box does not cover. It
    // has to be set before the loop below looks for labels.
    box.setInformativeText(d.explanation);
    // An unknown number falls to the information icon, as 0 does.
    box.setIcon(d.icon == 3   ? QMessageBox::Question
                : d.icon == 2 ? QMessageBox::Critical
                : d.icon == 1 ? QMessageBox::Warning
                              : QMessageBox::Information);
    QPushButton *action = box.addButton(d.actionCaption, QMessageBox::AcceptRole);
    box.setDefaultButton(action);
    QPushButton *cancel = nullptr;
    if (d.cancelVisible) {
        cancel = box.addButton(d.cancelCaption, QMessageBox::RejectRole);
        // Escape and the window's close button now count as pressing cancel, so the caller gets
        // the cancel caption and not an empty text.
        box.setEscapeButton(cancel);
    }
    if (d.alternateVisible)
        box.addButton(d.alternateCaption, QMessageBox::DestructiveRole);
    // Outside text must never be read as markup, the explanation included.
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box.exec();
    auto *pressed = qobject_cast<QPushButton *>(box.clickedButton());
    // An ampersand marks a button's shortcut letter, so "&Save" comes back as "Save". Without a
    // clicked button the cast yields null and the result is empty.
    return pressed ? pressed->text().remove(QLatin1Char('&')) : QString();
}

QString QtDialogs::selectFolder(const FolderDialog &d)
{
    // Qt's folder dialog has no prompt line: it is embedded below one of our own.
    QWidget *owner = ownerOfNewWindow();
    QDialog frame(owner);
    makeDialogOf(&frame, owner);
    frame.setWindowTitle(d.title);
    auto *prompt = new QLabel(d.prompt, &frame);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    auto *chooser = new QFileDialog(&frame, QString(), d.initialFolder);
    // A QFileDialog is a window by default; as a plain widget it can sit in the frame's layout.
    chooser->setWindowFlags(Qt::Widget);
    // A native dialog is drawn by the system and could not be embedded.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setFileMode(QFileDialog::Directory);
    // With an empty caption Qt's own button text stays.
    if (!d.actionCaption.isEmpty())
        chooser->setLabelText(QFileDialog::Accept, d.actionCaption);
    auto *layout = new QVBoxLayout(&frame);
    layout->addWidget(prompt);
    layout->addWidget(chooser);
    // The chooser's buttons end only the chooser. Without these connections the frame's exec()
    // would keep running after a choice or a cancel.
    QObject::connect(chooser, &QFileDialog::accepted, &frame, &QDialog::accept);
    QObject::connect(chooser, &QFileDialog::rejected, &frame, &QDialog::reject);
    if (frame.exec() != QDialog::Accepted)
        return {};
    // The chooser is a child of the frame and still holds the selection after exec() returns.
    const QStringList chosen = chooser->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString QtDialogs::openFile(const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(ownerOfNewWindow(), title, QString(), filter);
}

// Drops the prompt, so an implementation that cannot show one needs to supply only the shorter
// form.
QString Dialogs::saveFile(const QString &title, const QString &suggestedName, const QString &filter, const QString &)
{
    return saveFile(title, suggestedName, filter);
}

QString QtDialogs::saveFile(const QString &title, const QString &suggestedName, const QString &filter)
{
    return QFileDialog::getSaveFileName(ownerOfNewWindow(), title, suggestedName, filter);
}

QString QtDialogs::saveFile(const QString &title, const QString &suggestedName, const QString &filter,
                            const QString &prompt)
{
    // Without a prompt nothing has to be added to the dialog, so the static function can use the
    // system's native one.
    if (prompt.isEmpty())
        return saveFile(title, suggestedName, filter);
    // Qt's own dialog, so that the prompt can stand in it; the question before replacing a
    // file stays.
    QFileDialog dialog(ownerOfNewWindow(), title, suggestedName, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The prompt needs the grid that Qt's own dialog is laid out with. If the layout is of another
    // kind, the dialog still works but shows no prompt.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *line = new QLabel(prompt, &dialog);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        grid->addWidget(line, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// previous_ takes the old pointer before setDialogs replaces it. Nested fakes must end in reverse
// order, or a destroyed one could be installed again.
FakeDialogs::FakeDialogs() : previous_(current)
{
    setDialogs(this);
}

FakeDialogs::~FakeDialogs()
{
    setDialogs(previous_);
}

QString FakeDialogs::showMessage(const MessageDialog &d)
{
    shown << d;
    return messageAnswers.isEmpty() ? d.actionCaption : messageAnswers.takeFirst();
}

QString FakeDialogs::selectFolder(const FolderDialog &d)
{
    // Folder titles join the same list as file titles, which keeps the order across both kinds of
    // dialog.
    fileDialogTitles << d.title;
    folderDialogs << d;
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

QString FakeDialogs::openFile(const QString &title, const QString &)
{
    fileDialogTitles << title;
    // Open and save dialogs draw from this one queue, so a test must queue paths in the order the
    // dialogs appear.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString FakeDialogs::saveFile(const QString &title, const QString &suggestedName, const QString &filter)
{
    // Goes through the longer form, so each save dialog adds one item to all three lists and their
    // indexes stay in step.
    return saveFile(title, suggestedName, filter, QString());
}

QString FakeDialogs::saveFile(const QString &title, const QString &suggestedName, const QString &, const QString &prompt)
{
    savePrompts << prompt;
    fileDialogTitles << title;
    suggestedNames << suggestedName;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

} // namespace fw
