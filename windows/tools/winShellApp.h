#pragma once
// The shell runner: runs the selected snippet's shell command through `sh -c` as soon as it
// opens, shows the output as it arrives, and adds a line telling how the command ended. Only
// then is "CLOSE" enabled (also Alt+C). Shown with ShowModalWithin over the main window.
//
// Output is decoded as ShellOutput says (UTF-8, other bytes as Latin-1, one LF for each line
// end, a line longer than 10,000 characters going on on the next) and shown in batches, each
// adding at most 256 K characters while the command runs (the rest waits for the next one).
// The view keeps at most the last 10,000 lines and 1 MiB of text; once earlier output has
// been dropped, a line at the top says so. The view follows the end of
// the output unless the user has scrolled up. The wait cursor is set at the first output and
// taken back at the end (once, never stacked); a command that prints nothing never shows it.
//
// The command runs in a process group of its own. Closing the window (Escape, or the system's
// close request) asks the whole group to terminate and kills it 3 s later, also when the shell
// itself has already ended and left processes behind; quitting the program kills the group of
// every command it started at once.

#include "framework/Window.h"

#include "windows/tools/ShellOutput.h"

#include <QProcess>

#include <sys/types.h>

class IntelliCanvas;
class LabelButton;
class QPlainTextEdit;
class QTimer;

class winShellApp : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winShellApp *instance();
    // The open window, else nullptr.
    static winShellApp *existing();

    ~winShellApp() override;

    QPlainTextEdit *txtResult;
    IntelliCanvas *IntelliCanvas1;
    LabelButton *btnClose;
    QProcess *TheShell;

    // The line shown at the top once earlier output has been dropped.
    static const QString kOutputCut;

protected:
    void Event_Open() override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    winShellApp();

    void TheShell_DataAvailable();
    void TheShell_Completed(const QString &line);
    void btnClose_Action();

    // Shows the output that waits, keeping the view within its limits.
    void showOutput();
    void trimView();
    void append(const QString &text);
    void setWaitCursor(bool on);
    // Ends the command's process group when the window goes; a shell still running outlives
    // the window until it has gone.
    void stopCommand();

    ShellOutput output_;
    QTimer *batch_;
    int batchDelayMs_;
    bool outputCut_ = false; // the view starts with the kOutputCut line
    pid_t group_ = 0;        // the command's process group, 0 once ended by the window
    bool waitCursor_ = false;
    bool completed_ = false;
    bool placed_ = false;
};
