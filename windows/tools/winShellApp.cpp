#include "windows/tools/winShellApp.h"

#include "app/mSnippet.h"
#include "app/modSetari.h"
#include "controls/IntelliCanvas.h"
#include "controls/LabelButton.h"
#include "framework/Fonts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

QPointer<winShellApp> &current()
{
    static QPointer<winShellApp> window;
    return window;
}

constexpr int kKillDelayMs = 3000;
// Output is shown at most this often; a slow view waits longer (three times its last update).
constexpr int kBatchMs = 50;
// What one batch adds to the view at most while the command runs: adding 1 MB at once keeps
// the window from answering for a noticeable time. The rest waits for the next batch.
constexpr qsizetype kBatchChars = 256 * 1024;
const QColor kBackground(0xF6, 0xF6, 0xF6);

// The process groups of the commands started, until they have been killed.
struct CommandGroup {
    pid_t id;
    unsigned long long startTicks; // when its leader, the shell, started
};

std::vector<CommandGroup> &liveGroups()
{
    static std::vector<CommandGroup> groups;
    return groups;
}

// When the process started, in clock ticks since boot; 0 when there is no such process.
unsigned long long startTicksOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')'); // the name may hold blanks and brackets
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0; // field 22
}

// Signals every process of the group. Its id is the shell's process id, which cannot be given
// to another process while any member of the group lives, the shell gone or not; once the id
// names a process that is not our shell, the group is gone and that id is left alone.
void signalGroup(pid_t id, int sig)
{
    const auto it = std::find_if(liveGroups().begin(), liveGroups().end(),
                                 [id](const CommandGroup &g) { return g.id == id; });
    if (it == liveGroups().end())
        return;
    const unsigned long long started = startTicksOf(id);
    if (started != 0 && started != it->startTicks)
        return;
    ::kill(-id, sig);
}

void forgetGroup(pid_t id)
{
    auto &groups = liveGroups();
    groups.erase(std::remove_if(groups.begin(), groups.end(), [id](const CommandGroup &g) { return g.id == id; }),
                 groups.end());
}

// What a command started is not left running once the program has gone: at quit every group
// still known is killed, also those whose 3 s grace has not run out.
void killGroupsAtQuit()
{
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(), [] {
        std::vector<pid_t> ids;
        for (const CommandGroup &g : liveGroups())
            ids.push_back(g.id);
        for (const pid_t id : ids)
            signalGroup(id, SIGKILL);
        liveGroups().clear();
    });
}

} // namespace

const QString winShellApp::kOutputCut =
    QStringLiteral("[Earlier output was cut: only the last 10,000 lines and 1 MB are kept.]");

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
      btnClose(new LabelButton(QStringLiteral("CLOSE"), IntelliCanvas1)),
      TheShell(new QProcess(this)),
      batch_(new QTimer(this)),
      batchDelayMs_(kBatchMs)
{
    killGroupsAtQuit();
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
    // Broken at any character, as a terminal does: looking for a word's end in a line without
    // blanks costs time that grows with the square of its length (a minute for 1 MB).
    txtResult->setWordWrapMode(QTextOption::WrapAnywhere);
    // The area only grows and is cut from the top: an undo history would keep all of it.
    txtResult->setUndoRedoEnabled(false);
    QPalette text = txtResult->palette();
    text.setColor(QPalette::Base, kBackground);
    text.setColor(QPalette::Text, QColor(0x40, 0x00, 0x00));
    txtResult->setPalette(text);
    controls().setOpen(txtResult, [this] {
        QFont font = txtResult->font();
        // The viewer's font, with its fixed-width stand-in when that is not installed: a
        // family that is missing would become a proportional one.
        const QString family = fw::installedFontOrFixed(modSetari::Setari.EditorFont());
        if (family.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
            font.setFamily(family);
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
    // The button's key, as its old "&CLOSE" had it; it does nothing while the button is off.
    auto *closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_C), this);
    connect(closeKey, &QShortcut::activated, this, [this] {
        if (btnClose->isEnabled())
            btnClose_Action();
    });

    batch_->setSingleShot(true);
    connect(batch_, &QTimer::timeout, this, [this] {
        QElapsedTimer spent;
        spent.start();
        showOutput();
        batchDelayMs_ = std::max<int>(kBatchMs, int(3 * spent.elapsed()));
        if (!output_.isEmpty())
            batch_->start(batchDelayMs_);
    });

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
    const pid_t shell = pid_t(TheShell->processId());
    if (shell > 0) {
        // Set from here too, so the group exists before anything can signal it.
        ::setpgid(shell, shell);
        group_ = shell;
        liveGroups().push_back({shell, startTicksOf(shell)});
    }
    // A command that reads its input gets the end of it instead of waiting for good.
    TheShell->closeWriteChannel();
}

void winShellApp::TheShell_DataAvailable()
{
    if (completed_)
        return;
    setWaitCursor(true);
    output_.add(TheShell->readAll());
    if (!batch_->isActive())
        batch_->start(batchDelayMs_);
}

void winShellApp::TheShell_Completed(const QString &line)
{
    if (completed_)
        return;
    // What the command wrote last may still wait in the pipe.
    output_.add(TheShell->readAll());
    output_.finish();
    batch_->stop();
    completed_ = true;
    showOutput();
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

void winShellApp::showOutput()
{
    bool cut = false;
    // The end of the command shows all that is left at once.
    const QString text = output_.take(&cut, completed_ ? -1 : kBatchChars);
    if (text.isEmpty() && !cut)
        return;
    QTextDocument *document = txtResult->document();
    if (cut) {
        // What the view holds is older than what was dropped: it goes too.
        QTextCursor all(document);
        all.setPosition(outputCut_ ? document->findBlockByNumber(1).position() : 0);
        all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        all.removeSelectedText();
        if (!outputCut_) {
            all.insertText(kOutputCut + u'\n');
            outputCut_ = true;
        }
    }
    append(text);
    trimView();
}

void winShellApp::trimView()
{
    QTextDocument *document = txtResult->document();
    const int top = outputCut_ ? 1 : 0;
    const qsizetype start = document->findBlockByNumber(top).position();
    const qsizetype chars = document->characterCount() - 1 - start;
    const int lines = document->blockCount() - top;
    qsizetype cutAt = start;
    if (lines > ShellOutput::kMaxLines)
        cutAt = document->findBlockByNumber(top + lines - ShellOutput::kMaxLines).position();
    if (chars > ShellOutput::kMaxChars)
        cutAt = std::max(cutAt, start + chars - ShellOutput::kMaxChars);
    if (cutAt == start)
        return;
    if (document->characterAt(int(cutAt)).isLowSurrogate())
        ++cutAt;
    QTextCursor dropped(document);
    dropped.setPosition(int(start));
    dropped.setPosition(int(cutAt), QTextCursor::KeepAnchor);
    dropped.removeSelectedText();
    if (!outputCut_) {
        dropped.insertText(kOutputCut + u'\n');
        outputCut_ = true;
    }
}

void winShellApp::append(const QString &text)
{
    if (text.isEmpty())
        return;
    // The view follows the output unless the user has scrolled away from its end.
    QScrollBar *bar = txtResult->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    QTextCursor cursor(txtResult->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    if (following)
        bar->setValue(bar->maximum());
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
    if (group_ == 0)
        return;
    const pid_t group = group_;
    group_ = 0;
    completed_ = true;
    batch_->stop();
    // The whole group, also what the command left running after the shell ended.
    signalGroup(group, SIGTERM);
    // Whatever ignored the request is killed; quitting before then kills it at once.
    QTimer::singleShot(kKillDelayMs, QCoreApplication::instance(), [group] {
        signalGroup(group, SIGKILL);
        forgetGroup(group);
    });
    if (!TheShell || TheShell->state() == QProcess::NotRunning)
        return;
    QProcess *process = TheShell;
    TheShell = nullptr;
    process->disconnect(this);
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}
