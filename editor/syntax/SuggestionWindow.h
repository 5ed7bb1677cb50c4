#pragma once
// The small floating list of completions an editor opens at its caret. The editor makes it,
// registers on the message bus for messages whose type is the window, and calls show with a
// screen position; from then on the two talk only through the bus (the window knows nothing
// of the editor; a Qt parent, when given, only owns it). Every message has the window as its
// type and sender and its code in Info(1); all are sent synchronously, so the editor has
// handled one before the sending call returns:
//   1 cancelled: Info(2) = True when Escape, Backspace or Delete cancelled, False when the
//     list lost the focus;
//   2 asks for the completions: the editor adds Info(3) = its AutocompleteOptions (or nil)
//     to the same message;
//   3 a key the list does not use: Info(2) = the key; the editor types it;
//   4 chosen: Info(2) = the completion's text.
// The window decides once: the first cancel or submit sends its code and closes the window
// 10 ms later; every later cancel or submit (a focus lost while it closes) sends nothing.
//
// Size: 120 x 300 at first, never below 64 x 64. Loading completions widens the window to
// the widest one's pixel width + 10 (it never narrows) and makes it as high as its rows
// (14 px each, + 4) but at most half the height of screen 0.

#include "framework/Variant.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AutocompleteOptions;
class Message;
class QListWidget;

class SuggestionWindow : public QWidget {
    Q_OBJECT
public:
    enum MessageCode { kCancelled = 1, kOptionsRequest = 2, kKeyTyped = 3, kOptionChosen = 4 };
    static constexpr int kDesignWidth = 120;
    static constexpr int kDesignHeight = 300;
    static constexpr int kMinimumSize = 64;
    static constexpr int kRowHeight = 14;
    static constexpr int kCloseDelayMs = 10;

    explicit SuggestionWindow(QWidget *parent = nullptr);

    // Asks for the completions; only when some come back: loads them, moves the window to
    // x, y on the screen (up so that its bottom lies on screen 0's bottom edge when it would
    // pass it), shows and activates it and gives the list the keyboard focus.
    void show(int32_t x, int32_t y);
    using QWidget::show;
    // Fills the list (first row selected) and sizes the window; see above.
    void loadSuggestions(const std::vector<std::u32string> &options);
    // Closes without a choice (code 1), once.
    void cancel(bool byKey);
    // Closes with a choice (code 4), once; an empty text means the selected row's text ("" when
    // no row is selected).
    void submit(const std::u32string &text);
    // The window closes when the single-shot timer fires.
    void StartTimer();

    // The list's handlers. A click on a row chooses it (and is left to the list as well); a key
    // answers whether the list should not see it: Escape, Backspace and Delete cancel; Tab,
    // Return, Enter and Space choose the selected row; the arrows are the list's; any other
    // key goes to the editor (code 3), after which the list is loaded anew from the editor's
    // answer (code 2) and the window cancels itself when nothing remains.
    bool optionList_CellClick(int32_t row, int32_t column, int32_t x, int32_t y);
    bool optionList_KeyDown(const QString &key);
    void optionList_LostFocus();
    void Timer1_Action();

    // One column of completions filling the window.
    QListWidget *const optionList;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::shared_ptr<Message> send(int code, const fw::Variant &argument = {});
    // Sends code 2 and returns the answer; null when the editor has none.
    std::shared_ptr<AutocompleteOptions> askForOptions();

    bool optionSubmitted = false;
    QTimer Timer1;
};
