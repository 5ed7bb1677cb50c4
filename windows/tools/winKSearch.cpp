/*
 * Lists snippet titles, all of them or those matching the typed text, and loads the content of the
 * row pressed. LoadSnipps fills the list when it opens and again on Escape; every other key
 * released in the field runs PerformSearch. Both write their rows through TitleRows, which keeps
 * the snippet's id in the row. A mouse press on a row reads that id and stores id, title and
 * content in the window, and copying, mailing and dragging work from this stored copy. The
 * statements go through the shared modBazaDeDate::sql and rs, so a record set is to be read before
 * the next select replaces it.
 */
#include "windows/tools/winKSearch.h"

#include "app/EasyPrefs.h"
#include "app/MainWindowHost.h"
#include "app/QuitHook.h"
#include "app/SnippetList.h"
#include "app/mSnippet.h"
#include "app/modAlwaysOnTop.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/IntelliCanvas.h"
#include "controls/KListbox.h"
#include "framework/Canvas.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "framework/Keys.h"
#include "framework/Menus.h"
#include "framework/SpecialFolders.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace {

const QString kTitle = QStringLiteral("Houston we have a problem...");
// closeEvent saves the window's placement under this key and Event_Open reads it back, so both
// must use the same one.
const QString kPrefKey = QStringLiteral("advSearch");

// Becomes null when the closed window is destroyed, which lets instance() make a new one.
QPointer<winKSearch> &current()
{
    static QPointer<winKSearch> window;
    return window;
}

// The search list: a themed list of bold titles whose rows drag out as the text the window
// gives them.
class SearchList : public KListbox {
public:
    using KListbox::KListbox;
    // Fills the drag's data for a row and returns whether the drag may start. The window sets it
    // in its constructor.
    std::function<bool(QMimeData *drag, int row)> DragRow;

protected:
    bool Event_CellTextPaint(fw::Graphics &g, int32_t row, int32_t column, int32_t x, int32_t y) override
    {
        // Has to be set before the base class's handler runs, so that the handler finds it on.
        g.Bold = true;
        return KListbox::Event_CellTextPaint(g, row, column, x, y);
    }

    // Qt asks for this data when a drag begins, and a null result means no drag. The caller owns
    // the object returned, so a refused one is deleted here. go starts as false, so the drag is
    // also refused when the handler gives no answer.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        auto *drag = new QMimeData;
        bool go = false;
        fw::dispatch([&] { go = fw::raise(DragRow, drag, items.isEmpty() ? -1 : rowOf(items.first())); });
        if (!go) {
            delete drag;
            return nullptr;
        }
        return drag;
    }
};

// The search fills the one-column list through the listing's row interface: the title is the
// row's text and the id its tag.
class TitleRows : public SnippetList {
public:
    // The list is only borrowed: it must outlive this object, which the callers make on the stack
    // for one filling.
    explicit TitleRows(KListbox *list) : list_(list) {}
    void clear() override { list_->clear(); }
    void addRow(const QString &snipID, const QString &title, const QString &) override
    {
        // Constructing the item with the list as parent appends it and hands it over to the list,
        // so no separate add call is needed.
        auto *item = new QTreeWidgetItem(list_, QStringList{title});
        // lstContinutFolder_CellClick reads the id back from this same role. An id that is no
        // number would be stored as 0.
        item->setData(0, Qt::UserRole, QVariant(snipID.toInt()));
    }
    int rowCount() const override { return list_->ListCount(); }
    QString cell(int row, int column) const override { return list_->Cell(row, column); }

private:
    KListbox *list_;
};

using modBazaDeDate::connection;

using modBazaDeDate::errorText;

// Runs modBazaDeDate::sql; a select that gives no record set is the nil-object error the
// program relies on.
RecordSet &runSelect(Database &db, const QVariantList &params = {})
{
    // The result is kept in the shared rs and the caller gets a reference into it, which holds
    // only until rs is assigned again.
    modBazaDeDate::rs = db.select(modBazaDeDate::sql, params);
    if (!modBazaDeDate::rs)
        throw fw::NilObjectException(QStringLiteral("The select gave no record set: ") + db.errorMessage());
    return *modBazaDeDate::rs;
}

// Every line end (CR, LF or CR LF) as LF.
QString withLineFeeds(QString text)
{
    // The pairs must go first. With the single CR replaced first, "a\r\nb" would become "a\n\nb",
    // one line end too many.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void paintSearchIcon(QPainter *g, const QSize &size)
{
    // Loaded once, at the first paint, and reused after that. When the picture cannot be loaded
    // nothing is drawn.
    static const QImage icon(fw::resourceFile(QStringLiteral("searchIcon_16.png")));
    if (!icon.isNull())
        g->drawImage(QRect(QPoint(0, 0), size), icon);
}

} // namespace

winKSearch *winKSearch::instance()
{
    if (!current()) {
        // Stored before Open(), so that code running during the opening finds this window and does
        // not make a second one.
        current() = new winKSearch;
        current()->Open();
        current()->show();
    }
    return current();
}

winKSearch *winKSearch::existing()
{
    return current();
}

winKSearch::winKSearch()
    : fw::Window(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint),
      frameSearch(new IntelliCanvas(this)),
      txtSearchField(new QLineEdit(frameSearch)),
      canvasSearchIcon(new fw::Canvas(frameSearch)),
      lstContinutFolder(new SearchList(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Advanced Search"));
    resize(292, 349);
    setMinimumSize(209, 233);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xED, 0xED, 0xED));
    setPalette(background);

    controls().add(frameSearch, QStringLiteral("frameSearch"), {0, 0, 292, 50},
                   fw::LockLeft | fw::LockTop | fw::LockRight);
    controls().add(txtSearchField, QStringLiteral("txtSearchField"), {20, 15, 244, 22},
                   fw::LockLeft | fw::LockTop | fw::LockRight);
    controls().add(canvasSearchIcon, QStringLiteral("canvasSearchIcon"), {269, 18, 16, 16},
                   fw::LockTop | fw::LockRight);
    controls().add(lstContinutFolder, QStringLiteral("lstContinutFolder"), {0, 53, 292, 296},
                   fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);

    frameSearch->Theme = 10;
    frameSearch->Gradient = false;
    frameSearch->BackColor1 = 0xEDEDED;
    frameSearch->BorderColor = 0xDCDDDD;
    frameSearch->BottomBorder = true;

    txtSearchField->setPlaceholderText(QStringLiteral("Find a snippet"));
    // The field's key releases reach the window through this filter; eventFilter turns them into
    // searches.
    txtSearchField->installEventFilter(this);

    canvasSearchIcon->setFocusPolicy(Qt::NoFocus);
    connect(canvasSearchIcon, &fw::Canvas::Paint, this,
            [this](QPainter *g) { paintSearchIcon(g, canvasSearchIcon->size()); });

    // The cast holds because the initializer above creates a SearchList. It is needed to reach
    // DragRow.
    auto *list = static_cast<SearchList *>(lstContinutFolder);
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setRowHeight(50);
    list->setTextFont(QStringLiteral("System"));
    list->setTextSize(12);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setFrameShape(QFrame::NoFrame);
    list->setAttribute(Qt::WA_MacShowFocusRect, false);
    list->setDragEnabled(true);
    // Rows can be dragged out, but nothing can be dropped on the list.
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->Theme = 20;
    list->BGPlainColor = 0xEDEDED;
    list->ColorText = true;
    list->TextColor = 0x000000;
    list->TextColorSelected = 0xFFFFFF;
    list->TextMargin = 5;
    list->OverrideSelectedColors = true;
    list->SelectedRowColor1 = 0x2C56CE;
    list->SelectedRowColor2 = 0x3875D7;
    list->SelectedGradient = false;
    list->RowBorderAllways = true;
    list->RowBorderTop = 0xDDDDDD;
    list->RowBorderBottom = 0xDDDDDD;
    list->TopBorderRowVisible = false;
    list->BotBorderRowVisible = true;
    list->RowBorderSelected = false;
    list->DragRow = [this](QMimeData *drag, int row) { return lstContinutFolder_DragRow(drag, row); };
    // Mouse events of a scrolling view arrive at its viewport, so a filter on the list itself
    // would miss the presses.
    list->viewport()->installEventFilter(this);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates, hence the viewport, not the list, maps it to the
    // screen.
    connect(list, &QWidget::customContextMenuRequested, this, fw::guard([this](const QPoint &at) {
                fw::showContextualMenu(
                    lstContinutFolder, lstContinutFolder->viewport()->mapToGlobal(at),
                    [this](QMenu *base, int x, int y) { return lstContinutFolder_ConstructContextualMenu(base, x, y); },
                    [this](QAction *item) { return lstContinutFolder_ContextualMenuAction(item); });
            }));
    // The list fills itself when it opens, before the window's own Open.
    connect(list, &KListbox::Open, this, fw::guard([this] { LoadSnipps(); }));
}

winKSearch::~winKSearch() = default;

void winKSearch::Event_Open()
{
    modAlwaysOnTop::OnTop(this, modSetari::Setari.AlwaysOnTop);
    // The main window may not exist; the placement is then read with nullptr in its place.
    MainWindowHost *main = MainWindowHost::existing();
    EasyPrefs::GetPrefWindow(kPrefKey, this, main ? main->widget() : nullptr);
    txtSearchField->setFocus();
}

void winKSearch::closeEvent(QCloseEvent *event)
{
    // Saved while the window still exists: accepting the close leads to its destruction.
    EasyPrefs::SetPrefWindow(kPrefKey, this);
    event->accept();
}

bool winKSearch::eventFilter(QObject *watched, QEvent *event)
{
    // The release is used, not the press, because by then the field's text already contains the
    // typed character. The event still goes on to the field.
    if (watched == txtSearchField && event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        fw::dispatch([&] { txtSearchField_KeyUp(fw::keyString(*key)); });
    } else if (watched == lstContinutFolder->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Any button: a right press selects the row its menu then acts on, so it loads it too.
        const auto *press = static_cast<QMouseEvent *>(event);
        // A filter runs before the widget handles the event, so the row's content is already
        // loaded when the list selects the row or starts a drag from it. Positions are relative to
        // the viewport, as itemAt and columnAt expect.
        const QPoint at = press->position().toPoint();
        const int row = lstContinutFolder->rowOf(lstContinutFolder->itemAt(at));
        const int column = lstContinutFolder->columnAt(at.x());
        // A press that hits no row changes nothing: the content loaded last stays in use.
        if (row >= 0)
            fw::dispatch([&] { lstContinutFolder_CellClick(row, column, at.x(), at.y()); });
    }
    return fw::Window::eventFilter(watched, event);
}

// Fills the list with every snippet. The window is of no use without the database, so a failed
// connection ends the program, whereas PerformSearch only reports it and returns.
void winKSearch::LoadSnipps()
{
    Database &db = connection();
    if (!db.connect()) {
        // Already quitting over a failure that was reported (a locked file): once is enough.
        if (!quitHook::quitRequested())
            modExtra::MsgBoxExtra(errorText(db), QString(), 2, kTitle);
        quitHook::quitProgram();
        return;
    }
    // Cleared only once the connection stands. If the select then fails, runSelect throws and the
    // list stays empty.
    lstContinutFolder->clear();
    // With SortType set the snippets accessed last come first; otherwise they are sorted by name
    // from A on.
    modBazaDeDate::sql = modSetari::Setari.SortType
        ? QStringLiteral("SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.DateLastAccess FROM tblSnippets "
                         "ORDER BY tblSnippets.DateLastAccess DESC")
        : QStringLiteral("SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.DateLastAccess FROM tblSnippets "
                         "ORDER BY tblSnippets.Name ASC");
    RecordSet &rows = runSelect(db);
    TitleRows titles(lstContinutFolder);
    while (!rows.eof()) {
        titles.addRow(QString::number(rows.field(QStringLiteral("SnipID")).integerValue()),
                      modBazaDeDate::metLoadSAFESQL(rows.field(QStringLiteral("Name")).stringValue()), QString());
        rows.moveNext();
    }
}

// Replaces the list's rows with the snippets that match the text. The content loaded from an
// earlier row is not touched, so it can belong to a snippet that is no longer listed.
void winKSearch::PerformSearch(const QString &text)
{
    Database &db = connection();
    if (!db.connect()) {
        // The list keeps what it showed.
        if (!quitHook::quitRequested())
            modExtra::MsgBoxExtra(errorText(db), QString(), 1, kTitle);
        return;
    }
    TitleRows titles(lstContinutFolder);
    titles.clear();
    QVariantList params;
    // The statement and its params are made together and must be passed on together, as the values
    // belong to that statement's placeholders.
    modBazaDeDate::sql = mSnippet::searchStatement(0, text, true, params);
    // Calls select directly and not through runSelect, so that a failing statement ends in the
    // message below and not in an exception.
    modBazaDeDate::rs = db.select(modBazaDeDate::sql, params);
    if (!modBazaDeDate::rs || db.error()) {
        // A failing statement is told in a plain message; the list stays empty.
        fw::MessageDialog failed;
        failed.message = errorText(db);
        fw::dialogs().showMessage(failed);
        return;
    }
    RecordSet &rows = *modBazaDeDate::rs;
    while (!rows.eof()) {
        titles.addRow(QString::number(rows.field(QStringLiteral("SnipID")).integerValue()),
                      modBazaDeDate::metLoadSAFESQL(rows.field(QStringLiteral("Name")).stringValue()), QString());
        rows.moveNext();
    }
}

void winKSearch::GetSnipContent(const QString &id)
{
    Database &db = connection();
    if (!db.connect()) {
        // The message appears only when the database holds an error to report; otherwise the
        // method returns silently and the earlier content stays.
        if (db.error())
            modExtra::MsgBoxExtra(errorText(db), QString(), 1, kTitle);
        return;
    }
    modBazaDeDate::sql = QStringLiteral("SELECT tblSnippets.Content FROM tblSnippets WHERE tblSnippets.SnipID = ?");
    // The id is bound as a number to the placeholder and never becomes part of the statement's
    // text.
    RecordSet &rows = runSelect(db, {QVariant(id.toLongLong())});
    // Deleted elsewhere since the list was filled: keep what was loaded before.
    if (rows.eof())
        return;
    pContinutSnippet_ = modBazaDeDate::metLoadSAFESQL(rows.field(QStringLiteral("Content")).stringValue());
    // Reached only when the snippet was found, so a row deleted meanwhile leaves the clipboard
    // alone as well.
    if (modSetari::Setari.AutoClipboard)
        modBazaDeDate::CopySnippetToClipboard(id.toInt());
}

void winKSearch::txtSearchField_KeyUp(const QString &key)
{
    // 27 is the character code of Escape. The check for an empty key comes first because at(0)
    // needs at least one character.
    if (!key.isEmpty() && key.at(0).unicode() == 27) {
        txtSearchField->setText(QString());
        // Setting the text from code causes no key release, so the full list has to be loaded
        // explicitly.
        LoadSnipps();
        return;
    }
    // Runs for every other key, also for one that left the text as it was, such as an arrow key.
    PerformSearch(txtSearchField->text());
}

// Makes the row the current snippet for the menu and for dragging. Only the row number is used,
// and the filter that calls this ignores the result.
bool winKSearch::lstContinutFolder_CellClick(int row, int, int, int)
{
    const QTreeWidgetItem *item = lstContinutFolder->rowItem(row);
    if (!item)
        return false;
    // The id was stored by TitleRows::addRow. It has to be set before GetSnipContent is called
    // with it.
    idSnippetSelectat_ = QString::number(item->data(0, Qt::UserRole).toInt());
    titleSnippetSelectat_ = item->text(0);
    GetSnipContent(idSnippetSelectat_);
    return false;
}

bool winKSearch::lstContinutFolder_ConstructContextualMenu(QMenu *base, int, int)
{
    // An empty cell means that there is no titled row to act on, and false is returned before any
    // item is added.
    if (lstContinutFolder->Cell(lstContinutFolder->ListIndex(), 0).isEmpty())
        return false;
    fw::addMenuItem(base, QStringLiteral("Copy"), QStringLiteral("Copy to Clipboard"));
    fw::addMenuItem(base, QStringLiteral("Mail"), QStringLiteral("Email this snippet"));
    return true;
}

bool winKSearch::lstContinutFolder_ContextualMenuAction(QAction *item)
{
    // Items are told apart by the names given to them when the menu was built, so the captions can
    // change freely. A null item yields an empty name, which matches neither branch.
    const QString name = item ? item->objectName() : QString();
    if (name.compare(QLatin1String("Copy"), Qt::CaseInsensitive) == 0) {
        QGuiApplication::clipboard()->setText(withLineFeeds(pContinutSnippet_));
        return true;
    }
    if (name.compare(QLatin1String("Mail"), Qt::CaseInsensitive) == 0) {
        // Subject and body both come from the row last clicked, each percent-encoded whole so
        // that nothing in them ("&cc=", "#") adds to or cuts the link.
        const QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("Check out this snippet: ") + titleSnippetSelectat_);
        // Line ends are made uniform before encoding, so each one travels as a single %0A.
        const QByteArray body = QUrl::toPercentEncoding(withLineFeeds(pContinutSnippet_));
        // Both parts are already encoded, so the link is taken as it stands: a title "A&B" arrives
        // in it as "A%26B", and its "&" does not start a new field.
        fw::desktop().openUrl(QUrl::fromEncoded("mailto:?subject=" + subject + "&body=" + body, QUrl::StrictMode));
        return true;
    }
    return false;
}

// The row number is not needed, since the press that began the drag has already loaded that row's
// content. The text keeps its stored line ends, unlike the copied and the mailed text.
bool winKSearch::lstContinutFolder_DragRow(QMimeData *drag, int)
{
    drag->setText(pContinutSnippet_);
    return true;
}
