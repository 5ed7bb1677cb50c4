#pragma once
// A check box drawn from two pictures: the unchecked or checked picture at the left edge,
// centred vertically by the checked picture's height, and the caption to the right of it, at
// the checked picture's width + 4, its baseline 2 pixels below the font's ascent. A press
// raises Action while State still holds the old value, then swaps State between 0 and 1 and
// repaints; any other State stays and shows no picture.
//
// A picture that is not set paints as an empty one (0 x 0): nothing is drawn for it and the
// caption stands at x 4.
//
// With the keyboard focus a dotted frame stands around it, and Space acts as a press.
//
// Properties are plain values: a change shows at the next paint.

#include "framework/Canvas.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace fw {
class Graphics;
}

class kCheckbox : public fw::Canvas {
    Q_OBJECT
public:
    explicit kCheckbox(QWidget *parent = nullptr);

    QColor BackgroundColor{0, 0, 0};
    QString Caption;
    QImage picChecked;   // shown when State is 1; places picture and caption in every state
    QImage picUnchecked; // shown when State is 0
    int State = 0;       // 0 unchecked, 1 checked
    bool TextBold = false;
    QColor TextColor{0, 0, 0};
    QString TextFont = QStringLiteral("System");
    bool TextItalic = false;
    int TextSize = 12; // 0: the default size
    bool TextUnderline = false;

    // Paints the control into g (the Paint handler, on any graphics).
    void paintOn(fw::Graphics &g) const;

signals:
    void Action();

protected:
    bool Event_MouseDown(int x, int y) override;
    void Event_Paint(QPainter *g) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class TestSmallControls;

    // Reads a raw picture: a 4-byte tag, width, height and depth as big-endian int32, then
    // 4 bytes a pixel (mask grey, red, green, blue), rows top to bottom; or the same in
    // Base64. The grey becomes alpha 255 - grey. None for another text, a size below 1, a
    // side over 16384 or more than 16 M pixels, or a text shorter than its header says.
    static std::optional<QImage> StrToPic(const QByteArray &text);
};
