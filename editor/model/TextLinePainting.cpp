// Drawing and measuring of a TextLine: the segments are walked in order and their widths
// added up, each segment measured as one string and its width cached (see TextLine.h).

#include "editor/model/GapBuffer.h"
#include "editor/model/TextLine.h"
#include "framework/Graphics.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

const QString Pilcrow = QStringLiteral("\u00B6");
const QString MiddleDot = QStringLiteral("\u00B7");
const QString TabArrow = QStringLiteral("\u279D");

QColor toQColor(Color colour)
{
    return QColor(QRgb(colour)); // opaque
}

Color fromQColor(const QColor &colour)
{
    return Color(colour.rgb() & 0xFFFFFFu);
}

QString toQString(const std::u32string &text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

bool sameFont(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBlank(const TextSegment &s)
{
    return s.Type == TextSegment::TypeSpace || s.Type == TextSegment::TypeTab || s.Type == TextSegment::TypeLineEnd;
}

// The box colour of a placeholder segment (the default for a bare segment of that kind).
Color boxColor(const TextSegment &s)
{
    const auto *p = dynamic_cast<const TextPlaceholder *>(&s);
    return p ? p->placeholderBackgroundColor : TextPlaceholder::DefaultBackgroundColor;
}

// Two spaces, the placeholder's label, two spaces.
QString paddedLabel(const GapBuffer &buffer, int32_t lineOffset, const TextSegment &s)
{
    QString label;
    if (const auto *p = dynamic_cast<const TextPlaceholder *>(&s))
        label = toQString(buffer.getText(lineOffset + p->textRange.Offset, p->textRange.Length()));
    return QStringLiteral("  ") + label + QStringLiteral("  ");
}

// The per-segment steps that painting and printing share: colour and styles, the width
// cache, the visibility test and the drawing itself.
class SegmentPainter {
public:
    SegmentPainter(const GapBuffer &buffer, fw::Graphics &g, const TextLine &line, const QString &tab,
                   bool highlighted, Color textColor, bool showInvisibles, bool invisiblesChanged)
        : buffer(buffer)
        , g(g)
        , line(line)
        , tab(tab)
        , highlighted(highlighted)
        , textColor(textColor)
        , showInvisibles(showInvisibles)
        , invisiblesChanged(invisiblesChanged)
        , shade(toQColor(DarkerColor(fromQColor(g.HighlightColor()), 50)))
    {
    }

    // What the segment is measured as.
    QString measuredText(const TextSegment &s) const
    {
        switch (s.Type) {
        case TextSegment::TypeSpace:
            return QStringLiteral(" ");
        case TextSegment::TypeTab:
            return tab;
        case TextSegment::TypeLineEnd:
            return showInvisibles ? Pilcrow : QString();
        case TextSegment::TypePlaceholder:
            return paddedLabel(buffer, line.StartOffset(), s);
        default:
            return toQString(buffer.getText(line.StartOffset() + s.Offset, s.Length()));
        }
    }

    // Sets colour and styles for s and makes sure its Width is current.
    void prepare(TextSegment &s)
    {
        g.ForeColor = isBlank(s) ? shade : toQColor(highlighted ? s.TextColor : textColor);
        g.Bold = s.Bold || line.Bold;
        g.Underline = s.Underline || line.Underline;
        g.Italic = s.Italic || line.Italic;
        if (invisiblesChanged || !sameFont(s.lastFont, g.TextFont) || s.lastSize != g.TextSize)
            s.Width = -1;
        if (s.Width < 0)
            s.Width = g.StringWidth(measuredText(s));
    }

    // Blanks are drawn only as shown invisibles; nothing is drawn off the drawing area
    // (baselines count up to one text height below it).
    bool onScreen(const TextSegment &s, double x, double y) const
    {
        return (!isBlank(s) || showInvisibles) && x + s.Width >= 0 && x < g.Width() && y >= 0 &&
            y <= g.Height() + g.TextHeight();
    }

    // Draws s at x with its baseline at y; a placeholder first gets its box, then its label
    // in labelColour.
    void draw(const TextSegment &s, double x, double y, Color boxFill, Color boxOutline, QColor labelColour)
    {
        QString text;
        switch (s.Type) {
        case TextSegment::TypeSpace:
            text = MiddleDot;
            break;
        case TextSegment::TypeTab:
            text = TabArrow;
            break;
        case TextSegment::TypeLineEnd:
            text = Pilcrow;
            break;
        default:
            text = measuredText(s);
        }
        if (s.Type == TextSegment::TypePlaceholder) {
            const int height = g.TextHeight();
            const double top = y - g.TextAscent();
            g.ForeColor = toQColor(boxFill);
            g.FillRoundRect(x, top, s.Width, height + 1, height, height);
            g.ForeColor = toQColor(boxOutline);
            g.DrawRoundRect(x, top, s.Width, height + 1, height, height);
            g.ForeColor = labelColour;
        }
        g.DrawString(text, x, y);
    }

    // Records the font that s's Width belongs to.
    void done(TextSegment &s) const
    {
        s.lastFont = g.TextFont;
        s.lastSize = g.TextSize;
    }

    // For a word wider than width: how many of its first characters to keep so that it fits,
    // at least one. 0 when s cannot be cut (a single character, a blank, a placeholder: cutting
    // those would not make them narrower).
    int32_t charactersThatFit(const TextSegment &s, int32_t width) const
    {
        if (s.Type != TextSegment::TypeText || s.Length() <= 1)
            return 0;
        int32_t i = 1;
        while (i <= s.Length() && g.StringWidth(buffer.getText(line.StartOffset() + s.Offset, i)) < width)
            ++i;
        return std::max(i - 1, 1);
    }

private:
    const GapBuffer &buffer;
    fw::Graphics &g;
    const TextLine &line;
    const QString &tab;
    const bool highlighted;
    const Color textColor;
    const bool showInvisibles;
    const bool invisiblesChanged;
    const QColor shade;
};

} // namespace

void TextLine::Paint(const GapBuffer &buffer, fw::Graphics &g, double x, double y, Color textColor,
                     bool showInvisibles, int32_t selStart, int32_t selLength, bool drawLeadingBlanks,
                     const QImage *foldedTrail)
{
    if (words.empty() && Length() > 0)
        ParseLine(buffer, textColor);
    x += indent;
    Width = 0;
    SegmentPainter painter(buffer, g, *this, TABCHAR, highlighted, textColor, showInvisibles,
                           showInvisible != showInvisibles);
    bool seenText = false;
    for (const auto &segment : words) {
        TextSegment &s = *segment;
        if (isBlank(s) && !drawLeadingBlanks && !seenText)
            continue; // takes no room at all
        if (!isBlank(s))
            seenText = true;
        painter.prepare(s);
        if (painter.onScreen(s, x, y)) {
            const int64_t start = int64_t(StartOffset()) + s.Offset;
            const bool inside = selStart <= start && start + s.Length() <= int64_t(selStart) + selLength;
            const int32_t amount = inside ? 50 : 0;
            const Color box = boxColor(s);
            const QColor label = inside ? toQColor(InvertColor(fromQColor(g.ForeColor))) : g.ForeColor;
            painter.draw(s, x, y, DarkerColor(box, amount), DarkerColor(DarkerColor(box, 30), amount), label);
        }
        x += s.Width;
        Width += s.Width;
        painter.done(s);
    }
    if (folded && foldedTrail) {
        const double top = (y - g.TextAscent()) + (g.TextHeight() - foldedTrail->height()) / 2.0 + 1;
        g.DrawPicture(*foldedTrail, x + 3, top);
    }
    showInvisible = showInvisibles;
}

int32_t TextLine::PrinterPaint(const GapBuffer &buffer, fw::Graphics &g, double x, double y, int32_t wrapWidth,
                               Color textColor, bool showInvisibles, bool wrap)
{
    const int32_t left = fw::toInt32(x);
    const double right = double(left) + wrapWidth;
    int32_t rows = 1;
    if (words.empty() && Length() > 0)
        ParseLine(buffer, textColor);
    // Cutting and re-measuring happen on copies: the screen's caches stay as they are.
    std::vector<std::shared_ptr<TextSegment>> work;
    work.reserve(words.size());
    for (const auto &s : words)
        work.push_back(s->Clone());
    Width = 0;
    SegmentPainter painter(buffer, g, *this, TABCHAR, highlighted, textColor, showInvisibles,
                           showInvisible != showInvisibles);
    double rowStart = x;
    for (std::size_t i = 0; i < work.size(); ++i) {
        TextSegment &s = *work[i];
        painter.prepare(s);
        while (x + s.Width > right) {
            if (s.Width > wrapWidth) {
                const int32_t keep = painter.charactersThatFit(s, wrapWidth);
                if (keep > 0 && keep < s.Length()) {
                    auto rest = s.SplitAtLength(keep);
                    if (wrap)
                        work.insert(work.begin() + std::ptrdiff_t(i) + 1, std::move(rest));
                    painter.prepare(s);
                    continue;
                }
                // It cannot get narrower: alone on a row it is printed whole, so that every
                // row takes at least one character.
                if (x <= rowStart)
                    break;
            }
            if (!wrap)
                return rows;
            y += g.TextHeight();
            x = left;
            rowStart = x;
            ++rows;
            break;
        }
        if (s.HasBackgroundColor && s.Type != TypeLineEnd) {
            const QColor saved = g.ForeColor;
            g.ForeColor = toQColor(s.BackgroundColor);
            g.FillRect(std::ceil(x + indent), y - g.TextAscent(), std::ceil(s.Width), g.TextHeight() + 1);
            g.ForeColor = saved;
        }
        if (painter.onScreen(s, x, y)) {
            const Color box = boxColor(s);
            painter.draw(s, x + indent, y, box, DarkerColor(box, 30), g.ForeColor);
        }
        x += s.Width;
        Width += s.Width;
        painter.done(s);
    }
    showInvisible = showInvisibles;
    return rows;
}

float TextLine::TextWidth(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, int32_t upTo)
{
    if (upTo == 0)
        return 0;
    if (upTo < 0) {
        upTo = Length();
        if (!sameFont(lastFont, g.TextFont) || lastSize != g.TextSize)
            Width = 0;
        if (TotalWidth() > 0)
            return float(TotalWidth());
    }
    lastFont = g.TextFont;
    lastSize = g.TextSize;
    if (words.empty()) {
        ParseLine(buffer, 0);
        if (words.empty())
            return float(g.StringWidth(buffer.getText(StartOffset(), Length())));
    }
    float sum = 0;
    for (const auto &segment : words) {
        TextSegment &s = *segment;
        int32_t n = s.Length();
        QString t;
        switch (s.Type) {
        case TypeSpace:
            t = QStringLiteral(" ");
            break;
        case TypeTab:
            t = TABCHAR;
            break;
        case TypeLineEnd:
            if (showInvisibles)
                t = QStringLiteral(" ");
            break;
        case TypePlaceholder:
            t = paddedLabel(buffer, StartOffset(), s);
            break;
        default:
            if (upTo < int64_t(s.Offset) + s.Length())
                n = upTo - s.Offset;
            t = toQString(buffer.getText(StartOffset() + s.Offset, n));
        }
        if (!sameFont(s.lastFont, g.TextFont) || s.lastSize != g.TextSize)
            s.Width = -1;
        if (s.Width < 0 || n < s.Length()) {
            // Only the segment's own styles: the line's are added by painting alone.
            g.Bold = s.Bold;
            g.Italic = s.Italic;
            g.Underline = s.Underline;
            sum += float(g.StringWidth(t));
        } else {
            sum += float(s.Width);
        }
        s.lastFont = g.TextFont;
        s.lastSize = g.TextSize;
        if (int64_t(s.Offset) + s.Length() >= upTo)
            break;
    }
    return sum;
}

QString TextLine::CharToDisplayAt(const GapBuffer &buffer, int32_t index, bool showInvisibles) const
{
    const std::u32string c = buffer.getCharAt(StartOffset() + index);
    if (c == U" ")
        return QStringLiteral(" ");
    if (c == U"\t")
        return TABCHAR;
    if (c == U"\n" || c == U"\r")
        return showInvisibles ? Pilcrow : QString();
    return toQString(c);
}

std::shared_ptr<TextSegment> TextLine::LocalSegmentForXPos(int32_t x) const
{
    float sum = 0;
    for (const auto &s : words) {
        const float width = float(s->Width);
        if (sum <= float(x) && float(x) <= sum + width)
            return s;
        sum += width;
    }
    return words.empty() ? nullptr : words.back();
}
