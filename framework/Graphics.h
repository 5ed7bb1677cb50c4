#pragma once
// A graphics context with the drawing rules the program's painting code was written for:
//   - coordinates are whole pixels; doubles are converted with fw::toInt32;
//   - a rectangle of width w and height h covers exactly w x h pixels, outlined or filled;
//   - an outline is drawn inside its rectangle, PenWidth pixels wide at the left and right
//     and PenHeight at the top and bottom (a thick pen hangs right of and below the line);
//   - rounded rectangles take the corner's width and height as diameters;
//   - DrawString puts the text's baseline at y;
//   - TextSize is in pixels (QFont::setPixelSize), whatever the device's resolution.
// The drawing state (colour, font, styles, pen) is plain members read at each call.
//
// QPainterGraphics draws with a QPainter; RecordingGraphics records the calls and measures
// with a fixed advance per character, for painting tests where exact pixels matter.

#include "framework/Convert.h"

#include <QColor>
#include <QHash>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

class QPainter;

namespace fw {

class Graphics {
public:
    virtual ~Graphics() = default;

    QColor ForeColor = Qt::black;
    QString TextFont;  // family name; empty = the application's font
    int TextSize = 0;  // pixels; 0 or less = the application font's size
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int PenWidth = 1;
    int PenHeight = 1;

    // The drawing area.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The system's colour for selected text backgrounds.
    virtual QColor HighlightColor() const = 0;

    // Measured in the current font and styles.
    virtual double StringWidth(const QString &text) = 0;
    double StringWidth(std::u32string_view text) { return StringWidth(toQString(text)); }
    virtual int TextAscent() = 0;
    virtual int TextHeight() = 0;

    void DrawString(const QString &text, double x, double y)
    {
        drawString(text, toInt32(x), toInt32(y));
    }
    void DrawString(std::u32string_view text, double x, double y)
    {
        drawString(toQString(text), toInt32(x), toInt32(y));
    }
    void FillRect(double x, double y, double w, double h)
    {
        fillRect(toInt32(x), toInt32(y), toInt32(w), toInt32(h));
    }
    void DrawRect(double x, double y, double w, double h)
    {
        drawRect(toInt32(x), toInt32(y), toInt32(w), toInt32(h));
    }
    void FillRoundRect(double x, double y, double w, double h, double arcWidth, double arcHeight)
    {
        fillRoundRect(toInt32(x), toInt32(y), toInt32(w), toInt32(h), toInt32(arcWidth),
                      toInt32(arcHeight));
    }
    void DrawRoundRect(double x, double y, double w, double h, double arcWidth, double arcHeight)
    {
        drawRoundRect(toInt32(x), toInt32(y), toInt32(w), toInt32(h), toInt32(arcWidth),
                      toInt32(arcHeight));
    }
    // At its own size, top left at (x, y); a null picture draws nothing.
    void DrawPicture(const QImage &picture, double x, double y)
    {
        drawPicture(picture, toInt32(x), toInt32(y));
    }

protected:
    static QString toQString(std::u32string_view text)
    {
        return QString::fromUcs4(text.data(), qsizetype(text.size()));
    }
    virtual void drawString(const QString &text, int x, int y) = 0;
    virtual void fillRect(int x, int y, int w, int h) = 0;
    virtual void drawRect(int x, int y, int w, int h) = 0;
    virtual void fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight) = 0;
    virtual void drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight) = 0;
    virtual void drawPicture(const QImage &picture, int x, int y) = 0;
};

// Draws on the painter's device; the painter stays the caller's and must outlive this.
class QPainterGraphics : public Graphics {
public:
    explicit QPainterGraphics(QPainter &painter) : painter_(painter) {}

    int Width() const override;
    int Height() const override;
    QColor HighlightColor() const override;
    double StringWidth(const QString &text) override;
    using Graphics::StringWidth;
    int TextAscent() override;
    int TextHeight() override;

    // UTF-16 units that StringWidth was asked to measure so far, in all contexts of the
    // program: how much a piece of work measured, for tests that bound it.
    static qint64 measuredUnits() { return measuredUnits_; }
    // Of those, the units that were shaped, not found among the widths measured before.
    static qint64 shapedUnits() { return shapedUnits_; }

    // The font the current members describe. Kept while they and the application font stay
    // as they are: a new QFont for every call would make Qt look the font up again each time.
    QFont font() const;

    // Texts are drawn from a layout kept per text and font (the most recently drawn few
    // thousand, shared by every context of the thread): a row drawn again as it was is not
    // shaped again. The layouts made so far, for tests.
    static quint64 LayoutsMade();

protected:
    void drawString(const QString &text, int x, int y) override;
    void fillRect(int x, int y, int w, int h) override;
    void drawRect(int x, int y, int w, int h) override;
    void fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight) override;
    void drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight) override;
    void drawPicture(const QImage &picture, int x, int y) override;

private:
    static inline qint64 measuredUnits_ = 0;
    static inline qint64 shapedUnits_ = 0;
    QPainter &painter_;
    struct FontKey {
        QFont application;
        QString family;
        int size = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool operator==(const FontKey &) const = default;
    };
    // A font made for a key, with its name (QFont::key(), part of the layouts' keys) and the
    // widths measured in it on a device of resolution widthsDpi.
    struct MadeFont {
        FontKey key;
        QFont font;
        QString name;
        QHash<QString, double> *widths = nullptr;
        int widthsDpi = -1;
    };
    // The fonts of the last few styles: a coloured line switches between them segment by
    // segment, and making one again costs more than measuring a word.
    mutable std::array<MadeFont, 4> fonts_;
    mutable int fontsMade_ = 0;
    mutable int current_ = -1;
    MadeFont &madeFont() const;
};

// Keeps every drawing call with the state it was made in. Every character is advance
// pixels wide, whatever the font; ascent and height are fixed.
class RecordingGraphics : public Graphics {
public:
    struct Call {
        QString op;       // "DrawString", "FillRect", "DrawRect", "FillRoundRect", ...
        QList<int> args;  // the whole-pixel arguments in order (x, y[, w, h[, arcs]])
        QString text;     // DrawString's text
        QSize pictureSize; // DrawPicture's picture
        QColor color;
        QString font;
        int size = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
    };

    int width = 800;
    int height = 600;
    QColor highlight{0x33, 0x66, 0xCC};
    double advance = 7;
    int ascent = 10;
    int textHeight = 13;

    QList<Call> calls;
    QStringList measured; // every text StringWidth was asked for, in order

    int Width() const override { return width; }
    int Height() const override { return height; }
    QColor HighlightColor() const override { return highlight; }
    double StringWidth(const QString &text) override;
    using Graphics::StringWidth;
    int TextAscent() override { return ascent; }
    int TextHeight() override { return textHeight; }

protected:
    void drawString(const QString &text, int x, int y) override;
    void fillRect(int x, int y, int w, int h) override;
    void drawRect(int x, int y, int w, int h) override;
    void fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight) override;
    void drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight) override;
    void drawPicture(const QImage &picture, int x, int y) override;

private:
    Call &record(const QString &op, QList<int> args);
};

} // namespace fw
