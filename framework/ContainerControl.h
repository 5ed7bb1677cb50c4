#pragma once
// The framework's container control: a control that holds controls of its own, as a window
// does. Its children are registered in its own registry (controls()), in its coordinates;
// they have no Parent, their Window is the container, and they never appear in the registry
// of the window that holds the container. When the container changes size, its children
// follow their locks. Opening the container opens its children in creation order, then runs
// its own Open. A container class gives itself its design size before it adds its children:
// their bounds are given for that size.
//
// Every Qt event runs through fw::dispatch (see EventDispatch.h).

#include "framework/Controls.h"

#include <QWidget>

namespace fw {

class ContainerControl : public QWidget, public Openable {
    Q_OBJECT
public:
    explicit ContainerControl(QWidget *parent = nullptr);

    ControlHost &controls() { return *controls_; }
    const ControlHost &controls() const { return *controls_; }

    // Opens the children, then Event_Open.
    void openControl() override;

signals:
    void Open();

protected:
    // The container's own opening; a subclass that handles it takes the event from the window.
    virtual void Event_Open() { emit Open(); }

    bool event(QEvent *event) override;

private:
    ControlHost *controls_;
};

} // namespace fw
