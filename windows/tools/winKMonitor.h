#pragma once
// The clipboard monitor: lists the texts copied while it is open, in this program or any
// other. Every 1500 ms a timer makes one pass over the clipboard on the GUI thread; a text
// that differs, letter case ignored, from every text listed so far and from the seed
// "kolvane" becomes a new row at the end of the list. Nothing is kept on disk, and closing
// the window (which destroys it) forgets the list: the next opening starts afresh.
//
// A double click opens a new snippet editor holding the selected row's text (an empty one
// without a selected row), unless an editor is open already.

#include "framework/Window.h"

#include <QStringList>

class KListbox;
namespace fw {
class Timer;
}

class winKMonitor : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winKMonitor *instance();
    // The open window, else nullptr.
    static winKMonitor *existing();

    ~winKMonitor() override;

    KListbox *const lstContinutFolder;
    fw::Timer *const timerMonitorClipboard;

    // Every text listed, in order, after the seed entry: entry i + 1 is the text of row i.
    QStringList aArray;

    void timerMonitorClipboard_Action();
    void lstContinutFolder_DoubleClick();

protected:
    void Event_Open() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    winKMonitor();
    // One look at the clipboard.
    void metMonitorClipboard();
};
