// Printing an editor's text in blocks, onto a recording graphics (exact places and colours)
// and into an image through a painter (what lands on the page).

#include "editor/field/CustomEditField.h"
#include "editor/field/CustomEditFieldPrinter.h"
#include "editor/model/DataRange.h"
#include "framework/Exception.h"
#include "framework/Graphics.h"

#include <QPainter>
#include <QtTest>

#include <optional>

namespace {

std::u32string numberedLines(int n)
{
    std::u32string text;
    for (int i = 0; i < n; ++i)
        text += U"line" + QString::number(i).toStdU32String() + (i + 1 < n ? U"\n" : U"");
    return text;
}

// The "lineN" texts drawn, in order.
QStringList linesDrawn(const fw::RecordingGraphics &g)
{
    QStringList drawn;
    for (const auto &call : g.calls)
        if (call.op == QLatin1String("DrawString") && call.text.startsWith(QLatin1String("line")))
            drawn << call.text;
    return drawn;
}

QStringList names(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QStringLiteral("line%1").arg(i);
    return list;
}

const fw::RecordingGraphics::Call *find(const fw::RecordingGraphics &g, const QString &op, const QString &text = {})
{
    for (const auto &call : g.calls)
        if (call.op == op && (text.isEmpty() || call.text == text))
            return &call;
    return nullptr;
}

} // namespace

class TestEditFieldPrinter : public QObject {
    Q_OBJECT
private slots:
    // RecordingGraphics: ascent 10, rows 13 pixels, 7 pixels a character, page 600 high.
    void drawBlock_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("offset"); // -1 = no range
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("drawn");

        QTest::newRow("all lines, block taller than the text") << 5 << 500 << -1 << 0 << 4 << names(0, 4);
        QTest::newRow("range 10 + 5: six lines") << 30 << 500 << 10 << 5 << 15 << names(10, 15);
        QTest::newRow("block of three rows") << 30 << 39 << -1 << 0 << 2 << names(0, 2);
        QTest::newRow("the next block goes on") << 30 << 39 << 3 << 26 << 5 << names(3, 5);
        QTest::newRow("range past the text") << 5 << 500 << 3 << 10 << 13 << names(3, 4);
        QTest::newRow("the page ends first") << 100 << 5000 << -1 << 0 << 45 << names(0, 45);
    }
    void drawBlock()
    {
        QFETCH(int, lineCount);
        QFETCH(int, height);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(int, result);
        QFETCH(QStringList, drawn);
        CustomEditField field;
        field.setText(numberedLines(lineCount));
        fw::RecordingGraphics g;
        const auto printer = field.CustomEditFieldPrinter(&g);
        std::optional<DataRange> range;
        if (offset >= 0)
            range.emplace(offset, length);
        QCOMPARE(printer->DrawBlock(20, 0, 500, height, range ? &*range : nullptr, false, false), result);
        QCOMPARE(linesDrawn(g), drawn);
        // One row each, the first baseline an ascent below the top.
        QCOMPARE(find(g, "DrawString", drawn.first())->args, (QList<int>{20, 10}));
        QCOMPARE(find(g, "DrawString", drawn.last())->args, (QList<int>{20, 10 + 13 * int(drawn.size() - 1)}));
    }

    // The column is as wide as the last number with a dot, plus 4: numbers end 2 pixels
    // before the separator's pixel left of the text.
    void numberColumn_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("textX");
        QTest::newRow("9 lines: \"9.\"") << 9 << 10 + 14 + 4;
        QTest::newRow("100 lines: \"100.\"") << 100 << 10 + 28 + 4;
        QTest::newRow("99 lines") << 99 << 10 + 21 + 4;
    }
    void numberColumn()
    {
        QFETCH(int, lineCount);
        QFETCH(int, textX);
        CustomEditField field;
        field.setText(numberedLines(lineCount));
        fw::RecordingGraphics g;
        g.height = 100000;
        const auto printer = field.CustomEditFieldPrinter(&g);
        QCOMPARE(printer->DrawBlock(10, 5, 400, 100000, nullptr, false, true), lineCount - 1);

        QCOMPARE(find(g, "DrawString", "line0")->args.first(), textX);
        const auto *one = find(g, "DrawString", "1");
        QCOMPARE(one->args, (QList<int>{textX - 14 - 2, 15}));
        QCOMPARE(one->color, QColor(0x888888));
        const QString lastNumber = QString::number(lineCount);
        const auto *last = find(g, "DrawString", lastNumber);
        QCOMPARE(last->args.first(), textX - 7 * int(lastNumber.size() + 1) - 2);
        const auto *separator = find(g, "FillRect");
        QCOMPARE(separator->args, (QList<int>{textX - 2, 5, 1, 13}));
        QCOMPARE(separator->color, QColor(0xCCCCCC));
    }

    // A line wider than the column: one row cut short without wrap; with wrap as many rows
    // as it needs, the separator beside all of them, and the fit test made after drawing it.
    void wrapping()
    {
        CustomEditField field;
        field.setText(U"aaaa bbbb cccc dddd\nnext");
        for (bool wrap : {false, true}) {
            fw::RecordingGraphics g;
            const auto printer = field.CustomEditFieldPrinter(&g);
            // 10 characters fit beside the number column of "2." (14 + 4 pixels).
            QCOMPARE(printer->DrawBlock(0, 0, 18 + 70, 600, nullptr, wrap, true), 1);
            const int rows = wrap ? 2 : 1;
            QCOMPARE(find(g, "DrawString", "next")->args.last(), 10 + 13 * rows);
            QCOMPARE(find(g, "FillRect")->args, (QList<int>{16, 0, 1, 13 * rows}));
            QCOMPARE(find(g, "DrawString", "dddd") != nullptr, wrap);

            fw::RecordingGraphics one;
            const auto first = field.CustomEditFieldPrinter(&one);
            QCOMPARE(first->DrawBlock(0, 0, 18 + 70, 13, nullptr, wrap, true), 0);
            QCOMPARE(find(one, "DrawString", "dddd") != nullptr, wrap); // below the block
        }
    }

    // On a real page: grey numbers, a light separator one column wide beside the rows drawn,
    // then nothing.
    void separatorOnAnImage()
    {
        CustomEditField field;
        field.setTextFont(QStringLiteral("DejaVu Sans Mono"));
        field.setTextSize(12);
        field.setText(numberedLines(100));
        QImage page(300, 400, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        fw::QPainterGraphics g(painter);
        const auto printer = field.CustomEditFieldPrinter(&g);
        QCOMPARE(g.TextFont, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(g.TextSize, 12);
        const QRect block(10, 20, 280, 100);
        const int last = printer->DrawBlock(block.left(), block.top(), block.width(), block.height(), nullptr, false,
                                            true);
        painter.end();

        // The first line whose next baseline falls below the block.
        const int rowHeight = g.TextHeight();
        int expected = 0;
        while (block.top() + g.TextAscent() + (expected + 1) * rowHeight <= block.bottom() + 1)
            ++expected;
        QCOMPARE(last, expected);
        const int textX = block.left() + fw::toInt32(g.StringWidth(QStringLiteral("100.")) + 4);
        const int bottom = block.top() + (last + 1) * rowHeight;
        QCOMPARE(page.pixel(textX - 2, block.top()), qRgb(0xCC, 0xCC, 0xCC));
        QCOMPARE(page.pixel(textX - 2, bottom - 1), qRgb(0xCC, 0xCC, 0xCC));
        QCOMPARE(page.pixel(textX - 2, bottom), qRgb(0xFF, 0xFF, 0xFF));
        QCOMPARE(page.pixel(textX - 1, block.top() + 1), qRgb(0xFF, 0xFF, 0xFF));
        QCOMPARE(page.pixel(textX - 3, block.top() + 1), qRgb(0xFF, 0xFF, 0xFF));
        // The numbers: grey ink only, left of the separator.
        int ink = 0;
        for (int y = block.top(); y < bottom; ++y)
            for (int x = block.left(); x < textX - 2; ++x)
                if (const QRgb p = page.pixel(x, y); p != qRgb(0xFF, 0xFF, 0xFF)) {
                    ++ink;
                    QVERIFY2(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 0x88, qPrintable(QString::number(p, 16)));
                }
        QVERIFY(ink > 0);
    }

    void withoutGraphics()
    {
        CustomEditField field;
        field.setText(U"a");
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, field.CustomEditFieldPrinter(nullptr));
        fw::RecordingGraphics g;
        auto printer = field.CustomEditFieldPrinter(&g);
        printer->g = nullptr;
        QCOMPARE(printer->DrawBlock(0, 0, 100, 100, nullptr, false, true), -1);
    }

    // The printer takes the editor's font, colour and invisibles, and prints the text of the
    // moment of each block.
    void takesTheEditorsSettings()
    {
        CustomEditField field;
        field.setTextFont(QStringLiteral("DejaVu Serif"));
        field.setTextSize(15);
        field.setTextColor(0x123456);
        field.setDisplayInvisibleCharacters(true);
        field.setText(U"one two");
        fw::RecordingGraphics g;
        g.Bold = g.Italic = g.Underline = true;
        const auto printer = field.CustomEditFieldPrinter(&g);
        QCOMPARE(g.TextFont, QStringLiteral("DejaVu Serif"));
        QCOMPARE(g.TextSize, 15);
        QVERIFY(!g.Bold && !g.Italic && !g.Underline);
        QCOMPARE(printer->defaultColor, Color(0x123456));
        QVERIFY(printer->displayInvisible);
        printer->DrawBlock(0, 0, 300, 300, nullptr, false, false);
        QCOMPARE(find(g, "DrawString", "one")->color, QColor(0x123456));
        QVERIFY(find(g, "DrawString", QStringLiteral("·")));

        field.setText(U"three");
        g.calls.clear();
        printer->DrawBlock(0, 0, 300, 300, nullptr, false, false);
        QVERIFY(find(g, "DrawString", "three"));
    }
};

QTEST_MAIN(TestEditFieldPrinter)
#include "tst_editfieldprinter.moc"
