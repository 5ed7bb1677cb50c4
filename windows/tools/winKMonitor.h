#pragma once
// The clipboard monitor: lists the texts copied while it is open, in this program or any
// other. Every 1500 ms a timer makes one pass over the clipboard on the GUI thread; a text
// that differs, letter case ignored, from every text listed so far and from the seed
// "kolvane" becomes a new row at the end of the list. Nothing is kept on disk, and closing
// the window (which destroys it) forgets the list: the next opening starts afresh.
//
// A clipboard may hold megabytes: it is read only at the first pass and after it has changed
// (QClipboard::dataChanged), a text is compared by its length and a hash before its
// characters, each text is kept once (in aArray), and its row shows only its first 3 lines,
// at most 200 characters each.
//
// A double click opens a new snippet editor holding the selected row's whole text (an empty
// one without a selected row), unless an editor is open already.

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

    // What a row shows of text: its first 3 lines, each cut to 200 characters.
    static QString rowText(const QString &text);

    void timerMonitorClipboard_Action();
    void lstContinutFolder_DoubleClick();

protected:
    void Event_Open() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    winKMonitor();
    // One look at the clipboard.
    void metMonitorClipboard();

    // Length and hash of a text with its letter case folded, entry by entry with aArray.
    struct TextKey {
        qsizetype length;
        size_t hash;
        bool operator==(const TextKey &) const = default;
    };
    static TextKey keyOf(const QString &text);
    void remember(const QString &text);

    QList<TextKey> keys_;
    bool clipboardChanged_ = true; // the first pass reads it
};
