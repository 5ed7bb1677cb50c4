#pragma once
// The snippet editor window: a title, a collapsible details box (category, syntax, tags, link,
// notes, shell mark, attachment) and the code editor. It adds a new snippet or edits
// mSnippet::Snippet, as mSnippet::pSnippetEditMode says when it is made.
//
// At most one editor exists: every opener goes through openEditor, which does nothing while
// modExtra::pWinNewEditVisible is set; closing the window clears both flags.
//
// Edit mode reads the snippet's row itself (by mSnippet::Snippet.SnipID, at opening), so the
// form holds every value whole, and the save writes to that row even when the main window has
// selected another snippet meanwhile. The row is not read again when the main window read the
// record from it and nothing was written through the database's connection since. A save that
// fails shows why and keeps the window open with what was typed; a save that succeeds reloads
// the main window's snippet list and closes.
//
// A save of a megabyte or more (code and attachment) is written on a thread of its own over a
// connection of its own (backgroundWrite), so the windows go on meanwhile: the form is then
// read-only, and the window closes once the row is stored, or opens again for editing with
// the message when the save failed. Closing it meanwhile waits for that outcome.
//
// Closing the window while the form differs from what was loaded or last saved (a new
// snippet: while its title or code is not empty) asks whether to save, discard or stay; a
// quit from a signal closes without asking.
//
// F4 opens or closes the details box and Ctrl+S saves, once per press, while this window is
// the active one. The window carries its own EditMenuBar, whose commands act on the code
// editor (bound by item name). Window coordinates start below that bar; the window's Qt
// height, and so the stored bounds, include it, as the main window's do.

#include "app/BackgroundWrite.h"
#include "framework/Window.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class CustomScrollableEditField;
class Database;
class CustomEditField;
class DisclosureArrow;
class IntelliCanvas;
class IntelliTextArea;
class LabelButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QShortcut;
class QTimer;
class kCheckbox;
namespace fw {
class Canvas;
}

class winNewEditSnippet : public fw::Window {
    Q_OBJECT
public:
    // The opener protocol. While an editor is open: nothing, nullptr. Otherwise sets
    // mSnippet::pSnippetEditMode to editMode, makes the window (opened and shown), hands it to
    // prefill (which writes the texts it brings into the controls), sets
    // modExtra::pWinNewEditVisible and returns the window.
    static winNewEditSnippet *openEditor(bool editMode, const std::function<void(winNewEditSnippet &)> &prefill = {});
    // The open editor window, else nullptr.
    static winNewEditSnippet *existing();

    ~winNewEditSnippet() override;

    // Controls, in creation order (later ones lie above earlier ones).
    CustomScrollableEditField *const cK;
    IntelliCanvas *const topCanvas;
    QPushButton *const btnSave;
    QLineEdit *const txtSnippetTitle;
    IntelliCanvas *const canvasSnipDetailsBG;
    QLabel *const Label2;
    QComboBox *const cmbCategories;
    fw::Canvas *const lineSeparator;
    QLabel *const Label3;
    QComboBox *const cmbSyntaxHighlight;
    fw::Canvas *const lineSeparator1;
    QLabel *const Label4;
    fw::Canvas *const lineSeparator11;
    QLabel *const Label5;
    QLabel *const Label6;
    fw::Canvas *const lineSeparator12;
    fw::Canvas *const lineSeparator121;
    kCheckbox *const chkShellApp;
    DisclosureArrow *const btnShowCloseDetails;
    QLineEdit *const VS11TextFieldTags;
    QLineEdit *const VS11TextFieldLink;
    LabelButton *const btnAttachedFile;
    IntelliTextArea *const txtComments;

    // The details box is open.
    bool IsDetailsBoxVisible = true;
    // New mode: the default syntax of the main window's selected category.
    QString Syntaxa;
    // The attachment until the save: its display name (empty: none) and its bytes (a
    // QByteArray; invalid while a loaded row held NULL).
    QString tempAttachedFileName;
    QVariant tempAttachedFileContents;

    // The code editor's text (CustomEditField.Text of cK's editor).
    QString code() const;
    void setCode(const QString &text);

    // Fills the category pop-up: every category by stored name, tag = CatID, row 0 selected.
    void RefreshCategorii();
    // Fills the syntax pop-up: "None", then every definition that loads; selects the last one
    // named like Syntaxa (new mode: the DefSyntax of the main window's selected category,
    // looked up by its id), else "None".
    void RefreshSyntaxe();
    // Edit mode: fills the form from the row of mSnippet::Snippet.SnipID (or from the record
    // itself when the row is gone, or when the record was read from it and nothing was
    // written since) and remembers that id for the save.
    void IncarcaDateleLaSnippet();
    // Opens or closes the details box; the code editor takes the room, its bottom staying put.
    void ShowHideSnippetDetails();
    // Checks the title, the category and the code (focusing the first empty one, silently),
    // then inserts or updates; on success reloads the main window's list and closes.
    void metSaveSnippet();
    // The same save without the closing; true when the snippet was stored. A large save that
    // goes on off the window's thread gives false, and closes the window when it is stored.
    bool storeSnippet();
    // A large save goes on.
    bool isSaving() const;
    // The form holds what the user would lose by closing now.
    bool hasUnsavedChanges() const;
    // Insert and update; false after an error (already shown). True too when a large save
    // goes on (isSaving).
    bool metAdaugaSnippet();
    bool metModificaSnippet(qint32 snipID);
    // Places the arrow during a live resize.
    void AdjustShowCloseHandlerPos();

    // Handlers.
    void btnSave_Action();
    void cmbSyntaxHighlight_Change();
    bool btnShowCloseDetails_MouseDown(int x, int y);
    void lineSeparator_Paint(fw::Canvas *separator, QPainter *g);
    void btnAttachedFile_Action();
    bool btnAttachedFile_ConstructContextualMenu(QMenu *base, int x, int y);
    bool btnAttachedFile_ContextualMenuAction(QAction *item);
    void Event_EnableMenuItems();
    void Event_Moved();
    void Event_Resizing();
    void Event_Resized();

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What the user can change in the form, to compare with what was loaded or saved.
    // The code as a length and a 128-bit digest: a large snippet's text is not kept twice.
    struct CodeDigest {
        qint64 length = 0;
        size_t low = 0, high = 0;
        bool operator==(const CodeDigest &) const = default;
    };
    CodeDigest codeDigest() const;
    bool codeIsEmpty() const;
    struct FormState {
        QString title, tags, link, notes, syntax, attachmentName;
        CodeDigest code;
        QVariant category;
        int shell = 0;
        QByteArray attachment;
        bool operator==(const FormState &) const = default;
    };
    FormState formState() const;
    // Asked when the window closes with unsaved changes; false keeps the window open.
    bool mayClose();

    winNewEditSnippet();
    void AddMenuHandlers();
    // Runs work on the window's connection, or for bytes of kBackgroundSaveBytes or more (or
    // with a writer already opening) off the window's thread; false when it failed (the
    // message said why).
    bool writeSnippet(std::function<bool(Database &)> work, qsizetype bytes, bool update,
                      std::unique_ptr<backgroundWrite::Opening> opening = nullptr);
    // The writer for a code long enough to be written off the window's thread, opening at
    // once; nullptr for a shorter code.
    std::unique_ptr<backgroundWrite::Opening> openWriterForLongCode();
    // Empties the main window's viewer when it shows snipID's long code (see the definition).
    void releaseShownCode(qint32 snipID);
    // After a failed save: shows the snippet again when releaseShownCode emptied the viewer and
    // nothing was selected since.
    void restoreShownCode();
    // What a stored save leaves: the form as stored, the main window's list reloaded (unless
    // the caller does that itself).
    void afterStored(const FormState &state, bool reloadList = true);
    // The form read-only while a large save goes on.
    void setSaving(bool on);
    CustomEditField &editor() const;
    // The caption of the attachment button: the name in bold, or the invitation to attach.
    void showAttachment();
    // Focuses control, opening the details box first when control lies hidden in it.
    void focusControl(QWidget *control);

    QShortcut *const toggleDetails_;
    QShortcut *const save_;
    QTimer *const resizeEnd_;
    bool editMode_ = false;
    qint32 editedSnipID_ = 0;
    bool closed_ = false;
    bool saving_ = false;
    // The main window's selection cleared by releaseShownCode, to be given back if the save fails.
    bool releasedShown_ = false;
    // The form as loaded (edit mode) or last saved; none for a new snippet not yet saved.
    std::optional<FormState> saved_;
};
