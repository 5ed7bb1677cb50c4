#pragma once
// The category form that the new-category and modify-category sheets share: the name field
// with its refused colours, the flat "Location:" pop-up of possible parents ("MAIN" for a
// root category), the "Syntax:" pop-up, the help button and the OK and Cancel pair. Each
// sheet places the controls, fills the syntax pop-up and answers OK its own way; Cancel
// closes the sheet and writes nothing.
//
// The sheet is fixed at 327 x 170, has no close, minimize or maximize button and is shown
// with ShowModalWithin over the main window. Closing it destroys it.

#include "framework/Window.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

class Database;
class OKCancelControl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CategoryForm : public fw::Window {
    Q_OBJECT
public:
    // Design places of the controls: the modify sheet lifts them slightly.
    struct Layout {
        int shift;         // added to every top but the OK and Cancel pair's
        QRect okCancel;    // the OK and Cancel pair
        bool opaqueSyntaxLabel;
    };

    QLabel *const Label1;
    QLineEdit *const txtCategoryName;
    QLabel *const Label3;
    QComboBox *const popCategories;
    QPushButton *const btnHelp211;
    QLabel *const Label2;
    QComboBox *const cmbSyntaxHighlight;
    OKCancelControl *const OKCancelControl1;

    // Fills the Location pop-up: "MAIN" (tag -1), then, when categories other than those
    // left out exist, a separator and one row per category (name in display form, its
    // CatID as tag) in the order the database gives them. Without a connection: "MAIN"
    // alone. No row is selected.
    void mLoadCategories(const QSet<qint64> &leftOut = {});

    void popCategories_Open();
    void txtCategoryName_KeyDown();
    void btnHelp211_Action();
    void OKCancelControl1_CancelButtonClicked();
    virtual void OKCancelControl1_OKButtonClicked() = 0;

    // The name field shows a refused name: red background, white text.
    bool nameRefused() const;

protected:
    CategoryForm(const QString &title, const Layout &layout);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The name as typed without the blanks around it; when nothing is left, marks the field
    // refused, gives it the focus and answers an empty text.
    QString acceptedName();
    // The CatID of the selected Location row; 0 for "MAIN", the separator or no selection.
    qint64 selectedParent() const;
    // The text of the selected Syntax row ("None" or a definition's name).
    QString selectedSyntax() const;
    // The snippet database, connected; nullptr when it cannot be.
    static Database *connectedDatabase();
    // The database's error message followed by its code in parentheses.
    static QString errorText(const Database &db);
    // The category and every category below it, following the parent links downwards.
    static QSet<qint64> subtreeOf(Database &db, qint64 catID);

private:
    void setNameColours(bool refused);
};
