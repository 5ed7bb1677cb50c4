/*
 * Loads one category into the shared form and writes the changes back in a single transaction.
 * Event_Open copies the selected CatID, fills the fields and remembers the name as shown; OK
 * compares the name with that copy and calls EditCategory, which checks the row and the new parent
 * again before updating. If the category is already missing at opening, a flag makes showEvent
 * close the sheet. A successful save refreshes the main window's categories, then closes.
 */
#include "windows/editing/winEditCategory.h"

#include "app/Database.h"
#include "app/MainWindowHost.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "controls/OKCancelControl.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kProblem = QStringLiteral("Houston we have a problem...");
const QString kGone = QStringLiteral("This category no longer exists.");

QPointer<winEditCategory> &current()
{
    static QPointer<winEditCategory> window;
    return window;
}

void notice(const QString &text)
{
    fw::MessageDialog d;
    d.icon = 1;
    d.message = text;
    fw::dialogs().showMessage(d);
}

} // namespace

winEditCategory *winEditCategory::instance()
{
    if (!current()) {
        current() = new winEditCategory;
        current()->Open();
    }
    return current();
}

winEditCategory *winEditCategory::existing()
{
    return current();
}

// Unlike instance, this makes a new window at each call and does not record it, so existing will
// not return it.
winEditCategory *winEditCategory::create()
{
    auto *window = new winEditCategory;
    window->Open();
    return window;
}

winEditCategory::winEditCategory()
    : CategoryForm(QStringLiteral("Modify Category"), {-2, {57, 116, 212, 54}, true})
{
    setTabOrder(OKCancelControl1->LeftButton(), OKCancelControl1->RightButton());
    setTabOrder(OKCancelControl1->RightButton(), cmbSyntaxHighlight);
    setTabOrder(cmbSyntaxHighlight, txtCategoryName);
    setTabOrder(txtCategoryName, popCategories);
    setTabOrder(popCategories, btnHelp211);
}

winEditCategory::~winEditCategory() = default;

void winEditCategory::Event_Open()
{
    // Copied once, so a later change of the selection elsewhere does not redirect this sheet to
    // another category.
    catID_ = mSnippet::pIDCategorieSelectata;
    Database *db = connectedDatabase();
    if (!db)
        throw fw::NilObjectException(QStringLiteral("The category cannot be read: no database connection."));
    modBazaDeDate::sql = QStringLiteral("SELECT Name, sID FROM tblCategories WHERE CatID = ?");
    modBazaDeDate::rs = db->select(modBazaDeDate::sql, {catID_});
    if (!modBazaDeDate::rs)
        throw fw::NilObjectException(QStringLiteral("The category cannot be read: ") + errorText(*db));
    RecordSet &row = *modBazaDeDate::rs;
    if (row.eof()) {
        mLoadCategories();
        // The sheet is not yet shown at this point, so the closing is left to showEvent.
        gone_ = true;
        notice(kGone);
    } else {
        txtCategoryName->setText(modBazaDeDate::metLoadSAFESQL(row.field(QStringLiteral("Name")).stringValue()));
        const auto parent = row.field(QStringLiteral("sID"));
        // The tag is a qint32, the type mLoadCategories gives its rows. A null sID, meaning a root
        // category, becomes an invalid tag.
        const QVariant parentTag = parent.isNull() ? QVariant() : QVariant(qint32(parent.integerValue()));
        // The call replaces modBazaDeDate::rs, the record set that row refers to, so name and
        // parent have to be read before it. The category and its descendants are left out of the
        // possible parents.
        mLoadCategories(subtreeOf(*db, catID_));
        modExtra::SetPopupMenuSelection(popCategories, parentTag);
        txtCategoryName->selectAll();
        txtCategoryName->setFocus();
        IncarcaSyntaxe();
    }
    // Taken from the field, not from the database, because the field cuts text at 40 characters. A
    // longer stored name left untouched therefore still compares equal and is not overwritten with
    // the shortened one.
    numeCategorieOrig = txtCategoryName->text().trimmed();
}

// The zero timer puts off the close until control is back in the event loop, so the window is not
// closed in the middle of being shown.
void winEditCategory::showEvent(QShowEvent *event)
{
    CategoryForm::showEvent(event);
    // A sheet opened for a category that no longer exists has nothing to edit.
    if (gone_)
        QTimer::singleShot(0, this, [this] { close(); });
}

void winEditCategory::IncarcaSyntaxe()
{
    modExtra::LoadSyntaxes(cmbSyntaxHighlight);
    // By CatID: names need not be unique, and a name read back is not the stored one.
    QString wanted = QStringLiteral("None");
    if (Database *db = connectedDatabase()) {
        const auto row = db->select(QStringLiteral("SELECT DefSyntax FROM tblCategories WHERE CatID = ?"), {catID_});
        if (row && !row->eof())
            wanted = row->field(QStringLiteral("DefSyntax")).stringValue();
    }
    // Row 0 is the fallback when the stored syntax matches no later row. The comparison ignores
    // letter case, so a stored "css" selects a row "CSS".
    int chosen = 0;
    for (int i = 1; i < cmbSyntaxHighlight->count(); ++i) {
        if (cmbSyntaxHighlight->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0)
            chosen = i;
    }
    cmbSyntaxHighlight->setCurrentIndex(chosen);
}

void winEditCategory::OKCancelControl1_OKButtonClicked()
{
    const QString name = acceptedName();
    if (name.isEmpty())
        return;
    // Letter case counts: a rename from "css" to "CSS" is a rename.
    EditCategory(name == numeCategorieOrig ? 1 : 0);
}

// With nameUnchanged at 1 the Name column is left out of the update. Each failing step goes
// through fail, which rolls back and leaves the sheet open with the user's input.
void winEditCategory::EditCategory(int nameUnchanged)
{
    Database *db = modBazaDeDate::KolvaneDB.get();
    if (!db)
        throw fw::NilObjectException(QStringLiteral("EditCategory: no database connection"));
    const auto fail = [db] {
        // Read before the rollback, so the message describes the statement that failed.
        const QString why = errorText(*db);
        db->rollback();
        modExtra::MsgBoxExtra(why, QString(), 2, kProblem);
    };
    if (!db->connect() || !db->execute(QStringLiteral("begin transaction")))
        return fail();

    // The category may have been deleted since the sheet opened. An UPDATE that matches no row
    // still succeeds, so without this check the save would appear to work while storing nothing.
    modBazaDeDate::sql = QStringLiteral("SELECT * FROM tblCategories WHERE CatID = ?");
    modBazaDeDate::rs = db->select(modBazaDeDate::sql, {catID_});
    if (!modBazaDeDate::rs)
        return fail();
    if (modBazaDeDate::rs->eof()) {
        db->rollback();
        return categoryGone();
    }
    modBazaDeDate::rs->close();

    // Opening the pop-up reloads it with nothing left out, so the category's own subtree can be
    // offered again. If 2 lies under 1 and 4 under 2, moving 1 below 4 is refused here, as it
    // would close a circle. A parent of 0 needs no check.
    const qint64 parent = selectedParent();
    if (parent && subtreeOf(*db, catID_).contains(parent)) {
        // The transaction ends before the notice appears, so it is not held open while the user
        // reads.
        db->rollback();
        notice(QStringLiteral("A category cannot be placed inside itself or one of its subcategories."));
        return;
    }

    // This update and the parent update below share the transaction, so both are stored or neither
    // is. A parent of 0 is written as NULL, which makes the category a root.
    const bool written =
        nameUnchanged == 1
            ? db->execute(QStringLiteral("UPDATE tblCategories SET DefSyntax = ? WHERE CatID = ?"),
                          {selectedSyntax(), catID_})
            : db->execute(QStringLiteral("UPDATE tblCategories SET Name = ?, DefSyntax = ? WHERE CatID = ?"),
                          {modBazaDeDate::metSaveSAFESQL(txtCategoryName->text().trimmed()), selectedSyntax(), catID_});
    if (!written)
        return fail();
    // Every OK sets the parent, also when it did not change.
    if (!db->execute(QStringLiteral("UPDATE tblCategories SET sID = ? WHERE CatID = ?"),
                     {parent ? QVariant(parent) : QVariant(), catID_})
        || !db->commit())
        return fail();

    // Runs after the commit, so the refreshed list can show the saved values.
    if (MainWindowHost *main = MainWindowHost::existing())
        main->RefreshCategorii();
    close();
}

// Closes after the notice, since no row is left for another OK to update.
void winEditCategory::categoryGone()
{
    notice(kGone);
    close();
}
