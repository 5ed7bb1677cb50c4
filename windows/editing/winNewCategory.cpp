/*
 * Builds the new-category form, offers it as one shared window or as separate ones, and turns an
 * accepted form into a row of tblCategories. OK gathers the name, the connection and the field
 * values in that order, then inserts and commits. The category tree is rebuilt only after a
 * successful commit.
 */
#include "windows/editing/winNewCategory.h"

#include "app/Database.h"
#include "app/MainWindowHost.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "controls/OKCancelControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<winNewCategory> &current()
{
    // The pointer turns null by itself when the window is destroyed, so the next instance() call
    // builds a new one.
    static QPointer<winNewCategory> window;
    return window;
}
} // namespace

winNewCategory *winNewCategory::instance()
{
    if (!current()) {
        // Stored before Open() runs, so code reached from there already finds this window.
        current() = new winNewCategory;
        current()->Open();
    }
    return current();
}

winNewCategory *winNewCategory::existing()
{
    return current();
}

winNewCategory *winNewCategory::create()
{
    // Not recorded in current(): existing() does not return this window, and instance() may open
    // another beside it.
    auto *window = new winNewCategory;
    window->Open();
    return window;
}

winNewCategory::winNewCategory() : CategoryForm(QStringLiteral("New Category"), {0, {57, 122, 212, 48}, false})
{
    controls().setOpen(cmbSyntaxHighlight, [this] { cmbSyntaxHighlight_Open(); });
    setTabOrder(txtCategoryName, popCategories);
    setTabOrder(popCategories, cmbSyntaxHighlight);
    setTabOrder(cmbSyntaxHighlight, OKCancelControl1->LeftButton());
    setTabOrder(OKCancelControl1->LeftButton(), OKCancelControl1->RightButton());
    setTabOrder(OKCancelControl1->RightButton(), btnHelp211);
}

winNewCategory::~winNewCategory() = default;

void winNewCategory::cmbSyntaxHighlight_Open()
{
    modExtra::LoadSyntaxes(cmbSyntaxHighlight);
}

void winNewCategory::OKCancelControl1_OKButtonClicked()
{
    const QString name = acceptedName();
    if (name.isEmpty())
        return;
    Database *db = connectedDatabase();
    if (!db)
        return;
    auto record = std::make_shared<DatabaseRecord>();
    // The name is stored escaped, so readers pass it through metLoadSAFESQL; DefSyntax is stored
    // as it is.
    record->setText(QStringLiteral("Name"), modBazaDeDate::metSaveSAFESQL(name));
    record->setText(QStringLiteral("DefSyntax"), selectedSyntax());
    // Parent 7 writes sID 7; parent 0 means a root category and leaves sID out of the insert.
    if (const qint64 parent = selectedParent())
        record->setInteger(QStringLiteral("sID"), parent);
    modBazaDeDate::dr = record;
    // Each step's own error: the next operation would clear it.
    if (!db->insertRecord(QStringLiteral("tblCategories"), *record) || !db->commit()) {
        // Reached when the insert failed, with no commit tried, or when the commit failed.
        const QString why = errorText(*db);
        db->rollback();
        modExtra::MsgBoxExtra(QStringLiteral("We got an error while trying to add the new category."), why, 1,
                              QStringLiteral("Houston we have a problem..."));
        close();
        return;
    }
    close();
    if (MainWindowHost *main = MainWindowHost::existing())
        main->RefreshCategorii();
}
