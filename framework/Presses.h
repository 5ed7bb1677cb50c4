#pragma once
// Mouse presses as the program's controls expect them. A control's MouseDown answers whether it
// claims the press; only a claimed press gets MouseDrag and MouseUp. Qt's press is always
// accepted (else Qt would send the release elsewhere) and the flag decides. The release is the
// one of the pressed button; other buttons pressed and released meanwhile change nothing.
//
// A contextual click is a right click, or a left click with the Meta key (the old Control key).

#include <QMouseEvent>

#include <functional>

namespace fw {

bool isContextualClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

class Presses {
public:
    // From mousePressEvent: accepts the event and asks mouseDown (x, y in the widget) whether
    // the press is claimed. A press while another is held is accepted and ignored.
    void press(QMouseEvent *event, const std::function<bool(int x, int y)> &mouseDown);

    enum class Move { Drag, Hover, None };
    // From mouseMoveEvent: Drag for a move during a claimed press, Hover for a move with no
    // press held, None for a move during an unclaimed press.
    Move move(QMouseEvent *event);

    // From mouseReleaseEvent: true when this release ends a claimed press (raise MouseUp).
    bool release(QMouseEvent *event);

    // The press held now (or the last one) was a contextual click.
    bool contextualClick() const { return contextual_; }
    // A key acts in place of a press: no press, contextual or not, is the last one any more.
    void forget()
    {
        button_ = Qt::NoButton;
        claimed_ = contextual_ = false;
    }
    bool claimed() const { return claimed_; }

private:
    Qt::MouseButton button_ = Qt::NoButton; // the press held, NoButton when none
    bool claimed_ = false;
    bool contextual_ = false;
};

} // namespace fw
