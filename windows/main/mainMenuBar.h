#pragma once
// The main window's menu bar: File, Edit, Tools and Help. Every item is auto-enabled and
// reaches code by its name (fw Menus): the main window binds fourteen of the names, and the
// code viewer answers the Edit items itself while it has the focus. Quit ends the program
// through the application's quit path.
//
// A Qt menu bar belongs to one window, so each window builds its own from the same items.

#include <QMenuBar>

class QMenu;

class mainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit mainMenuBar(QWidget *window = nullptr);

    // The builders, run by the constructor in this order.
    QMenu *FileMenu();
    QMenu *EditMenu();
    QMenu *ToolsMenu();
    QMenu *HelpMenu();
};
