#pragma once
// How start-up, the database-folder window and the snippet listing reach the main window,
// which lives in a higher layer. The main window implements this interface and the program
// installs a factory for it at start-up; tests install a fake.
//
// The window's opening runs while it is made: it restores its bounds from "mainPos", sets
// modSetari::dbFolder from the stored location, opens or creates the database
// (modBazaDeDate::DBInit) and lists the snippets. While that runs, instance() already
// returns the window being made.

#include <QString>

#include <functional>

class CustomScrollableEditField;
class QWidget;
class SnippetList;
namespace XMLRPC {
class Client; // the Snipplr service's XML-RPC client control, made by the online layer
}

class MainWindowHost {
public:
    using Factory = std::function<MainWindowHost *()>;

    // The factory that makes the one main window (the window owns itself).
    static void setFactory(Factory factory);
    // The one main window, made by the factory on first use. Throws fw::NilObjectException
    // when no factory is installed or it made no window.
    static MainWindowHost &instance();
    // The main window when it exists, else nullptr; never makes one.
    static MainWindowHost *existing();

    MainWindowHost();
    virtual ~MainWindowHost(); // the next instance() makes a new window
    MainWindowHost(const MainWindowHost &) = delete;
    MainWindowHost &operator=(const MainWindowHost &) = delete;

    // Makes the window visible and brings it to the front.
    virtual void Show() = 0;
    // The snippet list (lstContinutFolder).
    virtual SnippetList *lstContinutFolder() = 0;
    // The Snipplr client control; an opaque handle here.
    virtual XMLRPC::Client *Snipplr() = 0;

    // The window itself: the parent of its sheets and of the windows it shows.
    virtual QWidget *widget() = 0;
    // The read-only code viewer (cK); nullptr in a window without one.
    virtual CustomScrollableEditField *cK() = 0;
    // Rebuilds the category tree (RefreshCategorii).
    virtual void RefreshCategorii() = 0;
    // Text of the category tree's selected row; empty when none is selected.
    virtual QString selectedCategoryText() = 0;
    // Selected row indexes of the category tree and the snippet list (-1 for none). Setting
    // one selects that row and runs the list's change handler.
    virtual int categoryListIndex() = 0;
    virtual void setCategoryListIndex(int row) = 0;
    virtual int snippetListIndex() = 0;
    virtual void setSnippetListIndex(int row) = 0;
    // The selected category row's id (CatID; -1 "All Categories", -2 the Snipplr favourites);
    // 0 when none is selected.
    virtual qint64 selectedCategoryId() = 0;
    // Selects the category with that id, opening the folders above it, and lists its snippets
    // as setCategoryListIndex does; selects nothing when the category is gone.
    virtual void selectCategoryById(qint64 id) = 0;
};
