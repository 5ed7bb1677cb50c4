// The main window's menu commands, bound by item name.

#include "windows/main/winMain.h"

#include "app/WebSite.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Menus.h"
#include "online/clsAutoUpdate.h"
#include "windows/editing/winNewCategory.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/TopBarControls.h"
#include "windows/main/winAbout.h"
#include "windows/tools/winKMonitor.h"
#include "windows/tools/winKSearch.h"
#include "windows/tools/winPreferences.h"

#include <QUrl>
#include "windows/main/mainMenuBar.h"

// Ties menu item names to the window's methods and carries out the commands behind them. The work
// is mostly passed on: to the code viewer, to other windows, to the database or, for the help
// pages, to openPage with an address put together here. Every handler returns true, also when
// there was nothing to copy or the user declined, so the result says nothing about success. Two
// commands do more themselves: the database one asks first and reports the outcome, and the update
// check changes a shared setting for the length of one call.
void winMain::AddMenuHandlers()
{
    fw::bindMenus(mainMenuBar_, this);
    const auto bind = [this](const char *name, bool (winMain::*handler)()) {
        // The lambda keeps its own copy of the method pointer, so it stays usable after bind
        // returns. It calls through this window, which must still exist when the item is chosen.
        fw::addMenuHandler(this, QString::fromLatin1(name), [this, handler] { return (this->*handler)(); });
    };
    // The compiler does not compare the text with the method: a misspelt name still builds, but is
    // registered under the wrong name.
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
    // Copies from the viewer whichever control has the focus; without an edit field nothing
    // happens.
    if (CustomEditField *viewer = cK_->TheEditField())
        viewer->Copy();
    return true;
}

bool winMain::EditSelectAll()
{
    if (CustomEditField *viewer = cK_->TheEditField()) {
        viewer->SelectAll();
        viewer->Redraw();
    }
    return true;
}

bool winMain::FileNewCategory()
{
    winNewCategory::instance()->ShowModalWithin(this);
    return true;
}

bool winMain::FileNewSnippet()
{
    // No editor open means the edit-mode flag is off: the window starts a new snippet.
    winNewEditSnippet::openEditor(false);
    return true;
}

bool winMain::mnuPreferences()
{
    winPreferences::instance()->ShowWithin(this);
    return true;
}

bool winMain::InvisibleMenuFindSnippets()
{
    // Only the focus moves; the search itself runs from the field's own events.
    txtSearchField_->setFocus(Qt::ShortcutFocusReason);
    return true;
}

bool winMain::ToolsKSearch()
{
    winKSearch *search = winKSearch::instance();
    // For a window that is already visible show() changes nothing, so raise() and activateWindow()
    // are needed to bring it forward.
    search->show();
    search->raise();
    search->activateWindow();
    return true;
}

bool winMain::ToolsKMonitor()
{
    modExtra::WindowToBottomRight(winKMonitor::instance());
    return true;
}

bool winMain::ToolsCleanOptimizeDB()
{
    fw::MessageDialog question;
    question.icon = 3;
    question.message = QStringLiteral("This action will clean and optimize the Kolvane database.");
    question.explanation = QStringLiteral("It is recommanded to run this command once a week.");
    question.actionCaption = QStringLiteral("Yes");
    question.cancelVisible = true;
    // Any answer but the "Yes" caption leaves before Vacuum, with the database untouched.
    if (fw::dialogs().showMessage(question) != question.actionCaption)
        return true;
    fw::MessageDialog answer;
    QString failure;
    if (modBazaDeDate::Vacuum(&failure)) {
        answer.message = QStringLiteral("Database cleaned and optimized succefully!");
    } else {
        answer.message = QStringLiteral("There was a problem. Please contact us and tell us about this problem.");
        // The database's own words: a full disk is something the user can mend.
        if (!failure.isEmpty())
            answer.explanation = QStringLiteral("The database could not be optimized: %1").arg(failure);
    }
    fw::dialogs().showMessage(answer);
    return true;
}

namespace {

// Already percent-encoded, as openPage expects: %2B stands for a plus sign. It starts with "?", so
// it must come last in the address.
const QString kHelpQuery = QStringLiteral("?utm_source=Software&utm_medium=Help%2BMenu&utm_campaign=Kolvane");

} // namespace

bool winMain::mnuHelpOnline()
{
    openPage(webSite::feedbackSite() + QStringLiteral("/knowledgebase") + kHelpQuery);
    return true;
}

bool winMain::mnuHelpFeedback()
{
    openPage(webSite::feedbackSite() + QStringLiteral("/forums/195068-general") + kHelpQuery);
    return true;
}

bool winMain::HelpKolvaneBlog()
{
    openPage(webSite::blogAddress() + QStringLiteral("/") + kHelpQuery);
    return true;
}

bool winMain::HelpAboutKolvane()
{
    winAbout::instance()->ShowModalWithin(this);
    return true;
}

bool winMain::mnuCheckForUpdate()
{
    // The check always reports here: it takes the setting as it is asked for and runs on
    // from the event loop, and the user's own setting is back before anything else runs, so
    // what is written at quit is always theirs. Chosen while a check is under way, nothing.
    const bool silent = modSetari::Setari.SilentUpdate;
    modSetari::Setari.SilentUpdate = false;
    try {
        // The temporary object is gone when this statement ends, so work continuing from the event
        // loop cannot rely on it.
        clsAutoUpdate().CheckVersion();
    } catch (...) {
        // Without this an exception would leave the setting false: a user's true goes to false for
        // the call and returns to true on both ways out.
        modSetari::Setari.SilentUpdate = silent;
        throw;
    }
    modSetari::Setari.SilentUpdate = silent;
    return true;
}
