/*
 * Runs a completion list from the first request for its rows to the window's deletion. Showing it
 * asks for completions, fills and sizes the list, and only then places the window, because the
 * placement needs the final height. After that an event filter on the list and its viewport turns
 * keys, clicks and focus loss into calls that end in cancel or submit. Those two share the
 * optionSubmitted flag, so one outcome is sent, and a timer then closes the window.
 */
#include "editor/syntax/SuggestionWindow.h"

#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/syntax/AutocompleteOptions.h"
#include "framework/Convert.h"
#include "framework/CooperativeThread.h"
#include "framework/Desktop.h"
#include "framework/Keys.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>

namespace {

// Rows of one fixed height, whatever the font asks for.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The fixed height is what lets loadSuggestions compute the window's height from the row count
    // alone.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), SuggestionWindow::kRowHeight};
    }
};

// The usable area of screen 0; none when there is no screen.
std::optional<QRect> mainScreen()
{
    const QList<QRect> screens = fw::desktop().availableScreens();
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first();
}

QString toQString(const std::u32string &text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

} // namespace

SuggestionWindow::SuggestionWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), optionList(new QListWidget(this))
{
    // Closing also deletes the window, so a pointer to it must not be used after Timer1 has fired.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    setMinimumSize(kMinimumSize, kMinimumSize);
    resize(kDesignWidth, kDesignHeight);

    optionList->setGeometry(0, 0, kDesignWidth, kDesignHeight);
    optionList->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    optionList->setItemDelegate(new FixedRowDelegate(optionList));
    optionList->setUniformItemSizes(true);
    optionList->setSelectionMode(QAbstractItemView::SingleSelection);
    optionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    optionList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    optionList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    optionList->setDragEnabled(false);
    optionList->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Keys and focus changes arrive at the list itself but mouse presses at its viewport, so both
    // need the filter.
    optionList->installEventFilter(this);
    optionList->viewport()->installEventFilter(this);

    Timer1.setInterval(kCloseDelayMs);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &SuggestionWindow::Timer1_Action);
}

void SuggestionWindow::show(int32_t x, int32_t y)
{
    const auto options = askForOptions();
    if (!options)
        return;
    loadSuggestions(options->Options);
    int32_t top = y;
    if (const auto screen = mainScreen()) {
        // With a screen bottom at 1080, a window 300 high asked for at 1000 would end at 1300, so
        // it moves up to 780.
        const int32_t bottom = screen->y() + screen->height();
        if (bottom < top + height())
            top = bottom - height();
    }
    move(x, top);
    QWidget::show();
    activateWindow();
    optionList->setFocus(Qt::ActiveWindowFocusReason);
}

void SuggestionWindow::loadSuggestions(const std::vector<std::u32string> &options)
{
    optionList->clear();
    // Measured in the window's own font, which is no smaller than the list's.
    const QFontMetricsF metrics(font());
    for (const std::u32string &option : options) {
        const QString text = toQString(option);
        optionList->addItem(text);
        const double pixels = metrics.horizontalAdvance(text);
        // A text of 150 pixels in a window 120 wide makes it 160; a later one of 155 still fits
        // and changes nothing.
        if (width() < pixels)
            resize(fw::toInt32(pixels + 10), height());
        fw::Yield();
    }
    // Selecting a row at once lets Return or Tab choose the first completion without an arrow key.
    if (optionList->count() > 0)
        optionList->setCurrentRow(0);
    // Ten rows give 144 pixels. Four or fewer give at most 60, which the minimum size raises to
    // 64.
    int32_t rows = optionList->count() * kRowHeight + 4;
    if (const auto screen = mainScreen())
        rows = std::min(rows, fw::toInt32(screen->height() / 2.0));
    resize(width(), rows);
}

void SuggestionWindow::cancel(bool byKey)
{
    if (optionSubmitted)
        return;
    // Set before sending: the receiver runs inside send and may take the focus away, which calls
    // cancel again and must find the decision made.
    optionSubmitted = true;
    send(kCancelled, byKey);
    StartTimer();
}

void SuggestionWindow::submit(const std::u32string &text)
{
    if (optionSubmitted)
        return;
    optionSubmitted = true;
    std::u32string chosen = text;
    // The keyboard path passes an empty text and relies on the selection; a click passes its row's
    // text.
    if (chosen.empty()) {
        const QList<QListWidgetItem *> selected = optionList->selectedItems();
        if (!selected.isEmpty())
            chosen = selected.first()->text().toStdU32String();
    }
    send(kOptionChosen, chosen);
    StartTimer();
}

void SuggestionWindow::StartTimer()
{
    Timer1.start();
}

bool SuggestionWindow::optionList_CellClick(int32_t row, int32_t, int32_t, int32_t)
{
    if (QListWidgetItem *item = optionList->item(row))
        submit(item->text().toStdU32String());
    // False lets the press go on to the list, which updates its own selection.
    return false;
}

bool SuggestionWindow::optionList_KeyDown(const QString &key)
{
    switch (key.isEmpty() ? 0 : key.at(0).unicode()) {
    case 27:
    case 8:
    case 127:
        cancel(true);
        return true;
    case 9:
    case 13:
    case 3:
    case 32:
        submit({});
        return true;
    case 28:
    case 29:
    case 30:
    case 31:
        return false;
    default: break;
    }
    // The key goes out before the new request, so the editor can answer with completions that take
    // it into account.
    send(kKeyTyped, key);
    const auto options = askForOptions();
    if (!options) {
        cancel(true);
        return true;
    }
    // Only the size follows the new list; the window keeps the position show gave it.
    loadSuggestions(options->Options);
    if (optionList->count() == 0)
        cancel(true);
    return true;
}

void SuggestionWindow::optionList_LostFocus()
{
    cancel(false);
}

void SuggestionWindow::Timer1_Action()
{
    close();
}

bool SuggestionWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == optionList) {
        if (event->type() == QEvent::KeyPress) {
            const QString key = fw::keyString(*static_cast<QKeyEvent *>(event));
            // A modifier alone types nothing: the list may have it.
            return !key.isEmpty() && optionList_KeyDown(key);
        }
        if (event->type() == QEvent::FocusOut)
            optionList_LostFocus();
    } else if (watched == optionList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint point = mouse->position().toPoint();
        const QModelIndex index = optionList->indexAt(point);
        // A press below the last row has no valid index and chooses nothing.
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            const QPoint inCell = point - optionList->visualRect(index).topLeft();
            return optionList_CellClick(index.row(), index.column(), inCell.x(), inCell.y());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SuggestionWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the list filling the window, so loadSuggestions has to resize only the window.
    optionList->setGeometry(rect());
}

std::shared_ptr<Message> SuggestionWindow::send(int code, const fw::Variant &argument)
{
    auto msg = std::make_shared<Message>(fw::Variant(this), fw::Variant(this));
    msg->AddInfo(1, code);
    // A request has no argument and leaves entry 2 unset.
    if (!argument.isNil())
        msg->AddInfo(2, argument);
    MessageCenter::sendMessage(msg);
    return msg;
}

std::shared_ptr<AutocompleteOptions> SuggestionWindow::askForOptions()
{
    // The answer is read from the very message that was sent, which works because the receiver has
    // filled entry 3 by the time send returns.
    return send(kOptionsRequest)->Info(3).toShared<AutocompleteOptions>();
}
