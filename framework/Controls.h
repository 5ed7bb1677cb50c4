#pragma once
// The control model the program's windows and controls are written against, over Qt widgets.
//
// Hosts. A framework window and a container control are hosts: each keeps a registry
// (ControlHost) of its controls in creation order, embedded controls included, with look-up by
// index and by name. A container's own children are in the container's registry, never in its
// window's, so a window's code walking its controls never reaches inside a container.
//
// Coordinates. A control's Left and Top are in its host's coordinates, also when the control is
// embedded in a group box, a canvas, a tab or page panel or any other control; setting them
// places the control accordingly inside its Qt parent. Parent is the registered control the
// control is embedded in (nil directly on the host), found by walking up the Qt parents, so
// Qt's inner widgets (a central widget, a stacked page, a viewport) are never a Parent.
// TabPanelIndex is the page of a tab or page panel Parent that holds the control. (A QTabWidget
// puts its pages below its tabs only once it is shown: controls on its pages are placed after
// that.)
//
// Locks. When a host or a control with embedded controls changes size, each control standing
// directly on it follows its locks by the size delta: left and right locked, the width
// follows; right only, the control moves; likewise top and bottom. This happens when code
// sizes a control through RectControl, and otherwise when the Qt resize event arrives: for a
// window, before the window's own resize handler. A width or height below 1 is kept as a
// shadow (the widget shows 0) and reads back as written, so sizes squeezed to nothing come
// back whole.
//
// Opening. openControls() opens the registered controls in creation order: a control's open
// function when one is set, else Openable::openControl() for the framework's own controls.

#include "framework/WindowGeometry.h" // the lock flags

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace fw {

// The old framework's control classes, as kind tests answer them.
enum class Kind {
    RectControl, // any control with a place on screen (a timer is none)
    Canvas,
    EditField,
    StaticText,
    Label,
    Listbox,
    PopupMenu,
    ComboBox,
    CheckBox,
    RadioButton,
    GroupBox,
    TabPanel,
    PagePanel,
    Rectangle,
    Separator,
    Placard,
    ImageWell,
    Line,
    PushButton,
};

// The kind test of the old framework ("control IsA EditField"). Which class is which kind is
// listed in one table in Controls.cpp.
bool isA(const QObject *control, Kind kind);
// An EditField or StaticText that wraps its text over several lines; false for other kinds.
bool isMultiLine(const QObject *control);
// An EditField or Listbox whose scroll bar of that orientation shows now; false otherwise.
bool scrollBarShown(const QObject *control, Qt::Orientation orientation);

// Implemented by the framework's controls that have an opening of their own.
class Openable {
public:
    virtual ~Openable() = default;
    virtual void openControl() = 0;
};

class ControlHost : public QObject {
    Q_OBJECT
public:
    // The registry of host (a window or container control), owned by host.
    explicit ControlHost(QWidget *host);
    ~ControlHost() override;

    // The registry of host, or nullptr when host keeps none.
    static ControlHost *of(const QWidget *host);
    // The host whose registry holds control, or nullptr.
    static ControlHost *holding(const QObject *control);

    QWidget *widget() const { return host_; }

    // Registers control, which already sits in the host (directly or inside another control),
    // as the next control, under name, at bounds (host coordinates) with locks.
    template <class T>
    T *add(T *control, const QString &name, const QRect &bounds, int locks = LockNone)
    {
        addRect(control, name, bounds, locks);
        return control;
    }
    // Registers an object with no place on screen (a timer) as the next control.
    template <class T>
    T *add(T *control, const QString &name)
    {
        addObject(control, name);
        return control;
    }

    int ControlCount() const;
    // Raises OutOfBoundsException outside 0 .. ControlCount() - 1.
    QObject *Control(int index) const;
    // Look-up by name, letter case ignored; nullptr when there is none.
    QObject *controlNamed(const QString &name) const;
    // The same, typed: nullptr when there is none or it is of another class.
    template <class T>
    T *controlNamed(const QString &name) const
    {
        return dynamic_cast<T *>(controlNamed(name));
    }
    QString nameOf(const QObject *control) const;

    // Replaces how control opens (by default: Openable::openControl, or nothing).
    void setOpen(QObject *control, std::function<void()> open);
    // Opens the controls in creation order.
    void openControls();

    // The host's size as the locks last saw it.
    QSize size() const { return size_; }

    struct Record; // internal

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class RectControl;

    void addRect(QWidget *control, const QString &name, const QRect &bounds, int locks);
    void addObject(QObject *control, const QString &name);
    Record &addRecord(QObject *control, const QString &name);
    Record *recordOf(const QObject *control) const;
    void remove(QObject *control);
    // The host or a control (parent) is now newSize: the controls standing on it follow.
    void hostSizeChanged();
    void controlSizeChanged(QWidget *control);
    void followParent(QWidget *parent, int dw, int dh);

    QWidget *host_;
    QSize size_;
    std::vector<std::unique_ptr<Record>> records_;
};

// A rectangular control as the program's code sees it, over any widget. The widget need not be
// registered: then its host is the nearest ancestor that keeps a registry, or its top-level
// window.
class RectControl {
public:
    RectControl(QWidget *widget); // NOLINT: a widget is a RectControl
    QWidget *widget() const { return w_; }

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void setLeft(int left);
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);
    void setBounds(int left, int top, int width, int height);

    int Locks() const;
    void setLocks(int locks);
    bool LockLeft() const { return Locks() & fw::LockLeft; }
    bool LockTop() const { return Locks() & fw::LockTop; }
    bool LockRight() const { return Locks() & fw::LockRight; }
    bool LockBottom() const { return Locks() & fw::LockBottom; }

    // The control's own visibility flag (true while hidden only because its window is).
    bool Visible() const;
    void setVisible(bool visible);

    // The registered control this one is embedded in; nullptr directly on the host.
    QWidget *Parent() const;
    // The page of a tab or page panel Parent holding the control; -1 when Parent is no panel.
    int TabPanelIndex() const;
    // The host: the window, or the container control the control sits in.
    QWidget *Window() const;
    QString Name() const;

private:
    QWidget *checked() const;
    QWidget *w_;
};

} // namespace fw
