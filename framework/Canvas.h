#pragma once
// The framework's canvas: a control that draws itself. It paints nothing on its own and hands
// its painter to whoever handles Paint. The controls the program draws itself (buttons, the
// splitter, the code editor's kin) derive from it.
//
// Mouse: MouseDown answers whether the canvas claims the press; MouseDrag and MouseUp follow
// only a claimed press (see Presses). Coordinates are relative to the canvas's top-left corner.
// MouseMove is raised for moves with no press held.
//
// Contextual menu: on a contextual click ConstructContextualMenu fills the base menu and answers
// whether to show it; ContextualMenuAction gets the chosen item. Unset, the request goes on to
// the widgets that hold the canvas.
//
// Each framework event first reaches a virtual Event_ handler whose default raises the event
// to the window; a subclass that overrides one takes that event. Every Qt event runs through
// fw::dispatch, so an exception thrown by a handler goes to the unhandled-exception step.

#include "framework/Controls.h"
#include "framework/Presses.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QPainter;

namespace fw {

class Canvas : public QWidget, public Openable {
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    // Events with a result; unset answers False.
    std::function<bool(int x, int y)> MouseDown;
    std::function<bool(QMenu *base, int x, int y)> ConstructContextualMenu;
    std::function<bool(QAction *item)> ContextualMenuAction;

    // The press held now (or the last one) is a contextual click.
    bool IsContextualClick() const { return presses_.contextualClick(); }

    void openControl() override { Event_Open(); }

signals:
    void Open();
    // Raised on every paint, with a painter on the canvas (0,0 is its top-left corner).
    void Paint(QPainter *g);
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y);
    void MouseMove(int x, int y);
    void MouseEnter();
    void MouseExit();

protected:
    virtual void Event_Open() { emit Open(); }
    virtual void Event_Paint(QPainter *g) { emit Paint(g); }
    virtual bool Event_MouseDown(int x, int y);
    virtual void Event_MouseDrag(int x, int y) { emit MouseDrag(x, y); }
    virtual void Event_MouseUp(int x, int y) { emit MouseUp(x, y); }
    virtual void Event_MouseMove(int x, int y) { emit MouseMove(x, y); }
    virtual void Event_MouseEnter() { emit MouseEnter(); }
    virtual void Event_MouseExit() { emit MouseExit(); }

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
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
