// Text and files dropped on the main window become new snippets.

#include "windows/main/winMain.h"

#include "app/FileTypes.h"
#include "app/modExtra.h"
#include "app/FileText.h"
#include "framework/Dialogs.h"
#include "windows/editing/winDroppedFiles.h"
#include "windows/editing/winNewEditSnippet.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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

// One line for each dropped item that is no regular file (a folder, a FIFO, a device, a link
// that leads nowhere), naming it and why, in the drag's order. Found without opening any of
// them: opening a device can have effects of its own.
QStringList refusedFiles(const QMimeData &obj)
{
    QStringList lines;
    for (const QUrl &url : obj.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        struct stat st {};
        QString reason;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            reason = QString::fromLocal8Bit(std::strerror(errno));
        else if (!S_ISREG(st.st_mode))
            reason = QStringLiteral("not a regular file");
        if (!reason.isEmpty())
            lines << fileText::ReadError(path, reason, false).userMessage();
    }
    return lines;
}

// The files left out of a drop, in one message: a single one is named in the message itself.
void showNotImported(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    fw::MessageDialog message;
    if (lines.size() == 1) {
        message.message = lines.first();
    } else {
        message.message = QStringLiteral("Some of the files were not imported.");
        message.explanation = lines.join(u'\n');
    }
    fw::dialogs().showMessage(message);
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
    // A drop of files none of which can be read is taken too, so that it is answered.
    return carriesFiles(obj) ? !acceptedFiles(obj).isEmpty() || !refusedFiles(obj).isEmpty() : obj.hasText();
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
    QStringList notImported = refusedFiles(obj);
    if (modExtra::arDroppedFiles.size() == 1) {
        const QFileInfo file(modExtra::arDroppedFiles.first());
        QString content;
        bool read = true;
        try {
            content = fileText::read(file.absoluteFilePath());
        } catch (const fileText::ReadError &error) {
            // A file the user chose and cannot be had: said plainly, not as a program error.
            notImported.prepend(error.userMessage());
            read = false;
        }
        if (read)
            winNewEditSnippet::openEditor(false, [&](winNewEditSnippet &editor) {
                editor.txtSnippetTitle->setText(file.fileName());
                editor.setCode(content);
            });
    } else if (modExtra::arDroppedFiles.size() >= 2) {
        // Named with the files the import itself cannot read, once it is over.
        winDroppedFiles *import = winDroppedFiles::instance();
        import->leaveOut(notImported);
        import->ShowModalWithin(this);
        return;
    }
    showNotImported(notImported);
}
