#include "windows/editing/winNewEditSnippet.h"

#include "app/mSnippet.h"
#include "app/modExtra.h"
#include "controls/IntelliTextArea.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace {
QPointer<winNewEditSnippet> &current()
{
    static QPointer<winNewEditSnippet> window;
    return window;
}
} // namespace

winNewEditSnippet *winNewEditSnippet::openEditor(bool editMode, const std::function<void(winNewEditSnippet &)> &prefill)
{
    if (modExtra::pWinNewEditVisible)
        return nullptr;
    mSnippet::pSnippetEditMode = editMode;
    auto *window = new winNewEditSnippet;
    current() = window;
    window->Open();
    window->show();
    if (prefill)
        prefill(*window);
    modExtra::pWinNewEditVisible = true;
    return window;
}

winNewEditSnippet *winNewEditSnippet::existing()
{
    return current();
}

winNewEditSnippet::winNewEditSnippet()
    : txtSnippetTitle(new QLineEdit(this)),
      cmbCategories(new QComboBox(this)),
      cmbSyntaxHighlight(new QComboBox(this)),
      VS11TextFieldTags(new QLineEdit(this)),
      VS11TextFieldLink(new QLineEdit(this)),
      txtComments(new IntelliTextArea(this)),
      cK(new CustomScrollableEditField(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("New Snippet"));
    resize(812, 623);
    controls().add(cK, QStringLiteral("cK"), {3, 247, 805, 376});
    controls().add(txtSnippetTitle, QStringLiteral("txtSnippetTitle"), {20, 19, 680, 24});
    controls().add(cmbCategories, QStringLiteral("cmbCategories"), {169, 73, 169, 24});
    controls().add(cmbSyntaxHighlight, QStringLiteral("cmbSyntaxHighlight"), {169, 117, 169, 20});
    controls().add(VS11TextFieldTags, QStringLiteral("VS11TextFieldTags"), {169, 162, 218, 20});
    controls().add(VS11TextFieldLink, QStringLiteral("VS11TextFieldLink"), {169, 210, 218, 20});
    controls().add(txtComments, QStringLiteral("txtComments"), {516, 77, 268, 60});
}

winNewEditSnippet::~winNewEditSnippet() = default;

void winNewEditSnippet::Event_Open()
{
    if (mSnippet::pSnippetEditMode)
        setWindowTitle(QStringLiteral("Snippet Edit Mode"));
}

void winNewEditSnippet::closeEvent(QCloseEvent *event)
{
    mSnippet::pSnippetEditMode = false;
    modExtra::pWinNewEditVisible = false;
    event->accept();
}

QString winNewEditSnippet::code() const
{
    return cK->TheEditField() ? QString::fromStdU32String(cK->TheEditField()->Text()) : QString();
}

void winNewEditSnippet::setCode(const QString &text)
{
    if (cK->TheEditField())
        cK->TheEditField()->setText(text.toStdU32String());
}
