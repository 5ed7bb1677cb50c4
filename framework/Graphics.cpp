#include "framework/Graphics.h"

#include <QCache>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStaticText>

#include <algorithm>
#include <unordered_map>

namespace fw {

namespace {

// The rounded rectangle of w x h pixels with corner diameters limited to the sides.
void addRoundRect(QPainterPath &path, int x, int y, int w, int h, int arcWidth, int arcHeight)
{
    const double rx = std::clamp(arcWidth, 0, w) / 2.0;
    const double ry = std::clamp(arcHeight, 0, h) / 2.0;
    path.addRoundedRect(QRectF(x, y, w, h), rx, ry);
}

} // namespace

// ---- QPainterGraphics

int QPainterGraphics::Width() const
{
    return painter_.device() ? painter_.device()->width() : 0;
}

int QPainterGraphics::Height() const
{
    return painter_.device() ? painter_.device()->height() : 0;
}

QColor QPainterGraphics::HighlightColor() const
{
    return QGuiApplication::palette().color(QPalette::Highlight);
}

namespace {

// Widths of short texts measured so far, per font and resolution: a long line repeats its
// words and blanks over and over, and shaping one again costs far more than finding it. The
// same font, text and resolution always measure the same, so a found width is the one
// painting would measure. Bounded by the count of texts kept (all fonts together).
struct Widths {
    static constexpr qsizetype kLongestKept = 64;
    static constexpr qsizetype kKeptTexts = 32 * 1024;
    // Node-based: a font's table stays where it is while others are added.
    std::unordered_map<QString, QHash<QString, double>> byFont;
    qsizetype kept = 0;
};

Widths &widths()
{
    static thread_local Widths cache;
    return cache;
}

int dpiOf(const QPaintDevice *device)
{
    return device ? device->logicalDpiY() : 0;
}

} // namespace

QPainterGraphics::MadeFont &QPainterGraphics::madeFont() const
{
    FontKey key{QGuiApplication::font(), TextFont, TextSize, Bold, Italic, Underline};
    if (current_ >= 0 && fonts_[std::size_t(current_)].key == key)
        return fonts_[std::size_t(current_)];
    for (int i = 0; i < fontsMade_; ++i) {
        if (fonts_[std::size_t(i)].key == key) {
            current_ = i;
            return fonts_[std::size_t(i)];
        }
    }
    QFont f = key.application;
    if (!TextFont.isEmpty())
        f.setFamilies({TextFont});
    f.setPixelSize(TextSize > 0 ? TextSize : QFontInfo(QGuiApplication::font()).pixelSize());
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    // The oldest made goes when all are taken.
    if (fontsMade_ < int(fonts_.size())) {
        current_ = fontsMade_++;
    } else {
        std::rotate(fonts_.begin(), fonts_.begin() + 1, fonts_.end());
        current_ = int(fonts_.size()) - 1;
    }
    MadeFont &made = fonts_[std::size_t(current_)];
    made.key = std::move(key);
    made.name = f.key();
    made.font = std::move(f);
    made.widths = nullptr;
    made.widthsDpi = -1;
    return made;
}

QFont QPainterGraphics::font() const
{
    return madeFont().font;
}

double QPainterGraphics::StringWidth(const QString &text)
{
    measuredUnits_ += text.size();
    MadeFont &made = madeFont();
    const QPaintDevice *device = painter_.device();
    QHash<QString, double> *table = nullptr;
    if (text.size() <= Widths::kLongestKept) {
        const int dpi = dpiOf(device);
        if (!made.widths || made.widthsDpi != dpi) {
            // The name leaves out a few things that change widths too.
            const QString key = made.name + QChar(0) + made.font.families().join(QChar(1)) + QChar(0)
                                + QString::number(int(made.font.hintingPreference())) + QChar(0)
                                + QString::number(dpi);
            made.widths = &widths().byFont[key];
            made.widthsDpi = dpi;
        }
        table = made.widths;
        if (const auto it = table->constFind(text); it != table->cend())
            return it.value();
    }
    shapedUnits_ += text.size();
    const double width = QFontMetricsF(made.font, device).horizontalAdvance(text);
    if (table) {
        Widths &cache = widths();
        if (cache.kept >= Widths::kKeptTexts) {
            for (auto &[name, kept] : cache.byFont)
                kept.clear();
            cache.kept = 0;
        }
        table->insert(text, width);
        ++cache.kept;
    }
    return width;
}

int QPainterGraphics::TextAscent()
{
    return QFontMetrics(font(), painter_.device()).ascent();
}

int QPainterGraphics::TextHeight()
{
    return QFontMetrics(font(), painter_.device()).height();
}

namespace {

// The layouts of the texts drawn lately, by font and text; least recently drawn go first.
// Their cost is their length, so a few long pieces cannot hold a lot of memory.
struct Layouts {
    static constexpr qsizetype kKeptCharacters = 256 * 1024;
    static constexpr qsizetype kLongestKept = 4096;
    QCache<QString, QStaticText> kept{kKeptCharacters};
    quint64 made = 0;
};

Layouts &layouts()
{
    static thread_local Layouts cache;
    return cache;
}

// Line breaks and tabs, which a kept layout would lay out otherwise than drawText.
bool hasBreaksOrTabs(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

} // namespace

quint64 QPainterGraphics::LayoutsMade()
{
    return layouts().made;
}

void QPainterGraphics::drawString(const QString &text, int x, int y)
{
    const QFont f = font();
    painter_.setFont(f);
    painter_.setPen(ForeColor);
    if (text.isEmpty())
        return;
    // A layout is kept for images and widgets; a printer, underlined text (which a kept layout
    // would underline a pixel apart), a long piece, line breaks and tabs are drawn plainly.
    if ((painter_.device()->devType() != QInternal::Image && painter_.device()->devType() != QInternal::Widget)
        || f.underline() || text.size() > Layouts::kLongestKept || hasBreaksOrTabs(text)) {
        painter_.drawText(QPoint(x, y), text);
        return;
    }
    Layouts &cache = layouts();
    QString key = madeFont().name;
    key += QChar(0);
    key += text;
    QStaticText *layout = cache.kept.object(key);
    if (!layout) {
        layout = new QStaticText(text);
        layout->setTextFormat(Qt::PlainText);
        layout->prepare(QTransform(), f);
        cache.kept.insert(key, layout, text.size());
        ++cache.made;
    }
    // The layout's top left: the baseline at y, as drawText puts it.
    painter_.drawStaticText(QPointF(x, y - QFontMetricsF(f, painter_.device()).ascent()), *layout);
}

void QPainterGraphics::fillRect(int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        painter_.fillRect(QRect(x, y, w, h), ForeColor);
}

void QPainterGraphics::drawRect(int x, int y, int w, int h)
{
    const int pw = std::max(PenWidth, 0);
    const int ph = std::max(PenHeight, 0);
    if (w <= 0 || h <= 0 || (pw == 0 && ph == 0))
        return;
    if (2 * pw >= w || 2 * ph >= h) {
        fillRect(x, y, w, h);
        return;
    }
    fillRect(x, y, w, ph);
    fillRect(x, y + h - ph, w, ph);
    fillRect(x, y + ph, pw, h - 2 * ph);
    fillRect(x + w - pw, y + ph, pw, h - 2 * ph);
}

void QPainterGraphics::fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight)
{
    if (w <= 0 || h <= 0)
        return;
    QPainterPath path;
    addRoundRect(path, x, y, w, h, arcWidth, arcHeight);
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.fillPath(path, ForeColor);
    painter_.restore();
}

void QPainterGraphics::drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight)
{
    const int pw = std::max(PenWidth, 0);
    const int ph = std::max(PenHeight, 0);
    if (w <= 0 || h <= 0 || (pw == 0 && ph == 0))
        return;
    if (2 * pw >= w || 2 * ph >= h) {
        fillRoundRect(x, y, w, h, arcWidth, arcHeight);
        return;
    }
    // The ring between the rectangle and the one inset by the pen.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    addRoundRect(path, x, y, w, h, arcWidth, arcHeight);
    addRoundRect(path, x + pw, y + ph, w - 2 * pw, h - 2 * ph, arcWidth - 2 * pw,
                 arcHeight - 2 * ph);
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.fillPath(path, ForeColor);
    painter_.restore();
}

void QPainterGraphics::drawPicture(const QImage &picture, int x, int y)
{
    if (!picture.isNull())
        painter_.drawImage(QPoint(x, y), picture);
}

// ---- RecordingGraphics

double RecordingGraphics::StringWidth(const QString &text)
{
    measured << text;
    return advance * double(text.toUcs4().size());
}

RecordingGraphics::Call &RecordingGraphics::record(const QString &op, QList<int> args)
{
    Call c;
    c.op = op;
    c.args = std::move(args);
    c.color = ForeColor;
    c.font = TextFont;
    c.size = TextSize;
    c.bold = Bold;
    c.italic = Italic;
    c.underline = Underline;
    calls << c;
    return calls.last();
}

void RecordingGraphics::drawString(const QString &text, int x, int y)
{
    record(QStringLiteral("DrawString"), {x, y}).text = text;
}

void RecordingGraphics::fillRect(int x, int y, int w, int h)
{
    record(QStringLiteral("FillRect"), {x, y, w, h});
}

void RecordingGraphics::drawRect(int x, int y, int w, int h)
{
    record(QStringLiteral("DrawRect"), {x, y, w, h});
}

void RecordingGraphics::fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight)
{
    record(QStringLiteral("FillRoundRect"), {x, y, w, h, arcWidth, arcHeight});
}

void RecordingGraphics::drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight)
{
    record(QStringLiteral("DrawRoundRect"), {x, y, w, h, arcWidth, arcHeight});
}

void RecordingGraphics::drawPicture(const QImage &picture, int x, int y)
{
    record(QStringLiteral("DrawPicture"), {x, y}).pictureSize = picture.size();
}

} // namespace fw
