#pragma once
// The preferences window's toolbar: the page buttons "General" and "Other Settings" between
// two flexible spaces that keep them centred. Items are named as the window's toolbar handler
// looks them up (ToolItem1, GeneralButton, OtherSettingsButton, ToolItem2). "General" shows
// pushed from the start and stays so; nothing changes the pushed states afterwards. The
// buttons show no tooltip (Qt would show their captions again).
//
// A click on a button raises QToolBar::actionTriggered with the button's action.

#include <QToolBar>

class QAction;

class preferencesToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit preferencesToolbar(QWidget *parent = nullptr);

    QAction *ToolItem1;
    QAction *GeneralButton;
    QAction *OtherSettingsButton;
    QAction *ToolItem2;

    // The item of that name, letter case ignored; nullptr when there is none.
    QAction *item(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
