/*
 * Builds the four menus once, in the constructor, from short helper calls. Items carry a name and,
 * apart from Quit, no handler here: the name is what other code finds them by, so renaming one
 * breaks its binding without a compile error. Quit alone is connected on the spot, and an open
 * snippet editor may stop it.
 */
#include "windows/main/mainMenuBar.h"

#include "app/QuitHook.h"
#include "framework/Menus.h"
#include "windows/main/winMain.h"

#include <QMenu>

namespace {

// The name goes on the menu's action, which is what the bar itself holds, and not on the QMenu.
QMenu *heading(QMenuBar *bar, const char *name, const char *caption)
{
    QMenu *menu = bar->addMenu(QString::fromLatin1(caption));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

// A caption of "-" makes a separator. An omitted shortcut becomes an empty key sequence, which
// assigns no key.
QAction *item(QMenu *menu, const char *name, const char *caption, const char *shortcut = "")
{
    // A separator keeps no text: a menu draws a separator with text as a heading.
    const bool separator = qstrcmp(caption, "-") == 0;
    QAction *a = fw::addMenuItem(menu, QString::fromLatin1(name), separator ? QString() : QString::fromLatin1(caption),
                                 QKeySequence(QString::fromLatin1(shortcut)));
    a->setSeparator(separator);
    return a;
}

} // namespace

mainMenuBar::mainMenuBar(QWidget *window) : QMenuBar(window)
{
    FileMenu();
    EditMenu();
    ToolsMenu();
    HelpMenu();
}

QMenu *mainMenuBar::FileMenu()
{
    QMenu *menu = heading(this, "FileMenu", "&File");
    item(menu, "FileNewCategory", "New &Category...", "Ctrl+N");
    item(menu, "FileNewSnippet", "New &Snippet...", "Ctrl+T");
    item(menu, "UntitledSeparator", "-");
    // On macOS the role moves the item into the application menu; elsewhere it stays here.
    item(menu, "mnuPreferences", "&Preferences", "Ctrl+,")->setMenuRole(QAction::PreferencesRole);
    item(menu, "UntitledSeparator0", "-");
    QAction *quit = item(menu, "FileQuit", "&Quit", "Ctrl+Q");
    quit->setMenuRole(QAction::QuitRole);
    // Not a handler of the program: the framework's quit, which closes the windows first;
    // the snippet editor is asked before anything closes, and keeping it open stops the quit.
    connect(quit, &QAction::triggered, this, [] {
        // existing() and not instance(): quitting without a main window must not create one. With
        // none, there is no editor question to ask.
        if (winMain *main = winMain::existing(); main && !main->closeEditorBeforeQuit())
            return;
        quitHook::quitProgram();
    });
    return menu;
}

QMenu *mainMenuBar::EditMenu()
{
    QMenu *menu = heading(this, "EditMenu", "&Edit");
    item(menu, "EditCopy", "&Copy", "Ctrl+C");
    item(menu, "EditSelectAll", "Select &All", "Ctrl+A");
    item(menu, "UntitledSeparator2", "-");
    item(menu, "InvisibleMenuFindSnippets", "Find Snippets", "Ctrl+F");
    return menu;
}

QMenu *mainMenuBar::ToolsMenu()
{
    QMenu *menu = heading(this, "ToolsMenu", "&Tools");
    item(menu, "ToolsKSearch", "Advanced Search", "Ctrl+Shift+F");
    item(menu, "ToolsKMonitor", "Clipboard Monitor", "Ctrl+Shift+M");
    item(menu, "ToolsCleanOptimizeDB", "Optimize Database...");
    return menu;
}

QMenu *mainMenuBar::HelpMenu()
{
    QMenu *menu = heading(this, "HelpMenu", "&Help");
    item(menu, "mnuHelpOnline", "Online &Help");
    item(menu, "mnuHelpFeedback", "Give Feedback");
    item(menu, "HelpKolvaneBlog", "Kolvane Blog");
    item(menu, "UntitledSeparator1", "-");
    item(menu, "HelpAboutKolvane", "&About Kolvane")->setMenuRole(QAction::AboutRole);
    item(menu, "mnuCheckForUpdate", "&Check for updates...");
    return menu;
}
