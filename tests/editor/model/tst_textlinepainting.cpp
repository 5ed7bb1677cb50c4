#include "FakeLineSyntax.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "framework/Graphics.h"

#include <QPainter>
#include <QtTest>

// RecordingGraphics measures 7 pixels per character; ascent 10, text height 13, highlight
// colour #3366cc, so shown invisibles come out in #01349a (50 darker).

namespace {

struct ProbeLine : TextLine {
    using TextLine::TextLine;
    using TextLine::ParseLine;
    using TextLine::words;
};

// A buffer holding prefix + text and the line over text (tab width 4, no indent). With a
// syntax the line is highlighted by the stand-in definition, else it is split when drawn.
struct LineFixture {
    GapBuffer buffer;
    ProbeLine line;
    FakeLineSyntax syntax;
    LineFixture(const QString &text, bool highlight = false, const QString &prefix = QString())
        : line(int32_t(prefix.toStdU32String().size()), int32_t(text.toStdU32String().size()), 0, 4, 0, -1)
    {
        buffer.setText((prefix + text).toStdU32String());
        if (highlight)
            line.Highlight(&syntax, buffer, nullptr, 0);
    }
};

// The strings drawn, as "text@x,y" or with colours as "text@x,y#rrggbb".
QString drawn(const fw::RecordingGraphics &g, bool withColour = false)
{
    QStringList out;
    for (const auto &c : g.calls) {
        if (c.op != QLatin1String("DrawString"))
            continue;
        QString s = QStringLiteral("%1@%2,%3").arg(c.text).arg(c.args[0]).arg(c.args[1]);
        if (withColour)
            s += c.color.name();
        out << s;
    }
    return out.join(QLatin1Char(' '));
}

// Every call as "op args #rrggbb" (DrawString with its text).
QString allCalls(const fw::RecordingGraphics &g)
{
    QStringList out;
    for (const auto &c : g.calls) {
        QStringList args;
        for (int a : c.args)
            args << QString::number(a);
        out << QStringLiteral("%1 %2%3 %4")
                   .arg(c.op, c.text.isEmpty() ? QString() : c.text + QLatin1Char(' '), args.join(QLatin1Char(',')),
                        c.color.name());
    }
    return out.join(QStringLiteral("; "));
}

QString describe(const TextSegments &words)
{
    QStringList parts;
    for (const auto &s : words)
        parts << QStringLiteral("%1,%2,%3,%4").arg(s->Offset).arg(s->Length()).arg(s->Type).arg(s->Width);
    return parts.join(QLatin1Char(';'));
}

QImage markerPicture(QColor colour = Qt::red)
{
    QImage picture(16, 10, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

} // namespace


// A long first line in a line table, edited as the editor edits (the buffer, then the
// table), and coloured again by the stand-in definition afterwards.
struct LongLine {
    std::shared_ptr<GapBuffer> buffer = std::make_shared<GapBuffer>();
    LineManager table{buffer, 4};
    FakeLineSyntax syntax;
    // Without a definition: split plainly.
    bool plain = false;

    explicit LongLine(const QString &text, bool plain = false) : plain(plain)
    {
        buffer->setText(text.toStdU32String());
        table.setText(buffer->Length());
        colour();
    }
    std::shared_ptr<TextLine> line() const { return table.getLine(0); }
    void colour() { line()->Highlight(plain ? nullptr : &syntax, *buffer, nullptr, 0); }
    void edit(int32_t offset, int32_t length, const std::u32string &text)
    {
        buffer->replace(offset, length, text);
        table.replace(offset, length, text);
    }
    // The x of upTo as a line that never measured anything finds it.
    double measuredAfresh(fw::Graphics &g, int32_t upTo) const
    {
        const auto l = line();
        TextLine fresh(l->StartOffset(), l->Length(), l->delimiterLength, 4, 0, -1);
        FakeLineSyntax definition;
        fresh.Highlight(plain ? nullptr : &definition, *buffer, nullptr, 0);
        return fresh.TextWidth(*buffer, g, false, upTo);
    }
};

// What stands for the line's first upTo characters on screen, as one text.
QString shownPrefix(const GapBuffer &buffer, const TextLine &line, int32_t upTo)
{
    QString out;
    for (char32_t c : buffer.getText(line.StartOffset(), upTo)) {
        if (c == U'\t')
            out += QStringLiteral("    ");
        else if (c != U'\r' && c != U'\n')
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

class TestTextLinePainting : public QObject {
    Q_OBJECT
private slots:
    // A long line's positions come from its width marks: they must be what measuring it afresh
    // gives, before and after edits at its start, middle and end (the marks past an edit are
    // moved along), for every kind of text, coloured and split plainly.
    void longLineMarks_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("additive"); // the font adds up: pieces measure as the whole
        QTest::addColumn<bool>("plain");
        const QString mono = QStringLiteral("DejaVu Sans Mono");
        for (const bool plain : {false, true}) {
            const char *kind = plain ? " (plain)" : "";
            QTest::addRow("tabs and words%s", kind) << mono << QStringLiteral("int\tx = f(y);\t\t// é ü ") << true << plain;
            QTest::addRow("one long word, non-ASCII%s", kind) << mono << QStringLiteral("ÄöüßéñŁ=e\u0301x") << true << plain;
            QTest::addRow("wide characters%s", kind) << mono << QStringLiteral("漢字かな漢字 カタカナ") << true << plain;
            QTest::addRow("proportional fallback%s", kind) << QStringLiteral("Kolvane No Such Font")
                                                           << QStringLiteral("AVAWAYToWaffle\tfi fl Wé AV") << false
                                                           << plain;
        }
    }
    void longLineMarks()
    {
        QFETCH(QString, font);
        QFETCH(QString, unit);
        QFETCH(bool, additive);
        QFETCH(bool, plain);
        QString text;
        while (text.size() < 2600)
            text += unit;
        LongLine f(text + QStringLiteral("\r\nnext"), plain);
        QImage image(800, 40, QImage::Format_ARGB32);
        QPainter painter(&image);
        fw::QPainterGraphics g(painter);
        g.TextFont = font;
        g.TextSize = 12;
        const auto check = [&](const char *step, std::initializer_list<int32_t> near) {
            const auto line = f.line();
            const int32_t length = line->Length();
            QVERIFY2(length > TextLine::kMarksFrom, step);
            // The whole line first: the marks go all along it.
            const double width = line->TextWidth(*f.buffer, g, false, length);
            QCOMPARE(width, f.measuredAfresh(g, length));
            std::vector<int32_t> offsets;
            for (int32_t k = 1; k <= length; ++k)
                if (k % 128 <= 1 || k % 128 == 127 || k % 256 == 0 || k >= length - 3)
                    offsets.push_back(k);
            for (int32_t at : near)
                for (int32_t k = std::max(at - 3, 1); k <= std::min(at + 3, length); ++k)
                    offsets.push_back(k);
            for (int32_t k : offsets) {
                const double x = line->TextWidth(*f.buffer, g, false, k);
                const QByteArray where = QByteArray(step) + " at " + QByteArray::number(k);
                QVERIFY2(x == f.measuredAfresh(g, k), where.constData());
                if (additive && k <= length - line->delimiterLength) {
                    const QString prefix = shownPrefix(*f.buffer, *line, k);
                    QVERIFY2(x == float(g.StringWidth(prefix)), where.constData());
                }
            }
        };
        check("new", {});
        const auto end = [&] { return f.line()->Length() - f.line()->delimiterLength; };
        const auto middle = [&] { return f.line()->Length() / 2; };
        for (int32_t at : {end(), middle(), 0}) {
            // Typing, then deleting; measured once on the old segments before the colouring.
            f.edit(at, 0, U"é");
            f.line()->TextWidth(*f.buffer, g, false, f.line()->Length());
            f.colour();
            check("typed", {at});
            f.edit(at, 1, U"");
            f.colour();
            check("deleted", {at});
        }
        // A space typed into a word splits it; removed, the word is whole again.
        const int32_t at = middle() + 1;
        f.edit(at, 0, U" ");
        f.colour();
        check("split", {at});
        f.edit(at, 1, U"");
        f.colour();
        check("joined", {at});
        // Several keys before one colouring: at two places, the later one first, and one
        // deleting what another typed.
        const int32_t late = middle() + 700;
        f.edit(late, 0, U"\t");
        f.edit(300, 1, U"");
        f.edit(301, 0, U"x");
        f.edit(301, 1, U"");
        f.edit(10, 0, U"w");
        f.colour();
        check("several", {10, 300, late});
    }

    // A plain line painted between a key and its split again: the pieces after the key keep
    // their place in the list, but not the widths that painting measured for them on the text
    // that moved under them.
    void plainLinePaintedBeforeItsSplit()
    {
        QString text;
        while (text.size() < 120)
            text += QStringLiteral("iiii WWWW ");
        LongLine f(text, true);
        QImage image(2000, 40, QImage::Format_ARGB32);
        QPainter painter(&image);
        fw::QPainterGraphics g(painter);
        g.TextFont = QStringLiteral("Kolvane No Such Font");
        g.TextSize = 12;
        f.edit(0, 0, U"W");
        f.line()->Paint(*f.buffer, g, 0, 20, 0, false, -1, 0, true, nullptr);
        f.colour();
        const auto line = f.line();
        for (int32_t k = 1; k <= line->Length(); ++k)
            QCOMPARE(line->TextWidth(*f.buffer, g, false, k), f.measuredAfresh(g, k));
    }

    // After a key typed at the end of a long line, measuring the line and painting it scrolled
    // to its end measure only what lies after the last mark, and draw only what is on screen.
    void longLineAfterTypingMeasuresOnlyTheEnd()
    {
        QString text;
        while (text.size() < 200000)
            text += QStringLiteral("abcdefghij");
        text += QStringLiteral(" if (x) { y(); } ");
        LongLine f(text);
        fw::RecordingGraphics g;
        const auto measuredCharacters = [&] {
            int n = 0;
            for (const QString &m : g.measured)
                n += int(m.toUcs4().size());
            g.measured.clear();
            return n;
        };
        f.line()->TextWidth(*f.buffer, g, false, f.line()->Length());
        measuredCharacters();
        const int32_t end = f.line()->Length();
        f.edit(end, 0, U"z");
        f.colour();
        const auto line = f.line();
        QCOMPARE(double(line->TextWidth(*f.buffer, g, false, line->Length())), 7.0 * line->Length());
        QVERIFY2(measuredCharacters() < 2 * TextLine::kMarkEvery, "the whole line was measured again");

        const double origin = 800 - 7.0 * line->Length();
        line->Paint(*f.buffer, g, origin, 20, 0, false, -1, 0, true, nullptr);
        QVERIFY2(measuredCharacters() < 2 * TextLine::kMarkEvery, "painting measured from the line's start");
        int drawnCharacters = 0;
        for (const auto &c : g.calls) {
            if (c.op != QLatin1String("DrawString"))
                continue;
            drawnCharacters += int(c.text.toUcs4().size());
            // Each text is drawn where its first character is.
            const int32_t offset = int32_t(std::lround((c.args[0] - origin) / 7.0));
            QCOMPARE(c.text, QString::fromStdU32String(f.buffer->getText(offset, int32_t(c.text.toUcs4().size()))));
        }
        QVERIFY(drawnCharacters > 0);
        QVERIFY2(drawnCharacters < 4 * 800 / 7, "text far off screen was drawn");
        QCOMPARE(line->TotalWidth(), int32_t(7 * line->Length()));
    }

    void leadingBlanksLeftOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<double>("width");
        QTest::newRow("blanks only") << QStringLiteral(" \t \n") << QString() << 0.0;
        QTest::newRow("blanks before a word")
            << QStringLiteral("  ab c\n") << QStringLiteral("ab@10,20 \u00B7@24,20 c@31,20 \u00B6@38,20") << 35.0;
    }
    // Left-out blanks are neither drawn nor measured and take no room; later ones are drawn.
    void leadingBlanksLeftOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(double, width);
        LineFixture f(text);
        fw::RecordingGraphics g;
        f.line.Paint(f.buffer, g, 10, 20, 0, true, 0, 0, false, nullptr);
        QCOMPARE(drawn(g), expected);
        QCOMPARE(f.line.Width, width);
        if (expected.isEmpty()) {
            QVERIFY(g.calls.isEmpty());
            QVERIFY(g.measured.isEmpty());
        }
    }

    void invisibles_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<double>("width");
        // Tab width 2: a tab takes 14 pixels; the line end takes room only when shown.
        QTest::newRow("hidden") << false << QStringLiteral("a@10,20#112233 b@31,20#112233 c@45,20#112233") << 42.0;
        QTest::newRow("shown") << true
                               << QStringLiteral("a@10,20#112233 \u279D@17,20#01349a b@31,20#112233 "
                                                 "\u00B7@38,20#01349a c@45,20#112233 \u00B6@52,20#01349a")
                               << 49.0;
    }
    void invisibles()
    {
        QFETCH(bool, show);
        QFETCH(QString, expected);
        QFETCH(double, width);
        LineFixture f(QStringLiteral("a\tb c\r\n"));
        f.line.setTabWidth(2);
        fw::RecordingGraphics g;
        f.line.Paint(f.buffer, g, 10, 20, 0x112233, show, 0, 0, true, nullptr);
        QCOMPARE(drawn(g, true), expected);
        QCOMPARE(f.line.Width, width);
        QCOMPARE(f.line.TotalWidth(), int(width));
    }

    // A segment is measured again only when the font, the size or the invisibles setting
    // changed since the last painting; font names compare without regard to case.
    void widthsCachedUntilFontOrInvisiblesChange()
    {
        LineFixture f(QStringLiteral("a\tb c\r\n"));
        fw::RecordingGraphics g;
        g.TextFont = QStringLiteral("DejaVu Sans Mono");
        g.TextSize = 12;
        auto measuredBy = [&](bool show) {
            g.measured.clear();
            f.line.Paint(f.buffer, g, 0, 20, 0, show, 0, 0, true, nullptr);
            return int(g.measured.size());
        };
        const int first = measuredBy(false);
        const int all = int(f.line.words.size());
        QCOMPARE(first, all);
        QCOMPARE(measuredBy(false), 0);
        QCOMPARE(measuredBy(true), all);
        QCOMPARE(measuredBy(true), 0);
        g.TextFont = QStringLiteral("dejavu sans mono");
        QCOMPARE(measuredBy(true), 0);
        g.TextSize = 14;
        QCOMPARE(measuredBy(true), all);
        f.line.setTabWidth(8);
        QCOMPARE(measuredBy(true), all);
    }

    void placeholderSelection_data()
    {
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("label");
        // The placeholder "<#xy#>" covers 103..108 of the text.
        const QString fill = QStringLiteral("#e9effa"), outline = QStringLiteral("#cbd1dc"),
                      label = QStringLiteral("#202020");
        const QString selFill = QStringLiteral("#b7bdc8"), selOutline = QStringLiteral("#999faa"),
                      selLabel = QStringLiteral("#dfdfdf");
        QTest::newRow("exactly selected") << 103 << 6 << selFill << selOutline << selLabel;
        QTest::newRow("inside a larger selection") << 90 << 30 << selFill << selOutline << selLabel;
        QTest::newRow("start not selected") << 104 << 10 << fill << outline << label;
        QTest::newRow("end not selected") << 100 << 8 << fill << outline << label;
        QTest::newRow("caret at its start") << 103 << 0 << fill << outline << label;
    }
    void placeholderSelection()
    {
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, fill);
        QFETCH(QString, outline);
        QFETCH(QString, label);
        LineFixture f(QStringLiteral("ab <#xy#> c"), true, QString(100, QLatin1Char('-')));
        fw::RecordingGraphics g;
        f.line.Paint(f.buffer, g, 0, 20, 0x999999, false, selStart, selLength, true, nullptr);
        // A highlighted line draws its words in their own colour, not the given one. The box
        // spans the padded label: 6 characters, from the ascent to one below the text height.
        QCOMPARE(allCalls(g), QStringLiteral("DrawString ab 0,20 #202020; "
                                             "FillRoundRect 21,10,42,14,13,13 %1; "
                                             "DrawRoundRect 21,10,42,14,13,13 %2; "
                                             "DrawString   xy   21,20 %3; "
                                             "DrawString c 70,20 #202020")
                                  .arg(fill, outline, label));
    }

    void textWidth_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<int>("upTo");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("measured");
        // "abc", space, placeholder (label "x", 5 wide padded), tab (4), "de", LF.
        const QString head = QStringLiteral("abc| |  x  |    ");
        QTest::newRow("nothing") << false << 0 << 0.0 << QString();
        QTest::newRow("inside the first word") << false << 2 << 14.0 << QStringLiteral("ab");
        QTest::newRow("end of the first word") << false << 3 << 21.0 << QStringLiteral("abc");
        QTest::newRow("after the space") << false << 4 << 28.0 << QStringLiteral("abc| ");
        QTest::newRow("inside the placeholder") << false << 5 << 63.0 << QStringLiteral("abc| |  x  ");
        QTest::newRow("end of the placeholder") << false << 9 << 63.0 << QStringLiteral("abc| |  x  ");
        QTest::newRow("inside the last word") << false << 11 << 98.0 << head + QStringLiteral("|d");
        QTest::newRow("line end hidden") << false << 13 << 105.0 << head + QStringLiteral("|de|");
        QTest::newRow("line end shown") << true << 13 << 112.0 << head + QStringLiteral("|de| ");
        QTest::newRow("whole line") << false << -1 << 105.0 << head + QStringLiteral("|de|");
        QTest::newRow("beyond the line") << false << 40 << 105.0 << head + QStringLiteral("|de|");
    }
    void textWidth()
    {
        QFETCH(bool, show);
        QFETCH(int, upTo);
        QFETCH(double, width);
        QFETCH(QString, measured);
        LineFixture f(QStringLiteral("abc <#x#>\tde\n"), true);
        fw::RecordingGraphics g;
        QCOMPARE(double(f.line.TextWidth(f.buffer, g, show, upTo)), width);
        QCOMPARE(g.measured.join(QLatin1Char('|')), measured);
    }

    // The whole line's width comes from the painting while the font stays the same.
    void wholeLineWidthIsCached()
    {
        LineFixture f(QStringLiteral("abc <#x#>\tde\n"), true);
        fw::RecordingGraphics g;
        g.TextFont = QStringLiteral("DejaVu Sans Mono");
        g.TextSize = 12;
        f.line.Paint(f.buffer, g, 0, 20, 0, false, 0, 0, true, nullptr);
        g.measured.clear();
        QCOMPARE(f.line.TextWidth(f.buffer, g, false, -1), 105.0f);
        QVERIFY(g.measured.isEmpty()); // the segments' cached widths
        f.line.Width = 500;
        QCOMPARE(f.line.TextWidth(f.buffer, g, false, -1), 500.0f);
        g.TextSize = 14;
        QCOMPARE(f.line.TextWidth(f.buffer, g, false, -1), 105.0f);
        QCOMPARE(g.measured.size(), qsizetype(f.line.words.size()));
    }

    // A line wider than the drawing area is measured and drawn up to its right edge only; the
    // whole line's width is then measured when asked for, not taken from the painting.
    void paintingStopsAtTheRightEdge()
    {
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("wört ");
        LineFixture f(text + QStringLiteral("end\r\n"));
        fw::RecordingGraphics g;
        g.width = 100; // 14 characters of 7 pixels
        f.line.Paint(f.buffer, g, 0, 20, 0, false, 0, 0, true, nullptr);
        const TextSegments &w = f.line.words;
        QCOMPARE(w.size(), 802);
        QCOMPARE(w.Width(0), 28.0);
        QCOMPARE(w.Width(5), 7.0);  // the blank that reaches past the edge
        QCOMPARE(w.Width(6), -1.0); // "wört" from x = 105 on
        QCOMPARE(drawn(g), QStringLiteral("wört@0,20 wört@35,20 wört@70,20"));
        QCOMPARE(f.line.TextWidth(f.buffer, g, false, -1), float(7 * (text.size() + 3)));
        // Scrolled to the right, the segments before the area are measured but not drawn.
        g.calls.clear();
        f.line.Paint(f.buffer, g, -700, 20, 0, false, 0, 0, true, nullptr);
        QCOMPARE(drawn(g), QStringLiteral("wört@0,20 wört@35,20 wört@70,20"));
    }

    void segmentForXPos_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("offset"); // -1: none
        // "ab" 0..14, space 14..21, "cd" 21..35.
        const QString text = QStringLiteral("ab cd");
        QTest::newRow("start") << text << 0 << 0;
        QTest::newRow("boundary gives the left one") << text << 14 << 0;
        QTest::newRow("inside the space") << text << 15 << 2;
        QTest::newRow("second boundary") << text << 21 << 2;
        QTest::newRow("inside the last word") << text << 22 << 3;
        QTest::newRow("end of the line") << text << 35 << 3;
        QTest::newRow("beyond the end") << text << 36 << 3;
        QTest::newRow("before the start") << text << -5 << 3;
        QTest::newRow("no segments") << QString() << 0 << -1;
    }
    void segmentForXPos()
    {
        QFETCH(QString, text);
        QFETCH(int, x);
        QFETCH(int, offset);
        LineFixture f(text);
        fw::RecordingGraphics g;
        f.line.Paint(f.buffer, g, 50, 20, 0, false, 0, 0, true, nullptr); // x is line-relative
        const auto s = f.line.LocalSegmentForXPos(x);
        QCOMPARE(s ? s->Offset : -1, offset);
    }

    void charToDisplay_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letter") << 0 << false << QStringLiteral("a");
        QTest::newRow("space") << 1 << true << QStringLiteral(" ");
        QTest::newRow("tab") << 2 << false << QStringLiteral("   ");
        QTest::newRow("beyond the BMP") << 3 << false << QStringLiteral("\U0001F600");
        QTest::newRow("CR hidden") << 4 << false << QString();
        QTest::newRow("CR shown") << 4 << true << QStringLiteral("\u00B6");
        QTest::newRow("LF shown") << 5 << true << QStringLiteral("\u00B6");
    }
    void charToDisplay()
    {
        QFETCH(int, index);
        QFETCH(bool, show);
        QFETCH(QString, expected);
        LineFixture f(QStringLiteral("a \t\U0001F600\r\n"));
        f.line.setTabWidth(3);
        QCOMPARE(f.line.CharToDisplayAt(f.buffer, index, show), expected);
    }

    void foldMarker_data()
    {
        QTest::addColumn<bool>("folded");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QString>("expected");
        // x 5 + indent 4 + "ab" 14 (+ "¶" 7) + 3; top (20 - 10) + (13 - 10) / 2 + 1 = 12.5.
        QTest::newRow("folded") << true << false << true << QStringLiteral("26,12");
        QTest::newRow("folded, invisibles shown") << true << true << true << QStringLiteral("33,12");
        QTest::newRow("not folded") << false << false << true << QString();
        QTest::newRow("no picture") << true << false << false << QString();
    }
    void foldMarker()
    {
        QFETCH(bool, folded);
        QFETCH(bool, show);
        QFETCH(bool, withPicture);
        QFETCH(QString, expected);
        LineFixture f(QStringLiteral("ab\n"));
        f.line.indent = 4;
        f.line.folded = folded;
        const QImage picture = markerPicture();
        fw::RecordingGraphics g;
        f.line.Paint(f.buffer, g, 5, 20, 0, show, 0, 0, true, withPicture ? &picture : nullptr);
        QString found;
        for (const auto &c : g.calls) {
            if (c.op == QLatin1String("DrawPicture")) {
                QCOMPARE(c.pictureSize, QSize(16, 10));
                found = QStringLiteral("%1,%2").arg(c.args[0]).arg(c.args[1]);
            }
        }
        QCOMPARE(found, expected);
    }

    void printing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<int>("wrapWidth");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("show");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("expected");
        // From x 10, baseline 20, rows 13 apart; the row ends at 10 + wrapWidth.
        const QString words = QStringLiteral("ab cd ef\n");
        QTest::newRow("fits") << words << false << 100 << false << false << 1
                              << QStringLiteral("ab@10,20 cd@31,20 ef@52,20");
        QTest::newRow("wrap moves a word whole") << words << false << 35 << true << false << 2
                                                 << QStringLiteral("ab@10,20 cd@31,20 ef@17,33");
        QTest::newRow("no wrap stops at the row's end") << words << false << 35 << false << false << 1
                                                        << QStringLiteral("ab@10,20 cd@31,20");
        QTest::newRow("wrap cuts a long word") << QStringLiteral("abcdefgh") << false << 35 << true << false << 2
                                               << QStringLiteral("abcd@10,20 efgh@10,33");
        QTest::newRow("no wrap drops the rest") << QStringLiteral("abcdefgh") << false << 35 << false << false << 1
                                                << QStringLiteral("abcd@10,20");
        QTest::newRow("cut piece moves to a new row")
            << QStringLiteral("x abcdefgh") << false << 35 << true << false << 3
            << QStringLiteral("x@10,20 abcd@10,33 efgh@10,46");
        QTest::newRow("wrap, characters wider than the row")
            << QStringLiteral("abc") << false << 5 << true << false << 3 << QStringLiteral("a@10,20 b@10,33 c@10,46");
        QTest::newRow("no wrap, character wider than the row")
            << QStringLiteral("abc") << false << 5 << false << false << 1 << QStringLiteral("a@10,20");
        QTest::newRow("tab wider than the row") << QStringLiteral("\tx") << false << 20 << true << true << 2
                                                << QStringLiteral("\u279D@10,20 x@10,33");
        QTest::newRow("wrap, placeholder wider than the row")
            << QStringLiteral("z <#abc#>") << true << 35 << true << false << 2
            << QStringLiteral("z@10,20   abc  @10,33");
        QTest::newRow("no wrap, placeholder wider than the row")
            << QStringLiteral("z <#abc#>") << true << 35 << false << false << 1 << QStringLiteral("z@10,20");
        QTest::newRow("placeholder alone wider than the row")
            << QStringLiteral("<#abc#>") << true << 35 << true << false << 1 << QStringLiteral("  abc  @10,20");
    }
    // Printing works on copies: the line's segments and their widths stay as they were.
    void printing()
    {
        QFETCH(QString, text);
        QFETCH(bool, highlight);
        QFETCH(int, wrapWidth);
        QFETCH(bool, wrap);
        QFETCH(bool, show);
        QFETCH(int, rows);
        QFETCH(QString, expected);
        LineFixture f(text, highlight);
        if (!highlight)
            f.line.ParseLine(f.buffer, 0);
        const QString before = describe(f.line.words);
        fw::RecordingGraphics g;
        QCOMPARE(f.line.PrinterPaint(f.buffer, g, 10, 20, wrapWidth, 0, show, wrap), rows);
        QCOMPARE(drawn(g), expected);
        QCOMPARE(describe(f.line.words), before);
    }

    // Backgrounds, boxes and text move by the indent; backgrounds start on whole pixels.
    void printingDrawsBackgroundsAndBoxes()
    {
        LineFixture f(QStringLiteral("/* a <#p#>"), true);
        f.line.indent = 3;
        fw::RecordingGraphics g;
        QCOMPARE(f.line.PrinterPaint(f.buffer, g, 10.5, 20, 500, 0x999999, false, true), 1);
        QCOMPARE(allCalls(g), QStringLiteral("FillRect 14,10,14,14 #fff0e0; DrawString /* 13,20 #008000; "
                                             "FillRect 35,10,7,14 #fff0e0; DrawString a 34,20 #008000; "
                                             "FillRoundRect 48,10,35,14,13,13 #e9effa; "
                                             "DrawRoundRect 48,10,35,14,13,13 #cbd1dc; "
                                             "DrawString   p   48,20 #202020"));
    }

    void paintsOnARealImage()
    {
        QImage image(300, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        fw::QPainterGraphics g(painter);
        g.TextFont = QStringLiteral("DejaVu Sans Mono");
        g.TextSize = 14;

        LineFixture f(QStringLiteral("ab <#x#> c\n"), true);
        f.line.folded = true;
        const QImage marker = markerPicture();
        const int y = 25;
        f.line.Paint(f.buffer, g, 0, y, 0, true, 0, 0, true, &marker);
        const double painted = f.line.Width;
        QVERIFY(painted > 0);
        // Measuring the whole line afterwards adds up the widths the painting cached.
        QCOMPARE(f.line.TextWidth(f.buffer, g, true, -1), float(painted));
        const int ascent = g.TextAscent();
        const int height = g.TextHeight();
        painter.end();

        bool ink = false;
        bool box = false;
        for (int py = y - ascent; py < y - ascent + height; ++py) {
            for (int px = 0; px < int(painted); ++px) {
                const QRgb p = image.pixel(px, py);
                ink = ink || qGray(p) < 100;
                box = box || (p & 0xFFFFFF) == TextPlaceholder::DefaultBackgroundColor;
            }
        }
        QVERIFY(ink);
        QVERIFY(box);
        const int markerTop = (y - ascent) + (height - marker.height()) / 2 + 1;
        QCOMPARE(image.pixel(int(painted) + 3 + 8, markerTop + 5), qRgb(255, 0, 0));
    }
};

QTEST_MAIN(TestTextLinePainting)
#include "tst_textlinepainting.moc"
