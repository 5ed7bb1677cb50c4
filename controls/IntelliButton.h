#pragma once
// A push button that draws itself: a caption, an optional icon, a background that is left
// out, a solid colour with square or rounded corners or a vertical two-colour gradient, an
// optional one-pixel outline, hover colours and a hover icon, and one preset look (Theme 1).
//
// It raises Action, then MouseDown, the moment any mouse button is pressed on it, and does not
// claim the press: no drag or release follows, and the canvas's other events (the contextual
// menu, keys, moves) reach the window as a canvas's do. Its Paint, MouseEnter, MouseExit and
// Open are its own; the window sees only the signals below.
//
// The properties are plain values: setting one repaints nothing. The paint itself writes some
// of them back (RoundBorders below 1 becomes 0, rounded corners turn the gradient off, Theme 1
// stores its preset on every paint). Hovering swaps the colours (and the icon, when IconOver
// is set) into the properties and leaving puts back what they held on entry, so a change made
// while hovered is lost on leaving.

#include "editor/model/Color.h"
#include "framework/Canvas.h"
#include "framework/Graphics.h"

#include <QImage>
#include <QString>

class IntelliButton : public fw::Canvas {
    Q_OBJECT
public:
    explicit IntelliButton(QWidget *parent = nullptr);

    bool BackgroundColorFade = false; // gradient TopColor -> BottomColor; off while corners are round
    bool Border = false;              // one-pixel outline
    Color BorderColor = 0x000000;     // holds BorderColorOver while hovered
    Color BorderColorOver = 0x000000;
    Color BottomColor = 0x000000;
    Color ButtonColor = 0x000000;     // solid background
    QString Caption;
    QImage Icon;                      // left of the caption, or centred without one
    QImage IconOver;                  // null: the icon does not change on hover
    int32_t RoundBorders = 0;         // corner diameters; 0 = square
    bool TextBold = false;
    Color TextColor = 0x000000;       // holds TextColorOver while hovered
    Color TextColorOver = 0x000000;
    QString TextFont;
    int32_t TextSize = 0;             // pixels; 0 = the default size
    int32_t Theme = 0;                // 1 = the preset look
    Color TopColor = 0x000000;
    bool TransparentBG = false;

    // The paint's steps on g over width x height (the control's size when it paints itself).
    void paintButton(fw::Graphics &g, int width, int height);

signals:
    void Action();
    void MouseDown(); // hides the canvas's MouseDown hook: the press is the button's own

protected:
    void Event_Paint(QPainter *painter) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;

private:
    Color DefaultBorderColor = 0x000000;
    QImage DefaultIcon;
    Color DefaultTextColor = 0x000000;
    // Between an enter and its exit: a second enter (a dialog closing over the button sends
    // one) must not take the hover colours for the ones to restore.
    bool hovered_ = false;
};
