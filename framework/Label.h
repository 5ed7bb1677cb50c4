#pragma once
// The framework's label: a QLabel that shows plain text and raises the label events the
// program's controls and windows handle (Open, the mouse, the contextual menu). The text
// colour and the underline are properties of the label itself, so a control can change its
// look from its mouse handlers.
//
// Mouse: MouseDown answers whether the label claims the press; MouseUp follows only a
// claimed press, wherever the mouse is released (see Presses). Coordinates are relative to
// the label's top-left corner.
//
// Contextual menu: a contextual click raises ConstructContextualMenu to fill the base menu
// and, when it answers True and the menu is not empty, shows the menu; the chosen item goes
// to ContextualMenuAction. buildContextualMenu and chooseContextualMenuItem run the two steps
// as the menu runs them, so code and tests can reach them without a modal menu.
//
// Each framework event first reaches a virtual Event_ handler whose default raises the event
// to the window; a subclass that overrides one takes that event. Every Qt event runs through
// fw::dispatch.

#include "framework/Controls.h"
#include "framework/Presses.h"

#include <QColor>
#include <QLabel>

#include <functional>

class QAction;
class QMenu;

namespace fw {

class Label : public QLabel, public Openable {
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QString &text, QWidget *parent = nullptr);

    // Events with a result; unset answers False.
    std::function<bool(int x, int y)> MouseDown;
    std::function<bool(QMenu *base, int x, int y)> ConstructContextualMenu;
    std::function<bool(QAction *item)> ContextualMenuAction;

    // The colour the text is shown in.
    QColor TextColor() const;
    void setTextColor(const QColor &color);
    bool Underline() const { return font().underline(); }
    void setUnderline(bool underline);

    // The press held now (or the last one) is a contextual click.
    bool IsContextualClick() const { return presses_.contextualClick(); }

    // The two steps of the contextual menu (x, y in the label).
    bool buildContextualMenu(QMenu *base, int x, int y) { return Event_ConstructContextualMenu(base, x, y); }
    bool chooseContextualMenuItem(QAction *item) { return Event_ContextualMenuAction(item); }

    void openControl() override { Event_Open(); }

signals:
    void Open();
    void MouseUp(int x, int y);
    void MouseEnter();
    void MouseExit();

protected:
    virtual void Event_Open() { emit Open(); }
    virtual bool Event_MouseDown(int x, int y);
    virtual void Event_MouseUp(int x, int y) { emit MouseUp(x, y); }
    virtual void Event_MouseEnter() { emit MouseEnter(); }
    virtual void Event_MouseExit() { emit MouseExit(); }
    virtual bool Event_ConstructContextualMenu(QMenu *base, int x, int y);
    virtual bool Event_ContextualMenuAction(QAction *item);

    bool event(QEvent *event) override;
    // Before a key acts as a press: the last mouse press is no longer the one asked about.
    void forgetPress() { presses_.forget(); }
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Presses presses_;
};

} // namespace fw
