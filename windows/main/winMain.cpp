// The main window's frame: building the controls, opening, closing, resizing, the details
// panel toggle, the active edges timer and the hot-key dispatch.

#include "windows/main/winMain.h"

#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/FileTypes.h"
#include "app/FolderPath.h"
#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/IntelliButton.h"
#include "controls/IntelliCanvas.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/Canvas.h"
#include "framework/Fonts.h"
#include "framework/Menus.h"
#include "framework/SpecialFolders.h"
#include "framework/Timer.h"
#include "online/Client.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/TopBarControls.h"
#include "windows/main/ccSnipDetails.h"
#include "windows/main/mainMenuBar.h"
#include "online/clsAutoUpdate.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/tools/ActiveEdges.h"
#include "windows/tools/HotKeyHelper.h"
#include "windows/tools/modHK.h"
#include "windows/tools/winKMonitor.h"
#include "windows/tools/winKSearch.h"

#include <QSignalBlocker>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QFontMetrics>
#include <QHeaderView>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>

namespace {

// Not an owner: the constructor sets it, the destructor clears it, and WA_DeleteOnClose deletes
// the window itself.
winMain *current = nullptr;

} // namespace

winMain *winMain::instance()
{
    if (!current)
        new winMain; // sets current before it opens
    return current;
}

winMain *winMain::existing()
{
    return current;
}

// The menu bar, both lists and the page stack are made in the initialiser list; the rest start
// null and are made in the body, parents before the children placed in them (topBar_, then
// frameSearch_, then the search field). Design values, event connections and menu handlers all
// precede Open, the last step, because opening already selects a category and lists snippets.
winMain::winMain()
    : fw::Window(nullptr), mainMenuBar_(new mainMenuBar(this)), lstContinutFolder_(new SnippetListbox(this)),
      lstCategorii_(new KListbox(this)), pagePanelCodeEditor_(new QStackedWidget(this)), cK_(nullptr),
      SnippetDetails_(nullptr), ExtraInfoButton_(nullptr), winHotKeys_(nullptr), SplitterVertical_(nullptr),
      cmbSyntaxHighlight_(nullptr), Snipplr_(nullptr), ActiveEdgesTimer_(nullptr), topBar_(nullptr),
      frameSearch_(nullptr), canvasSearchIcon_(nullptr), txtSearchField_(nullptr), Logo_Canvas_(nullptr),
      facebook_Canvas_(nullptr), twitter_Canvas_(nullptr), uservoice_Canvas_(nullptr),
      SplitterHorizontal_(nullptr)
{
    // Set before anything else: code reached while the window is being built or opened may ask for
    // it, and instance() would otherwise start a second one.
    current = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kolvane"));
    setMenuBar(mainMenuBar_);
    // The design heights leave out the menu bar, so its height is added: a bar of 22 makes the
    // window 790 high instead of 768.
    const int band = menuBarHeight();
    setMinimumSize(830, 600 + band);
    setMaximumSize(32000, 32000);
    resize(900, 768 + band);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xF6, 0xF6, 0xF6));
    setPalette(palette);
    setAutoFillBackground(true);

    fw::ControlHost &c = controls();
    using fw::LockBottom;
    using fw::LockLeft;
    using fw::LockRight;
    using fw::LockTop;
    const int all = LockLeft | LockTop | LockRight | LockBottom;

    c.add(lstContinutFolder_, QStringLiteral("lstContinutFolder"), {192, 63, 709, 180}, LockLeft | LockTop | LockRight);
    c.add(lstCategorii_, QStringLiteral("lstCategorii"), {0, 0, 189, 768}, LockLeft | LockTop | LockBottom);
    c.add(pagePanelCodeEditor_, QStringLiteral("pagePanelCodeEditor"), {192, 248, 709, 520}, all);
    auto *firstPage = new QWidget(pagePanelCodeEditor_);
    pagePanelCodeEditor_->addWidget(firstPage);
    pagePanelCodeEditor_->addWidget(new QWidget(pagePanelCodeEditor_));
    pagePanelCodeEditor_->setCurrentIndex(0);
    // Positions are given in window coordinates even for nested controls: the viewer (453 + 315)
    // and the page panel (248 + 520) both end at 768, and the details panel starts at the page
    // panel's own top, 248.
    cK_ = c.add(new CustomScrollableEditField(firstPage), QStringLiteral("cK"), {192, 453, 707, 315}, all);
    SnippetDetails_ = c.add(new ccSnipDetails(firstPage), QStringLiteral("SnippetDetails"), {193, 248, 707, 203},
                            LockLeft | LockTop | LockRight);
    ExtraInfoButton_ = c.add(new IntelliButton(firstPage), QStringLiteral("ExtraInfoButton"), {870, 258, 20, 20},
                             LockTop | LockRight);
    winHotKeys_ = c.add(new HotKeyHelper(this), QStringLiteral("winHotKeys"));
    SplitterVertical_ = c.add(new SmartSplitter(this), QStringLiteral("SplitterVertical"), {190, 0, 2, 768},
                              LockLeft | LockTop | LockBottom);
    cmbSyntaxHighlight_ = c.add(new QComboBox(this), QStringLiteral("cmbSyntaxHighlight"), {229, -57, 31, 20},
                                LockLeft | LockTop | LockRight);
    Snipplr_ = c.add(new XMLRPC::Client(this), QStringLiteral("Snipplr"));
    ActiveEdgesTimer_ = c.add(new fw::Timer(this), QStringLiteral("ActiveEdgesTimer"));
    topBar_ = c.add(new IntelliCanvas(this), QStringLiteral("topBar"), {192, 0, 708, 60}, LockLeft | LockTop | LockRight);
    frameSearch_ = c.add(new RoundRectangle(topBar_), QStringLiteral("frameSearch"), {379, 19, 370, 24},
                         LockLeft | LockTop | LockRight);
    canvasSearchIcon_ = c.add(new fw::Canvas(frameSearch_), QStringLiteral("canvasSearchIcon"), {730, 24, 16, 19},
                              LockTop | LockRight | LockBottom);
    txtSearchField_ = c.add(new SearchField(frameSearch_), QStringLiteral("txtSearchField"), {382, 23, 348, 19}, all);
    Logo_Canvas_ = c.add(new fw::Canvas(topBar_), QStringLiteral("Logo_Canvas"), {201, 13, 162, 37}, LockLeft | LockTop);
    facebook_Canvas_ = c.add(new fw::Canvas(topBar_), QStringLiteral("facebook_Canvas"), {761, 13, 37, 37},
                             LockTop | LockRight);
    twitter_Canvas_ = c.add(new fw::Canvas(topBar_), QStringLiteral("twitter_Canvas"), {802, 13, 37, 37},
                            LockTop | LockRight);
    uservoice_Canvas_ = c.add(new fw::Canvas(topBar_), QStringLiteral("uservoice_Canvas"), {843, 13, 37, 37},
                              LockTop | LockRight);
    SplitterHorizontal_ = c.add(new SmartSplitter(this), QStringLiteral("SplitterHorizontal"), {192, 245, 708, 1},
                                LockLeft | LockTop | LockRight);

    designControls();

    connectFrameEvents();
    connectTreeEvents();
    connectSnippetEvents();
    connectListEvents();
    connectSnipplrEvents();
    connectTopBarEvents();
    AddMenuHandlers();

    Open();
}

winMain::~winMain()
{
    if (current == this)
        current = nullptr;
}

// Loads each picture once and keeps it for the program's life. A missing file is remembered as a
// null image and not tried again. Copy the result, as the callers here do: a later insertion may
// move the hash's entries and invalidate the reference.
const QImage &winMain::picture(const QString &file)
{
    static QHash<QString, QImage> loaded;
    auto found = loaded.find(file);
    if (found == loaded.end())
        found = loaded.insert(file, QImage(fw::resourceFile(file)));
    return *found;
}

// The design values that the controls' own defaults do not give.
void winMain::designControls()
{
    const auto flatScrolling = [](QAbstractScrollArea *area) {
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setAttribute(Qt::WA_MacShowFocusRect, false);
    };

    KListbox *list = lstContinutFolder_;
    list->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Title"), QStringLiteral("Language")});
    list->setRootIsDecorated(false);
    list->setRowHeight(28);
    {
        QFont bold = list->font();
        bold.setBold(true);
        list->setFont(bold);
    }
    list->setTextFont(QStringLiteral("System"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setDragEnabled(true);
    flatScrolling(list);
    list->Theme = 2;
    list->OverrideSelectedColors = true;
    list->SelectedGradient = false;
    list->SelectedRowColor1 = 0xD1E8FF;
    list->RowBorderSelected = true;
    list->TopBorderRowVisible = true;
    list->BotBorderRowVisible = true;
    list->RowBorderTop = 0x66A7E8;
    list->RowBorderBottom = 0x66A7E8;
    list->ColorText = true;
    list->TextColor = 0x3C3C3C;
    list->TextColorSelected = 0x0000FF;
    list->TextMargin = 5;
    // Widths "0,85%,15%": the id column stays hidden.
    list->setColumnHidden(0, true);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    // 15% of the design width: 709 * 15 / 100 is 106 in whole numbers. Event_Resized works it out
    // again from the real viewport. Column 1 stretches over the rest, and hidden column 0 still
    // holds the id that the details panel compares.
    list->setColumnWidth(2, 709 * 15 / 100);

    KListbox *tree = lstCategorii_;
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setRowHeight(28);
    tree->setTextSize(12);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    flatScrolling(tree);
    tree->Theme = 20;
    tree->BGPlainColor = 0xFFFFFF;
    tree->ColorText = true;
    tree->TextMargin = 0;
    tree->OverrideSelectedColors = true;
    tree->RowBorderSelected = true;
    tree->TopBorderRowVisible = true;
    tree->BotBorderRowVisible = true;

    cK_->setFocusPolicy(Qt::StrongFocus);
    cK_->setRighScrollMargin(0);
    cK_->setBorder(false);
    cK_->UseFocusRing = false;
    cK_->setAutoCloseBrackets(false);
    cK_->setAutoIndentNewLines(false);
    cK_->setEnableAutocomplete(false);
    cK_->setHighlightMatchingBrackets(false);
    cK_->setEnableLineFoldings(false);

    SnippetDetails_->setFocusPolicy(Qt::NoFocus);
    SnippetDetails_->Border = true;
    SnippetDetails_->BorderColor = 0xB5B5B5;
    SnippetDetails_->SeparatorColor = 0xB8B8B8;

    ExtraInfoButton_->Icon = picture(QStringLiteral("ArrowHead-Up_24.png"));
    ExtraInfoButton_->TransparentBG = true;
    ExtraInfoButton_->Border = false;

    for (SmartSplitter *bar : {SplitterVertical_, SplitterHorizontal_}) {
        bar->Border = false;
        bar->Transparent = false;
        bar->ShowHandle = false;
        bar->MinLimit = 0;
        bar->MaxLimit = 0;
        bar->StopAtMinOffset = true;
        bar->StopAtMaxOffset = true;
        bar->doNotAttachEmbeddedControls = false;
        bar->showWarningsDialogs = false;
        bar->setFocusPolicy(Qt::NoFocus);
    }
    SplitterVertical_->BackgroundColor = QColor(0xB8, 0xB8, 0xB8);
    SplitterVertical_->MinLimitOffset = 30;
    SplitterVertical_->MaxLimitOffset = 60;
    SplitterVertical_->StayProportional = true;
    SplitterVertical_->DisableLiveDrag = false;
    SplitterHorizontal_->BackgroundColor = QColor(0xE2, 0xE3, 0xE4);
    // Starting values only: keepPanesShown replaces both offsets with ones measured from the
    // present layout.
    SplitterHorizontal_->MinLimitOffset = 25;
    SplitterHorizontal_->MaxLimitOffset = 85;
    SplitterHorizontal_->StayProportional = false;
    SplitterHorizontal_->DisableLiveDrag = true;

    // The syntax pop-up only carries the viewer's syntax: it is never shown.
    cmbSyntaxHighlight_->setVisible(false);

    ActiveEdgesTimer_->setPeriod(100);
    ActiveEdgesTimer_->setMode(fw::Timer::ModeMultiple);

    topBar_->Theme = 10;
    topBar_->Gradient = true;
    topBar_->BackColor1 = 0xF5F6F7;
    topBar_->BackColor2 = 0xF6F6F6;
    topBar_->TopBorder = false;
    topBar_->LeftBorder = false;
    topBar_->RightBorder = false;
    topBar_->BottomBorder = true;
    topBar_->BorderColor = 0xE2E3E4;

    frameSearch_->FillColor = 0xFFFFFF;
    frameSearch_->BorderColor = 0xD9D9D9;
    frameSearch_->BorderWidth = 1;
    frameSearch_->OvalWidth = 4;
    frameSearch_->OvalHeight = 4;

    txtSearchField_->setFrame(false);
    txtSearchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette text = txtSearchField_->palette();
    text.setColor(QPalette::Text, QColor(0x33, 0x34, 0x30));
    txtSearchField_->setPalette(text);
    QFont small = txtSearchField_->font();
    small.setPixelSize(11);
    txtSearchField_->setFont(small);
    txtSearchField_->setToolTip(QStringLiteral("Quickly find a snippet"));

    facebook_Canvas_->setToolTip(QStringLiteral("Like Kolvane? Like us on Facebook."));
    twitter_Canvas_->setToolTip(QStringLiteral("Spread the love - Share on Twitter"));
    uservoice_Canvas_->setToolTip(QStringLiteral("Have an idea? Tell us about it!"));
}

void winMain::connectFrameEvents()
{
    connect(cK_, &CustomScrollableEditField::Open, this, &winMain::cK_Open);
    connect(ExtraInfoButton_, &IntelliButton::Action, this, &winMain::ExtraInfoButton_Action);
    connect(ActiveEdgesTimer_, &fw::Timer::Action, this, &winMain::ActiveEdgesTimer_Action);
    fw::setEnableMenuItems(this, [this] { Event_EnableMenuItems(); });
    winHotKeys_->HotKeyPressed = [this](qint32 identifier, const QString &keys) {
        return winHotKeys_HotKeyPressed(identifier, keys);
    };
}

// The order matters. The saved position comes first, then the database folder, which DBInit needs,
// then the tree, whose selection lists the snippets. The early return on a quit request leaves the
// lists unfilled, drops switched off and the update check undone.
void winMain::Event_Open()
{
    EasyPrefs::GetPrefWindow(QStringLiteral("mainPos"), this);
    modSetari::dbFolder = folderPath::fromLocation(modSetari::Setari.LocatieDB());
    modBazaDeDate::DBInit(modSetari::dbFolder);
    // A file the program cannot use has been reported and the program is quitting: the
    // listing would only report it again.
    if (quitHook::quitRequested())
        return;
    const AppVersion::Numbers &version = AppVersion::current();
    if (version.stage == AppVersion::Beta)
        setWindowTitle(windowTitle() + QStringLiteral(" Beta %1.%2.%3").arg(version.major).arg(version.minor).arg(version.nonRelease));
    // The tree is built once and the snippets listed once: selecting the new "All Categories"
    // row does not rebuild the tree again.
    RefreshCategorii();
    // Selecting a row brings the listing with it; an empty tree has nothing to select, so the
    // snippets are loaded directly.
    if (lstCategorii_->ListCount() > 0)
        selectAllCategories();
    else
        mSnippet::LoadSnippets(lstContinutFolder_);
    setAcceptDrops(true);
    // The controls are built expanded and ExpandMinimizeSnippetPanelInfo toggles, so it is called
    // only when the saved state is collapsed. It ends in keepPanesShown itself; the other branch
    // has to call it.
    if (!modSetari::Setari.InfoPanelExpanded)
        ExpandMinimizeSnippetPanelInfo();
    else
        keepPanesShown();
    modExtra::CheckForUpdates();
}

// Runs once a close is accepted. The position is saved before quitting starts, and with
// CloseToTray set the program goes on without this window.
void winMain::Event_Close()
{
    EasyPrefs::SetPrefWindow(QStringLiteral("mainPos"), this);
    if (!modSetari::Setari.CloseToTray)
        quitHook::quitProgram();
}

// The column is set after the panes have settled, as a percentage of the list's viewport: 800
// pixels give 120. The viewport leaves out a visible scroll bar, so the columns fit beside it.
void winMain::Event_Resized()
{
    keepPanesShown();
    SplitterVertical_->behave();
    lstContinutFolder_->setColumnWidth(2, lstContinutFolder_->viewport()->width() * 15 / 100);
}

void winMain::Event_Resizing()
{
    keepPanesShown();
    SplitterVertical_->behave();
}

void winMain::Event_EnableMenuItems()
{
}

// Runs on the container's Open signal, which connectFrameEvents must have connected by then. It
// turns the inner field into a read-only viewer with the font and size from the settings.
void winMain::cK_Open()
{
    CustomEditField *viewer = cK_->contentField();
    viewer->setReadOnly(true);
    viewer->setTextFont(fw::installedFontOrFixed(modSetari::Setari.EditorFont()));
    viewer->setTextSize(modSetari::Setari.EditorFontSize);
}

void winMain::ExtraInfoButton_Action()
{
    ExpandMinimizeSnippetPanelInfo();
}

// Toggles the details panel and moves the viewer's top edge by the same 123 pixels. Collapsing
// takes a viewer at top 453 and height 315 to top 330 and height 438, so its bottom stays at 768;
// expanding reverses it. The panel's buttons are locked to its bottom and rise with it, from 171
// to 48, which is why the controls above them are hidden.
void winMain::ExpandMinimizeSnippetPanelInfo()
{
    // The panel's design height is 203, collapsed 80; the viewer takes up the difference.
    constexpr int kMove = 203 - 80;
    const bool collapse = !isSnippetPanelMinimized;
    // Found by name, so these strings must match the names given in ccSnipDetails; a name not
    // found is skipped without notice. The title, the line under it and the buttons are not in the
    // list and keep their state.
    for (const char *name : {"Label2", "Label3", "Label4", "lblDate", "lblLink", "lblTags", "RoundRectangle1",
                             "lineSeparator"}) {
        if (auto *control = qobject_cast<QWidget *>(SnippetDetails_->controls().controlNamed(QString::fromLatin1(name))))
            fw::RectControl(control).setVisible(!collapse);
    }
    ExtraInfoButton_->Icon = picture(collapse ? QStringLiteral("ArrowHead-Down_24.png") : QStringLiteral("ArrowHead-Up_24.png"));
    ExtraInfoButton_->update();
    fw::RectControl panel(SnippetDetails_);
    panel.setHeight(collapse ? 80 : 203);
    fw::RectControl viewer(cK_);
    viewer.setTop(viewer.Top() + (collapse ? -kMove : kMove));
    viewer.setHeight(viewer.Height() + (collapse ? kMove : -kMove));
    // The settings get the opposite value, the one Event_Open reads when it decides whether to
    // collapse.
    isSnippetPanelMinimized = collapse;
    modSetari::Setari.InfoPanelExpanded = !collapse;
    // Expanded over a low viewer, the panel would leave it no room: the bar moves up.
    keepPanesShown();
}

// Sets how far the horizontal bar may travel, so that the list keeps its header and 2 rows and the
// viewer 3 lines plus 16 pixels. Both limits are worked out from the controls' present positions,
// so it has to run again after the window is resized or the panel toggled.
void winMain::keepPanesShown()
{
    SmartSplitter *bar = SplitterHorizontal_;
    // Both are null until the constructor has made them; a resize handled before that has nothing
    // to limit.
    if (!bar || !cK_)
        return;
    bar->behave(); // set up, and the limits of the present window size
    const fw::RectControl barRect(bar), list(lstContinutFolder_), panel(pagePanelCodeEditor_), viewer(cK_);
    constexpr int kListRows = 2, kViewerLines = 3, kScrollBar = 16;
    const QHeaderView *head = lstContinutFolder_->header();
    // 2 rows of 28, the height set in designControls, make 56 pixels; a header of 24 brings it to
    // 80.
    const int listMinimum = (head->isHidden() ? 0 : head->sizeHint().height()) + kListRows * 28;
    int lineHeight = cK_->TextHeight();
    // A height of zero or less is no use for the sum, so the font's own line spacing stands in.
    if (lineHeight <= 0)
        lineHeight = QFontMetrics(cK_->font()).lineSpacing();
    const int viewerMinimum = kViewerLines * lineHeight + kScrollBar;
    // Above the bar: the list from its top, then the gap down to the bar.
    const int gapAbove = barRect.Top() - (list.Top() + list.Height());
    // By the design rectangles the gap is 245 - (63 + 180) = 2. With a list minimum of 80 and a
    // MinLimit of 0 the offset becomes 63 + 80 + 2 = 145.
    bar->setMinLimitOffset(std::max(0, list.Top() + listMinimum + gapAbove - bar->MinLimit));
    // Below it: the gap to the page panel, the panel's content above the viewer, the viewer
    // and what lies under it, down to the panel's bottom (the bar's maximum).
    const int panelBottom = panel.Top() + panel.Height();
    const int underViewer = panelBottom - (viewer.Top() + viewer.Height());
    // In the design layout the bar is 3 pixels above the page panel, and the viewer starts 205
    // below the panel's top and ends at its bottom. With lines of 15 the viewer needs 61, so the
    // offset is 3 + 205 + 61 + 0 = 269. A collapsed details panel turns the 205 into 82, and the
    // bar may go lower.
    const int offset = (panel.Top() - barRect.Top()) + (viewer.Top() - panel.Top()) + viewerMinimum + underViewer;
    bar->setMaxLimitOffset(std::max(0, offset));
    // The first call refreshed MinLimit for the sums above; this one applies the new offsets to
    // the bar.
    bar->behave();
}

void winMain::ActiveEdgesTimer_Action()
{
    // The setting is tested at each tick, so switching it on or off takes effect without touching
    // the timer.
    if (modSetari::Setari.EnableActiveEdges)
        modExtra::ActiveEdges();
}

bool winMain::winHotKeys_HotKeyPressed(qint32 identifier, const QString &)
{
    // Three separate tests, as the ids may coincide while nothing assigns them.
    if (identifier == modHK::HK_NewSnippet)
        winNewEditSnippet::openEditor(mSnippet::pSnippetEditMode);
    if (identifier == modHK::HK_KSearch) {
        const QPoint mouse = QCursor::pos();
        // The vertical position goes first: a pointer at x 500, y 300 passes 300 and then 520,
        // just beside the pointer.
        modExtra::SetPos(winKSearch::instance(), mouse.y(), mouse.x() + 20, 209, 352);
    }
    if (identifier == modHK::HK_KMonitor)
        modExtra::WindowToBottomRight(winKMonitor::instance());
    return false;
}

// True means quitting may go on: there is no editor, it is not visible, or it agreed to close.
// close() returns false when the editor refuses its close event, and that is what stops the
// caller. The Quit item and closeEvent both ask here.
bool winMain::closeEditorBeforeQuit()
{
    QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing();
    return !editor || !editor->isVisible() || editor->close();
}

void winMain::closeEvent(QCloseEvent *event)
{
    // Closing this window quits the program: the editor's unsaved changes are asked about
    // first, while this window still stands.
    if (!modSetari::Setari.CloseToTray && !quitHook::quitIsUnattended() && !closeEditorBeforeQuit()) {
        // Ignoring the event keeps the window open, and Event_Close, which saves the position and
        // starts the quit, does not run.
        event->ignore();
        return;
    }
    event->accept();
    Event_Close();
}

void winMain::resizeEvent(QResizeEvent *event)
{
    fw::Window::resizeEvent(event);
    Event_Resizing();
    Event_Resized();
}

// Dropped text, and dropped files of the text types, are taken; nothing else.
void winMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && dropIsWanted(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void winMain::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData() && dropIsWanted(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void winMain::dropEvent(QDropEvent *event)
{
    if (!event->mimeData() || !dropIsWanted(*event->mimeData())) {
        event->ignore();
        return;
    }
    // Comes before the handler call, because it sets the action that dropAction() then reports.
    event->acceptProposedAction();
    Event_DropObject(*event->mimeData(), int(event->dropAction()));
}

// ---- MainWindowHost ------------------------------------------------------------------------------

void winMain::Show()
{
    // show() alone leaves a window that is already open behind others; raising and activating
    // bring it to the front.
    show();
    raise();
    activateWindow();
}

QString winMain::selectedCategoryText()
{
    return lstCategorii_->Cell(lstCategorii_->ListIndex(), 0);
}

int winMain::categoryListIndex()
{
    return lstCategorii_->ListIndex();
}

// A row outside the list means no selection: with 5 rows, 4 is selected while 5 or -2 becomes -1.
void winMain::setCategoryListIndex(int row)
{
    // A row remembered before a rebuild may be gone (the favourites row without a key).
    lstCategorii_->setListIndex(row >= 0 && row < lstCategorii_->ListCount() ? row : -1);
    // The caller goes on with the listing this selection makes (the snippet row to select
    // again): "All Categories" rebuilds and lists now, not after the caller is done.
    finishAllCategoriesChange();
}

// The details panel compares the id in this row with the loaded record before it copies or edits.
int winMain::snippetListIndex()
{
    return lstContinutFolder_->ListIndex();
}

// Checks the range as for the categories; a row remembered from a longer listing simply clears the
// selection.
void winMain::setSnippetListIndex(int row)
{
    lstContinutFolder_->setListIndex(row >= 0 && row < lstContinutFolder_->ListCount() ? row : -1);
}
