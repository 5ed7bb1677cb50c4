#pragma once
// A panel background that draws itself: one of six fixed looks (themes 0 to 5), a custom look
// (theme 10: one colour or a vertical gradient of two), and up to four one-pixel border lines.
// Windows use it as the header strip behind their top controls and as the background of grouped
// controls, which they place on it.
//
// The properties are plain values: setting one repaints nothing, the change shows at the next
// paint. Themes 2 to 5 store their own colour in BorderColor on every paint, so it stays after
// a switch to another theme. The panel takes its Paint (the window cannot draw on it); its
// other events reach the window as a canvas's do.

#include "editor/model/Color.h"
#include "framework/Canvas.h"
#include "framework/Graphics.h"

class IntelliCanvas : public fw::Canvas {
    Q_OBJECT
public:
    explicit IntelliCanvas(QWidget *parent = nullptr);

    Color BackColor1 = 0x2D2D2D; // theme 10: the solid colour, or the gradient's top
    Color BackColor2 = 0x2D2D2D; // theme 10 with Gradient: the gradient's bottom
    Color BorderColor = 0x000000;
    bool BottomBorder = false;
    bool Gradient = false;
    bool LeftBorder = false;
    bool RightBorder = false;
    int32_t Theme = 0; // 0 to 5 fixed looks, 10 custom, any other: no background
    bool TopBorder = false;

    // Paints the panel on g over width x height (the paint's own steps, callable on any
    // graphics).
    void paintPanel(fw::Graphics &g, int width, int height);

protected:
    void Event_Paint(QPainter *painter) override;
};
