#include "windows/tools/winKMonitor.h"

#include "app/modAlwaysOnTop.h"
#include "app/modSetari.h"
#include "controls/KListbox.h"
#include "framework/Desktop.h"
#include "framework/EventDispatch.h"
#include "framework/Timer.h"
#include "windows/editing/winNewEditSnippet.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPointer>

namespace {

QPointer<winKMonitor> &current()
{
    static QPointer<winKMonitor> window;
    return window;
}

} // namespace

winKMonitor *winKMonitor::instance()
{
    if (!current()) {
        current() = new winKMonitor;
        current()->Open();
        current()->show();
    }
    return current();
}

winKMonitor *winKMonitor::existing()
{
    return current();
}

winKMonitor::winKMonitor()
    : fw::Window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      lstContinutFolder(new KListbox(this)),
      timerMonitorClipboard(new fw::Timer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Clipboard Monitor Utility"));
    setMinimumSize(209, 233);
    setMaximumSize(500, QWIDGETSIZE_MAX);
    resize(282, 352);
    const QSize screen = fw::desktop().mainScreenSize();
    move(fw::desktop().mainScreenOrigin() + QPoint((screen.width() - width()) / 2, (screen.height() - height()) / 2));

    controls().add(lstContinutFolder, QStringLiteral("lstContinutFolder"), {0, 0, 282, 352},
                   fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);
    controls().add(timerMonitorClipboard, QStringLiteral("timerMonitorClipboard"));

    KListbox &l = *lstContinutFolder;
    l.setColumnCount(1);
    l.setHeaderHidden(true);
    l.setRootIsDecorated(false);
    l.setSelectionMode(QAbstractItemView::SingleSelection);
    l.setRowHeight(50);
    l.setTextSize(12);
    l.setTextFont(QStringLiteral("System"));
    l.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    l.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l.setFrameShape(QFrame::NoFrame);
    l.setAttribute(Qt::WA_MacShowFocusRect, false);
    l.setDragEnabled(false);
    l.Theme = 20;
    l.BGPlainColor = 0xEDEDED;
    l.ColorText = true;
    l.TextColor = 0x000000;
    l.TextColorSelected = 0xFFFFFF;
    l.TextMargin = 5;
    l.OverrideSelectedColors = true;
    l.SelectedRowColor1 = 0x2C56CE;
    l.SelectedRowColor2 = 0x3875D7;
    l.SelectedGradient = false;
    l.RowBorderAllways = true;
    l.RowBorderTop = 0xDDDDDD;
    l.RowBorderBottom = 0xDDDDDD;
    l.TopBorderRowVisible = false;
    l.BotBorderRowVisible = true;
    l.RowBorderSelected = false;
    // A double click anywhere in the list counts, on a row or below the last one.
    l.viewport()->installEventFilter(this);

    timerMonitorClipboard->setPeriod(1500);
    timerMonitorClipboard->setMode(fw::Timer::ModeMultiple);
    connect(timerMonitorClipboard, &fw::Timer::Action, this, [this] { timerMonitorClipboard_Action(); });
}

winKMonitor::~winKMonitor() = default;

void winKMonitor::Event_Open()
{
    modAlwaysOnTop::OnTop(this, modSetari::Setari.AlwaysOnTop);
    aArray.append(QStringLiteral("kolvane"));
}

bool winKMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstContinutFolder->viewport() && event->type() == QEvent::MouseButtonDblClick)
        fw::dispatch([this] { lstContinutFolder_DoubleClick(); });
    return fw::Window::eventFilter(watched, event);
}

void winKMonitor::timerMonitorClipboard_Action()
{
    // A pass holds no yield point and runs on the GUI thread, so each tick makes exactly one
    // whole pass and the list and aArray need no lock.
    metMonitorClipboard();
}

void winKMonitor::metMonitorClipboard()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString t = data->text();
    if (aArray.contains(t, Qt::CaseInsensitive))
        return;
    aArray.append(t);
    lstContinutFolder->addTopLevelItem(new QTreeWidgetItem(QStringList{t}));
}

void winKMonitor::lstContinutFolder_DoubleClick()
{
    const int row = lstContinutFolder->ListIndex();
    const QString text = row >= 0 ? lstContinutFolder->Cell(row, 0) : QString();
    // Does nothing while an editor is open.
    winNewEditSnippet::openEditor(false, [&text](winNewEditSnippet &editor) { editor.setCode(text); });
}
