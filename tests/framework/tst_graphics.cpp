#include "framework/Convert.h"
#include "framework/Graphics.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <map>
#include <limits>

namespace {

constexpr QRgb paper = 0xFFFFFFFF;

QImage canvas(int dpi = 96)
{
    QImage img(40, 30, QImage::Format_ARGB32);
    img.fill(paper);
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
}

// The smallest rectangle holding every pixel that is no longer paper.
QRect paintedBounds(const QImage &img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != paper)
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

class TestGraphics : public QObject {
    Q_OBJECT
private slots:
    void toInt32_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("whole") << 7.0 << 7;
        QTest::newRow("fraction truncates") << 7.99 << 7;
        QTest::newRow("negative truncates toward zero") << -7.99 << -7;
        QTest::newRow("small negative") << -0.5 << 0;
        QTest::newRow("NaN") << std::nan("") << 0;
        QTest::newRow("largest") << 2147483647.9 << INT32_MAX;
        QTest::newRow("too large") << 3e9 << INT32_MAX;
        QTest::newRow("too small") << -3e9 << INT32_MIN;
        QTest::newRow("+inf") << inf << INT32_MAX;
        QTest::newRow("-inf") << -inf << INT32_MIN;
    }
    void toInt32()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(fw::toInt32(value), expected);
    }

    // A rectangle of width w covers w pixels, filled or outlined, whatever the pen; rounded
    // corners stay inside it.
    void shapesCoverTheirRectangle_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("pen");
        QTest::newRow("FillRect") << "FillRect" << 1;
        QTest::newRow("DrawRect") << "DrawRect" << 1;
        QTest::newRow("DrawRect thick") << "DrawRect" << 3;
        QTest::newRow("FillRoundRect") << "FillRoundRect" << 1;
        QTest::newRow("DrawRoundRect") << "DrawRoundRect" << 1;
        QTest::newRow("DrawRoundRect thick") << "DrawRoundRect" << 2;
    }
    void shapesCoverTheirRectangle()
    {
        QFETCH(QString, op);
        QFETCH(int, pen);
        QImage img = canvas();
        {
            QPainter p(&img);
            fw::QPainterGraphics g(p);
            g.ForeColor = Qt::blue;
            g.PenWidth = g.PenHeight = pen;
            // Fractions are cut off: the rectangle is (3, 4, 20, 10).
            if (op == "FillRect")
                g.FillRect(3.9, 4.2, 20.7, 10.5);
            else if (op == "DrawRect")
                g.DrawRect(3.9, 4.2, 20.7, 10.5);
            else if (op == "FillRoundRect")
                g.FillRoundRect(3.9, 4.2, 20.7, 10.5, 6, 6);
            else
                g.DrawRoundRect(3.9, 4.2, 20.7, 10.5, 6, 6);
        }
        QCOMPARE(paintedBounds(img), QRect(3, 4, 20, 10));
        // Straight edges are whole pixels at the very rows and columns of the rectangle.
        QCOMPARE(img.pixel(3, 9), qRgb(0, 0, 255));
        QCOMPARE(img.pixel(22, 9), qRgb(0, 0, 255));
        QCOMPARE(img.pixel(13, 4), qRgb(0, 0, 255));
        QCOMPARE(img.pixel(13, 13), qRgb(0, 0, 255));
        if (op.startsWith("Draw")) {
            // The outline lies inside, pen pixels wide, hanging right and down from the top
            // left edges.
            QCOMPARE(img.pixel(3 + pen - 1, 9), qRgb(0, 0, 255));
            QCOMPARE(img.pixel(3 + pen, 9), paper);
            QCOMPARE(img.pixel(13, 4 + pen - 1), qRgb(0, 0, 255));
            QCOMPARE(img.pixel(13, 4 + pen), paper);
            QCOMPARE(img.pixel(22 - pen, 9), paper);
        }
    }

    // Corner sizes are diameters: an 8 x 8 corner rounds off a radius of 4.
    void roundRectCornersAreDiameters()
    {
        QImage img(20, 20, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            fw::QPainterGraphics g(p);
            g.FillRoundRect(0, 0, 20, 20, 8, 8);
        }
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        QVERIFY(qAlpha(img.pixel(1, 1)) > 128); // outside a corner of radius 8
        QCOMPARE(qAlpha(img.pixel(4, 0)), 255);
    }

    // Sizes are pixels, so a device of twice the resolution gives the same metrics.
    void textSizeIsPixels()
    {
        int heights[2];
        double widths[2];
        int i = 0;
        for (int dpi : {96, 192}) {
            QImage img = canvas(dpi);
            QPainter p(&img);
            fw::QPainterGraphics g(p);
            g.TextFont = QStringLiteral("DejaVu Sans");
            g.TextSize = 20;
            QCOMPARE(g.font().pixelSize(), 20);
            heights[i] = g.TextHeight();
            widths[i] = g.StringWidth(U"mmmm");
            ++i;
        }
        QCOMPARE(heights[0], heights[1]);
        QCOMPARE(widths[0], widths[1]);
        QVERIFY2(heights[0] >= 20 && heights[0] <= 26, qPrintable(QString::number(heights[0])));
    }

    // A short text is shaped once per font: asked again, in between other styles and sizes, it
    // measures what a fresh QFontMetricsF measures, without shaping. A long text is shaped
    // each time.
    void stringWidthIsShapedOncePerFontAndText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        QTest::newRow("word") << QStringLiteral("qwertz_width") << true;
        QTest::newRow("blank") << QStringLiteral(" ") << true;
        QTest::newRow("CJK") << QStringLiteral("\u6f22\u5b57\u304b\u306a") << true;
        QTest::newRow("combining marks") << QStringLiteral("e\u0301a\u0308\u0323o\u0302") << true;
        QTest::newRow("long") << QStringLiteral("wide_").repeated(40) << false;
    }
    void stringWidthIsShapedOncePerFontAndText()
    {
        QFETCH(QString, text);
        QFETCH(bool, kept);
        QImage img = canvas();
        QPainter p(&img);
        fw::QPainterGraphics g(p);
        g.TextFont = QStringLiteral("DejaVu Sans");
        // Sizes no other test measures in, so the first ask of each is the first anywhere.
        std::map<std::pair<int, int>, double> first;
        for (int round = 0; round < 2; ++round) {
            for (int size : {17, 19}) {
                for (int style = 0; style < 4; ++style) {
                    g.TextSize = size;
                    g.Bold = style & 1;
                    g.Italic = style & 2;
                    const quint64 before = fw::QPainterGraphics::WidthsShaped();
                    const double width = g.StringWidth(text);
                    const quint64 shaped = fw::QPainterGraphics::WidthsShaped() - before;
                    const QString where = QStringLiteral("round %1, size %2, style %3").arg(round).arg(size).arg(style);
                    QCOMPARE(width, QFontMetricsF(g.font(), &img).horizontalAdvance(text));
                    QVERIFY2(shaped == (round == 0 || !kept ? 1u : 0u),
                             qPrintable(where + QStringLiteral(": shaped %1 times").arg(shaped)));
                    if (round == 0)
                        first[{size, style}] = width;
                    else
                        QCOMPARE(width, first[std::make_pair(size, style)]);
                }
            }
        }
        // Each size and style measured its own: none was answered from another's.
        const double plain17 = first[std::make_pair(17, 0)];
        QVERIFY(plain17 != first[std::make_pair(19, 0)]);
        // (Fallback fonts for CJK may have no bold of their own.)
        if (text.at(0).script() == QChar::Script_Latin)
            QVERIFY(plain17 != first[std::make_pair(17, 1)]);
    }

    // The text stands on its baseline: a capital's lowest pixels are just above y.
    void drawStringAtBaseline()
    {
        QImage img = canvas();
        {
            QPainter p(&img);
            fw::QPainterGraphics g(p);
            g.TextFont = QStringLiteral("DejaVu Sans");
            g.TextSize = 16;
            g.DrawString(QStringLiteral("H"), 5, 20);
        }
        const QRect ink = paintedBounds(img);
        QCOMPARE(ink.bottom(), 19);
        QVERIFY(ink.top() < 10);
    }

    // A width is shaped once per text and font and given again as shaped, by every context of
    // the thread; each style, size, family and resolution is a font of its own, and a changed
    // application font is measured anew.
    void stringWidthKeptPerFont()
    {
        const QString text = QStringLiteral("kept größe_17 \u05e9\u05dc(x)");
        QImage image = canvas();
        QImage printed = canvas(300);
        QPainter p(&image);
        QPainter q(&printed);
        struct Case {
            QString family;
            int size;
            bool bold, italic, underline, printer;
        };
        const Case cases[] = {{QStringLiteral("DejaVu Sans"), 12, false, false, false, false},
                              {QStringLiteral("DejaVu Sans"), 12, true, false, false, false},
                              {QStringLiteral("DejaVu Sans"), 12, false, true, false, false},
                              {QStringLiteral("DejaVu Sans"), 12, true, true, true, false},
                              {QStringLiteral("DejaVu Sans"), 13, false, false, false, false},
                              {QStringLiteral("DejaVu Serif"), 12, false, false, false, false},
                              {QStringLiteral("DejaVu Sans"), 12, false, false, false, true}};
        QList<double> widths;
        for (const Case &c : cases) {
            const auto describe = [&] { return qPrintable(QStringLiteral("%1 %2 %3%4%5 %6").arg(c.family).arg(c.size)
                                                              .arg(c.bold).arg(c.italic).arg(c.underline).arg(c.printer)); };
            fw::QPainterGraphics g(c.printer ? q : p);
            g.TextFont = c.family;
            g.TextSize = c.size;
            g.Bold = c.bold;
            g.Italic = c.italic;
            g.Underline = c.underline;
            const quint64 before = fw::QPainterGraphics::WidthsShaped();
            const double width = g.StringWidth(text);
            QVERIFY2(fw::QPainterGraphics::WidthsShaped() - before == 1, describe());
            QCOMPARE(width, QFontMetricsF(g.font(), c.printer ? &printed : &image).horizontalAdvance(text));
            // Again, and from another context: kept.
            fw::QPainterGraphics other(c.printer ? q : p);
            other.TextFont = g.TextFont;
            other.TextSize = g.TextSize;
            other.Bold = g.Bold;
            other.Italic = g.Italic;
            other.Underline = g.Underline;
            QCOMPARE(g.StringWidth(text), width);
            QCOMPARE(other.StringWidth(text), width);
            QVERIFY2(fw::QPainterGraphics::WidthsShaped() - before == 1, describe());
            widths << width;
        }
        // Bold, italic, the other size and the other family measure otherwise than regular.
        for (int i : {1, 2, 4, 5})
            QVERIFY2(widths[i] != widths[0], qPrintable(QString::number(i)));

        // No family and size: the application font's, measured anew when it changes.
        const QFont application = QGuiApplication::font();
        fw::QPainterGraphics g(p);
        const double before = g.StringWidth(text);
        QFont larger(QStringLiteral("DejaVu Sans"));
        larger.setPixelSize(21);
        QGuiApplication::setFont(larger);
        const double after = g.StringWidth(text);
        QGuiApplication::setFont(application);
        QCOMPARE(after, QFontMetricsF(larger, &image).horizontalAdvance(text));
        QVERIFY(after > before);
        QCOMPARE(g.StringWidth(text), before);
    }

    // A text is drawn as QPainter::drawText draws it, whatever the styles, and drawn again
    // from the layout kept: the same text in the same font is laid out once, another style
    // is a layout of its own, rich-text tags are plain characters.
    void drawStringKeepsItsLayout()
    {
        const QString text = QStringLiteral("if (größe < a[i]) { f(\u00e9, \"<b>x</b>\"); } // \u05e9\u05dc\u05d5\u05dd");
        for (int style = 0; style < 4; ++style) {
            QImage drawn(420, 40, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(paper);
            QImage plain = drawn;
            const quint64 before = fw::QPainterGraphics::LayoutsMade();
            {
                QPainter p(&drawn);
                fw::QPainterGraphics g(p);
                g.TextFont = QStringLiteral("DejaVu Sans Mono");
                g.TextSize = 12;
                g.Bold = style & 1;
                g.Italic = style & 2;
                g.Underline = style == 3;
                g.ForeColor = Qt::blue;
                g.DrawString(text, 3, 14);
                g.DrawString(text, 3, 34);
                // Underlined text, and text with breaks and tabs, are drawn plainly.
                QCOMPARE(fw::QPainterGraphics::LayoutsMade() - before, quint64(g.Underline ? 0 : 1));
                g.DrawString(QStringLiteral("a\tb\nc"), 300, 14);
                QCOMPARE(fw::QPainterGraphics::LayoutsMade() - before, quint64(g.Underline ? 0 : 1));
                QPainter q(&plain);
                q.setFont(g.font());
                q.setPen(Qt::blue);
                q.drawText(QPoint(3, 14), text);
                q.drawText(QPoint(3, 34), text);
                q.drawText(QPoint(300, 14), QStringLiteral("a\tb\nc"));
            }
            QVERIFY2(drawn == plain, qPrintable(QString::number(style)));
        }
    }

    // The recording stand-in keeps whole-pixel arguments and the state of each call.
    void recordingGraphicsKeepsCallsAndState()
    {
        fw::RecordingGraphics g;
        g.ForeColor = Qt::red;
        g.Bold = true;
        QCOMPARE(g.StringWidth(U"a\u279D"), 14.0); // per character, not per UTF-16 unit
        g.DrawString(U"a\u279D", 1.7, -2.5);
        g.Bold = false;
        g.FillRoundRect(0.5, 1, 30.9, 14, 13, 13);
        QCOMPARE(g.measured, QStringList{QString::fromUcs4(U"a\u279D")});
        QCOMPARE(g.calls.size(), 2);
        QCOMPARE(g.calls[0].op, QStringLiteral("DrawString"));
        QCOMPARE(g.calls[0].args, (QList<int>{1, -2}));
        QCOMPARE(g.calls[0].color, QColor(Qt::red));
        QVERIFY(g.calls[0].bold);
        QCOMPARE(g.calls[1].args, (QList<int>{0, 1, 30, 14, 13, 13}));
        QVERIFY(!g.calls[1].bold);
    }
};

QTEST_MAIN(TestGraphics)
#include "tst_graphics.moc"
