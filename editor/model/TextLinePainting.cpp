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

bool isBlankType(int32_t type)
{
    return type == TextSegment::TypeSpace || type == TextSegment::TypeTab || type == TextSegment::TypeLineEnd;
}

// The box colour of a placeholder segment (the default for a bare segment of that kind).
Color boxColor(const TextSegments &words, int32_t i)
{
    const TextPlaceholder *p = words.placeholderAt(i);
    return p ? p->placeholderBackgroundColor : TextPlaceholder::DefaultBackgroundColor;
}

// Two spaces, the placeholder's label, two spaces.
QString paddedLabel(const GapBuffer &buffer, int32_t lineOffset, const TextSegments &words, int32_t i)
{
    QString label;
    if (const TextPlaceholder *p = words.placeholderAt(i))
        label = toQString(buffer.getText(lineOffset + p->textRange.Offset, p->textRange.Length()));
    return QStringLiteral("  ") + label + QStringLiteral("  ");
}

bool isWord(int32_t type)
{
    return !isBlankType(type) && type != TextSegment::TypePlaceholder;
}

// c belongs to the cluster of the character before it: a combining mark, a joiner or a
// variation selector, or anything after a joiner. No piece boundary goes before it.
bool joinsPrevious(char32_t c, char32_t before)
{
    if (before == 0x200D || c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)
        || (c >= 0x1F3FB && c <= 0x1F3FF))
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// The piece of the word [start, end) (absolute offsets) that starts at start: the whole rest
// when it is short, else about TextLine::kPiece characters, the boundary moved past what
// joins the character before it (a long run of marks is cut after 32 more).
std::u32string pieceAt(const GapBuffer &buffer, int32_t start, int32_t end)
{
    if (end - start <= TextLine::kPiece)
        return buffer.getText(start, end - start);
    std::u32string text = buffer.getText(start, std::min(end - start, TextLine::kPiece + 32));
    std::size_t b = TextLine::kPiece;
    while (b < text.size() && joinsPrevious(text[b], text[b - 1]))
        ++b;
    text.resize(b);
    return text;
}

// The width of the word [start, end) (absolute), in g's current styles: its pieces added up.
double wordWidth(const GapBuffer &buffer, fw::Graphics &g, int32_t start, int32_t end)
{
    double sum = 0;
    while (start < end) {
        const std::u32string piece = pieceAt(buffer, start, end);
        if (piece.empty())
            break; // segments behind a shorter text
        sum += g.StringWidth(piece);
        start += int32_t(piece.size());
    }
    return sum;
}

// The per-segment steps that painting and printing share, on segment i of a list: colour and
// styles, the width cache, the visibility test and the drawing itself.
class SegmentPainter {
public:
    SegmentPainter(const GapBuffer &buffer, fw::Graphics &g, const TextLine &line, const QString &tab,
                   TextSegments &words, bool highlighted, Color textColor, bool showInvisibles, bool invisiblesChanged)
        : buffer(buffer)
        , g(g)
        , line(line)
        , words(words)
        , tab(tab)
        , highlighted(highlighted)
        , textColor(textColor)
        , showInvisibles(showInvisibles)
        , invisiblesChanged(invisiblesChanged)
        , shade(toQColor(DarkerColor(fromQColor(g.HighlightColor()), 50)))
        , font(g.TextFont, g.TextSize)
    {
    }

    // What segment i is measured as.
    QString measuredText(int32_t i) const
    {
        switch (words.Type(i)) {
        case TextSegment::TypeSpace:
            return QStringLiteral(" ");
        case TextSegment::TypeTab:
            return tab;
        case TextSegment::TypeLineEnd:
            return showInvisibles ? Pilcrow : QString();
        case TextSegment::TypePlaceholder:
            return paddedLabel(buffer, line.StartOffset(), words, i);
        default:
            return toQString(buffer.getText(line.StartOffset() + words.Offset(i), words.Length(i)));
        }
    }

    // Sets colour and styles for segment i and makes sure its Width is current.
    void prepare(int32_t i)
    {
        style(i);
        if (invisiblesChanged || !words.measuredWith(i).sameAs(font))
            words.setWidth(i, -1);
        if (words.Width(i) < 0) {
            const int32_t start = line.StartOffset() + words.Offset(i);
            words.setWidth(i, longWord(i) ? wordWidth(buffer, g, start, start + words.Length(i))
                                          : g.StringWidth(measuredText(i)));
        }
    }

    // Sets colour and styles for segment i.
    void style(int32_t i)
    {
        g.ForeColor = isBlankType(words.Type(i)) ? shade : toQColor(highlighted ? words.TextColor(i) : textColor);
        g.Bold = words.Bold(i) || line.Bold;
        g.Underline = words.Underline(i) || line.Underline;
        g.Italic = words.Italic(i) || line.Italic;
    }

    // Segment i is a word measured and drawn in pieces.
    bool longWord(int32_t i) const
    {
        return words.Length(i) > TextLine::kPiece && isWord(words.Type(i)) && !words.placeholderAt(i);
    }

    // Draws the word i from offset from (relative, a piece boundary) at x, piece by piece, up
    // to the right edge; x and width grow by what was processed. True when it got to the end.
    bool drawPieces(int32_t i, int32_t from, double &x, double y, double &width)
    {
        style(i);
        const int32_t start = line.StartOffset();
        const int32_t end = start + words.EndOffset(i);
        const bool whole = from <= words.Offset(i);
        double sum = 0;
        for (int32_t p = start + std::max(from, words.Offset(i)); p < end;) {
            const std::u32string piece = pieceAt(buffer, p, end);
            if (piece.empty())
                break; // segments behind a shorter text
            const double w = g.StringWidth(piece);
            if (x + w >= 0 && x < g.Width() && y >= 0 && y <= g.Height() + g.TextHeight())
                g.DrawString(piece, x, y);
            x += w;
            width += w;
            sum += w;
            p += int32_t(piece.size());
            if (x >= g.Width() && p < end)
                return false;
        }
        if (whole) {
            words.setWidth(i, sum);
            done(i);
        }
        return true;
    }

    // Blanks are drawn only as shown invisibles; nothing is drawn off the drawing area
    // (baselines count up to one text height below it).
    bool onScreen(int32_t i, double x, double y) const
    {
        return (!isBlankType(words.Type(i)) || showInvisibles) && x + words.Width(i) >= 0 && x < g.Width() && y >= 0 &&
            y <= g.Height() + g.TextHeight();
    }

    // Draws segment i at x with its baseline at y; a placeholder first gets its box, then its
    // label in labelColour.
    void draw(int32_t i, double x, double y, Color boxFill, Color boxOutline, QColor labelColour)
    {
        QString text;
        switch (words.Type(i)) {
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
            text = measuredText(i);
        }
        if (words.Type(i) == TextSegment::TypePlaceholder) {
            const int height = g.TextHeight();
            const double top = y - g.TextAscent();
            const double width = words.Width(i);
            g.ForeColor = toQColor(boxFill);
            g.FillRoundRect(x, top, width, height + 1, height, height);
            g.ForeColor = toQColor(boxOutline);
            g.DrawRoundRect(x, top, width, height + 1, height, height);
            g.ForeColor = labelColour;
        }
        g.DrawString(text, x, y);
    }

    // Records the font that segment i's Width belongs to.
    void done(int32_t i) const { words.setMeasuredWith(i, font); }

    // For a word wider than width: how many of its first characters to keep so that it fits,
    // at least one. 0 when segment i cannot be cut (a single character, a blank, a
    // placeholder: cutting those would not make them narrower).
    int32_t charactersThatFit(int32_t i, int32_t width) const
    {
        const int32_t length = words.Length(i);
        if (words.Type(i) != TextSegment::TypeText || length <= 1 || words.placeholderAt(i))
            return 0;
        int32_t n = 1;
        while (n <= length && g.StringWidth(buffer.getText(line.StartOffset() + words.Offset(i), n)) < width)
            ++n;
        return std::max(n - 1, 1);
    }

private:
    const GapBuffer &buffer;
    fw::Graphics &g;
    const TextLine &line;
    TextSegments &words;
    const QString tab;
    const bool highlighted;
    const Color textColor;
    const bool showInvisibles;
    const bool invisiblesChanged;
    const QColor shade;
    const MeasuredFont font;
};

} // namespace

void TextLine::Paint(const GapBuffer &buffer, fw::Graphics &g, double x, double y, Color textColor,
                     bool showInvisibles, int32_t selStart, int32_t selLength, bool drawLeadingBlanks,
                     const QImage *foldedTrail)
{
    if (words.empty() && Length() > 0)
        ParseLine(buffer, textColor);
    // Segments that do not hold the text now get widths that are not theirs.
    widthsBehind = widthsBehind || changedFrom != INT32_MAX;
    x += indent;
    Width = 0;
    widthPartial = false;
    SegmentPainter painter(buffer, g, *this, TABCHAR(), words, highlighted, textColor, showInvisibles,
                           showInvisible != showInvisibles);
    bool seenText = false;
    // What lies left of the drawing area is passed over from the mark before its left edge.
    int32_t first = 0;
    int32_t from = 0;
    if (x < 0 && drawLeadingBlanks && !Bold && !Italic && !Underline) {
        if (const WidthMark *mark = markBeforeX(buffer, g, -x)) {
            first = mark->segment;
            from = mark->offset;
            x += mark->x;
            Width = mark->x;
        }
    }
    for (int32_t i = first; i < words.size(); ++i) {
        const bool blank = isBlankType(words.Type(i));
        if (blank && !drawLeadingBlanks && !seenText)
            continue; // takes no room at all
        if (!blank)
            seenText = true;
        if (painter.longWord(i)) {
            if (!painter.drawPieces(i, from, x, y, Width)) {
                widthPartial = true;
                break;
            }
            if (x >= g.Width() && i + 1 < words.size()) {
                widthPartial = true;
                break;
            }
            continue;
        }
        painter.prepare(i);
        if (painter.onScreen(i, x, y)) {
            const int64_t start = int64_t(StartOffset()) + words.Offset(i);
            const bool inside = selStart <= start && start + words.Length(i) <= int64_t(selStart) + selLength;
            const int32_t amount = inside ? 50 : 0;
            const Color box = boxColor(words, i);
            const QColor label = inside ? toQColor(InvertColor(fromQColor(g.ForeColor))) : g.ForeColor;
            painter.draw(i, x, y, DarkerColor(box, amount), DarkerColor(DarkerColor(box, 30), amount), label);
        }
        x += words.Width(i);
        Width += words.Width(i);
        painter.done(i);
        // Past the right edge nothing more is drawn: a long line is not measured to its end.
        if (x >= g.Width() && i + 1 < words.size()) {
            widthPartial = true;
            break;
        }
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
    // Cutting and re-measuring happen on a copy: the screen's caches stay as they are.
    TextSegments work = words;
    Width = 0;
    SegmentPainter painter(buffer, g, *this, TABCHAR(), work, highlighted, textColor, showInvisibles,
                           showInvisible != showInvisibles);
    double rowStart = x;
    for (int32_t i = 0; i < work.size(); ++i) {
        painter.prepare(i);
        while (x + work.Width(i) > right) {
            if (work.Width(i) > wrapWidth) {
                const int32_t keep = painter.charactersThatFit(i, wrapWidth);
                if (keep > 0 && keep < work.Length(i)) {
                    work.split(i, keep, wrap);
                    painter.prepare(i);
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
        const double width = work.Width(i);
        if (work.HasBackgroundColor(i) && work.Type(i) != TypeLineEnd) {
            const QColor saved = g.ForeColor;
            g.ForeColor = toQColor(work.BackgroundColor(i));
            g.FillRect(std::ceil(x + indent), y - g.TextAscent(), std::ceil(width), g.TextHeight() + 1);
            g.ForeColor = saved;
        }
        if (painter.onScreen(i, x, y)) {
            const Color box = boxColor(work, i);
            painter.draw(i, x + indent, y, box, DarkerColor(box, 30), g.ForeColor);
        }
        x += width;
        Width += width;
        painter.done(i);
    }
    showInvisible = showInvisibles;
    return rows;
}

double TextLine::TextWidth(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, int32_t upTo)
{
    if (upTo == 0)
        return 0;
    const MeasuredFont font(g.TextFont, g.TextSize);
    if (upTo < 0) {
        upTo = Length();
        if (!measuredWith.sameAs(font))
            Width = 0;
        if (TotalWidth() > 0 && !widthPartial)
            return double(TotalWidth());
    }
    measuredWith = font;
    if (words.empty()) {
        ParseLine(buffer, 0);
        if (words.empty())
            return g.StringWidth(buffer.getText(StartOffset(), Length()));
    }
    return widthUpTo(buffer, g, showInvisibles, upTo, font);
}

int32_t TextLine::FirstOffsetReaching(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, int32_t x)
{
    if (x <= 0)
        return 0;
    if (Length() == 0)
        return -1;
    const MeasuredFont font(g.TextFont, g.TextSize);
    measuredWith = font;
    if (words.empty())
        ParseLine(buffer, 0);
    if (words.empty())
        return -1;
    // The answer lies in (lo, hi]: past the last mark short of x, up to the first one at x.
    int32_t lo = 0;
    int32_t hi = Length();
    if (WidthMarks *marks = marksFor(font)) {
        marksReach(buffer, g, showInvisibles, double(x) + 1, font);
        const auto &m = marks->marks;
        const auto it =
            std::partition_point(m.begin(), m.end(), [x](const WidthMark &w) { return fw::toInt32(w.x) < x; });
        if (it != m.end())
            hi = it->offset;
        lo = std::prev(it)->offset;
    }
    if (fw::toInt32(widthUpTo(buffer, g, showInvisibles, hi, font)) < x)
        return -1;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (fw::toInt32(widthUpTo(buffer, g, showInvisibles, mid, font)) >= x)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

double TextLine::widthUpTo(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, int32_t upTo,
                           const MeasuredFont &font)
{
    WidthMarks *marks = marksFor(font);
    if (!marks)
        return walkWidth(buffer, g, showInvisibles, WidthMark{0, 0, 0.0}, upTo, font, nullptr);
    settleMarks(buffer, g, showInvisibles, font);
    // The last mark at or before upTo (the first one is at 0).
    auto it = std::upper_bound(marks->marks.begin(), marks->marks.end(), upTo,
                               [](int32_t v, const WidthMark &m) { return v < m.offset; });
    --it;
    if (it->offset == upTo)
        return it->x;
    // Past the last mark the walk makes marks as it goes.
    if (it + 1 != marks->marks.end())
        return walkWidth(buffer, g, showInvisibles, *it, upTo, font, nullptr);
    std::vector<WidthMark> made;
    const double x = walkWidth(buffer, g, showInvisibles, *it, upTo, font, &made);
    marks->marks.insert(marks->marks.end(), made.begin(), made.end());
    return x;
}

double TextLine::walkWidth(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, const WidthMark &start,
                           int32_t upTo, const MeasuredFont &font, std::vector<WidthMark> *made)
{
    const int32_t first = start.segment;
    const int32_t from = start.offset;
    double x = start.x;
    const bool extending = made != nullptr;
    int32_t lastMark = from;
    // A mark where a segment or piece starts.
    const auto note = [&](int32_t offset, int32_t segment) {
        if (extending && offset - lastMark >= kMarkEvery && offset < changedFrom && offset < Length()) {
            made->push_back({offset, segment, x});
            lastMark = offset;
        }
    };
    const int32_t lineStart = StartOffset();
    for (int32_t i = first; i < words.size(); ++i) {
        const int32_t offset = words.Offset(i);
        const int32_t length = words.Length(i);
        const int32_t end = offset + length;
        const int32_t type = words.Type(i);
        if (!words.measuredWith(i).sameAs(font))
            words.setWidth(i, -1);
        const double cached = words.Width(i);
        // Only the segment's own styles: the line's are added by painting alone.
        g.Bold = words.Bold(i);
        g.Italic = words.Italic(i);
        g.Underline = words.Underline(i);
        words.setMeasuredWith(i, font);
        if (isWord(type) && !words.placeholderAt(i)) {
            const bool whole = from <= offset;
            if (whole && cached >= 0 && end <= upTo && (length <= kPiece || !extending)) {
                x += cached;
            } else {
                // Piece by piece; only the piece holding upTo is measured in part.
                double sum = 0;
                for (int32_t p = std::max(from, offset); p < end;) {
                    const std::u32string piece = pieceAt(buffer, lineStart + p, lineStart + end);
                    if (piece.empty())
                        break; // segments behind a shorter text
                    const int32_t next = p + int32_t(piece.size());
                    if (upTo < next)
                        return x + g.StringWidth(std::u32string_view(piece).substr(0, std::size_t(upTo - p)));
                    const double w = g.StringWidth(piece);
                    x += w;
                    sum += w;
                    p = next;
                    if (p < end)
                        note(p, i);
                }
                if (whole) {
                    words.setWidth(i, sum);
                    widthsBehind = widthsBehind || end > changedFrom;
                                }
            }
        } else if (cached >= 0) {
            x += cached;
        } else {
            QString t;
            switch (type) {
            case TypeSpace:
                t = QStringLiteral(" ");
                break;
            case TypeTab:
                t = TABCHAR();
                break;
            case TypeLineEnd:
                if (showInvisibles)
                    t = QStringLiteral(" ");
                break;
            default:
                t = paddedLabel(buffer, lineStart, words, i);
            }
            const double width = g.StringWidth(t);
            x += width;
            // A blank keeps its width, as painting would measure it.
            if (type == TypeSpace || type == TypeTab) {
                words.setWidth(i, width);
                widthsBehind = widthsBehind || end > changedFrom;
                        }
        }
        if (end >= upTo)
            break;
        note(end, i + 1);
    }
    return x;
}

TextLine::WidthMarks *TextLine::marksFor(const MeasuredFont &font)
{
    if (Length() <= kMarksFrom) {
        widthMarks.reset();
        return nullptr;
    }
    if (!widthMarks || !widthMarks->font.sameAs(font)) {
        widthMarks = std::make_unique<WidthMarks>();
        widthMarks->font = font;
        widthMarks->marks.push_back({0, 0, 0.0});
    }
    return widthMarks.get();
}

void TextLine::marksReach(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, double x,
                          const MeasuredFont &font)
{
    WidthMarks *marks = marksFor(font);
    if (!marks || words.empty())
        return;
    const bool bold = g.Bold, italic = g.Italic, underline = g.Underline;
    settleMarks(buffer, g, showInvisibles, font);
    // In steps, so that a place far left of the line's end does not measure it to the end.
    constexpr int32_t kStep = 16 * kMarkEvery;
    while (marks->marks.back().x < x) {
        const int32_t from = marks->marks.back().offset;
        const int32_t to = std::min(Length(), from + kStep);
        const double reached = widthUpTo(buffer, g, showInvisibles, to, font);
        // Done at the end or past x; no new mark: the text is edited beyond here.
        if (to >= Length() || reached >= x || marks->marks.back().offset == from)
            break;
    }
    g.Bold = bold;
    g.Italic = italic;
    g.Underline = underline;
}

const TextLine::WidthMark *TextLine::markBeforeX(const GapBuffer &buffer, fw::Graphics &g, double x)
{
    const MeasuredFont font(g.TextFont, g.TextSize);
    WidthMarks *marks = marksFor(font);
    if (!marks || words.empty())
        return nullptr;
    // The marks reach the place first (once: later passes find them made).
    marksReach(buffer, g, false, x, font);
    auto it = std::upper_bound(marks->marks.begin(), marks->marks.end(), x,
                               [](double v, const WidthMark &m) { return v < m.x; });
    return &*(it - 1);
}

namespace {

void recountLoose(int32_t &loose, const auto &marks)
{
    loose = int32_t(std::count_if(marks.begin(), marks.end(), [](const auto &m) { return m.loose; }));
}

} // namespace

void TextLine::textChangedFrom(int32_t offset)
{
    ++textEdits_;
    changedFrom = std::min(changedFrom, std::max(offset, 0));
    tailKnown = false;
    if (!widthMarks)
        return;
    auto &marks = widthMarks->marks;
    marks.erase(std::upper_bound(marks.begin() + 1, marks.end(), changedFrom - 1,
                                 [](int32_t v, const WidthMark &m) { return v < m.offset; }),
                marks.end());
    widthMarks->tail.clear();
    recountLoose(widthMarks->loose, marks);
}

void TextLine::textEdited(int32_t offset, int32_t removed, int32_t inserted)
{
    offset = std::max(offset, 0);
    if (changedFrom == INT32_MAX) {
        tailKnown = true;
        changedTo = offset;
        lengthDelta = 0;
    }
    if (!tailKnown) {
        textChangedFrom(offset);
        return;
    }
    ++textEdits_;
    changedFrom = std::min(changedFrom, offset);
    // The unchanged text after the edits now starts after this one, or further on.
    changedTo = changedTo >= offset + removed ? changedTo + inserted - removed : offset + inserted;
    lengthDelta += inserted - removed;
    if (!widthMarks)
        return;
    // Where the unchanged text starts in the build the marks were made on.
    const int32_t unchanged = changedTo - lengthDelta;
    auto &marks = widthMarks->marks;
    auto &tail = widthMarks->tail;
    const auto cut = std::upper_bound(marks.begin() + 1, marks.end(), changedFrom - 1,
                                      [](int32_t v, const WidthMark &m) { return v < m.offset; });
    std::vector<WidthMark> kept;
    kept.reserve(size_t(marks.end() - cut) + tail.size());
    for (auto it = cut; it != marks.end(); ++it)
        if (it->offset >= unchanged)
            kept.push_back(*it);
    for (const WidthMark &m : tail)
        if (m.offset >= unchanged)
            kept.push_back(m);
    tail = std::move(kept);
    marks.erase(cut, marks.end());
    recountLoose(widthMarks->loose, marks);
}

void TextLine::editsTakenIn()
{
    changedFrom = INT32_MAX;
    widthsBehind = false;
    tailKnown = true;
    changedTo = 0;
    lengthDelta = 0;
    if (widthMarks)
        widthMarks->tail.clear();
}

int32_t TextLine::tailSegment() const
{
    return widthMarks && tailKnown && changedFrom != INT32_MAX && !widthMarks->tail.empty()
        ? widthMarks->tail.front().segment
        : -1;
}

void TextLine::tailRebuilt(int32_t old, int32_t same)
{
    if (!widthMarks || same <= 0 || !tailKnown)
        return;
    auto &marks = widthMarks->marks;
    const int32_t moved = words.size() - same - old;
    bool first = true;
    for (const WidthMark &m : widthMarks->tail) {
        if (m.segment < old)
            continue;
        const WidthMark shifted{m.offset + lengthDelta, m.segment + moved, m.x, m.loose || first};
        if (shifted.offset <= marks.back().offset || shifted.offset >= Length())
            continue;
        marks.push_back(shifted);
        first = false;
    }
    widthMarks->tail.clear();
    recountLoose(widthMarks->loose, marks);
}

void TextLine::settleMarks(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, const MeasuredFont &font)
{
    if (!widthMarks || widthMarks->loose == 0)
        return;
    auto &marks = widthMarks->marks;
    for (size_t i = 1; i < marks.size() && widthMarks->loose > 0; ++i) {
        if (!marks[i].loose)
            continue;
        // Measured from the mark before it over what the edits changed; the marks that walk
        // passes fill the stretch.
        std::vector<WidthMark> made;
        const WidthMark before = marks[i - 1];
        const int32_t at = marks[i].offset;
        const double x = walkWidth(buffer, g, showInvisibles, before, at, font, &made);
        const double shift = x - marks[i].x;
        marks[i].loose = false;
        --widthMarks->loose;
        for (size_t j = i; j < marks.size() && (j == i || !marks[j].loose); ++j)
            marks[j].x += shift;
        std::erase_if(made, [&](const WidthMark &m) { return m.offset >= at; });
        marks.insert(marks.begin() + std::ptrdiff_t(i), made.begin(), made.end());
        i += made.size();
    }
}

void TextLine::segmentsRebuilt(TextSegments &old)
{
    const int32_t changed = changedFrom;
    if (!widthMarks) {
        editsTakenIn();
        return;
    }
    if (Length() <= kMarksFrom || words.empty()) {
        widthMarks.reset();
        editsTakenIn();
        return;
    }
    // The first segment that is not measured as before.
    const int32_t common = std::min(old.size(), words.size());
    int32_t d = 0;
    while (d < common && words.measuresAs(d, old, d))
        ++d;
    // A word that only got longer or shorter keeps its pieces up to the shorter end: they are
    // cut from its start.
    int32_t keepInside = -1;
    if (d < common && !old.placeholderAt(d) && !words.placeholderAt(d) && old.Offset(d) == words.Offset(d)
        && old.Type(d) == words.Type(d) && isWord(words.Type(d)) && old.Bold(d) == words.Bold(d)
        && old.Italic(d) == words.Italic(d) && old.Underline(d) == words.Underline(d))
        keepInside = words.Offset(d) + std::min(old.Length(d), words.Length(d));
    auto &marks = widthMarks->marks;
    const auto stale = [&](const WidthMark &m) {
        if (m.offset == 0)
            return false;
        if (m.offset >= changed)
            return true;
        if (m.segment < d)
            return false;
        if (m.segment > d || d >= common)
            return true;
        return !(m.offset == words.Offset(d) && old.Offset(d) == words.Offset(d)) && m.offset >= keepInside;
    };
    marks.erase(std::find_if(marks.begin(), marks.end(), stale), marks.end());
    recountLoose(widthMarks->loose, marks);
    // The marks past the edits, where the segments came out as before.
    const int32_t first = tailSegment();
    const int32_t same =
        words.takeSameTail(old, lengthDelta, first >= 0 ? changedTo - lengthDelta : INT32_MAX, !widthsBehind);
    if (first >= 0 && first < old.size())
        tailRebuilt(old.size() - same, same);
    editsTakenIn();
}

QString TextLine::CharToDisplayAt(const GapBuffer &buffer, int32_t index, bool showInvisibles) const
{
    const std::u32string c = buffer.getCharAt(StartOffset() + index);
    if (c == U" ")
        return QStringLiteral(" ");
    if (c == U"\t")
        return TABCHAR();
    if (c == U"\n" || c == U"\r")
        return showInvisibles ? Pilcrow : QString();
    return toQString(c);
}

std::shared_ptr<TextSegment> TextLine::LocalSegmentForXPos(int32_t x) const
{
    double sum = 0;
    for (int32_t i = 0; i < words.size(); ++i) {
        const double width = words.Width(i);
        // A segment not measured yet (the line was never painted) leaves the place unknown.
        if (width < 0)
            return nullptr;
        if (sum <= double(x) && double(x) <= sum + width)
            return words.at(i);
        sum += width;
    }
    return words.empty() ? nullptr : words.back();
}
