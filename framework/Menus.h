#pragma once
// Menu items by name. Each item is a QAction whose objectName is the item's name
// ("EditCopy"). Windows and controls register handlers for names; choosing an item in a
// window goes to the focused control's handler for that name first (the focus widget, then
// the widgets holding it inside the window, innermost first), then to the window's own; the
// first that answers True has handled it. Names are compared without regard to letter case.
//
// Enabling is computed when a menu is about to show: each item is enabled when it is
// auto-enabled and disabled otherwise, then the focused control's and the window's
// EnableMenuItems handlers run and may change that.
//
// Contextual menus come in two steps, so that tests need no modal menu: a build step fills
// the base menu and answers whether to show it, an act step gets the chosen item.

#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QPoint;
class QWidget;

namespace fw {

using MenuHandler = std::function<bool()>;

// owner (a control or a window) handles the item named name; a later handler for the same
// name replaces the earlier one.
void addMenuHandler(QObject *owner, const QString &name, MenuHandler handler);
// owner's EnableMenuItems event.
void setEnableMenuItems(QObject *owner, std::function<void()> handler);

// The item named name chosen in window: the focused control's handler first, then the
// window's. True when one answered True.
bool menuItemAction(QWidget *window, const QString &name);

// Appends an item carrying name to menu.
QAction *addMenuItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &shortcut = {},
                     bool autoEnable = true);
bool isAutoEnabled(const QAction *item);
// The item named name in menu (a QMenu or QMenuBar) or its submenus; nullptr when none.
QAction *menuItemNamed(const QWidget *menu, const QString &name);

// Binds the items of menu (a QMenu or QMenuBar, with its submenus; build them first) to
// window: choosing one runs menuItemAction through fw::dispatch, and each menu computes its
// enabling when it is about to show.
void bindMenus(QWidget *menu, QWidget *window);
// The enabling step of a menu that is about to show.
void enableMenuItems(QMenu *menu, QWidget *window);

// Shows a contextual menu at globalPos over control: build fills the empty base menu (x, y in
// control) and answers whether to show it; act gets the chosen item. False when nothing was
// shown.
bool showContextualMenu(QWidget *control, const QPoint &globalPos,
                        const std::function<bool(QMenu *base, int x, int y)> &build,
                        const std::function<bool(QAction *item)> &act);

} // namespace fw
