#include "framework/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace fw {

namespace {
QtDialogs realDialogs;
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
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(d.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(d.message);
    box.setInformativeText(d.explanation);
    box.setIcon(d.icon == 2 ? QMessageBox::Critical : d.icon == 1 ? QMessageBox::Warning : QMessageBox::Information);
    QPushButton *action = box.addButton(d.actionCaption, QMessageBox::AcceptRole);
    box.setDefaultButton(action);
    QPushButton *cancel = nullptr;
    if (d.cancelVisible) {
        cancel = box.addButton(d.cancelCaption, QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
    }
    if (d.alternateVisible)
        box.addButton(d.alternateCaption, QMessageBox::DestructiveRole);
    // Outside text must never be read as markup, the explanation included.
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box.exec();
    auto *pressed = qobject_cast<QPushButton *>(box.clickedButton());
    return pressed ? pressed->text().remove(QLatin1Char('&')) : QString();
}

QString QtDialogs::selectFolder(const QString &prompt, const QString &initialFolder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), prompt, initialFolder);
}

QString QtDialogs::openFile(const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), filter);
}

QString QtDialogs::saveFile(const QString &title, const QString &suggestedName, const QString &filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggestedName, filter);
}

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

QString FakeDialogs::selectFolder(const QString &prompt, const QString &)
{
    fileDialogTitles << prompt;
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

QString FakeDialogs::openFile(const QString &title, const QString &)
{
    fileDialogTitles << title;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString FakeDialogs::saveFile(const QString &title, const QString &, const QString &)
{
    fileDialogTitles << title;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

} // namespace fw
