// The snippet list's commands: its look, dragging a row, the context menu, double-click and
// keys.

#include "windows/main/winMain.h"

#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "framework/Desktop.h"
#include "framework/EventDispatch.h"
#include "framework/Keys.h"
#include "framework/Menus.h"
#include "controls/IntelliTextArea.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "online/Snipplr.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/ListControlEvents.h"
#include "windows/main/SnippetDrag.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>

namespace {

bool isCategory(const QString &text, const char *name)
{
    return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The list's events that the list control has no signal for: keys before the list's own
// handling, and the start of a row's drag.
class ListEvents : public ListControlEvents {
public:
    ListEvents(winMain *window, KListbox *list) : ListControlEvents(list), window_(window) {}

private:
    bool keyPressed(QKeyEvent &key) override
    {
        return window_->lstContinutFolder_KeyDown(winMain::listKeyString(key));
    }

    bool viewportEvent(QEvent &event) override
    {
        if (event.type() == QEvent::MouseButtonPress) {
            const auto &press = static_cast<QMouseEvent &>(event);
            pressAt_ = press.position().toPoint();
            int row = -1;
            int column = 0;
            pressedRow_ = press.button() == Qt::LeftButton && cellAt(pressAt_, row, column) ? row : -1;
            return false;
        }
        if (event.type() == QEvent::MouseMove && pressedRow_ >= 0) {
            const auto &move = static_cast<QMouseEvent &>(event);
            if (!(move.buttons() & Qt::LeftButton)) {
                pressedRow_ = -1;
                return false;
            }
            if ((move.position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
                return false;
            const int row = pressedRow_;
            pressedRow_ = -1;
            auto *data = new QMimeData;
            if (!window_->lstContinutFolder_DragRow(*data, row)) {
                delete data;
                return false;
            }
            auto *drag = new QDrag(list_);
            drag->setMimeData(data);
            drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
            return true;
        }
        if (event.type() == QEvent::MouseButtonRelease)
            pressedRow_ = -1;
        return false;
    }

    winMain *window_;
    QPoint pressAt_;
    int pressedRow_ = -1;
};

// True when the shown snippet (mSnippet::Snippet) is the list's selected row of a local
// category: a failed load leaves the record on an earlier row, which no command may touch.
bool shownSnippetIsSelected(winMain &w)
{
    if (isCategory(w.selectedCategoryText(), "Snipplr Favorites"))
        return false;
    SnippetListbox *list = w.lstContinutFolder();
    const QString selected = list->Cell(list->ListIndex(), 0);
    return !selected.isEmpty() && mSnippet::Snippet.SnipID > 0 && selected == QString::number(mSnippet::Snippet.SnipID);
}

void editShownSnippet(winMain &w)
{
    if (shownSnippetIsSelected(w))
        winNewEditSnippet::openEditor(true);
}

void deleteShownSnippet(winMain &w)
{
    if (!shownSnippetIsSelected(w))
        return;
    // The question is modal, and a quit meanwhile can close the window with its list.
    const QPointer<SnippetListbox> list = w.lstContinutFolder();
    const int row = list->ListIndex();
    if (!modBazaDeDate::DeleteSnippet(mSnippet::Snippet.SnipID) || !list)
        return;
    delete list->rowItem(row);
    // The row that took the deleted one's place (else the new last row) is selected and
    // shown; the list's own move of its current row selects nothing.
    const int count = list->ListCount();
    list->setListIndex(count == 0 ? -1 : std::min(row, count - 1));
}

void copyShownSnippet(winMain &w)
{
    if (shownSnippetIsSelected(w))
        modBazaDeDate::CopySnippetToClipboard(mSnippet::Snippet.SnipID);
}

void mailShownSnippet(winMain &w)
{
    if (!shownSnippetIsSelected(w))
        return;
    SnippetListbox *list = w.lstContinutFolder();
    const QString subject = QStringLiteral("Check out this snippet: ") + list->Cell(list->ListIndex(), 1);
    QString body = mSnippet::Snippet.Content;
    // The viewer holds the code the record left to it.
    if (const CustomEditField *viewer = w.cK() ? w.cK()->TheEditField() : nullptr;
        viewer && mSnippet::Snippet.CodeInViewer && viewer->TextGeneration() == mSnippet::Snippet.CodeInViewer)
        body = QString::fromStdU32String(viewer->Text());
    else if (mSnippet::Snippet.CodeInViewer && modBazaDeDate::KolvaneDB) {
        auto rows = modBazaDeDate::KolvaneDB->select(QStringLiteral("SELECT Content FROM tblSnippets WHERE SnipID = ?"),
                                                     {QVariant(qint64(mSnippet::Snippet.SnipID))});
        if (rows && !rows->eof())
            body = modBazaDeDate::mDeSanitizeSql(rows->field(QStringLiteral("Content")).stringValue());
    }
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Subject and body percent-encoded whole: an "&" or "=" in them stays text.
    const QByteArray link =
        "mailto:?subject=" + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    fw::desktop().openUrl(QUrl::fromEncoded(link, QUrl::StrictMode));
}

// A new-snippet editor filled from the service snippet last fetched; nothing is stored until
// the user saves there.
void saveSnipplrSnippetLocally(winMain &w)
{
    const strucSnipplr &s = mSnippet::SnipplrSnipet;
    QComboBox *shownSyntax = w.cmbSyntaxHighlight();
    const bool hasSyntax = shownSyntax->currentIndex() >= 0;
    const QString syntax = shownSyntax->currentText();
    winNewEditSnippet::openEditor(mSnippet::pSnippetEditMode, [&](winNewEditSnippet &editor) {
        editor.txtSnippetTitle->setText(s.title);
        if (hasSyntax)
            modExtra::PopupSetText(editor.cmbSyntaxHighlight, syntax);
        editor.VS11TextFieldLink->setText(s.snipplr_url);
        editor.VS11TextFieldTags->setText(s.tags);
        editor.setCode(s.source);
        editor.txtComments->setPlainText(QStringLiteral("Snippet created by: ") + s.username + QLatin1Char('\n') + s.comment);
    });
}

} // namespace

void winMain::connectListEvents()
{
    lstContinutFolder_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstContinutFolder_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstContinutFolder_, &KListbox::Open, this, &winMain::lstContinutFolder_Open);
    connect(lstContinutFolder_, &QAbstractItemView::doubleClicked, this,
            fw::guard([this] { lstContinutFolder_DoubleClick(); }));
    connect(lstContinutFolder_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        fw::showContextualMenu(
            lstContinutFolder_->viewport(), lstContinutFolder_->viewport()->mapToGlobal(pos),
            [this](QMenu *base, int x, int y) { return lstContinutFolder_ConstructContextualMenu(base, x, y); },
            [this](QAction *item) { return lstContinutFolder_ContextualMenuAction(item); });
    });
    new ListEvents(this, lstContinutFolder_);
}

void winMain::lstContinutFolder_Open()
{
    lstContinutFolder_->Theme = 0;
}

bool winMain::lstContinutFolder_DragRow(QMimeData &drag, int row)
{
    // Only the program's own types: a row dropped on another program carries nothing.
    drag.setData(snippetDrag::kIdType, lstContinutFolder_->Cell(row, 0).toUtf8());
    drag.setData(snippetDrag::kMarkType, snippetDrag::mark());
    return true;
}

bool winMain::lstContinutFolder_ConstructContextualMenu(QMenu *base, int, int)
{
    const QString category = selectedCategoryText();
    if (isCategory(category, "Snipplr Favorites")) {
        fw::addMenuItem(base, QStringLiteral("snipplrSave"), QStringLiteral("Save snippet locally"));
        return true;
    }
    if (!category.isEmpty() && !isCategory(category, "All Categories"))
        fw::addMenuItem(base, QStringLiteral("New"), QStringLiteral("New Snippet"));
    if (!lstContinutFolder_->Cell(lstContinutFolder_->ListIndex(), 0).isEmpty()) {
        fw::addMenuItem(base, QStringLiteral("Edit"), QStringLiteral("Edit selected snippet"));
        fw::addMenuItem(base, QStringLiteral("Delete"), QStringLiteral("Delete selected snippet"));
        base->addSeparator();
        fw::addMenuItem(base, QStringLiteral("Copy"), QStringLiteral("Copy to Clipboard"));
        fw::addMenuItem(base, QStringLiteral("Mail"), QStringLiteral("Mail this snippet..."));
    }
    return true;
}

bool winMain::lstContinutFolder_ContextualMenuAction(QAction *item)
{
    const QString name = item ? item->objectName() : QString();
    const auto is = [&name](const char *wanted) { return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0; };
    if (is("New"))
        winNewEditSnippet::openEditor(false);
    else if (is("Edit"))
        editShownSnippet(*this);
    else if (is("Delete"))
        deleteShownSnippet(*this);
    else if (is("Copy"))
        copyShownSnippet(*this);
    else if (is("Mail"))
        mailShownSnippet(*this);
    else if (is("snipplrSave"))
        saveSnipplrSnippetLocally(*this);
    return false;
}

void winMain::lstContinutFolder_DoubleClick()
{
    editShownSnippet(*this);
}

bool winMain::lstContinutFolder_CellClick(int, int, int, int)
{
    return false;
}

bool winMain::lstContinutFolder_KeyDown(const QString &key)
{
    if (key == QString(QChar(5)))
        winNewEditSnippet::openEditor(false);
    else if (key == QString(QChar(201)))
        editShownSnippet(*this);
    else if (key == QString(QChar(127)))
        deleteShownSnippet(*this);
    // The list still handles the key itself.
    return false;
}

QString winMain::listKeyString(const QKeyEvent &event)
{
    // Only the bare keys: Shift+Delete, Ctrl+Insert and Shift+Insert are cut, copy and paste,
    // and no held modifier turns a key into one of these commands. The keypad's own flag is
    // no modifier the user holds.
    const bool bare = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event.key()) {
    case Qt::Key_Insert: return bare ? QString(QChar(5)) : QString();
    case Qt::Key_F2: return bare ? QString(QChar(201)) : QString();
    case Qt::Key_Delete: return bare ? QString(QChar(127)) : QString();
    default: break;
    }
    const QString key = fw::keyString(event);
    if (key == QString(QChar(5)) || key == QString(QChar(201)) || key == QString(QChar(127)))
        return QString();
    return key;
}

bool winMain::lstContinutFolder_KeyUp(const QString &)
{
    return false;
}

