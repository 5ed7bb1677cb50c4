#pragma once
// A label that works as a hyperlink. It shows its text in NormalTextColor; while it holds a
// Link, the mouse over it gives the pointing-hand cursor and the text HoverTextColor,
// underlined, and a click opens the link through the desktop's URL handler. Its contextual
// menu offers "Copy Link", which puts Link on the clipboard (an empty text when there is
// none).
//
// The look changes only while Link is set at the moment of the mouse's entry or exit: a
// link emptied while the mouse is over the label keeps the hover look until the next entry
// and exit with a link. A press is claimed so that its release comes back wherever it
// happens; the release of a non-contextual press opens the link.
//
// Only web and mail links are opened (fw::webLink); any other link beeps instead.
//
// The label's events (Open, the mouse, the contextual menu) are the control's own: the window
// that holds it gets none of them.

#include "framework/Label.h"

#include <QColor>
#include <QString>

class IntelliLinkLabel : public fw::Label {
    Q_OBJECT
public:
    explicit IntelliLinkLabel(QWidget *parent = nullptr);
    explicit IntelliLinkLabel(const QString &text, QWidget *parent = nullptr);

    // Plain values, read at the next opening, mouse entry, exit or click.
    QColor HoverTextColor{0x37, 0x89, 0x37};
    QString Link; // empty: plain text
    QColor NormalTextColor{0x50, 0x50, 0x50};

protected:
    bool Event_ConstructContextualMenu(QMenu *base, int x, int y) override;
    bool Event_ContextualMenuAction(QAction *item) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    void Event_MouseUp(int x, int y) override;
    void Event_Open() override;
};
