#pragma once
// A label that acts as a button: its text takes TextColorNormal, and TextColorHover while the
// mouse is over it; every press on it, with any button, raises Action at once (there is no
// pressed look). Tab reaches it (a click does not move the focus), a dotted frame shows the
// focus, and Space, Return or Enter raise Action as a left press does. The label's TextColor is the colour shown: the
// control writes it on opening and on each mouse entry and exit, so a colour the window sets
// itself lasts until the next of these.
//
// The label's Open, MouseDown, MouseEnter and MouseExit are the control's own (the window gets
// none of them); its other events, the contextual menu among them, reach the window.

#include "framework/Label.h"

#include <QColor>

class LabelButton : public fw::Label {
    Q_OBJECT
public:
    explicit LabelButton(QWidget *parent = nullptr);
    explicit LabelButton(const QString &text, QWidget *parent = nullptr);

    // Plain values: a change shows at the next opening, mouse entry or exit.
    QColor TextColorHover{0x1E, 0x1E, 0x1E};
    QColor TextColorNormal{0x42, 0x42, 0x42};

signals:
    void Action();

protected:
    void Event_Open() override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;

    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
