#pragma once
// The snippet editor window: a title, a collapsible details box (category, syntax, tags, link,
// notes, shell mark, attachment) and the code editor. It adds a new snippet or edits
// mSnippet::Snippet, as mSnippet::pSnippetEditMode says when it is made.
//
// At most one editor exists: every opener goes through openEditor, which does nothing while
// modExtra::pWinNewEditVisible is set; closing the window clears both flags.

#include "framework/Window.h"

#include <functional>

class CustomScrollableEditField;
class IntelliTextArea;
class QComboBox;
class QLineEdit;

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

    QLineEdit *const txtSnippetTitle;
    QComboBox *const cmbCategories;
    QComboBox *const cmbSyntaxHighlight;
    QLineEdit *const VS11TextFieldTags;
    QLineEdit *const VS11TextFieldLink;
    IntelliTextArea *const txtComments;
    CustomScrollableEditField *const cK;

    // The code editor's text (CustomEditField.Text of cK's editor).
    QString code() const;
    void setCode(const QString &text);

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;

private:
    winNewEditSnippet();
};
