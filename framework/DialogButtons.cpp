/*
 * Gives push buttons a default or cancel role by setting a dynamic property on them, and lets the
 * keyboard press them through one event filter on their window. The filter looks the button up at
 * each key press, so a role or state changed later counts without further registration.
 */
#include "framework/DialogButtons.h"

#include "framework/EventDispatch.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace fw {

namespace {

const char *const kDefault = "_fw_defaultButton";
const char *const kCancel = "_fw_cancelButton";

// Watches a window's key presses that no control used.
class DialogKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static void install(QWidget *window)
    {
        // Both roles share one filter per window; a second one could answer the same key again.
        if (window->findChild<DialogKeys *>(QString(), Qt::FindDirectChildrenOnly))
            return;
        window->installEventFilter(new DialogKeys(window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || watched != parent())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, which is masked out so that it
        // counts as plain Enter. Shift+Return still has a modifier and is left alone.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        const char *role = nullptr;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            role = kDefault;
        else if (key->key() == Qt::Key_Escape)
            role = kCancel;
        if (!role)
            return false;
        auto *window = static_cast<QWidget *>(parent());
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            // findChildren also reaches into child windows, so the window() test keeps their
            // buttons out. The first match wins; without one the key goes on to the window.
            if (b->property(role).toBool() && b->isEnabled() && b->isVisibleTo(window) && b->window() == window) {
                dispatch([b] { b->click(); });
                return true;
            }
        }
        return false;
    }
};

} // namespace

void setDefaultButton(QPushButton *button, bool isDefault)
{
    button->setProperty(kDefault, isDefault);
    button->setDefault(isDefault);
    // Taking the role away leaves the filter installed, where it finds no button with the property
    // set.
    if (isDefault)
        DialogKeys::install(button->window());
}

bool isDefaultButton(const QPushButton *button)
{
    return button->property(kDefault).toBool();
}

void setCancelButton(QPushButton *button, bool isCancel)
{
    button->setProperty(kCancel, isCancel);
    if (isCancel)
        DialogKeys::install(button->window());
}

bool isCancelButton(const QPushButton *button)
{
    return button->property(kCancel).toBool();
}

void PushButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The outline reaches one pixel past the rectangle's width and height, hence -4 against 3: on
    // a button 100 wide it covers pixels 3 to 96, three from either edge.
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
}

} // namespace fw

#include "DialogButtons.moc"
