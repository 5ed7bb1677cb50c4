// The main window's frame: building the controls, opening, closing, resizing, the details
// panel toggle, the active edges timer and the hot-key dispatch.

#include "windows/main/winMain.h"

#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/FolderPath.h"
#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/IntelliButton.h"
#include "controls/IntelliCanvas.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/Canvas.h"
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

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QStackedWidget>

namespace {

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

winMain::winMain()
    : fw::Window(nullptr), mainMenuBar_(new mainMenuBar(this)), lstContinutFolder_(new SnippetListbox(this)),
      lstCategorii_(new KListbox(this)), pagePanelCodeEditor_(new QStackedWidget(this)), cK_(nullptr),
      SnippetDetails_(nullptr), ExtraInfoButton_(nullptr), winHotKeys_(nullptr), SplitterVertical_(nullptr),
      cmbSyntaxHighlight_(nullptr), Snipplr_(nullptr), ActiveEdgesTimer_(nullptr), topBar_(nullptr),
      frameSearch_(nullptr), canvasSearchIcon_(nullptr), txtSearchField_(nullptr), Logo_Canvas_(nullptr),
      facebook_Canvas_(nullptr), twitter_Canvas_(nullptr), uservoice_Canvas_(nullptr),
      SplitterHorizontal_(nullptr)
{
    current = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kolvane"));
    setMenuBar(mainMenuBar_);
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

    cmbSyntaxHighlight_->setVisible(false);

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

void winMain::connectFrameEvents()
{
    connect(cK_, &CustomScrollableEditField::Open, this, &winMain::cK_Open);
    connect(ExtraInfoButton_, &IntelliButton::Action, this, &winMain::ExtraInfoButton_Action);
    connect(ActiveEdgesTimer_, &fw::Timer::Action, this, &winMain::ActiveEdgesTimer_Action);
    winHotKeys_->HotKeyPressed = [this](qint32 identifier, const QString &keys) {
        return winHotKeys_HotKeyPressed(identifier, keys);
    };
}

void winMain::Event_Open()
{
    EasyPrefs::GetPrefWindow(QStringLiteral("mainPos"), this);
    modSetari::dbFolder = folderPath::fromLocation(modSetari::Setari.LocatieDB());
    modBazaDeDate::DBInit(modSetari::dbFolder);
    const AppVersion::Numbers &version = AppVersion::current();
    if (version.stage == AppVersion::Beta)
        setWindowTitle(windowTitle() + QStringLiteral(" Beta %1.%2.%3").arg(version.major).arg(version.minor).arg(version.nonRelease));
    RefreshCategorii();
    if (lstCategorii_->ListCount() > 0)
        lstCategorii_->setListIndex(0);
    mSnippet::LoadSnippets(lstContinutFolder_);
    setAcceptDrops(true);
    if (!modSetari::Setari.InfoPanelExpanded)
        ExpandMinimizeSnippetPanelInfo();
    modExtra::CheckForUpdates();
}

void winMain::Event_Close()
{
    EasyPrefs::SetPrefWindow(QStringLiteral("mainPos"), this);
    if (!modSetari::Setari.CloseToTray)
        quitHook::quitProgram();
}

void winMain::Event_Resized()
{
}

void winMain::Event_Resizing()
{
}

void winMain::Event_EnableMenuItems()
{
}

void winMain::cK_Open()
{
}

void winMain::ExtraInfoButton_Action()
{
    ExpandMinimizeSnippetPanelInfo();
}

void winMain::ExpandMinimizeSnippetPanelInfo()
{
}

void winMain::ActiveEdgesTimer_Action()
{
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
        modExtra::SetPos(winKSearch::instance(), mouse.y(), mouse.x() + 20, 209, 352);
    }
    if (identifier == modHK::HK_KMonitor)
        modExtra::WindowToBottomRight(winKMonitor::instance());
    return false;
}

void winMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    Event_Close();
}

void winMain::resizeEvent(QResizeEvent *event)
{
    fw::Window::resizeEvent(event);
    Event_Resizing();
    Event_Resized();
}

void winMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && dropIsWanted(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void winMain::dropEvent(QDropEvent *event)
{
    if (event->mimeData())
        Event_DropObject(*event->mimeData(), int(event->dropAction()));
    event->acceptProposedAction();
}

// ---- MainWindowHost ------------------------------------------------------------------------------

void winMain::Show()
{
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

void winMain::setCategoryListIndex(int row)
{
    lstCategorii_->setListIndex(row);
}

int winMain::snippetListIndex()
{
    return lstContinutFolder_->ListIndex();
}

void winMain::setSnippetListIndex(int row)
{
    lstContinutFolder_->setListIndex(row);
}
