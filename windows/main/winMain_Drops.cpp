// Text and files dropped on the main window become new snippets.

#include "windows/main/winMain.h"

#include "app/FileTypes.h"
#include "app/modExtra.h"
#include "app/FileText.h"
#include "framework/Dialogs.h"
#include "windows/editing/winDroppedFiles.h"
#include "windows/editing/winNewEditSnippet.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace {

// The dropped files the window takes: local files of the accepted text types, in the drag's
// order.
QStringList acceptedFiles(const QMimeData &obj)
{
    QStringList paths;
    for (const QUrl &url : obj.urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo file(url.toLocalFile());
        if (file.isFile() && FileTypes1::accepts(file.fileName()))
            paths << file.absoluteFilePath();
    }
    return paths;
}

// A drag that names local files is a drop of files, even when it carries their paths as text
// too (as file managers do).
bool carriesFiles(const QMimeData &obj)
{
    for (const QUrl &url : obj.urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

bool winMain::dropIsWanted(const QMimeData &obj)
{
    return carriesFiles(obj) ? !acceptedFiles(obj).isEmpty() : obj.hasText();
}

void winMain::Event_DropObject(const QMimeData &obj, int)
{
    modExtra::arDroppedFiles.clear();
    if (!carriesFiles(obj)) {
        if (obj.hasText()) {
            const QString text = obj.text();
            winNewEditSnippet::openEditor(false, [&text](winNewEditSnippet &editor) { editor.setCode(text); });
        }
        return;
    }
    modExtra::arDroppedFiles = acceptedFiles(obj);
    if (modExtra::arDroppedFiles.size() == 1) {
        const QFileInfo file(modExtra::arDroppedFiles.first());
        QString content;
        try {
            content = fileText::read(file.absoluteFilePath());
        } catch (const fileText::ReadError &error) {
            // A file the user chose and cannot be had: said plainly, not as a program error.
            fw::MessageDialog message;
            message.message = error.userMessage();
            fw::dialogs().showMessage(message);
            return;
        }
        winNewEditSnippet::openEditor(false, [&](winNewEditSnippet &editor) {
            editor.txtSnippetTitle->setText(file.fileName());
            editor.setCode(content);
        });
    } else if (modExtra::arDroppedFiles.size() >= 2) {
        winDroppedFiles::instance()->ShowModalWithin(this);
    }
}
