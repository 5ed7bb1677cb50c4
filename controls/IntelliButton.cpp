/*
 * Draws the button from its property values and swaps hover values into those same properties.
 * Event_Paint hands the control's size to paintButton, which first settles the properties and then
 * draws background, icon, caption and outline, each over the last. Entry saves the current look in
 * the Default fields and exit restores it, with hovered_ pairing the two.
 */
#include "controls/IntelliButton.h"

#include "controls/VerticalGradient.h"
#include "framework/Convert.h"

#include <QPainter>
#include <QStringList>

namespace {

// The height of text wrapped at width: whole words per line, a word wider than the width on a
// line of its own.
int wrappedHeight(fw::Graphics &g, const QString &text, int width)
{
    int lines = 0;
    // Splitting an empty text still gives one part, so an empty caption counts as one line.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        ++lines;
        double used = 0;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const double w = g.StringWidth(used > 0 ? QStringLiteral(" ") + word : word);
            // With width 100, a word of 60 and then one of 55 with its space make 115, so a second
            // line starts. Testing used > 0 keeps an overlong first word from leaving an empty
            // line above it.
            if (used > 0 && used + w > width) {
                ++lines;
                used = g.StringWidth(word);
            } else {
                used += w;
            }
        }
    }
    return lines * g.TextHeight();
}

} // namespace

IntelliButton::IntelliButton(QWidget *parent) : fw::Canvas(parent)
{
}

void IntelliButton::paintButton(fw::Graphics &g, int width, int height)
{
    const double W = width;
    const double H = height;

    if (RoundBorders < 1)
        RoundBorders = 0;
    // This must run before the preset: Theme 1 turns the gradient back on afterwards, and so has a
    // gradient together with a rounded outline.
    if (RoundBorders > 0)
        BackgroundColorFade = false;

    if (Theme == 1) {
        TransparentBG = false;
        BackgroundColorFade = true;
        TopColor = 0xFFFFFF;
        BottomColor = 0xE9E7E6;
        TextColor = 0x212148;
        TextColorOver = 0x000100;
        Border = true;
        BorderColor = 0x928E8C;
        BorderColorOver = 0x686868;
        RoundBorders = 4;
    }

    if (!TransparentBG) {
        if (BackgroundColorFade) {
            // Square corners whatever RoundBorders says.
            drawVerticalGradient(g, TopColor, BottomColor, width, height);
        } else {
            g.ForeColor = toQColor(ButtonColor);
            if (RoundBorders == 0)
                g.FillRect(0, 0, W, H);
            else
                g.FillRoundRect(0, 0, W, H, RoundBorders, RoundBorders);
        }
    }

    if (!Icon.isNull()) {
        // A 16-pixel icon alone on a 100-pixel button starts at 50 - 8 = 42.
        const double x = Caption.isEmpty() ? W / 2 - Icon.width() / 2.0 : 5;
        g.DrawPicture(Icon, x, H / 2 - Icon.height() / 2.0);
    }

    g.ForeColor = toQColor(TextColor);
    g.TextFont = TextFont;
    g.TextSize = TextSize;
    g.Bold = TextBold;
    const int textHeight = wrappedHeight(g, Caption, width);
    const int textWidth = fw::toInt32(g.StringWidth(Caption));
    double x = 0;
    if (textWidth < width)
        x = Icon.isNull() ? (W - textWidth) / 2 : Icon.width() + 10;
    double y = 0;
    // y is the baseline: height 30, text height 12 and ascent 10 give 9 + 10 = 19.
    if (textHeight < height)
        y = (H - textHeight) / 2 + g.TextAscent();
    g.DrawString(Caption, x, y);

    if (Border) {
        g.ForeColor = toQColor(BorderColor);
        if (RoundBorders == 0)
            g.DrawRect(0, 0, W, H);
        else
            g.DrawRoundRect(0, 0, W, H, RoundBorders, RoundBorders);
    }
}

void IntelliButton::Event_Paint(QPainter *painter)
{
    fw::QPainterGraphics g(*painter);
    const fw::RectControl self(this);
    paintButton(g, self.Width(), self.Height());
}

bool IntelliButton::Event_MouseDown(int, int)
{
    emit Action();
    emit MouseDown();
    return false;
}

void IntelliButton::Event_MouseEnter()
{
    if (hovered_) {
        emit MouseEnter();
        return;
    }
    hovered_ = true;
    DefaultBorderColor = BorderColor;
    BorderColor = BorderColorOver;
    // Until the exit, IconOver must stay null or stay set, as the exit tests it again to decide
    // whether DefaultIcon goes back.
    if (!IconOver.isNull()) {
        DefaultIcon = Icon;
        Icon = IconOver;
    }
    DefaultTextColor = TextColor;
    TextColor = TextColorOver;
    update();
    emit MouseEnter();
}

void IntelliButton::Event_MouseExit()
{
    // Without an entry nothing has been saved, and restoring would overwrite the current colours
    // with stale ones.
    if (!hovered_) {
        emit MouseExit();
        return;
    }
    hovered_ = false;
    BorderColor = DefaultBorderColor;
    TextColor = DefaultTextColor;
    if (!IconOver.isNull())
        Icon = DefaultIcon;
    update();
    emit MouseExit();
}
