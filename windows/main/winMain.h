#pragma once
// The program's main window: the category tree on the left, the snippet list, the details
// panel and the read-only code viewer on the right, a top bar with the quick search and the
// link pictures, and two splitters between them. One window at a time, reached through
// instance(); closing it destroys it, and the next instance() makes and opens a new one
// (bounds, database, tree and list again).
//
// The constructor builds the twenty controls at their design places in design order, connects
// their events, then opens them and runs Event_Open last. The handlers are split over files by
// concern: winMain.cpp (the frame), winMain_Tree.cpp (category tree), winMain_Snippet.cpp
// (showing the selected snippet), winMain_List.cpp (snippet list commands), winMain_Drops.cpp
// (dropped text and files), winMain_Snipplr.cpp (the Snipplr answers), winMain_TopBar.cpp
// (search field and link pictures) and winMain_Commands.cpp (menu commands).
//
// Each control is reached through an accessor named like the control.

#include "app/MainWindowHost.h"
#include "framework/Window.h"
#include "windows/main/SnippetListbox.h"

#include <QString>
#include <QVariant>

#include <memory>

class CustomScrollableEditField;
class HotKeyHelper;
class IntelliButton;
class IntelliCanvas;
class KListbox;
class QAction;
class QComboBox;
class QImage;
class QKeyEvent;
class QMenu;
class QMimeData;
class QPainter;
class QStackedWidget;
class RoundRectangle;
class SearchField;
class SmartSplitter;
class ccSnipDetails;
class mainMenuBar;
namespace fw {
class Canvas;
class Timer;
} // namespace fw
namespace XMLRPC {
class Client;
class Message;
} // namespace XMLRPC

class winMain : public fw::Window, public MainWindowHost {
    Q_OBJECT
public:
    // The open main window, or a new one, built and opened before this returns.
    static winMain *instance();
    // The open main window, else nullptr.
    static winMain *existing();

    ~winMain() override;

    // ---- controls, in creation order -----------------------------------------------------------
    SnippetListbox *lstContinutFolder() override { return lstContinutFolder_; }
    KListbox *lstCategorii() const { return lstCategorii_; }
    QStackedWidget *pagePanelCodeEditor() const { return pagePanelCodeEditor_; }
    CustomScrollableEditField *cK() override { return cK_; }
    ccSnipDetails *SnippetDetails() const { return SnippetDetails_; }
    IntelliButton *ExtraInfoButton() const { return ExtraInfoButton_; }
    HotKeyHelper *winHotKeys() const { return winHotKeys_; }
    SmartSplitter *SplitterVertical() const { return SplitterVertical_; }
    QComboBox *cmbSyntaxHighlight() const { return cmbSyntaxHighlight_; }
    XMLRPC::Client *Snipplr() override { return Snipplr_; }
    fw::Timer *ActiveEdgesTimer() const { return ActiveEdgesTimer_; }
    IntelliCanvas *topBar() const { return topBar_; }
    RoundRectangle *frameSearch() const { return frameSearch_; }
    fw::Canvas *canvasSearchIcon() const { return canvasSearchIcon_; }
    SearchField *txtSearchField() const { return txtSearchField_; }
    fw::Canvas *Logo_Canvas() const { return Logo_Canvas_; }
    fw::Canvas *facebook_Canvas() const { return facebook_Canvas_; }
    fw::Canvas *twitter_Canvas() const { return twitter_Canvas_; }
    fw::Canvas *uservoice_Canvas() const { return uservoice_Canvas_; }
    SmartSplitter *SplitterHorizontal() const { return SplitterHorizontal_; }

    // ---- the frame -------------------------------------------------------------------------------
    // True while the details panel is collapsed.
    bool isSnippetPanelMinimized = false;
    // Collapses the details panel when it is expanded, expands it when it is collapsed.
    void ExpandMinimizeSnippetPanelInfo();
    // Sets the horizontal bar's limits so that the snippet list keeps two rows and the viewer,
    // below the details panel as it is now, three lines of text; moves the bar back inside.
    void keepPanesShown();

    void Event_Close();
    // Before a quit the user asked for: closes the snippet editor, which asks about unsaved
    // changes. False when the user keeps it open: the quit stops, nothing else closes.
    bool closeEditorBeforeQuit();
    void Event_Resized();
    void Event_Resizing();
    void Event_EnableMenuItems();
    void cK_Open();
    void ExtraInfoButton_Action();
    void ActiveEdgesTimer_Action();
    bool winHotKeys_HotKeyPressed(qint32 identifier, const QString &keys);

    // ---- category tree (winMain_Tree.cpp) ----------------------------------------------------
    void RefreshCategorii() override;
    // Selects the freshly built tree's "All Categories" row and lists every snippet, once.
    void selectAllCategories();
    // Runs the rebuild that selecting "All Categories" asked for, when it has not run yet.
    void finishAllCategoriesChange();
    void mDeleteCategory();
    void lstCategorii_Open();
    void lstCategorii_Change();
    bool lstCategorii_CellClick(int row, int column, int x, int y);
    void lstCategorii_ExpandRow(int row);
    void lstCategorii_DoubleClick();
    bool lstCategorii_ConstructContextualMenu(QMenu *base, int x, int y);
    bool lstCategorii_ContextualMenuAction(QAction *item);
    bool lstCategorii_KeyDown(const QString &key);
    bool lstCategorii_KeyUp(const QString &key);
    void lstCategorii_DropObject(const QMimeData &obj, int action);

    // ---- showing the selected snippet (winMain_Snippet.cpp) ----------------------------------
    void lstContinutFolder_Change();
    void RefreshSyntaxe();
    void cmbSyntaxHighlight_Change();
    void cmbSyntaxHighlight_Open();

    // ---- snippet list commands (winMain_List.cpp) ------------------------------------------
    void lstContinutFolder_Open();
    // Fills drag with the row's drag data; True lets the drag go ahead.
    bool lstContinutFolder_DragRow(QMimeData &drag, int row);
    bool lstContinutFolder_ConstructContextualMenu(QMenu *base, int x, int y);
    bool lstContinutFolder_ContextualMenuAction(QAction *item);
    void lstContinutFolder_DoubleClick();
    bool lstContinutFolder_CellClick(int row, int column, int x, int y);
    bool lstContinutFolder_KeyDown(const QString &key);
    bool lstContinutFolder_KeyUp(const QString &key);

    // ---- drops on the window (winMain_Drops.cpp) ---------------------------------------------
    void Event_DropObject(const QMimeData &obj, int action);
    // True for a drag the window takes: text, or at least one file of the accepted text types.
    static bool dropIsWanted(const QMimeData &obj);

    // ---- the Snipplr answers (winMain_Snipplr.cpp) -------------------------------------------
    void Snipplr_ResponseReceived(const QString &methodName, const QVariant &result);
    bool Snipplr_Error(qint32 code, const QString &text);
    void Snipplr_ResponseReceiveProgress(const std::shared_ptr<XMLRPC::Message> &message, double received,
                                         double total);
    void Snipplr_SendBegin(const std::shared_ptr<XMLRPC::Message> &message);

    // ---- top bar (winMain_TopBar.cpp) ----------------------------------------------------------
    void txtSearchField_Open();
    void txtSearchField_MouseEnter();
    void txtSearchField_MouseExit();
    bool txtSearchField_KeyDown(const QString &key);
    void txtSearchField_TextChange();
    void txtSearchField_KeyUp(const QString &key);
    void frameSearch_Open();
    void canvasSearchIcon_Open();
    void Logo_Canvas_Paint(QPainter *g);
    void facebook_Canvas_Paint(QPainter *g);
    void twitter_Canvas_Paint(QPainter *g);
    void uservoice_Canvas_Paint(QPainter *g);
    bool facebook_Canvas_MouseDown(int x, int y);
    bool twitter_Canvas_MouseDown(int x, int y);
    bool uservoice_Canvas_MouseDown(int x, int y);
    void facebook_Canvas_MouseUp(int x, int y);
    void twitter_Canvas_MouseUp(int x, int y);
    void uservoice_Canvas_MouseUp(int x, int y);

    // The key of a press in the category tree or the snippet list: Insert gives Chr(5) (new),
    // F2 Chr(201) (modify or edit), Delete Chr(127), each only without a modifier held (with
    // one, nothing); a typed character with one of those codes ("É" is 201) gives nothing, so
    // typing never acts as these keys; else fw::keyString.
    static QString listKeyString(const QKeyEvent &event);

    // Opens a page of the product's sites (an encoded address) in the system's browser.
    static void openPage(const QString &address);

    // ---- menu commands (winMain_Commands.cpp) --------------------------------------------------
    // Binds the fourteen item names below to this window.
    void AddMenuHandlers();
    bool EditCopy();
    bool EditSelectAll();
    bool FileNewCategory();
    bool FileNewSnippet();
    bool mnuPreferences();
    bool InvisibleMenuFindSnippets();
    bool ToolsKSearch();
    bool ToolsKMonitor();
    bool ToolsCleanOptimizeDB();
    bool mnuHelpOnline();
    bool mnuHelpFeedback();
    bool HelpKolvaneBlog();
    bool HelpAboutKolvane();
    bool mnuCheckForUpdate();

    // A picture of the Resources folder, loaded on first use (null when the file is missing).
    static const QImage &picture(const QString &file);

    // ---- MainWindowHost ------------------------------------------------------------------------
    void Show() override;
    QWidget *widget() override { return this; }
    QString selectedCategoryText() override;
    int categoryListIndex() override;
    void setCategoryListIndex(int row) override;
    int snippetListIndex() override;
    void setSnippetListIndex(int row) override;
    qint64 selectedCategoryId() override;
    void selectCategoryById(qint64 id) override;

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    winMain();

    // Event wiring, one per file that owns the handlers; the constructor runs them in this
    // order after the controls are made.
    void designControls();
    void connectFrameEvents();
    void connectTreeEvents();
    void connectSnippetEvents();
    void connectListEvents();
    void connectSnipplrEvents();
    void connectTopBarEvents();

    mainMenuBar *mainMenuBar_;
    SnippetListbox *lstContinutFolder_;
    KListbox *lstCategorii_;
    QStackedWidget *pagePanelCodeEditor_;
    CustomScrollableEditField *cK_;
    ccSnipDetails *SnippetDetails_;
    IntelliButton *ExtraInfoButton_;
    HotKeyHelper *winHotKeys_;
    SmartSplitter *SplitterVertical_;
    QComboBox *cmbSyntaxHighlight_;
    XMLRPC::Client *Snipplr_;
    bool snipplrErrorShown_ = false; // a Snipplr error is on screen or about to be
    fw::Timer *ActiveEdgesTimer_;
    IntelliCanvas *topBar_;
    RoundRectangle *frameSearch_;
    fw::Canvas *canvasSearchIcon_;
    SearchField *txtSearchField_;
    fw::Canvas *Logo_Canvas_;
    fw::Canvas *facebook_Canvas_;
    fw::Canvas *twitter_Canvas_;
    fw::Canvas *uservoice_Canvas_;
    SmartSplitter *SplitterHorizontal_;
    // "All Categories" was selected and its rebuild waits for the tree's selection change to end.
    bool allCategoriesPending_ = false;
};
