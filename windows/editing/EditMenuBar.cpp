/*
 * Builds the Edit menu once, during construction, by passing each entry through one local helper
 * that names it, sets its shortcut and decides whether it is auto-enabled.
 */
#include "windows/editing/EditMenuBar.h"

#include "framework/Menus.h"

#include <QMenu>

EditMenuBar::EditMenuBar(QWidget *window) : QMenuBar(window)
{
    EditMenu();
}

QMenu *EditMenuBar::EditMenu()
{
    QMenu *menu = addMenu(QStringLiteral("&Edit"));
    menu->menuAction()->setObjectName(QStringLiteral("EditMenu"));
    // A caption of "-" makes a separator, and an empty shortcut string gives an empty key
    // sequence, which means no shortcut. The names are what other code looks items up by, so they
    // must stay stable.
    const auto item = [menu](const char *name, const char *caption, const char *shortcut, bool autoEnable = true) {
        // A separator keeps no text: a menu draws a separator with text as a heading.
        const bool separator = qstrcmp(caption, "-") == 0;
        QAction *a = fw::addMenuItem(menu, QString::fromLatin1(name),
                                     separator ? QString() : QString::fromLatin1(caption),
                                     QKeySequence(QString::fromLatin1(shortcut)), autoEnable);
        a->setSeparator(separator);
        return a;
    };
    item("EditUndo", "&Undo", "Ctrl+Z", false)->setEnabled(false);
    item("EditRedo", "Redo", "Ctrl+Shift+Z", false)->setEnabled(false);
    item("UntitledMenu1", "-", "");
    item("EditCut", "Cu&t", "Ctrl+X");
    item("EditCopy", "&Copy", "Ctrl+C");
    item("EditPaste", "&Paste", "Ctrl+V");
    item("EditClear", "&Delete", "");
    item("UntitledMenu0", "-", "");
    item("EditSelectAll", "Select &All", "Ctrl+A");
    return menu;
}
