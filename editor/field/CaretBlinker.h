#pragma once
// The caret timer of one editor: fires every 500 ms from its creation on and asks its editor
// to repaint the caret. It holds the editor weakly (the editor owns it), so a tick that
// arrives while the editor is being destroyed does nothing.

#include <QPointer>
#include <QTimer>

class CustomEditField;

class CaretBlinker : public QTimer {
    Q_OBJECT
public:
    // Started at once, repeating every 500 ms.
    explicit CaretBlinker(CustomEditField *owner);

    CustomEditField *owner() const { return Reference.data(); }

    // One tick: the owner's RedrawCaret, when the owner is still there.
    void Event_Action();

private:
    QPointer<CustomEditField> Reference;
};
