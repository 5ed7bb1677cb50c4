#pragma once
// The preferences window: a toolbar choosing one of two pages ("General", "Other Settings")
// and the Cancel/OK pair. Every control writes its setting of modSetari::Setari the moment it
// changes, and the editor font, size and bracket closing reach the main window's viewer at
// once; only the Snipplr key waits for OK, which also rebuilds the main window's category
// tree and selects its rows again by position. Cancel and the close button only close: what
// was written stays.
//
// The main window is reached only through MainWindowHost. The settings go to the preference
// file (and the key to the credential store) when the program quits, never from here.
//
// The toolbar sits above the window's content, 452 x 603, whose controls keep their
// positions in content coordinates (contentArea's registry).
//
// Opening (within instance()): the page panel loads the settings into the controls, the font
// list fills itself and selects the stored font, then the window sizes its labels and shows
// the database folder. Values put into controls there run the controls' handlers as a user's
// change would: a margin outside 0..20 is brought into range, the stored font takes the
// list's spelling and row, and the viewer gets the font and the bracket setting.

#include "framework/Window.h"

class OKCancelControl;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class preferencesToolbar;
namespace fw {
class ContainerControl;
class UpDownArrows;
} // namespace fw

class winPreferences : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made, opened and shown) when none is open. Closing the window
    // destroys it.
    static winPreferences *instance();
    // The open window, else nullptr.
    static winPreferences *existing();
    // Shows the window (not modally), centred over parent, with parent as its parent window.
    void ShowWithin(QWidget *parent);

    ~winPreferences() override;

    static constexpr int kContentWidth = 452;
    static constexpr int kContentHeight = 603;

    preferencesToolbar *const preferencesToolbar1;
    // Everything below the toolbar.
    fw::ContainerControl *const contentArea;
    QStackedWidget *const PagePanel1;
    OKCancelControl *const OKCancelControl1;

    // Page 0, "General".
    QLabel *const Label22;
    QCheckBox *const chkAutoClipboard;
    QLabel *const Label23;
    QCheckBox *const chkSortSnippets;
    QLabel *const Label24;
    QCheckBox *const chkAutoCheckUpdates;
    QLabel *const Label34;
    QLabel *const lblDatabaseLocation;
    QFrame *const Separator2;
    QLabel *const Label25;
    QGroupBox *const GroupBox1;
    QLabel *const Label8;
    QComboBox *const popFonts;
    QLabel *const Label9;
    QLineEdit *const txtEditorFontSize;
    fw::UpDownArrows *const EditorFontSizeUpDownArrows;
    QCheckBox *const chkAutoCloseBrackets;
    QCheckBox *const chkDisableSH;

    // Page 1, "Other Settings".
    QLabel *const Label26;
    QCheckBox *const chkActiveEdges;
    QLabel *const Label27;
    QLabel *const Label20;
    QLineEdit *const txtActiveEdgesRegionMargin;
    fw::UpDownArrows *const UpDownActiveEdgesMargin;
    QLabel *const Label28;
    QFrame *const Separator3;
    QLabel *const Label29;
    QLabel *const Label21;
    QLabel *const Label1;
    QLineEdit *const txtAPIKey;

    void preferencesToolbar1_Action(QAction *item);
    void PagePanel1_Open();
    // The Snipplr key into its field, once the credential store has given it.
    void showSnipplrKey();
    void popFonts_Open();
    void chkAutoClipboard_Action();
    void chkSortSnippets_Action();
    void chkAutoCheckUpdates_Action();
    void chkAutoCloseBrackets_Action();
    void chkDisableSH_Action();
    void chkActiveEdges_Action();
    void popFonts_Change();
    void EditorFontSizeUpDownArrows_Up();
    void EditorFontSizeUpDownArrows_Down();
    void txtActiveEdgesRegionMargin_TextChange();
    void UpDownActiveEdgesMargin_Up();
    void UpDownActiveEdgesMargin_Down();
    void OKCancelControl1_OKButtonClicked();
    void OKCancelControl1_CancelButtonClicked();

protected:
    void Event_Open() override;

private:
    winPreferences();
    // Shows the content at that height below the toolbar.
    void setContentHeight(int height);
    void centreOn(const QWidget *owner); // centred on owner's frame, kept on its screen
    // Gives the viewer its new font size and the setting.
    void applyFontSize();
};
