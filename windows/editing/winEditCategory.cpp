#include "windows/editing/winEditCategory.h"

#include <QPointer>

namespace {
QPointer<winEditCategory> &current()
{
    static QPointer<winEditCategory> window;
    return window;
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

winEditCategory *winEditCategory::create()
{
    auto *window = new winEditCategory;
    window->Open();
    return window;
}

winEditCategory::winEditCategory()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Modify Category"));
}

winEditCategory::~winEditCategory() = default;
