// The main window's category tree: rebuilding it, expanding folders, selecting, the context
// menu and keys, deleting a category and moving a snippet by dropping it on a category.

#include "windows/main/winMain.h"

#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/KListbox.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "framework/CooperativeThread.h"
#include "framework/Exception.h"
#include "framework/Keys.h"
#include "framework/Menus.h"
#include "framework/SpecialFolders.h"
#include "windows/editing/winEditCategory.h"
#include "windows/editing/winNewCategory.h"
#include "windows/main/ListControlEvents.h"
#include "windows/main/SnippetDrag.h"

#include <QAction>
#include <algorithm>
#include <limits>
#include <QCursor>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

const QString kTitle = QStringLiteral("Houston we have a problem...");
const QString kAllCategories = QStringLiteral("All Categories");
const QString kSnipplrFavorites = QStringLiteral("Snipplr Favorites");
// What the snippet list drags: the snippet's id in decimal, under this private type.
const QString &kSnippetDragType = snippetDrag::kIdType;

bool isText(const QString &text, const QString &special)
{
    return text.compare(special, Qt::CaseInsensitive) == 0;
}

// A row that can be modified or deleted: not empty and neither of the special rows (a
// category named like one of them counts as that row).
bool isCategoryRow(const QString &text)
{
    return !text.isEmpty() && !isText(text, kAllCategories) && !isText(text, kSnipplrFavorites);
}

using modBazaDeDate::errorText;

Database &database()
{
    if (!modBazaDeDate::KolvaneDB)
        throw fw::NilObjectException(QStringLiteral("The database connection does not exist."));
    return *modBazaDeDate::KolvaneDB;
}

// The tree's pictures, each read once.
const QIcon &picture(const QString &file)
{
    static QHash<QString, QIcon> loaded;
    auto it = loaded.find(file);
    if (it == loaded.end())
        it = loaded.insert(file, QIcon(fw::resourceFile(file)));
    return *it;
}

QTreeWidgetItem *makeRow(const QString &text, qint64 tag, bool folder, const QString &pictureFile)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, Qt::UserRole, tag);
    item->setIcon(0, picture(pictureFile));
    item->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

// Removes the rows below item.
void removeChildRows(QTreeWidgetItem *item)
{
    while (item->childCount() > 0)
        delete item->child(item->childCount() - 1);
}

qint64 tagOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

// A snippet id written by the snippet list: decimal digits only, a positive Int32.
qint32 strictId(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > 10)
        return 0;
    for (char c : data) {
        if (c < '0' || c > '9')
            return 0;
    }
    bool ok = false;
    const qint64 id = data.toLongLong(&ok);
    return ok && id >= 1 && id <= std::numeric_limits<qint32>::max() ? qint32(id) : 0;
}

// The tree's events that the list control has no signal for: the cell click before the
// selection changes, keys before the list's own handling, and drops.
class TreeEvents : public ListControlEvents {
public:
    TreeEvents(winMain *window, KListbox *tree) : ListControlEvents(tree), window_(window) {}

private:
    bool fromSnippetList(const QDropEvent *event) const
    {
        // The run's mark is what the list's own drags carry where no source is named.
        if (event->mimeData() && snippetDrag::isOwn(*event->mimeData()))
            return true;
        const auto *source = qobject_cast<const QWidget *>(event->source());
        QWidget *list = window_->lstContinutFolder();
        return source && list && (source == list || list->isAncestorOf(source));
    }

    bool keyPressed(QKeyEvent &key) override
    {
        window_->lstCategorii_KeyDown(winMain::listKeyString(key));
        // Ctrl+Space would clear the selection, which the tree always keeps.
        if (key.key() == Qt::Key_Space || key.key() == Qt::Key_Select)
            key.setModifiers(key.modifiers() & ~Qt::ControlModifier);
        return false;
    }

    bool viewportEvent(QEvent &event) override
    {
        // Ctrl+click would take the selection away (on the press or the release), and the tree
        // always keeps one: the click selects as a plain click does.
        if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonRelease ||
            event.type() == QEvent::MouseButtonDblClick) {
            auto &mouse = static_cast<QMouseEvent &>(event);
            mouse.setModifiers(mouse.modifiers() & ~Qt::ControlModifier);
        }
        switch (event.type()) {
        case QEvent::MouseButtonPress: {
            const QPoint p = static_cast<QMouseEvent &>(event).position().toPoint();
            int row = -1;
            int column = 0;
            if (!cellAt(p, row, column))
                return false;
            return window_->lstCategorii_CellClick(row, column, p.x(), p.y());
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto &drag = static_cast<QDropEvent &>(event);
            if (fromSnippetList(&drag) && drag.mimeData()->hasFormat(kSnippetDragType))
                drag.acceptProposedAction();
            else
                drag.ignore();
            return true;
        }
        case QEvent::Drop: {
            auto &drop = static_cast<QDropEvent &>(event);
            // Only the program's own snippet list moves snippets.
            if (fromSnippetList(&drop))
                window_->lstCategorii_DropObject(*drop.mimeData(), int(drop.dropAction()));
            drop.acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

    winMain *window_;
};

// True while lstCategorii_Change runs: the selection changes it makes itself do not run it again.
bool inCategoryChange = false;

} // namespace

void winMain::connectTreeEvents()
{
    // Design values of the tree.
    lstCategorii_->setColumnCount(1);
    lstCategorii_->setHeaderHidden(true);
    lstCategorii_->setRootIsDecorated(true);
    lstCategorii_->setRowHeight(28);
    lstCategorii_->setTextSize(12);
    QFont bold = lstCategorii_->font();
    bold.setBold(true);
    lstCategorii_->setFont(bold);
    lstCategorii_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCategorii_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstCategorii_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstCategorii_->setFrameShape(QFrame::NoFrame);
    lstCategorii_->setAttribute(Qt::WA_MacShowFocusRect, false);
    lstCategorii_->setExpandsOnDoubleClick(false);
    lstCategorii_->setContextMenuPolicy(Qt::CustomContextMenu);
    lstCategorii_->Theme = 20;
    lstCategorii_->BGPlainColor = 0xFFFFFF;
    lstCategorii_->ColorText = true;
    lstCategorii_->TextMargin = 0;
    lstCategorii_->OverrideSelectedColors = true;
    lstCategorii_->RowBorderSelected = true;
    lstCategorii_->TopBorderRowVisible = true;
    lstCategorii_->BotBorderRowVisible = true;
    lstCategorii_->RowBorderAllways = false;

    connect(lstCategorii_, &KListbox::Open, this, &winMain::lstCategorii_Open);
    connect(lstCategorii_, &QTreeWidget::itemSelectionChanged, this, &winMain::lstCategorii_Change);
    connect(lstCategorii_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { lstCategorii_ExpandRow(lstCategorii_->rowOf(item)); });
    connect(lstCategorii_, &QAbstractItemView::doubleClicked, this, [this] { lstCategorii_DoubleClick(); });
    connect(lstCategorii_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        fw::showContextualMenu(
            lstCategorii_->viewport(), lstCategorii_->viewport()->mapToGlobal(pos),
            [this](QMenu *base, int x, int y) { return lstCategorii_ConstructContextualMenu(base, x, y); },
            [this](QAction *item) { return lstCategorii_ContextualMenuAction(item); });
    });
    new TreeEvents(this, lstCategorii_);
}

void winMain::lstCategorii_Open()
{
    lstCategorii_->setTextFont(QStringLiteral("Lucida Grande"));
    lstCategorii_->setTextSize(13);
    lstCategorii_->Theme = 1;
    lstCategorii_->RowBorderTop = 0x5CA4DF;
    lstCategorii_->RowBorderBottom = 0x327AC2;
    lstCategorii_->SelectedGradient = true;
    lstCategorii_->SelectedRowColor1 = 0x71B9EA;
    lstCategorii_->SelectedRowColor2 = 0x3687D2;
    lstCategorii_->TextColor = 0x000000;
    lstCategorii_->TextColorSelected = 0xFFFFFF;
    lstCategorii_->setAcceptDrops(true);
    lstCategorii_->viewport()->setAcceptDrops(true);
}

void winMain::RefreshCategorii()
{
    Database &db = database();
    if (!db.connect()) {
        modExtra::MsgBoxExtra(QStringLiteral("We got an error while loading all your categories."), errorText(db), 2,
                              kTitle);
        quitHook::quitProgram();
        return;
    }
    modBazaDeDate::sql = QStringLiteral("SELECT CatID FROM tblCategories LIMIT 1");
    modBazaDeDate::rs = db.select(modBazaDeDate::sql);
    if (!modBazaDeDate::rs || modBazaDeDate::rs->eof()) {
        lstCategorii_->clear();
        return;
    }
    lstCategorii_->clear();
    modBazaDeDate::sql = QStringLiteral("SELECT CatID, Name FROM tblCategories WHERE sID IS NULL");
    std::shared_ptr<RecordSet> roots = db.select(modBazaDeDate::sql);
    modBazaDeDate::rs = roots;
    lstCategorii_->addTopLevelItem(makeRow(kAllCategories, -1, false, QStringLiteral("all_categories.png")));
    for (; roots && !roots->eof(); roots->moveNext()) {
        lstCategorii_->addTopLevelItem(makeRow(modBazaDeDate::metLoadSAFESQL(roots->field(QStringLiteral("Name")).stringValue()),
                                               roots->field(QStringLiteral("CatID")).integerValue(), true,
                                               QStringLiteral("categories.png")));
        fw::Yield();
    }
    // Known without asking the credential store: the key is read when the row is chosen.
    if (modSetari::Setari.HasSnipplrApi())
        lstCategorii_->addTopLevelItem(makeRow(kSnipplrFavorites, -2, false, QStringLiteral("snipplr_categories.png")));
}

void winMain::lstCategorii_ExpandRow(int row)
{
    QTreeWidgetItem *folder = lstCategorii_->rowItem(row);
    if (!folder)
        return;
    Database &db = database();
    if (!db.connect())
        return;
    // Read again at each expansion, so changes made meanwhile show. The rows of a closed
    // folder do not show; they are replaced here rather than when the folder closes, which
    // the view does not survive while a sub-folder below is open.
    removeChildRows(folder);
    const QString children = QStringLiteral("SELECT CatID, Name, sID FROM tblCategories WHERE sID = ?");
    std::shared_ptr<RecordSet> rows = db.select(children, {tagOf(folder)});
    for (; rows && !rows->eof(); rows->moveNext()) {
        const qint64 id = rows->field(QStringLiteral("CatID")).integerValue();
        std::shared_ptr<RecordSet> grandchildren =
            db.select(QStringLiteral("SELECT CatID FROM tblCategories WHERE sID = ? LIMIT 1"), {id});
        const bool hasChildren = grandchildren && !grandchildren->eof();
        folder->addChild(makeRow(modBazaDeDate::metLoadSAFESQL(rows->field(QStringLiteral("Name")).stringValue()), id,
                                 hasChildren, QStringLiteral("categories.png")));
        fw::Yield();
    }
}

void winMain::lstCategorii_Change()
{
    if (inCategoryChange)
        return;
    inCategoryChange = true;
    struct Reset {
        ~Reset() { inCategoryChange = false; }
    } reset;

    const int row = lstCategorii_->ListIndex();
    const QString text = lstCategorii_->Cell(row, 0);
    if (isText(text, kAllCategories)) {
        // The list is still inside its selection change, and would keep a row removed now as
        // its current one: the rebuild follows once the change is over, or at once when code
        // that selected the row asks for it (finishAllCategoriesChange).
        allCategoriesPending_ = true;
        QTimer::singleShot(0, this, [this] { finishAllCategoriesChange(); });
    } else if (!text.isEmpty()) {
        mSnippet::pCategorieSelectata = modBazaDeDate::metSaveSAFESQL(text);
        mSnippet::pIDCategorieSelectata = qint32(tagOf(lstCategorii_->rowItem(row)));
        mSnippet::LoadSnippets(lstContinutFolder_);
    } else {
        lstContinutFolder_->clear();
        if (CustomEditField *viewer = cK_ ? cK_->TheEditField() : nullptr)
            viewer->setText(std::u32string_view());
    }
}

void winMain::finishAllCategoriesChange()
{
    if (!allCategoriesPending_)
        return;
    allCategoriesPending_ = false;
    if (!isText(selectedCategoryText(), kAllCategories) || inCategoryChange)
        return;
    // Rebuilt once, listed once; every folder closes. Emptying the tree runs no handler.
    {
        inCategoryChange = true;
        struct Reset {
            ~Reset() { inCategoryChange = false; }
        } reset;
        RefreshCategorii();
    }
    selectAllCategories();
}

void winMain::selectAllCategories()
{
    if (lstCategorii_->ListCount() == 0)
        return;
    {
        inCategoryChange = true;
        struct Reset {
            ~Reset() { inCategoryChange = false; }
        } reset;
        lstCategorii_->setListIndex(0);
    }
    mSnippet::pCategorieSelectata = modBazaDeDate::metSaveSAFESQL(lstCategorii_->Cell(0, 0));
    mSnippet::pIDCategorieSelectata = -1;
    mSnippet::LoadSnippets(lstContinutFolder_);
}

qint64 winMain::selectedCategoryId()
{
    return tagOf(lstCategorii_->rowItem(lstCategorii_->ListIndex()));
}

void winMain::selectCategoryById(qint64 id)
{
    // The ids from the top folder down to the category: a folder's rows are read when it
    // opens, so each folder on the way is opened in turn.
    QList<qint64> path{id};
    Database &db = database();
    if (id > 0 && db.connect()) {
        for (qint64 at = id;;) {
            std::shared_ptr<RecordSet> rows =
                db.select(QStringLiteral("SELECT sID FROM tblCategories WHERE CatID = ?"), {at});
            if (!rows || rows->eof() || rows->field(QStringLiteral("sID")).isNull())
                break;
            at = rows->field(QStringLiteral("sID")).integerValue();
            // A loop in the parent links ends the way up.
            if (path.contains(at))
                break;
            path.prepend(at);
        }
    }
    QTreeWidgetItem *found = nullptr;
    for (int i = 0; i < lstCategorii_->topLevelItemCount() && !found; ++i) {
        if (tagOf(lstCategorii_->topLevelItem(i)) == path.first())
            found = lstCategorii_->topLevelItem(i);
    }
    for (qsizetype step = 1; found && step < path.size(); ++step) {
        found->setExpanded(true);
        QTreeWidgetItem *folder = found;
        found = nullptr;
        for (int i = 0; i < folder->childCount() && !found; ++i) {
            if (tagOf(folder->child(i)) == path[step])
                found = folder->child(i);
        }
    }
    setCategoryListIndex(found ? lstCategorii_->rowOf(found) : -1);
}

bool winMain::lstCategorii_CellClick(int row, int, int, int)
{
    if (QTreeWidgetItem *item = lstCategorii_->rowItem(row))
        mSnippet::pIDCategorieSelectata = qint32(tagOf(item));
    return false;
}

void winMain::lstCategorii_DoubleClick()
{
    QTreeWidgetItem *item = lstCategorii_->rowItem(lstCategorii_->ListIndex());
    if (item)
        item->setExpanded(!item->isExpanded());
}

bool winMain::lstCategorii_ConstructContextualMenu(QMenu *base, int, int)
{
    fw::addMenuItem(base, QStringLiteral("New"), QStringLiteral("New Category"));
    if (isCategoryRow(selectedCategoryText())) {
        fw::addMenuItem(base, QStringLiteral("Rename"), QStringLiteral("Modify Selected Category"));
        fw::addMenuItem(base, QStringLiteral("Delete"), QStringLiteral("Delete Selected Category"));
    }
    return true;
}

bool winMain::lstCategorii_ContextualMenuAction(QAction *item)
{
    const QString name = item ? item->objectName() : QString();
    if (isText(name, QStringLiteral("New")))
        winNewCategory::create()->ShowModalWithin(this);
    else if (isText(name, QStringLiteral("Rename"))) {
        if (!selectedCategoryText().isEmpty())
            winEditCategory::create()->ShowModalWithin(this);
    } else if (isText(name, QStringLiteral("Delete")))
        mDeleteCategory();
    return false;
}

bool winMain::lstCategorii_KeyDown(const QString &key)
{
    if (key == QString(QChar(5)))
        winNewCategory::create()->ShowModalWithin(this);
    else if (key == QString(QChar(201))) {
        if (isCategoryRow(selectedCategoryText()))
            winEditCategory::create()->ShowModalWithin(this);
    } else if (key == QString(QChar(127)))
        mDeleteCategory();
    return false;
}

bool winMain::lstCategorii_KeyUp(const QString &)
{
    return false;
}

void winMain::mDeleteCategory()
{
    if (!isCategoryRow(selectedCategoryText()))
        return;
    // The question is modal, and a quit meanwhile can close this window.
    const QPointer<winMain> self(this);
    if (!modExtra::ConfirmaStergere(QStringLiteral("category")) || !self)
        return;
    Database &db = database();
    if (!db.connect()) {
        RefreshCategorii();
        return;
    }
    // The category and every category below it, each taken once; UNION stops at a category
    // already reached, so a loop in the parent links cannot run away.
    const QString subTree = QStringLiteral("WITH RECURSIVE subTree(id) AS (SELECT ? UNION "
                                           "SELECT c.CatID FROM tblCategories c JOIN subTree s ON c.sID = s.id) ");
    const qint64 category = mSnippet::pIDCategorieSelectata;
    struct Step {
        QString sql;
        QString failure;
    };
    const Step steps[] = {
        {subTree + QStringLiteral("DELETE FROM tblSnippets WHERE CatID IN (SELECT id FROM subTree)"),
         QStringLiteral("There was a problem while trying to delete all the snippets from the selected category")},
        {subTree + QStringLiteral("DELETE FROM tblCategories WHERE CatID IN (SELECT id FROM subTree) AND CatID <> ?"),
         QStringLiteral("There was a problem while trying to delete all the subcategories of the selected category")},
        {QStringLiteral("DELETE FROM tblCategories WHERE CatID = ?"),
         QStringLiteral("There was a problem while trying to delete the selected category.")},
    };
    // One transaction: a failing step leaves everything as it was.
    if (!db.execute(QStringLiteral("BEGIN TRANSACTION"))) {
        modExtra::MsgBoxExtra(steps[0].failure, errorText(db), 1, kTitle);
        return;
    }
    for (const Step &step : steps) {
        QVariantList params{category};
        if (&step == &steps[1])
            params << category;
        if (!db.execute(step.sql, params)) {
            const QString text = errorText(db);
            db.rollback();
            modExtra::MsgBoxExtra(step.failure, text, 1, kTitle);
            return;
        }
    }
    if (!db.commit()) {
        const QString text = errorText(db);
        db.rollback();
        modExtra::MsgBoxExtra(steps[2].failure, text, 1, kTitle);
        return;
    }
    RefreshCategorii();
}

void winMain::lstCategorii_DropObject(const QMimeData &obj, int)
{
    if (!obj.hasFormat(kSnippetDragType) || isText(mSnippet::pCategorieSelectata, kSnipplrFavorites))
        return;
    const QPoint point = lstCategorii_->viewport()->mapFromGlobal(QCursor::pos());
    QTreeWidgetItem *target = lstCategorii_->itemAt(point);
    if (!target)
        return;
    const qint64 category = tagOf(target);
    if (category < 1)
        return;
    const qint32 snipID = strictId(obj.data(kSnippetDragType));
    if (snipID < 1)
        return;
    Database &db = database();
    if (!db.connect())
        return;
    modBazaDeDate::sql = QStringLiteral("SELECT SnipID, CatID FROM tblSnippets WHERE SnipID = ?");
    modBazaDeDate::rs = db.select(modBazaDeDate::sql, {snipID});
    std::shared_ptr<RecordSet> rows = modBazaDeDate::rs;
    if (!rows || rows->recordCount() != 1)
        return;
    const QString failure = QStringLiteral("We got an error while trying to modify the snippet.");
    if (!rows->edit()) {
        modExtra::MsgBoxExtra(failure, errorText(db), 1, kTitle);
        return;
    }
    rows->field(QStringLiteral("CatID")).setIntegerValue(category);
    if (!rows->update() || !db.commit()) {
        modExtra::MsgBoxExtra(failure, errorText(db), 1, kTitle);
        return;
    }
    // The dragged row leaves the list until the next listing. When it was the shown one, the
    // row that took its place (else the new last row) is selected and shown, as after a
    // delete: the list's own move of its current row selects nothing.
    const QString idText = QString::number(snipID);
    for (int row = 0; row < lstContinutFolder_->ListCount(); ++row) {
        if (lstContinutFolder_->Cell(row, 0) != idText)
            continue;
        const bool shown = lstContinutFolder_->ListIndex() == row;
        delete lstContinutFolder_->rowItem(row);
        if (shown) {
            const int count = lstContinutFolder_->ListCount();
            lstContinutFolder_->setListIndex(count == 0 ? -1 : std::min(row, count - 1));
            if (count == 0)
                lstContinutFolder_Change();
        }
        break;
    }
}
