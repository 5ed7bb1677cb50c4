#pragma once
// The error report window: tells the user that an error happened and that the snippets are
// safe, shows the report read-only, copies it to the clipboard on request and closes on
// Continue. One window at a time: instance() gives the open one or makes a new one, which
// shows itself, modal over the whole program but without waiting for the user; a second
// report replaces the text of the open window. Only Continue (or Return) closes it: it has no
// close box. Closing destroys it; the next report makes a new one.
//
// 595 x 360, resizable, centred on the screen of the window in use when the report came; controls keep their places by their locks.
// install() makes modErr::Display show its reports here.

#include "framework/Window.h"

#include <QPointer>

class IntelliCanvas;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class ErrWin : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one, shown.
    static ErrWin *instance();
    // The open window, or nullptr.
    static ErrWin *existing();
    // Reports of modErr::Display go to this window from now on.
    static void install();

    ~ErrWin() override;

    IntelliCanvas *const IntelliCanvas1;
    QLabel *const Label2;
    QLabel *const Label1;
    QPlainTextEdit *const EditField1;
    QPushButton *const CopyButton;
    QPushButton *const btnOK;

    // The whole report onto the clipboard; the window stays open.
    void CopyButton_Action();
    // Closes the window.
    void btnOK_Action();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit ErrWin(QWidget *owner);

    QPointer<QWidget> owner_;
};
