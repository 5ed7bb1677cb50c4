// The main window's menu commands, bound by item name.

#include "windows/main/winMain.h"

#include "framework/Menus.h"
#include "windows/main/mainMenuBar.h"

void winMain::AddMenuHandlers()
{
    fw::bindMenus(mainMenuBar_, this);
    const auto bind = [this](const char *name, bool (winMain::*handler)()) {
        fw::addMenuHandler(this, QString::fromLatin1(name), [this, handler] { return (this->*handler)(); });
    };
    bind("EditCopy", &winMain::EditCopy);
    bind("EditSelectAll", &winMain::EditSelectAll);
    bind("FileNewCategory", &winMain::FileNewCategory);
    bind("FileNewSnippet", &winMain::FileNewSnippet);
    bind("mnuPreferences", &winMain::mnuPreferences);
    bind("InvisibleMenuFindSnippets", &winMain::InvisibleMenuFindSnippets);
    bind("ToolsKSearch", &winMain::ToolsKSearch);
    bind("ToolsKMonitor", &winMain::ToolsKMonitor);
    bind("ToolsCleanOptimizeDB", &winMain::ToolsCleanOptimizeDB);
    bind("mnuHelpOnline", &winMain::mnuHelpOnline);
    bind("mnuHelpFeedback", &winMain::mnuHelpFeedback);
    bind("HelpKolvaneBlog", &winMain::HelpKolvaneBlog);
    bind("HelpAboutKolvane", &winMain::HelpAboutKolvane);
    bind("mnuCheckForUpdate", &winMain::mnuCheckForUpdate);
}

bool winMain::EditCopy()
{
    return true;
}

bool winMain::EditSelectAll()
{
    return true;
}

bool winMain::FileNewCategory()
{
    return true;
}

bool winMain::FileNewSnippet()
{
    return true;
}

bool winMain::mnuPreferences()
{
    return true;
}

bool winMain::InvisibleMenuFindSnippets()
{
    return true;
}

bool winMain::ToolsKSearch()
{
    return true;
}

bool winMain::ToolsKMonitor()
{
    return true;
}

bool winMain::ToolsCleanOptimizeDB()
{
    return true;
}

bool winMain::mnuHelpOnline()
{
    return true;
}

bool winMain::mnuHelpFeedback()
{
    return true;
}

bool winMain::HelpKolvaneBlog()
{
    return true;
}

bool winMain::HelpAboutKolvane()
{
    return true;
}

bool winMain::mnuCheckForUpdate()
{
    return true;
}
