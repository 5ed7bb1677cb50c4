/*
 * Connects menu items to handlers found by name along the focus chain, from the focused widget out
 * to the window. Registration stores the handlers in a MenuHandlers child of the owner; bindMenus
 * then links item triggers to menuItemAction and menu openings to enableMenuItems. Items are
 * collected when bindMenus runs, so the menu must be filled and its items named first. Contextual
 * menus take their own path, with callbacks in place of registered handlers.
 */
#include "framework/Menus.h"

#include "framework/EventDispatch.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace fw {

namespace {

const char *const kAutoEnable = "_fw_autoEnable";

// The handlers a control or window registered, kept as a child of it.
class MenuHandlers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Only direct children count, so a window never picks up the handlers of a control inside it.
    // The search by type relies on Q_OBJECT.
    static MenuHandlers *of(const QObject *owner)
    {
        return owner ? owner->findChild<MenuHandlers *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    // Creates the store on first use and reuses it after that; as its parent, the owner deletes
    // it.
    static MenuHandlers &make(QObject *owner)
    {
        MenuHandlers *h = of(owner);
        return h ? *h : *new MenuHandlers(owner);
    }

    QHash<QString, MenuHandler> handlers; // by lower-case name
    std::function<void()> enable;
};

// The focus widget of window and the widgets holding it, innermost first, then window.
QList<QWidget *> focusChain(QWidget *window)
{
    QList<QWidget *> chain;
    // focusWidget() remembers the last focused child even while the window is inactive; with none,
    // the chain is just the window.
    for (QWidget *w = window->focusWidget(); w && w != window; w = w->parentWidget()) {
        if (window->isAncestorOf(w))
            chain << w;
    }
    chain << window;
    return chain;
}

void collectItems(const QWidget *menu, QList<QAction *> &items)
{
    for (QAction *a : menu->actions()) {
        items << a;
        if (a->menu())
            collectItems(a->menu(), items);
    }
}

} // namespace

void addMenuHandler(QObject *owner, const QString &name, MenuHandler handler)
{
    MenuHandlers::make(owner).handlers.insert(name.toLower(), std::move(handler));
}

void setEnableMenuItems(QObject *owner, std::function<void()> handler)
{
    MenuHandlers::make(owner).enable = std::move(handler);
}

// A handler answering false passes the item outward: if a field declines, its container is asked,
// then the window. The result is false when none takes it.
bool menuItemAction(QWidget *window, const QString &name)
{
    const QString key = name.toLower();
    for (QWidget *w : focusChain(window)) {
        MenuHandlers *h = MenuHandlers::of(w);
        if (!h)
            continue;
        const auto it = h->handlers.constFind(key);
        if (it != h->handlers.constEnd() && *it && (*it)())
            return true;
    }
    return false;
}

QAction *addMenuItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &shortcut, bool autoEnable)
{
    QAction *item = menu->addAction(text);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    item->setProperty(kAutoEnable, autoEnable);
    return item;
}

bool isAutoEnabled(const QAction *item)
{
    // Items without the property count as auto-enabled.
    const QVariant v = item->property(kAutoEnable);
    return !v.isValid() || v.toBool();
}

QAction *menuItemNamed(const QWidget *menu, const QString &name)
{
    QList<QAction *> items;
    collectItems(menu, items);
    for (QAction *a : items) {
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    }
    return nullptr;
}

void bindMenus(QWidget *menu, QWidget *window)
{
    QList<QAction *> items;
    collectItems(menu, items);
    QPointer<QWidget> target(window);
    for (QAction *a : items) {
        if (a->menu()) {
            QMenu *sub = a->menu();
            QObject::connect(sub, &QMenu::aboutToShow, window, guard([sub, target] {
                                 if (target)
                                     enableMenuItems(sub, target);
                             }));
        } else if (!a->isSeparator() && !a->objectName().isEmpty()) {
            QObject::connect(a, &QAction::triggered, window, guard([a, target] {
                                 if (target)
                                     menuItemAction(target, a->objectName());
                             }));
        }
    }
    // A menu bar has no aboutToShow; its menus were connected in the loop above.
    if (auto *top = qobject_cast<QMenu *>(menu)) {
        QObject::connect(top, &QMenu::aboutToShow, window, guard([top, target] {
                             if (target)
                                 enableMenuItems(top, target);
                         }));
    }
}

// Resets every plain item, nested ones included, before the handlers run, since a later reset
// would undo their changes. Each enable handler in the chain runs, the window's last, so its
// setting wins on a shared item.
void enableMenuItems(QMenu *menu, QWidget *window)
{
    QList<QAction *> items;
    collectItems(menu, items);
    for (QAction *a : items) {
        if (!a->isSeparator() && !a->menu())
            a->setEnabled(isAutoEnabled(a));
    }
    for (QWidget *w : focusChain(window)) {
        if (MenuHandlers *h = MenuHandlers::of(w); h && h->enable)
            h->enable();
    }
}

bool showContextualMenu(QWidget *control, const QPoint &globalPos,
                        const std::function<bool(QMenu *base, int x, int y)> &build,
                        const std::function<bool(QAction *item)> &act)
{
    QMenu base(control);
    const QPoint local = control->mapFromGlobal(globalPos);
    if (!build || !build(&base, local.x(), local.y()) || base.isEmpty())
        return false;
    // Blocks until the menu closes and gives null when it is dismissed. act has to run before base
    // goes out of scope, which destroys the items base owns.
    QAction *chosen = base.exec(globalPos);
    if (chosen && act)
        act(chosen);
    return true;
}

} // namespace fw

#include "Menus.moc"
