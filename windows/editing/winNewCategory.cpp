#include "windows/editing/winNewCategory.h"

#include <QPointer>

namespace {
QPointer<winNewCategory> &current()
{
    static QPointer<winNewCategory> window;
    return window;
}
} // namespace

winNewCategory *winNewCategory::instance()
{
    if (!current()) {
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
    auto *window = new winNewCategory;
    window->Open();
    return window;
}

winNewCategory::winNewCategory()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("New Category"));
}

winNewCategory::~winNewCategory() = default;
