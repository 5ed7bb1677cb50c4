#pragma once
// The new-category sheet: a name, a place in the category tree (a root category or one
// below another category) and a default syntax. OK inserts one row into tblCategories and
// has the main window rebuild its category tree.

#include "windows/editing/CategoryForm.h"

class winNewCategory : public CategoryForm {
    Q_OBJECT
public:
    // The open window, or a new one (made and opened) when none is open. Closing the window
    // destroys it.
    static winNewCategory *instance();
    // The open window, else nullptr.
    static winNewCategory *existing();
    // A new window every time (made and opened, not shown yet).
    static winNewCategory *create();

    ~winNewCategory() override;

    void cmbSyntaxHighlight_Open();
    void OKCancelControl1_OKButtonClicked() override;

private:
    winNewCategory();
};
