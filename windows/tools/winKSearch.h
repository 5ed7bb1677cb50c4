#pragma once
// The advanced search window: a small palette above every other program's windows that
// searches all snippets, whatever their category, while the user types. A click on a result
// loads its code, which the user copies, mails or drags out as text. It writes nothing to the
// database: a click does not stamp the snippet's last access.
//
// One window at a time: instance() makes, opens and shows it when none is open; closing it
// stores its bounds under "advSearch" and destroys it, so the next one starts afresh (empty
// field, whole list). The list is not refreshed when snippets change elsewhere.
//
// 292 x 349, at least 209 x 233, resizable; close button only.

#include "framework/Window.h"

class IntelliCanvas;
class KListbox;
class QAction;
class QLineEdit;
class QMenu;
class QMimeData;
namespace fw {
class Canvas;
}

class winKSearch : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the
    // window destroys it.
    static winKSearch *instance();
    // The open window, else nullptr.
    static winKSearch *existing();

    ~winKSearch() override;

    IntelliCanvas *const frameSearch;
    QLineEdit *const txtSearchField;
    fw::Canvas *const canvasSearchIcon;
    KListbox *const lstContinutFolder;

    // Every snippet, newest access first or by stored title, as the sort setting says. A
    // failed connect reports it and asks the program to quit.
    void LoadSnipps();
    // The snippets whose tags, title or code contain text (a LIKE pattern: "%" and "_" are
    // wildcards, A-Z match either case), by stored title whatever the sort setting. A quote
    // in text finds both stored forms of a quote. A failed connect is reported and the list
    // keeps its rows; a statement that fails is told as "message (code)" and the list is
    // left empty.
    void PerformSearch(const QString &text);
    // Loads the code of snippet id (decimal) into pContinutSnippet, and with auto-clipboard
    // on also puts it on the clipboard. With no such snippet nothing changes.
    void GetSnipContent(const QString &id);

    // The list's and the field's events, as the user raises them.
    void txtSearchField_KeyUp(const QString &key);
    bool lstContinutFolder_CellClick(int row, int column, int x, int y);
    // Adds "Copy to Clipboard" and "Email this snippet" to base while a row is selected;
    // True when there is a menu to show.
    bool lstContinutFolder_ConstructContextualMenu(QMenu *base, int x, int y);
    bool lstContinutFolder_ContextualMenuAction(QAction *item);
    // Fills the drag's data with the code of the row last clicked.
    bool lstContinutFolder_DragRow(QMimeData *drag, int row);

    // The row last clicked: its id (decimal), title and code (display form, line ends as
    // stored).
    const QString &idSnippetSelectat() const { return idSnippetSelectat_; }
    const QString &pContinutSnippet() const { return pContinutSnippet_; }

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    winKSearch();

    QString idSnippetSelectat_;
    QString titleSnippetSelectat_;
    QString pContinutSnippet_;
};
