#pragma once
// The modify-category sheet: renames the category selected in the main window's tree
// (mSnippet::pIDCategorieSelectata), moves it under another category or to the root and
// changes its default syntax, then has the main window rebuild its tree.
//
// The Location pop-up leaves out the category itself and everything below it, so no chain
// of parents can become circular; OK refuses such a parent all the same should the tree
// have changed underneath. The changes are written in one transaction: a failing step
// leaves the row as it was and the sheet open.

#include "windows/editing/CategoryForm.h"

class winEditCategory : public CategoryForm {
    Q_OBJECT
public:
    // The open window, or a new one (made and opened) when none is open. Closing the window
    // destroys it.
    static winEditCategory *instance();
    // The open window, else nullptr.
    static winEditCategory *existing();
    // A new window every time (made and opened, not shown yet).
    static winEditCategory *create();

    ~winEditCategory() override;

    // The category's name as loaded, without the blanks around it.
    QString numeCategorieOrig;

    // Fills the Syntax pop-up with "None" and the definitions, and selects the category's
    // default syntax (the last definition of that name; "None" when none matches).
    void IncarcaSyntaxe();
    // Writes the form to the category's row; nameUnchanged 1 leaves Name alone.
    void EditCategory(int nameUnchanged);
    void OKCancelControl1_OKButtonClicked() override;

protected:
    void Event_Open() override;
    void showEvent(QShowEvent *event) override;

private:
    winEditCategory();
    // Tells the user the category is gone and closes the sheet.
    void categoryGone();

    qint64 catID_ = 0;  // the category being modified, as selected when the sheet opened
    bool gone_ = false; // its row was missing when the sheet opened
};
