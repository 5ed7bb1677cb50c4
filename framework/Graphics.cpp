#include "framework/Graphics.h"

#include <QCache>
#include <QHash>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStaticText>

#include <algorithm>
#include <vector>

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

// A font as the members and the application font describe it on a device of some resolution,
// with what is kept of it.
struct QPainterGraphics::FontVariant {
    struct Key {
        QFont application;
        QString family;
        int size = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int dpiX = 0;
        int dpiY = 0;
        bool operator==(const Key &) const = default;
    };
    Key key;
    QFont font;
    // Names the font in the layouts' keys; never given twice in a thread.
    quint64 id = 0;
    int ascent = 0;
    int height = 0;
    qreal exactAscent = 0;
    // The widths of the short texts measured in it.
    QHash<QString, double> widths;
};

namespace {

// The fonts made in this thread; a few dozen at most are kept (a context that holds one
// keeps it while it lives).
struct FontVariants {
    static constexpr std::size_t kMost = 64;
    std::vector<std::shared_ptr<QPainterGraphics::FontVariant>> kept;
    quint64 lastId = 0;
    quint64 shaped = 0;
};

FontVariants &fontVariants()
{
    static thread_local FontVariants variants;
    return variants;
}

// Texts up to this long keep their widths, up to this many per font (then they start over):
// words and the blanks between them, not the pieces of a long line.
constexpr qsizetype kKeptWidthLength = 128;
constexpr qsizetype kKeptWidths = 16 * 1024;

} // namespace

QPainterGraphics::QPainterGraphics(QPainter &painter)
    : painter_(painter)
{
}

QPainterGraphics::~QPainterGraphics() = default;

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

QPainterGraphics::FontVariant &QPainterGraphics::variant() const
{
    const QPaintDevice *device = painter_.device();
    FontVariant::Key key{QGuiApplication::font(), TextFont, TextSize, Bold, Italic, Underline,
                         device ? device->logicalDpiX() : 0, device ? device->logicalDpiY() : 0};
    if (variant_ && variant_->key == key)
        return *variant_;
    FontVariants &variants = fontVariants();
    for (const auto &v : variants.kept) {
        if (v->key == key) {
            variant_ = v;
            return *v;
        }
    }
    auto v = std::make_shared<FontVariant>();
    QFont f = key.application;
    if (!TextFont.isEmpty())
        f.setFamilies({TextFont});
    f.setPixelSize(TextSize > 0 ? TextSize : QFontInfo(key.application).pixelSize());
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    v->font = f;
    v->key = std::move(key);
    v->id = ++variants.lastId;
    const QFontMetrics metrics(f, const_cast<QPaintDevice *>(device));
    v->ascent = metrics.ascent();
    v->height = metrics.height();
    v->exactAscent = QFontMetricsF(f, const_cast<QPaintDevice *>(device)).ascent();
    if (variants.kept.size() >= FontVariants::kMost)
        variants.kept.clear();
    variants.kept.push_back(v);
    variant_ = std::move(v);
    return *variant_;
}

QFont QPainterGraphics::font() const
{
    return variant().font;
}

double QPainterGraphics::StringWidth(const QString &text)
{
    measuredUnits_ += text.size();
    FontVariant &v = variant();
    const bool keep = text.size() <= kKeptWidthLength;
    if (keep) {
        const auto kept = v.widths.constFind(text);
        if (kept != v.widths.cend())
            return *kept;
    }
    ++fontVariants().shaped;
    const double width = QFontMetricsF(v.font, painter_.device()).horizontalAdvance(text);
    if (keep) {
        if (v.widths.size() >= kKeptWidths)
            v.widths.clear();
        v.widths.insert(text, width);
    }
    return width;
}

quint64 QPainterGraphics::WidthsShaped()
{
    return fontVariants().shaped;
}

int QPainterGraphics::TextAscent()
{
    return variant().ascent;
}

int QPainterGraphics::TextHeight()
{
    return variant().height;
}

namespace {

// A kept layout's key: the font it was laid out in and its text.
struct LayoutKey {
    quint64 font = 0;
    QString text;
    bool operator==(const LayoutKey &) const = default;
};

size_t qHash(const LayoutKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.text);
}

// The layouts of the texts drawn lately, by font and text; least recently drawn go first.
// Their cost is their length, so a few long pieces cannot hold a lot of memory.
struct Layouts {
    static constexpr qsizetype kKeptCharacters = 256 * 1024;
    static constexpr qsizetype kLongestKept = 4096;
    QCache<LayoutKey, QStaticText> kept{kKeptCharacters};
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
    const FontVariant &v = variant();
    painter_.setFont(v.font);
    painter_.setPen(ForeColor);
    if (text.isEmpty())
        return;
    // A layout is kept for images and widgets; a printer, underlined text (which a kept layout
    // would underline a pixel apart), a long piece, line breaks and tabs are drawn plainly.
    if ((painter_.device()->devType() != QInternal::Image && painter_.device()->devType() != QInternal::Widget)
        || v.font.underline() || text.size() > Layouts::kLongestKept || hasBreaksOrTabs(text)) {
        painter_.drawText(QPoint(x, y), text);
        return;
    }
    Layouts &cache = layouts();
    LayoutKey key{v.id, text};
    QStaticText *layout = cache.kept.object(key);
    if (!layout) {
        layout = new QStaticText(text);
        layout->setTextFormat(Qt::PlainText);
        layout->prepare(QTransform(), v.font);
        cache.kept.insert(std::move(key), layout, text.size());
        ++cache.made;
    }
    // The layout's top left: the baseline at y, as drawText puts it.
    painter_.drawStaticText(QPointF(x, y - v.exactAscent), *layout);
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
