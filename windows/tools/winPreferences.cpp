/*
 * Builds the preferences window and keeps its controls and the shared modSetari::Setari in step.
 * instance() makes the window, and Open() then runs the open handlers, which read the settings
 * into the controls. The signal connections made in the constructor are already live by then, so
 * loading a value passes through the same handlers as a user's change and writes it back to
 * Setari. Font, size and bracket handlers also push their value to the main window's viewer when
 * there is one. The OK handler stores the Snipplr key, rebuilds the category tree and restores the
 * selection by id.
 */
#include "windows/tools/winPreferences.h"

#include "app/MainWindowHost.h"
#include "app/SnippetList.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/OKCancelControl.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "framework/ContainerControl.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"
#include "framework/Fonts.h"
#include "framework/UpDownArrows.h"
#include "windows/tools/preferencesToolbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStackedWidget>

#include <algorithm>

namespace {

// Holds the one window without owning it. The window deletes itself after closing, and the
// QPointer then turns null by itself, so the next instance() builds a new one instead of returning
// a dangling pointer.
QPointer<winPreferences> &current()
{
    static QPointer<winPreferences> window;
    return window;
}

// Shared by the help text on the second page and the tooltip of chkActiveEdges; each appends its
// own lines about the edges, so a change here shows in both.
const QString kActiveEdgesIntro = QStringLiteral(
    "Simply move your cursor to the top/right margins of your main monitor to trigger different Kolvane features.");

enum LabelStyle { Plain, Bold, MultiLine };

QLabel *label(QWidget *parent, const QString &text, LabelStyle style = Plain, Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at markup: a database path holding something like "<b>" is
    // shown as it is written.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(style == MultiLine);
    // The caller gives only the horizontal alignment. Top is added here, so a wrapped text starts
    // at the upper edge of its rectangle however few lines it fills.
    l->setAlignment(align | Qt::AlignTop);
    if (style == Bold) {
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
    }
    return l;
}

QCheckBox *checkBox(QWidget *parent, const QString &text)
{
    return new QCheckBox(text, parent);
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A two-digit number field: typing is limited to two digits; values set by code are not cut.
QLineEdit *numberField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setAlignment(Qt::AlignCenter);
    // The pattern accepts an empty text, so the user can clear the field before typing a new
    // number. The field is the validator's parent and deletes it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), field));
    return field;
}

// The number a field shows; an empty text counts as 0.
int numberIn(const QLineEdit *field)
{
    // toInt() gives 0 for whatever it cannot read as a number, so callers need no check of their
    // own. A minus sign set by code does count: "-3" gives -3.
    return field->text().toInt();
}

// Sets a check box from a setting. Code that sets a box counts as a change even when the box
// already shows that value, so its handler always runs once.
void setBox(QCheckBox *box, bool value, void (winPreferences::*handler)(), winPreferences *window)
{
    // QCheckBox emits toggled only on a real change. A new box is unchecked, so loading false
    // would run nothing and the handler is called directly; loading true goes through setChecked,
    // whose signal runs it. This relies on toggled being connected to the same handler, or the
    // second case would run nothing.
    if (box->isChecked() == value)
        (window->*handler)();
    else
        box->setChecked(value);
}

// The main window's read-only viewer; nullptr when the main window has none.
CustomEditField *viewer()
{
    // Looked up afresh at each call instead of being kept, so callers have to test the result each
    // time before they use it.
    CustomScrollableEditField *cK = MainWindowHost::instance().cK();
    return cK ? cK->TheEditField() : nullptr;
}

} // namespace

winPreferences *winPreferences::instance()
{
    if (!current()) {
        // The pointer is stored before Open(), so a handler that asks for the window while it is
        // opening finds this one and does not start a second. show() comes last, when the controls
        // already hold their settings.
        current() = new winPreferences;
        current()->Open();
        current()->show();
    }
    return current();
}

winPreferences *winPreferences::existing()
{
    return current();
}

// Members are initialised in the order the header declares them, not in the order of this list.
// Label22 and Label26 each create the page widget they sit on, and the later controls of that page
// find it through parentWidget(). So each of the two must stay declared before the rest of its
// page, and PagePanel1 and GroupBox1 before what is built on them.
winPreferences::winPreferences()
    : fw::Window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      preferencesToolbar1(new preferencesToolbar(this)),
      contentArea(new fw::ContainerControl(this)),
      PagePanel1(new QStackedWidget(contentArea)),
      OKCancelControl1(new OKCancelControl(contentArea)),
      Label22(label(new QWidget(PagePanel1), QStringLiteral("General Settings"), Bold)),
      chkAutoClipboard(checkBox(Label22->parentWidget(), QStringLiteral("Auto clipboard code."))),
      Label23(label(Label22->parentWidget(),
                    QStringLiteral("If this option is enabled, when the user clicks/selects a snippet from the main "
                                   "window or from advanced search, the source code of the snippet will automatically "
                                   "be placed in the clipboard."),
                    MultiLine)),
      chkSortSnippets(checkBox(Label22->parentWidget(), QStringLiteral("Sort snippets by last access"))),
      Label24(label(Label22->parentWidget(),
                    QStringLiteral("If this option is enabled, Kolvane will sort your snippets library by their last "
                                   "access date instead of sorting the snippets by their name. This option if usefull "
                                   "when you're using a few snippets daily."),
                    MultiLine)),
      chkAutoCheckUpdates(checkBox(Label22->parentWidget(), QStringLiteral("Check for updates at startup"))),
      Label34(label(Label22->parentWidget(), QStringLiteral("Database Location"), Bold)),
      lblDatabaseLocation(label(Label22->parentWidget(), QString(), MultiLine)),
      Separator2(separator(Label22->parentWidget())),
      Label25(label(Label22->parentWidget(), QStringLiteral("Editor Settings"), Bold)),
      GroupBox1(new QGroupBox(QStringLiteral("Font Style"), Label22->parentWidget())),
      Label8(label(GroupBox1, QStringLiteral("Font Name:"), Plain, Qt::AlignRight)),
      popFonts(new QComboBox(GroupBox1)),
      Label9(label(GroupBox1, QStringLiteral("Font Size:"), Plain, Qt::AlignRight)),
      txtEditorFontSize(numberField(GroupBox1)),
      EditorFontSizeUpDownArrows(new fw::UpDownArrows(GroupBox1)),
      chkAutoCloseBrackets(checkBox(Label22->parentWidget(), QStringLiteral("Auto-close matching brackets"))),
      chkDisableSH(checkBox(Label22->parentWidget(), QStringLiteral("Disable Syntax Highlighting"))),
      Label26(label(new QWidget(PagePanel1), QStringLiteral("ActiveEdges Settings"), Bold)),
      chkActiveEdges(checkBox(Label26->parentWidget(), QStringLiteral("Enable"))),
      Label27(label(Label26->parentWidget(),
                    kActiveEdgesIntro + QStringLiteral("\n\nTop edge: Opens the New Snippet window;\n"
                                                       "Right edge: Opens the KSearch window.\n\n"
                                                       "Region margin: The lower you set the margin, the closer to the "
                                                       "screen edge your must place the mouse pointer."),
                    MultiLine)),
      Label20(label(Label26->parentWidget(), QStringLiteral("Region Margin:"))),
      txtActiveEdgesRegionMargin(numberField(Label26->parentWidget())),
      UpDownActiveEdgesMargin(new fw::UpDownArrows(Label26->parentWidget())),
      Label28(label(Label26->parentWidget(), QStringLiteral("pixels."))),
      Separator3(separator(Label26->parentWidget())),
      Label29(label(Label26->parentWidget(), QStringLiteral("Snipplr Settings"), Bold)),
      Label21(label(Label26->parentWidget(),
                    QStringLiteral("If you have a Snipplr account, you can access all your favorited snippets from "
                                   "Snipplr right in Kolvane.\nHow to use: go to the snipplr website and from the "
                                   "settings page, copy and paste the api key in the field bellow."),
                    MultiLine)),
      Label1(label(Label26->parentWidget(), QStringLiteral("Paste your Snipplr API key here:"), Plain,
                   Qt::AlignHCenter)),
      txtAPIKey(new QLineEdit(Label26->parentWidget()))
{
    // Needed for the one-window rule: without it a closed window would stay alive but hidden, and
    // instance() would return it with its old contents and without showing it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preferences"));
    // Being a child of the stack does not make a widget a page; addWidget does. The order gives
    // the indexes that preferencesToolbar1_Action uses: 0 for the general page, 1 for the other.
    PagePanel1->addWidget(Label22->parentWidget());
    PagePanel1->addWidget(Label26->parentWidget());
    PagePanel1->setCurrentIndex(0);

    // The toolbar's height comes from its size hint, so everything below is placed relative to
    // contentArea. With a 40 pixel toolbar the window would be 452 x 643.
    const int bar = preferencesToolbar1->sizeHint().height();
    setFixedSize(kContentWidth, bar + kContentHeight);
    controls().add(preferencesToolbar1, QStringLiteral("preferencesToolbar1"), {0, 0, kContentWidth, bar},
                   fw::LockLeft | fw::LockTop | fw::LockRight);
    controls().add(contentArea, QStringLiteral("contentArea"), {0, bar, kContentWidth, kContentHeight},
                   fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);

    // All rectangles below are in contentArea's coordinates, also for controls inside GroupBox1:
    // Label8 at 41, 430 lies 21, 26 from the corner of the box at 20, 404. The two pages share the
    // same area, so their rectangles may overlap.
    fw::ControlHost &c = contentArea->controls();
    const int all = fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom;
    c.add(PagePanel1, QStringLiteral("PagePanel1"), {0, 1, 452, 547}, all);
    c.add(Label22, QStringLiteral("Label22"), {20, 16, 412, 20});
    c.add(chkAutoClipboard, QStringLiteral("chkAutoClipboard"), {20, 48, 412, 20});
    c.add(Label23, QStringLiteral("Label23"), {40, 74, 392, 63});
    c.add(chkSortSnippets, QStringLiteral("chkSortSnippets"), {20, 149, 412, 20});
    c.add(Label24, QStringLiteral("Label24"), {40, 176, 392, 63});
    c.add(chkAutoCheckUpdates, QStringLiteral("chkAutoCheckUpdates"), {20, 251, 411, 20});
    c.add(Label34, QStringLiteral("Label34"), {20, 292, 412, 20});
    c.add(lblDatabaseLocation, QStringLiteral("lblDatabaseLocation"), {20, 324, 412, 20});
    c.add(Separator2, QStringLiteral("Separator2"), {0, 356, 452, 4});
    c.add(Label25, QStringLiteral("Label25"), {20, 372, 412, 20});
    c.add(GroupBox1, QStringLiteral("GroupBox1"), {20, 404, 412, 97});
    c.add(Label8, QStringLiteral("Label8"), {41, 430, 81, 22});
    c.add(popFonts, QStringLiteral("popFonts"), {134, 428, 244, 22});
    c.add(Label9, QStringLiteral("Label9"), {41, 465, 81, 20});
    c.add(txtEditorFontSize, QStringLiteral("txtEditorFontSize"), {134, 464, 36, 22});
    c.add(EditorFontSizeUpDownArrows, QStringLiteral("EditorFontSizeUpDownArrows"), {172, 464, 13, 23});
    c.add(chkAutoCloseBrackets, QStringLiteral("chkAutoCloseBrackets"), {20, 515, 210, 20});
    c.add(chkDisableSH, QStringLiteral("chkDisableSH"), {221, 515, 210, 20});
    c.add(Label26, QStringLiteral("Label26"), {20, 16, 412, 20});
    c.add(chkActiveEdges, QStringLiteral("chkActiveEdges"), {20, 48, 412, 20});
    c.add(Label27, QStringLiteral("Label27"), {40, 74, 392, 132});
    c.add(Label20, QStringLiteral("Label20"), {20, 219, 124, 20});
    c.add(txtActiveEdgesRegionMargin, QStringLiteral("txtActiveEdgesRegionMargin"), {122, 219, 38, 22});
    c.add(UpDownActiveEdgesMargin, QStringLiteral("UpDownActiveEdgesMargin"), {162, 218, 13, 23});
    c.add(Label28, QStringLiteral("Label28"), {180, 218, 124, 20});
    c.add(Separator3, QStringLiteral("Separator3"), {0, 272, 452, 4});
    c.add(Label29, QStringLiteral("Label29"), {20, 288, 412, 20});
    c.add(Label21, QStringLiteral("Label21"), {20, 320, 412, 68});
    c.add(Label1, QStringLiteral("Label1"), {20, 400, 412, 20});
    c.add(txtAPIKey, QStringLiteral("txtAPIKey"), {20, 432, 412, 22});
    c.add(OKCancelControl1, QStringLiteral("OKCancelControl1"), {240, 549, 212, 54}, fw::LockRight | fw::LockBottom);

    // The size field takes no typing: only its arrows change it.
    txtEditorFontSize->setReadOnly(true);
    // The font is copied from the field, so only its pixel size changes and the family stays the
    // same.
    QFont small = txtEditorFontSize->font();
    small.setPixelSize(11);
    txtEditorFontSize->setFont(small);
    txtEditorFontSize->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The margin controls start disabled; PagePanel1_Open and chkActiveEdges_Action enable them
    // when the active edges are on.
    txtActiveEdgesRegionMargin->setEnabled(false);
    UpDownActiveEdgesMargin->setEnabled(false);
    chkActiveEdges->setToolTip(kActiveEdgesIntro + QStringLiteral("\n\nTop edge: Opens the New Snippet window;\n"
                                                                  "Right edge: Opens the KSearch window;"));
    // Only the display is masked: text() still returns the real key, which the OK handler reads.
    txtAPIKey->setEchoMode(QLineEdit::Password);
    lblDatabaseLocation->setTextInteractionFlags(Qt::NoTextInteraction);

    // Only registered here. Both run during Open(), after the constructor has finished, so the
    // connections made below are in place when they set values.
    c.setOpen(PagePanel1, [this] { PagePanel1_Open(); });
    c.setOpen(popFonts, [this] { popFonts_Open(); });

    connect(preferencesToolbar1, &QToolBar::actionTriggered, this,
            fw::guard([this](QAction *item) { preferencesToolbar1_Action(item); }));
    // toggled is used and not clicked because it also fires when code changes a box, which setBox
    // depends on while loading.
    const auto onToggle = [this](QCheckBox *box, void (winPreferences::*handler)()) {
        connect(box, &QCheckBox::toggled, this, fw::guard([this, handler] { (this->*handler)(); }));
    };
    onToggle(chkAutoClipboard, &winPreferences::chkAutoClipboard_Action);
    onToggle(chkSortSnippets, &winPreferences::chkSortSnippets_Action);
    onToggle(chkAutoCheckUpdates, &winPreferences::chkAutoCheckUpdates_Action);
    onToggle(chkAutoCloseBrackets, &winPreferences::chkAutoCloseBrackets_Action);
    onToggle(chkDisableSH, &winPreferences::chkDisableSH_Action);
    onToggle(chkActiveEdges, &winPreferences::chkActiveEdges_Action);
    // This signal fires for a row selected by code too, and that is how the stored font reaches
    // the viewer when the window opens.
    connect(popFonts, &QComboBox::currentIndexChanged, this, fw::guard([this] { popFonts_Change(); }));
    connect(EditorFontSizeUpDownArrows, &fw::UpDownArrows::Up, this, [this] { EditorFontSizeUpDownArrows_Up(); });
    connect(EditorFontSizeUpDownArrows, &fw::UpDownArrows::Down, this, [this] { EditorFontSizeUpDownArrows_Down(); });
    // textChanged, unlike textEdited, also reports setText(), so values from the arrows and from
    // the stored settings pass the same range check as typed ones.
    connect(txtActiveEdgesRegionMargin, &QLineEdit::textChanged, this,
            fw::guard([this] { txtActiveEdgesRegionMargin_TextChange(); }));
    connect(UpDownActiveEdgesMargin, &fw::UpDownArrows::Up, this, [this] { UpDownActiveEdgesMargin_Up(); });
    connect(UpDownActiveEdgesMargin, &fw::UpDownArrows::Down, this, [this] { UpDownActiveEdgesMargin_Down(); });
    connect(OKCancelControl1, &OKCancelControl::OKButtonClicked, this,
            fw::guard([this] { OKCancelControl1_OKButtonClicked(); }));
    connect(OKCancelControl1, &OKCancelControl::CancelButtonClicked, this,
            fw::guard([this] { OKCancelControl1_CancelButtonClicked(); }));
}

// The controls are raw pointers but have Qt parents, and the parent deletes them; nothing has to
// be released here.
winPreferences::~winPreferences() = default;

// Can be called again for a window that is already open: it is then centred anew and brought to
// the front. With a null parent it keeps its present parent and place and is only shown and
// raised.
void winPreferences::ShowWithin(QWidget *parent)
{
    if (parent && parentWidget() != parent->window())
        setParent(parent->window(), windowFlags() | Qt::Window);
    if (parent) {
        // Centred on the parent's frame, the frame kept on the available area of the parent's
        // screen (not always at 0,0, and without its panels).
        const QPointer<QWidget> owner = parent->window();
        // The callback is handed on and may run later, so it holds the owner through a QPointer
        // and does nothing once the owner has been destroyed.
        const auto centre = [this, owner] {
            if (owner)
                centreOn(owner);
        };
        centre();
        fw::placeAgainWhenFramed(this, centre);
    }
    show();
    raise();
    activateWindow();
}

void winPreferences::centreOn(const QWidget *owner)
{
    const QRect over = owner->frameGeometry();
    // Used when the owner's centre lies on none of the available areas, for example when it is
    // over a panel or off the screens.
    QRect area = fw::mainAvailableArea();
    for (const QRect &screen : fw::desktop().availableScreens())
        if (screen.contains(over.center()))
            area = screen;
    // The position is worked out from the size without the frame, while the width and height are
    // those of the frame, since move() places a window by its outer corner.
    const QRect frame(fw::centredFrame(this, size(), over), frameGeometry().size());
    // Works on one axis. With an area from 0 to 1920 and a frame 452 wide, a start of 1600 becomes
    // 1468 and a start of -30 becomes 0. A frame as large as the area or larger starts at the
    // area's edge; this also keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    const auto keep = [](int start, int size, int areaStart, int areaSize) {
        return size >= areaSize ? areaStart : std::clamp(start, areaStart, areaStart + areaSize - size);
    };
    move(keep(frame.x(), frame.width(), area.x(), area.width()),
         keep(frame.y(), frame.height(), area.y(), area.height()));
}

void winPreferences::setContentHeight(int height)
{
    // The top of contentArea equals the toolbar's height, so the toolbar is added to the wanted
    // content height without being measured again.
    setFixedHeight(fw::RectControl(contentArea).Top() + height);
}

void winPreferences::preferencesToolbar1_Action(QAction *item)
{
    if (!item)
        return;
    // Actions are told apart by object name, not by their text or position. A name that matches
    // neither button leaves the page and height as they are.
    const QString name = item->objectName();
    if (name.compare(QStringLiteral("GeneralButton"), Qt::CaseInsensitive) == 0) {
        setContentHeight(kContentHeight);
        PagePanel1->setCurrentIndex(0);
    } else if (name.compare(QStringLiteral("OtherSettingsButton"), Qt::CaseInsensitive) == 0) {
        setContentHeight(kContentHeight);
        PagePanel1->setCurrentIndex(1);
    }
}

void winPreferences::PagePanel1_Open()
{
    // A reference to the live settings, not a copy: the handlers started below write into the same
    // object while it is being read. The boxes write back the value they were just given, so later
    // reads are not disturbed.
    const strucSetari &s = modSetari::Setari;
    // This field has no change handler, so the stored size is shown as it is, neither limited nor
    // sent to the viewer.
    txtEditorFontSize->setText(QString::number(s.EditorFontSize));
    showSnipplrKey();
    setBox(chkAutoCheckUpdates, s.SilentUpdate, &winPreferences::chkAutoCheckUpdates_Action, this);
    setBox(chkAutoClipboard, s.AutoClipboard, &winPreferences::chkAutoClipboard_Action, this);
    setBox(chkAutoCloseBrackets, s.AutoCloseBrackets, &winPreferences::chkAutoCloseBrackets_Action, this);
    setBox(chkDisableSH, s.DisableSyntaxHighlight, &winPreferences::chkDisableSH_Action, this);
    setBox(chkActiveEdges, s.EnableActiveEdges, &winPreferences::chkActiveEdges_Action, this);
    setBox(chkSortSnippets, s.SortType, &winPreferences::chkSortSnippets_Action, this);
    txtActiveEdgesRegionMargin->setEnabled(s.EnableActiveEdges);
    UpDownActiveEdgesMargin->setEnabled(s.EnableActiveEdges);
    // setText() is not held back by the validator, so the change handler does the limiting: a
    // stored 35 is shown as "35", replaced by "20", and 20 is written back to the settings.
    txtActiveEdgesRegionMargin->setText(QString::number(s.ActiveEdgeMargin));
}

void winPreferences::showSnipplrKey()
{
    if (!modSetari::Setari.SnipplrApiUnread()) {
        // setText() also clears the field's modified mark, so afterwards isModified() tells
        // whether the user has edited the key.
        txtAPIKey->setText(modSetari::Setari.SnipplrApi());
        return;
    }
    // The keyring may wait on its unlock prompt: the window goes on, and the field takes the
    // key when it comes. Closing the window meanwhile drops the answer.
    txtAPIKey->setEnabled(false);
    txtAPIKey->setPlaceholderText(QStringLiteral("Reading the key from the Secret Service..."));
    // Passing this ties the answer to the window's life. Until it comes the field is disabled and
    // unmodified, so pressing OK meanwhile leaves the stored key alone.
    modSetari::whenSnipplrKeyKnown(this, [this](bool known, const QString &failure) {
        txtAPIKey->setEnabled(true);
        txtAPIKey->setPlaceholderText(QString());
        if (known) {
            txtAPIKey->setText(modSetari::Setari.SnipplrApi());
            return;
        }
        // The stored key stays as it is unless a new one is typed here.
        fw::MessageDialog d;
        d.icon = 1;
        d.message = QStringLiteral("The Snipplr API key could not be read.");
        d.explanation = failure;
        fw::dialogs().showMessage(d);
    });
}

void winPreferences::popFonts_Open()
{
    QStringList names = QFontDatabase::families();
    // The order ignores case, and being stable it keeps names that differ only in case as the font
    // database gave them. EditorFontIndex is a row in this sorted list.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    {
        // Filling is no choice of the user's: the list starts without a selected row.
        const QSignalBlocker quiet(popFonts);
        // Adding items to an empty combo box selects row 0. Without the blocker popFonts_Change
        // would then store the first family as the editor font, before the stored one is read
        // below.
        popFonts->clear();
        popFonts->addItems(names);
        // From no row, selecting any row is a change, even row 0, so popFonts_Change runs once the
        // stored font is found in the list.
        popFonts->setCurrentIndex(-1);
    }
    // A font that is not installed shows as the fixed-width font the editors fall back to.
    modExtra::PopupSetText(popFonts, fw::installedFontOrFixed(modSetari::Setari.EditorFont()));
}

void winPreferences::Event_Open()
{
    // Runs after the controls' own open handlers, so the labels are adjusted and the path filled
    // in when the settings are already loaded.
    modExtra::StandardizeLabelsTextSize(this);
    setContentHeight(kContentHeight);
    lblDatabaseLocation->setText(modSetari::Setari.LocatieDB());
}

void winPreferences::chkAutoClipboard_Action()
{
    modSetari::Setari.AutoClipboard = chkAutoClipboard->isChecked();
}

void winPreferences::chkSortSnippets_Action()
{
    // Only the setting changes here; the main window's list is not sorted again by this handler.
    modSetari::Setari.SortType = chkSortSnippets->isChecked();
}

void winPreferences::chkAutoCheckUpdates_Action()
{
    modSetari::Setari.SilentUpdate = chkAutoCheckUpdates->isChecked();
}

void winPreferences::chkAutoCloseBrackets_Action()
{
    // The setting is written first and the viewer then takes its value from there, so the two
    // cannot differ. Without a viewer only the setting changes.
    modSetari::Setari.AutoCloseBrackets = chkAutoCloseBrackets->isChecked();
    if (CustomEditField *field = viewer())
        field->AutoCloseBrackets = modSetari::Setari.AutoCloseBrackets;
}

void winPreferences::chkDisableSH_Action()
{
    modSetari::Setari.DisableSyntaxHighlight = chkDisableSH->isChecked();
}

void winPreferences::chkActiveEdges_Action()
{
    // Also runs while the settings load, so the margin controls match the box from the start.
    const bool on = chkActiveEdges->isChecked();
    modSetari::Setari.EnableActiveEdges = on;
    txtActiveEdgesRegionMargin->setEnabled(on);
    UpDownActiveEdgesMargin->setEnabled(on);
}

void winPreferences::popFonts_Change()
{
    const int row = popFonts->currentIndex();
    // No row means no font was chosen, so the stored font and its index are kept.
    if (row < 0)
        return;
    const QString name = popFonts->itemText(row);
    CustomEditField *field = viewer();
    if (field)
        field->setTextFont(name);
    // The name and its row are stored together, so they describe the same entry. The viewer is
    // redrawn only after it has the font and both settings are written.
    modSetari::Setari.setEditorFont(name);
    modSetari::Setari.EditorFontIndex = row;
    if (field)
        field->Redraw();
}

void winPreferences::applyFontSize()
{
    // The size is read back from the field, so a caller has to put the new number there first.
    const int size = numberIn(txtEditorFontSize);
    modSetari::Setari.EditorFontSize = size;
    if (CustomEditField *field = viewer()) {
        field->setTextSize(size);
        field->Redraw();
    }
}

void winPreferences::EditorFontSizeUpDownArrows_Up()
{
    const int v = numberIn(txtEditorFontSize);
    // The arrow stops at 18, and the other one at 10. Each checks only its own end: a stored 24
    // cannot go up, but goes down to 23, 22 and so on.
    if (v >= 18)
        return;
    txtEditorFontSize->setText(QString::number(v + 1));
    applyFontSize();
}

void winPreferences::EditorFontSizeUpDownArrows_Down()
{
    const int v = numberIn(txtEditorFontSize);
    // At 10 or below nothing is changed or applied. A stored 8 stays until the upper arrow takes
    // it to 9.
    if (v <= 10)
        return;
    txtEditorFontSize->setText(QString::number(v - 1));
    applyFontSize();
}

void winPreferences::txtActiveEdgesRegionMargin_TextChange()
{
    const int a = numberIn(txtActiveEdgesRegionMargin);
    // The number as the field should read it: within 0 to 20, and without a leading zero (a
    // "0" left by clearing the field and then a digit typed after it read "05").
    const QString bounded = QString::number(std::clamp(a, 0, 20));
    // Set only when it reads otherwise: the change runs this handler again.
    if (txtActiveEdgesRegionMargin->text() != bounded) {
        // This call runs the handler again before it returns, and that inner run stores the
        // number, so the outer one has nothing left to do. Typing "37" gives "20" and a cleared
        // field gives "0"; both already read as bounded, so the inner run does not set the text
        // again.
        txtActiveEdgesRegionMargin->setText(bounded);
        return;
    }
    modSetari::Setari.ActiveEdgeMargin = numberIn(txtActiveEdgesRegionMargin);
}

void winPreferences::UpDownActiveEdgesMargin_Up()
{
    const int v = numberIn(txtActiveEdgesRegionMargin);
    // At 20 the text stays and no signal is sent; below it, the change handler has already stored
    // the new number when setText() returns. The line after it stores the same value in either
    // case.
    if (v < 20)
        txtActiveEdgesRegionMargin->setText(QString::number(v + 1));
    modSetari::Setari.ActiveEdgeMargin = numberIn(txtActiveEdgesRegionMargin);
}

void winPreferences::UpDownActiveEdgesMargin_Down()
{
    const int v = numberIn(txtActiveEdgesRegionMargin);
    // Stops at 0, the lower end that the change handler enforces too.
    if (v > 0)
        txtActiveEdgesRegionMargin->setText(QString::number(v - 1));
    modSetari::Setari.ActiveEdgeMargin = numberIn(txtActiveEdgesRegionMargin);
}

void winPreferences::OKCancelControl1_OKButtonClicked()
{
    MainWindowHost &main = MainWindowHost::instance();
    // The category and the snippet are found again by their ids: the rebuilt tree has every
    // folder closed, so a sub-category's row index names another row or none; listed by last
    // access, the snippet just shown has moved to the top since it was selected.
    const qint64 category = main.selectedCategoryId();
    // Column 0 of the list holds the snippet's id. It is read before the rebuild, because
    // afterwards the old row index may point to another snippet.
    const QString snippetId = main.lstContinutFolder()->cell(main.snippetListIndex(), 0);
    // A stored key that could not be read stays as it is, unless the user typed another.
    if (!modSetari::Setari.SnipplrApiUnread() || txtAPIKey->isModified())
        modSetari::Setari.setSnipplrApi(txtAPIKey->text());
    // The order matters: the tree is rebuilt, then the category is selected by its id, and only
    // then is the list searched, so that the row found belongs to the list as it now stands.
    main.RefreshCategorii();
    main.selectCategoryById(category);
    const SnippetList &list = *main.lstContinutFolder();
    // Stays -1, meaning no row, when no id was read or the snippet is no longer listed. If snippet
    // "42" was in row 5 and is now in row 0, the loop stops at 0 and that row is selected.
    int snippet = -1;
    for (int row = 0; !snippetId.isEmpty() && row < list.rowCount(); ++row)
        if (list.cell(row, 0) == snippetId) {
            snippet = row;
            break;
        }
    main.setSnippetListIndex(snippet);
    close();
}

void winPreferences::OKCancelControl1_CancelButtonClicked()
{
    // An edited key is dropped with the window, since only the OK handler hands the field's text
    // to setSnipplrApi.
    close();
}
