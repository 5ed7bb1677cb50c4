#include "windows/tools/winShellApp.h"

#include "app/mSnippet.h"
#include "app/modSetari.h"
#include "controls/IntelliCanvas.h"
#include "controls/LabelButton.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

namespace {

QPointer<winShellApp> &current()
{
    static QPointer<winShellApp> window;
    return window;
}

constexpr int kKillDelayMs = 3000;
const QColor kBackground(0xF6, 0xF6, 0xF6);

} // namespace

winShellApp *winShellApp::instance()
{
    if (!current()) {
        current() = new winShellApp;
        current()->Open();
    }
    return current();
}

winShellApp *winShellApp::existing()
{
    return current();
}

winShellApp::winShellApp()
    : fw::Window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      txtResult(new QPlainTextEdit(this)),
      IntelliCanvas1(new IntelliCanvas(this)),
      btnClose(new LabelButton(QStringLiteral("&CLOSE"), IntelliCanvas1)),
      TheShell(new QProcess(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ShellSnippet Results"));
    resize(629, 358);
    setMinimumSize(64, 64);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    controls().add(txtResult, QStringLiteral("txtResult"), {12, 14, 617, 315},
                   fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);
    controls().add(IntelliCanvas1, QStringLiteral("IntelliCanvas1"), {0, 328, 629, 30},
                   fw::LockLeft | fw::LockRight | fw::LockBottom);
    controls().add(btnClose, QStringLiteral("btnClose"), {509, 333, 100, 20}, fw::LockRight | fw::LockBottom);

    txtResult->setReadOnly(true);
    txtResult->setFrameShape(QFrame::NoFrame);
    txtResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtResult->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette text = txtResult->palette();
    text.setColor(QPalette::Base, kBackground);
    text.setColor(QPalette::Text, QColor(0x40, 0x00, 0x00));
    txtResult->setPalette(text);
    controls().setOpen(txtResult, [this] {
        QFont font = txtResult->font();
        if (!modSetari::Setari.EditorFont().isEmpty())
            font.setFamily(modSetari::Setari.EditorFont());
        if (modSetari::Setari.EditorFontSize > 0)
            font.setPixelSize(modSetari::Setari.EditorFontSize);
        txtResult->setFont(font);
    });

    IntelliCanvas1->Theme = 10;
    IntelliCanvas1->Gradient = false;
    IntelliCanvas1->BackColor1 = 0xF6F6F6;

    btnClose->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont closeFont = btnClose->font();
    closeFont.setPixelSize(15);
    btnClose->setFont(closeFont);
    btnClose->TextColorNormal = QColor(0x28, 0x00, 0x00);
    btnClose->TextColorHover = QColor(0xA2, 0x00, 0x00);
    btnClose->setEnabled(false);
    connect(btnClose, &LabelButton::Action, this, &winShellApp::btnClose_Action);

    // Errors show with the output, in the order they were written.
    TheShell->setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that ending the command ends what it started too.
    TheShell->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(TheShell, &QProcess::readyRead, this, &winShellApp::TheShell_DataAvailable);
    connect(TheShell, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit)
            TheShell_Completed(QStringLiteral("Command crashed."));
        else if (exitCode == 0)
            TheShell_Completed(QStringLiteral("Command completed successfully."));
        else
            TheShell_Completed(QStringLiteral("Command failed with exit code %1.").arg(exitCode));
    });
    connect(TheShell, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            TheShell_Completed(QStringLiteral("Command could not be started."));
    });
}

winShellApp::~winShellApp()
{
    stopCommand();
    setWaitCursor(false);
}

void winShellApp::Event_Open()
{
    // The stored command goes to the shell whole and unchanged, as one argument.
    TheShell->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), mSnippet::Snippet.ShellCommand});
    // A command that reads its input gets the end of it instead of waiting for good.
    TheShell->closeWriteChannel();
}

void winShellApp::TheShell_DataAvailable()
{
    if (completed_)
        return;
    setWaitCursor(true);
    append(decoder_(TheShell->readAll()));
}

void winShellApp::TheShell_Completed(const QString &line)
{
    if (completed_)
        return;
    // What the command wrote last may still wait in the pipe.
    append(decoder_(TheShell->readAll()));
    completed_ = true;
    setWaitCursor(false);
    append(QStringLiteral("\n\n") + line);
    btnClose->setEnabled(true);
}

void winShellApp::btnClose_Action()
{
    close();
}

void winShellApp::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    fw::Window::keyPressEvent(event);
}

void winShellApp::closeEvent(QCloseEvent *event)
{
    stopCommand();
    setWaitCursor(false);
    event->accept();
}

void winShellApp::showEvent(QShowEvent *event)
{
    if (!placed_) {
        placed_ = true;
        if (QWidget *parent = parentWidget()) {
            const QRect outer = parent->window()->geometry();
            move(outer.center() - QPoint(width() / 2, height() / 2));
        }
    }
    fw::Window::showEvent(event);
}

void winShellApp::append(const QString &text)
{
    if (text.isEmpty())
        return;
    QTextCursor cursor(txtResult->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

void winShellApp::setWaitCursor(bool on)
{
    if (on == waitCursor_)
        return;
    waitCursor_ = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void winShellApp::stopCommand()
{
    if (!TheShell || TheShell->state() == QProcess::NotRunning)
        return;
    QProcess *process = TheShell;
    TheShell = nullptr;
    completed_ = true;
    process->disconnect(this);
    process->setParent(QCoreApplication::instance());
    const pid_t group = pid_t(process->processId());
    if (group > 0)
        ::kill(-group, SIGTERM);
    // Whatever ignored the request is killed. While any member of the group lives, its id
    // cannot be handed to another process.
    QTimer::singleShot(kKillDelayMs, process, [process, group] {
        if (group > 0)
            ::kill(-group, SIGKILL);
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    });
}
