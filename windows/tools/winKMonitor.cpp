/*
 * Collects copied texts in a list window, of which one is open at a time. The clipboard's change
 * signal only sets a flag; the timer's pass reads the clipboard when the flag is set, looks the
 * text up among those known, and adds it to aArray, keys_ and the list. These three must grow
 * together, since a row finds its full text by position, one place after the row's own number
 * because of the seed entry. A double click takes that text to a new editor.
 */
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
#include <QHash>
#include <QHeaderView>
#include <QMimeData>
#include <QPointer>
#include <QStringView>

#include <algorithm>

namespace {

// The pointer turns null by itself when the window is destroyed, so after a close existing() gives
// nullptr and instance() makes a new window.
QPointer<winKMonitor> &current()
{
    static QPointer<winKMonitor> window;
    return window;
}

} // namespace

winKMonitor *winKMonitor::instance()
{
    if (!current()) {
        // Stored before Open() runs, so code called while the window opens already finds it
        // through existing().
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

    // Only a mark is set here. When several texts are copied between two ticks, the pass sees just
    // the last one.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { clipboardChanged_ = true; });

    timerMonitorClipboard->setPeriod(1500);
    timerMonitorClipboard->setMode(fw::Timer::ModeMultiple);
    connect(timerMonitorClipboard, &fw::Timer::Action, this, [this] { timerMonitorClipboard_Action(); });
}

winKMonitor::~winKMonitor() = default;

void winKMonitor::Event_Open()
{
    modAlwaysOnTop::OnTop(this, modSetari::Setari.AlwaysOnTop);
    // The seed takes entry 0 of both lists and gets no row, which is why row 0 belongs to entry 1.
    remember(QStringLiteral("kolvane"));
}

winKMonitor::TextKey winKMonitor::keyOf(const QString &text)
{
    // Folded piece by piece: a large text is never copied whole to be hashed.
    constexpr qsizetype kPiece = 65536;
    size_t hash = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kPiece, text.size() - at);
        // A piece that would end on the first half of a surrogate pair takes the second half too,
        // since half a pair cannot be case folded. With a pair at 65535 and 65536 the first piece
        // is 65537 units long.
        if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
            ++length;
        const QString folded = text.mid(at, length).toCaseFolded();
        // Each piece is hashed with the result so far as its seed, so the final value depends on
        // all pieces and their order.
        hash = qHashBits(folded.constData(), size_t(folded.size()) * sizeof(QChar), hash);
        at += length;
    }
    return {text.size(), hash};
}

// Adds to both lists at once, so that entry i of keys_ always describes entry i of aArray.
void winKMonitor::remember(const QString &text)
{
    aArray.append(text);
    keys_.append(keyOf(text));
}

QString winKMonitor::rowText(const QString &text)
{
    constexpr int kLines = 3;
    constexpr qsizetype kLineChars = 200;
    QString row;
    qsizetype at = 0;
    for (int line = 0; line < kLines && at < text.size(); ++line) {
        // The line is scanned to its real end even when less is shown: of a line of 500 characters
        // 200 appear, and the next line starts after all 500.
        qsizetype end = at;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        qsizetype shown = std::min(end - at, kLineChars);
        // A cut between the halves of a surrogate pair moves back by one, so such a line shows 199
        // characters.
        if (shown < end - at && text.at(at + shown - 1).isHighSurrogate())
            --shown;
        row += QStringView(text).mid(at, shown);
        if (end == text.size())
            break;
        // The line end as the text has it.
        const qsizetype next = text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? end + 2 : end + 1;
        // The line end after the last shown line is left out, or the row would end in an empty
        // line: "a\nb\nc\nd" gives "a\nb\nc".
        if (line + 1 < kLines)
            row += QStringView(text).mid(end, next - end);
        at = next;
    }
    return row;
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
    // Unchanged since the last look: nothing new can be there.
    if (!clipboardChanged_)
        return;
    // Cleared before the read, so a clipboard without text is not looked at again until it
    // changes.
    clipboardChanged_ = false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString t = data->text();
    const TextKey key = keyOf(t);
    // The search starts at the seed, so copying "Kolvane" adds no row. The characters are compared
    // only when length and hash agree, because different texts can share a hash.
    for (qsizetype i = 0; i < keys_.size(); ++i) {
        if (keys_.at(i) == key && aArray.at(i).compare(t, Qt::CaseInsensitive) == 0)
            return;
    }
    remember(t);
    lstContinutFolder->addTopLevelItem(new QTreeWidgetItem(QStringList{rowText(t)}));
}

void winKMonitor::lstContinutFolder_DoubleClick()
{
    // Row 0 reads entry 1. Without a selected row the bounds check leaves the text empty.
    const int row = lstContinutFolder->ListIndex();
    // The row shows the start of the text; the editor gets all of it.
    const QString text = row >= 0 && row + 1 < aArray.size() ? aArray.at(row + 1) : QString();
    // Does nothing while an editor is open.
    winNewEditSnippet::openEditor(false, [&text](winNewEditSnippet &editor) { editor.setCode(text); });
}
