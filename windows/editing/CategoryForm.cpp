/*
 * Builds and runs the sheet that derived classes complete: it creates the fixed controls, binds
 * their events and offers the helpers an OK handler needs. Control starts in the constructor and
 * then moves to the handlers, which run when the pop-up opens, a key is pressed or a button is
 * clicked. A derived OK handler is expected to go through acceptedName, selectedParent and
 * selectedSyntax, then write through connectedDatabase. Category rows pass through the shared
 * modBazaDeDate::sql and modBazaDeDate::rs, so a load replaces whatever record set was held there.
 */
#include "windows/editing/CategoryForm.h"

#include "app/Database.h"
#include "app/modBazaDeDate.h"
#include "controls/OKCancelControl.h"
#include "framework/CooperativeThread.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"

#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Plain text format keeps Qt from reading a caption as rich text when it happens to hold markup.
QLabel *makeLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

// The OK handler is pure virtual here, yet binding it is sound: the lambda calls it at click time,
// when the derived object is complete, not during this constructor.
CategoryForm::CategoryForm(const QString &title, const Layout &layout)
    : fw::Window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Label1(makeLabel(this, QStringLiteral("Name:"))),
      txtCategoryName(new QLineEdit(this)),
      Label3(makeLabel(this, QStringLiteral("Location:"))),
      popCategories(new QComboBox(this)),
      btnHelp211(new QPushButton(QStringLiteral("?"), this)),
      Label2(makeLabel(this, QStringLiteral("Syntax:"))),
      cmbSyntaxHighlight(new QComboBox(this)),
      OKCancelControl1(new OKCancelControl(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setFixedSize(327, 170);

    // The shift is added to each top except that of the OK and Cancel pair. With -2, the name
    // field goes from top 14 to 12.
    const int s = layout.shift;
    const int topLeft = fw::LockLeft | fw::LockTop;
    controls().add(Label1, QStringLiteral("Label1"), {20, 15 + s, 63, 20}, topLeft);
    controls().add(txtCategoryName, QStringLiteral("txtCategoryName"), {95, 14 + s, 212, 22}, topLeft);
    controls().add(Label3, QStringLiteral("Label3"), {20, 48 + s, 63, 20}, topLeft);
    controls().add(popCategories, QStringLiteral("popCategories"), {95, 47 + s, 178, 20}, topLeft);
    controls().add(btnHelp211, QStringLiteral("btnHelp211"), {285, 47 + s, 22, 22}, fw::LockRight | fw::LockTop);
    controls().add(Label2, QStringLiteral("Label2"), {20, 81 + s, 63, 20}, topLeft);
    controls().add(cmbSyntaxHighlight, QStringLiteral("cmbSyntaxHighlight"), {95, 80 + s, 212, 20}, topLeft);
    controls().add(OKCancelControl1, QStringLiteral("OKCancelControl1"), layout.okCancel,
                   fw::LockLeft | fw::LockBottom);

    Label2->setAutoFillBackground(layout.opaqueSyntaxLabel);
    txtCategoryName->setPlaceholderText(QStringLiteral("Category Name"));
    txtCategoryName->setMaxLength(40);
    // Gives the field explicit normal colours from the start, so nameRefused compares against a
    // known background.
    setNameColours(false);
    txtCategoryName->installEventFilter(this);

    controls().setOpen(popCategories, [this] { popCategories_Open(); });
    connect(btnHelp211, &QPushButton::clicked, this, fw::guard([this] { btnHelp211_Action(); }));
    connect(OKCancelControl1, &OKCancelControl::OKButtonClicked, this,
            fw::guard([this] { OKCancelControl1_OKButtonClicked(); }));
    connect(OKCancelControl1, &OKCancelControl::CancelButtonClicked, this,
            fw::guard([this] { OKCancelControl1_CancelButtonClicked(); }));
}

bool CategoryForm::eventFilter(QObject *watched, QEvent *event)
{
    // Any key, also one that changes no text, takes the refused marking away.
    if (watched == txtCategoryName && event->type() == QEvent::KeyPress)
        fw::dispatch([this] { txtCategoryName_KeyDown(); });
    // The key press goes on to the base class, so the typed character still reaches the field
    // after the colours are reset.
    return fw::Window::eventFilter(watched, event);
}

void CategoryForm::mLoadCategories(const QSet<qint64> &leftOut)
{
    popCategories->clear();
    popCategories->addItem(QStringLiteral("MAIN"), QVariant(qint32(-1)));
    // A combo box selects its first row by itself when it was empty, so the selection is taken
    // away here, before the early returns below.
    popCategories->setCurrentIndex(-1);
    Database *db = connectedDatabase();
    if (!db)
        return;
    modBazaDeDate::sql = QStringLiteral("SELECT tblCategories.CatID, tblCategories.Name FROM tblCategories");
    // This assignment releases the shared slot's hold on the previous record set. A caller still
    // reading from a reference to the old one must finish before calling this method.
    modBazaDeDate::rs = db->select(modBazaDeDate::sql);
    if (!modBazaDeDate::rs)
        return;
    RecordSet &rows = *modBazaDeDate::rs;
    bool separated = false;
    for (; !rows.eof(); rows.moveNext()) {
        const qint64 catID = rows.field(QStringLiteral("CatID")).integerValue();
        if (leftOut.contains(catID))
            continue;
        // The separator waits for the first row that is really listed, so a list with no other
        // category ends at MAIN. With categories 5 and 7 and 5 left out, the rows are MAIN,
        // separator, 7.
        if (!separated) {
            popCategories->insertSeparator(popCategories->count());
            separated = true;
        }
        popCategories->addItem(modBazaDeDate::metLoadSAFESQL(rows.field(QStringLiteral("Name")).stringValue()),
                               QVariant(qint32(catID)));
        fw::Yield();
    }
    rows.close();
    popCategories->setCurrentIndex(-1);
}

// Reads the categories afresh at each opening, with nothing left out, and selects MAIN. An
// exclusion passed to an earlier mLoadCategories call therefore no longer holds, and an OK handler
// has to check the parent itself.
void CategoryForm::popCategories_Open()
{
    mLoadCategories();
    popCategories->setCurrentIndex(0);
}

void CategoryForm::txtCategoryName_KeyDown()
{
    setNameColours(false);
}

void CategoryForm::btnHelp211_Action()
{
    fw::MessageDialog help;
    help.message = QStringLiteral("Every category can hold multiple subcategories and so on.\n"
                                  "Leaving MAIN selected, means the new category will be a ROOT category.\n"
                                  "If you want the new category to be a subcategory, select the parent category "
                                  "from the list.");
    fw::dialogs().showMessage(help);
}

void CategoryForm::OKCancelControl1_CancelButtonClicked()
{
    close();
}

// The refused state has no flag of its own: it is read back from the background that
// setNameColours sets. Both methods must keep using the same red.
bool CategoryForm::nameRefused() const
{
    return txtCategoryName->palette().color(QPalette::Base) == QColor(QRgb(0xFF0000));
}

// Callers test the result for emptiness and stop there, since the field has already been marked by
// then.
QString CategoryForm::acceptedName()
{
    const QString name = txtCategoryName->text().trimmed();
    if (name.isEmpty()) {
        setNameColours(true);
        txtCategoryName->setFocus();
    }
    return name;
}

// MAIN carries -1 and the separator carries no tag, so both give 0, while a tag of 7 gives 7.
// Callers can treat 0 as "no parent".
qint64 CategoryForm::selectedParent() const
{
    const QVariant tag = popCategories->currentData();
    return tag.isValid() && tag.toLongLong() >= 1 ? tag.toLongLong() : 0;
}

QString CategoryForm::selectedSyntax() const
{
    return cmbSyntaxHighlight->currentText();
}

// The pointer is borrowed from modBazaDeDate, which keeps ownership. Each call runs connect, so
// callers need no separate connection step.
Database *CategoryForm::connectedDatabase()
{
    Database *db = modBazaDeDate::KolvaneDB.get();
    return db && db->connect() ? db : nullptr;
}

QString CategoryForm::errorText(const Database &db)
{
    return modBazaDeDate::errorText(db);
}

// With parent links 2 to 1, 3 to 1 and 4 to 2, the subtree of 1 is {1, 2, 3, 4}. The starting
// category is part of the result even when the query fails. The record set is local, so the shared
// one stays untouched.
QSet<qint64> CategoryForm::subtreeOf(Database &db, qint64 catID)
{
    QSet<qint64> found{catID};
    const auto links = db.select(QStringLiteral("SELECT CatID, sID FROM tblCategories WHERE sID IS NOT NULL"));
    if (!links)
        return found;
    QMultiHash<qint64, qint64> children;
    for (; !links->eof(); links->moveNext())
        children.insert(links->field(QStringLiteral("sID")).integerValue(),
                        links->field(QStringLiteral("CatID")).integerValue());
    // Breadth first with a visited set: a damaged, circular chain of parents still ends.
    QList<qint64> pending{catID};
    while (!pending.isEmpty()) {
        const qint64 parent = pending.takeFirst();
        for (const qint64 child : children.values(parent)) {
            // A category is queued only on its first sighting. If 1 and 2 are each other's parent,
            // 2 is queued once, 1 is already found, and the loop ends.
            if (!found.contains(child)) {
                found.insert(child);
                pending << child;
            }
        }
    }
    return found;
}

// Starts from the field's present palette, so colour roles other than background and text stay as
// they are.
void CategoryForm::setNameColours(bool refused)
{
    QPalette palette = txtCategoryName->palette();
    palette.setColor(QPalette::Base, refused ? QColor(QRgb(0xFF0000)) : QColor(QRgb(0xFFFFFF)));
    palette.setColor(QPalette::Text, refused ? QColor(QRgb(0xFFFFFF)) : QColor(QRgb(0x000000)));
    txtCategoryName->setPalette(palette);
}
