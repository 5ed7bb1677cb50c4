#pragma once
// The caret timer of one editor: fires every 500 ms, repeating, from its creation on and asks
// its editor to repaint the caret. The editor switches it on and off (enableBlinker) and
// restarts its countdown when it scrolls or takes a key. It holds the editor weakly (the
// editor owns it), so a tick that arrives while the editor is being destroyed does nothing.

#include <QPointer>
#include <QTimer>

class CustomEditField;

class CaretBlinker : public QTimer {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 500;

    // Started at once, repeating every 500 ms.
    explicit CaretBlinker(CustomEditField *owner);

    // The editor, or null once it is gone.
    CustomEditField *owner() const { return Reference.data(); }

    // One tick: the owner's RedrawCaret, when the owner is still there.
    void Event_Action();

    // A running timer starts its period again; a stopped one stays stopped.
    void Reset();

private:
    QPointer<CustomEditField> Reference;
};
