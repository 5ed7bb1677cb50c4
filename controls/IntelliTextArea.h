#pragma once
// A multi-line plain-text area with a contextual menu of its own: "Cut", "Copy", "Paste", a
// separator and "Select All", the same five items in every state, acting on the selection
// and on the clipboard's text. Everything else (editing, scrolling, the keyboard's own
// shortcuts) is the text area's.
//
// Text leaves through the clipboard with LF line ends; pasted text may end its lines with
// CR, LF or CR LF. "Paste" with no text on the clipboard changes nothing.
//
// The contextual menu's two events are the control's own: the window that holds it gets
// neither. buildContextualMenu and chooseContextualMenuItem run the two steps as the menu
// runs them, so code and tests can reach them without a modal menu.

#include <QPlainTextEdit>

class QAction;
class QMenu;

class IntelliTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit IntelliTextArea(QWidget *parent = nullptr);

    // The selected text, lines ended with LF.
    QString SelText() const;
    // Replaces the selection (or inserts at the insertion point).
    void setSelText(const QString &text);

    bool buildContextualMenu(QMenu *base, int x, int y) { return Event_ConstructContextualMenu(base, x, y); }
    bool chooseContextualMenuItem(QAction *item) { return Event_ContextualMenuAction(item); }

protected:
    virtual bool Event_ConstructContextualMenu(QMenu *base, int x, int y);
    virtual bool Event_ContextualMenuAction(QAction *item);

    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
