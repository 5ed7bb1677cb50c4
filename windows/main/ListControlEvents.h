#pragma once
// Raises a list control's events that it has no signal for: its key presses and what reaches
// its viewport (clicks, drags, drops). The category tree and the snippet list each say what
// their window does with them; every handler runs inside the program's event dispatch.

#include <QObject>

class KListbox;
class QEvent;
class QKeyEvent;
class QPoint;

class ListControlEvents : public QObject {
public:
    // Lives as long as list, watching it and its viewport.
    explicit ListControlEvents(KListbox *list);

protected:
    // True takes the event from the list.
    virtual bool keyPressed(QKeyEvent &event) = 0;
    virtual bool viewportEvent(QEvent &event) = 0;

    // The row and column of the cell at a viewport point; false where there is none.
    bool cellAt(const QPoint &point, int &row, int &column) const;

    KListbox *const list_;

private:
    bool eventFilter(QObject *watched, QEvent *event) final;

    // The viewport kept from the start: the list may be half destroyed when its last events
    // pass through here.
    QObject *const viewport_;
};
