#pragma once
// The snippet editor window's menu bar: one Edit menu (Undo, Redo, Cut, Copy, Paste, Delete,
// Select All). Items reach code by name (fw Menus); the editor window binds them. Undo and
// Redo are built disabled and stay so unless the window's enabling step turns them on; the
// other items are auto-enabled.
//
// A Qt menu bar belongs to one window, so each window builds its own from the same items.

#include <QMenuBar>

class QMenu;

class EditMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit EditMenuBar(QWidget *window = nullptr);

    // Builds the Edit menu; the constructor runs it.
    QMenu *EditMenu();
};
