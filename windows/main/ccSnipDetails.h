#pragma once
// The main window's details panel: the shown snippet's title, date, link, tags and notes, and
// its Copy, Edit, Run and attachment buttons.
//
// The panel never reads the database to fill itself: the main window writes its controls when
// a snippet is shown and calls CleanAllData when none is. Its buttons act on mSnippet::Snippet
// and mSnippet::AttachedFileContent at the moment of the click, and only while the panel shows
// that snippet as the snippet list's selected row (Copy and Edit are enabled only then).
//
// Designed at 754 x 203; its controls follow their locks when the window sizes it. It takes
// no keyboard focus and draws no background of its own.

#include "editor/model/Color.h"
#include "framework/ContainerControl.h"

class IntelliButton;
class IntelliLinkLabel;
class QAction;
class QMenu;
class QPainter;
class QPlainTextEdit;
namespace fw {
class Canvas;
class Label;
} // namespace fw

class ccSnipDetails : public fw::ContainerControl {
    Q_OBJECT
public:
    explicit ccSnipDetails(QWidget *parent = nullptr);

    // Plain values, read at the next paint.
    bool Border = true;            // the bottom border line
    Color BorderColor = 0xB5B5B5;
    Color SeparatorColor = 0xE3E3E3;

    fw::Canvas *const RoundRectangle1;
    QPlainTextEdit *const txtNotes;
    fw::Label *const Label2;
    fw::Label *const Label3;
    fw::Label *const Label4;
    fw::Label *const lblTitle;
    fw::Label *const lblDate;
    IntelliLinkLabel *const lblLink;
    fw::Label *const lblTags;
    fw::Canvas *const lineSeparator;
    IntelliButton *const btnRunShellApp;
    IntelliButton *const btnFileArchive;
    IntelliButton *const btnCopySnipContent;
    IntelliButton *const btnEditSnippet;
    fw::Canvas *const lineSeparator1;

    // Blanks the texts and the link, hides Run and the attachment button, disables Copy and
    // Edit. The labels, separators and the panel's height stay as they are.
    void CleanAllData();

    void lineSeparator_Paint(QPainter *g);
    void btnRunShellApp_Action();
    // Appends "Open File" and "Save To Disk"; shown only for a contextual click.
    bool btnFileArchive_ConstructContextualMenu(QMenu *base, int x, int y);
    void btnFileArchive_Action();
    bool btnFileArchive_ContextualMenuAction(QAction *item);
    void btnCopySnipContent_Action();
    void btnEditSnippet_Action();
    void lineSeparator1_Paint(QPainter *g);

protected:
    void Event_Open() override;
    void Event_Paint(QPainter *g);

    void paintEvent(QPaintEvent *event) override;

private:
    // The panel shows mSnippet::Snippet, and it is the snippet list's selected row.
    bool showsSelectedSnippet() const;
    void paintSeparator(QPainter *g, int width);
};
