#pragma once
// The shell runner: runs the selected snippet's shell command through `sh -c` as soon as it
// opens, shows the output as it arrives, and adds a line telling how the command ended. Only
// then is "&CLOSE" enabled. Shown with ShowModalWithin over the main window.
//
// Output is decoded by one UTF-8 decoder that keeps its state between reads, so a character
// split across two reads arrives whole. The wait cursor is set at the first output and taken
// back at the end (once, never stacked); a command that prints nothing never shows it.
// Closing the window (Escape, or the system's close request) while the command runs ends the
// command: its process group is asked to terminate, then killed 3 s later.

#include "framework/Window.h"

#include <QProcess>
#include <QStringDecoder>

class IntelliCanvas;
class LabelButton;
class QPlainTextEdit;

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

    void append(const QString &text);
    void setWaitCursor(bool on);
    // Ends a command still running when the window goes; the process outlives the window
    // until it has gone.
    void stopCommand();

    QStringDecoder decoder_{QStringDecoder::Utf8};
    bool waitCursor_ = false;
    bool completed_ = false;
    bool placed_ = false;
};
