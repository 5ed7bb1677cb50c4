/*
 * Routes a label's Qt events to its overridable Event_ handlers. event() runs each Qt event inside
 * dispatch, and from there the mouse overrides hand presses to presses_, which decides whether a
 * release is reported. Press, move and release must all reach presses_, since it holds the state
 * of the current press.
 */
#include "framework/Label.h"

#include "framework/EventDispatch.h"
#include "framework/Menus.h"

#include <QContextMenuEvent>
#include <QPalette>

namespace fw {

Label::Label(QWidget *parent) : Label(QString(), parent)
{
}

Label::Label(const QString &text, QWidget *parent) : QLabel(parent)
{
    // Outside text (a snippet's link) is shown as it is, never as HTML.
    setTextFormat(Qt::PlainText);
    setText(text);
}

QColor Label::TextColor() const
{
    return palette().color(QPalette::WindowText);
}

void Label::setTextColor(const QColor &color)
{
    // Setting WindowText without a colour group changes it for the active, inactive and disabled
    // states alike; the other roles stay as they were.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void Label::setUnderline(bool underline)
{
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

bool Label::Event_MouseDown(int x, int y)
{
    return fw::raise(MouseDown, x, y);
}

bool Label::Event_ConstructContextualMenu(QMenu *base, int x, int y)
{
    return fw::raise(ConstructContextualMenu, base, x, y);
}

bool Label::Event_ContextualMenuAction(QAction *item)
{
    return fw::raise(ContextualMenuAction, item);
}

bool Label::event(QEvent *event)
{
    // Stays true, so the event counts as handled, if dispatch returns without the assignment
    // having run.
    bool handled = true;
    dispatch([&] { handled = QLabel::event(event); });
    return handled;
}

void Label::mousePressEvent(QMouseEvent *event)
{
    presses_.press(event, [this](int x, int y) { return Event_MouseDown(x, y); });
}

void Label::mouseMoveEvent(QMouseEvent *event)
{
    presses_.move(event);
    event->accept();
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    if (presses_.release(event)) {
        const QPoint p = event->position().toPoint();
        Event_MouseUp(p.x(), p.y());
    }
}

void Label::enterEvent(QEnterEvent *)
{
    Event_MouseEnter();
}

void Label::leaveEvent(QEvent *)
{
    Event_MouseExit();
}

void Label::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even when no menu is shown, so the parent does not get the same click.
    event->accept();
    showContextualMenu(
        this, event->globalPos(), [this](QMenu *base, int x, int y) { return buildContextualMenu(base, x, y); },
        [this](QAction *item) { return chooseContextualMenuItem(item); });
}

} // namespace fw
