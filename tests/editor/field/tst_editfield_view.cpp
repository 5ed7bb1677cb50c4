// What the editor control shows: offsets and pixels, its answers to the line table and the
// highlighter, which rows a paint pass draws anew, and the pixels of the text area and the
// gutter, read from grab() at a few chosen points. Real widgets on the offscreen platform,
// with DejaVu Sans Mono so that the widths are known.

#include "editor/field/CustomEditField.h"
#include "editor/field/EditFieldGlobals.h"
#include "editor/model/CharSelection.h"
#include "editor/model/DataRange.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/ModifiedLineRangeManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kFont = QStringLiteral("DejaVu Sans Mono");
constexpr int kSize = 12;
constexpr Color kBack = 0xFFFFFF;
constexpr Color kGutter = 0xD0D0D0;
constexpr Color kNumbers = 0x0000FF;
constexpr Color kSeparation = 0x808080;

// The control with its protected parts in reach, recording the rows each pass draws anew.
class Field : public CustomEditField {
public:
    Field()
    {
        setTextFont(kFont);
        setTextSize(kSize);
        setBackColor(kBack);
        setTextColor(0x000000);
        setGutterBackgroundColor(kGutter);
        setLineNumbersColor(kNumbers);
        setGutterSeparationLineColor(kSeparation);
        setLineNumbersTextFont(kFont);
        setLineNumbersTextSize(kSize);
        connect(this, &CustomEditField::PaintBelowLine, this,
                [this](int32_t line, fw::Graphics *, int32_t, int32_t, int32_t, int32_t) { rows.push_back(line); });
    }
    using CustomEditField::DrawContents;
    using CustomEditField::FoldingOffset;
    using CustomEditField::Gutter;
    using CustomEditField::hasFocus;
    using CustomEditField::highLighter;
    using CustomEditField::lines;
    using CustomEditField::loadingDocument;
    using CustomEditField::modifiedLines;

    // One synchronous pass; the rows it drew anew.
    std::vector<int32_t> paint()
    {
        rows.clear();
        repaint();
        return rows;
    }
    std::vector<int32_t> rows;
};

// A shown, opened control of 400 x 300 holding text, with the highlighter done.
void prepare(Field &field, std::u32string_view text, bool lineNumbers = false)
{
    field.resize(400, 300);
    field.setDisplayLineNumbers(lineNumbers);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QSignalSpy done(&field, &CustomEditField::HighlightingComplete);
    field.setText(text);
    QVERIFY(done.count() > 0 || done.wait(5000));
    field.paint();
}

std::u32string numberedLines(int n)
{
    std::u32string text;
    for (int i = 0; i < n; ++i)
        text += U"line " + QString::number(i).toStdU32String() + (i + 1 < n ? U"\n" : U"");
    return text;
}

std::vector<int32_t> range(int32_t first, int32_t last)
{
    std::vector<int32_t> out;
    for (int32_t i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

// Width of text in the editor's font, as the control measures it.
double widthOf(const QString &text, bool bold = false)
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    fw::QPainterGraphics g(painter);
    g.TextFont = kFont;
    g.TextSize = kSize;
    g.Bold = bold;
    return g.StringWidth(text);
}

std::shared_ptr<Message> message(const fw::Variant &sender, int code, const fw::Variant &a = {},
                                 const fw::Variant &b = {})
{
    auto msg = std::make_shared<Message>(sender, sender);
    msg->AddInfo(1, code);
    if (!a.isNil())
        msg->AddInfo(2, a);
    if (!b.isNil())
        msg->AddInfo(3, b);
    return msg;
}

QRgb rgbOf(Color c)
{
    return qRgb(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
}

QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

// In the band [top, top + height) between x0 and x1: the x of the rightmost pixel that is not
// the colour back, and how many such pixels there are (-1 and 0 for none).
std::pair<int, int> inkOf(const QImage &image, Color back, int x0, int x1, int top, int height)
{
    int right = -1;
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = x0; x < x1; ++x)
            if (pixel(image, x, y) != rgbOf(back)) {
                right = std::max(right, x);
                ++count;
            }
    return {right, count};
}
} // namespace

class TestEditFieldView : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
    }

    // ---- positions and pixels ---------------------------------------------------------------

    // The first offset of a line lies at the text origin, y the bottom of its row; offsets
    // count code points, so the character after an emoji is one offset further.
    void xyAtCharPos()
    {
        Field field;
        prepare(field, U"ab\r\ncd\n\U0001F600x", true);
        field.setLeftMarginOffset(5);
        const int p = field.TextHeight();
        const int origin = field.GutterWidth() + 5;
        QVERIFY(field.GutterWidth() > 0);
        int x = -1;
        int y = -1;
        field.XYAtCharPos(4, x, y); // "cd": after the CR LF of line 0
        QCOMPARE(x, origin);
        QCOMPARE(y, 2 * p);
        field.XYAtCharPos(8, x, y); // "x", after the one code point of the emoji
        QCOMPARE(x, fw::toInt32(origin + widthOf(QString::fromUcs4(U"\U0001F600", 1))));
        QCOMPARE(y, 3 * p);
        // A line that does not exist leaves the caller's values.
        x = -7;
        y = -9;
        field.XYAtCharPos(0, 3, x, y);
        QCOMPARE(x, -7);
        QCOMPARE(y, -9);
    }

    void charPosAtXY_data()
    {
        QTest::addColumn<int>("dx"); // from the middle of 'a' on line 2 (a negative x: see below)
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expected");
        // Line 0 "ab\r\n" (0-3), line 1 "\U0001F600ab\n" (4-7), line 2 "last" (8-11).
        QTest::newRow("left of the middle of a") << -2 << 1 << 5;
        QTest::newRow("right of the middle of a") << 2 << 1 << 6;
        QTest::newRow("past the end, before CR LF") << 300 << 0 << 2;
        QTest::newRow("past the end, before LF") << 300 << 1 << 7;
        QTest::newRow("below the last row") << 300 << 9 << 12;
        QTest::newRow("left of the text") << -200 << 2 << 8;
    }
    void charPosAtXY()
    {
        QFETCH(int, dx);
        QFETCH(int, row);
        QFETCH(int, expected);
        Field field;
        prepare(field, U"ab\r\n\U0001F600ab\nlast", true);
        const double emoji = widthOf(QString::fromUcs4(U"\U0001F600", 1));
        const double middle = field.GutterWidth() + emoji + widthOf(QStringLiteral("a")) / 2;
        const int y = row * field.TextHeight() + field.TextHeight() / 2;
        QCOMPARE(field.CharPosAtXY(fw::toInt32(middle) + dx, y), expected);
    }

    void positionsWithoutLines()
    {
        Field field;
        QCOMPARE(field.LineCount(), 0);
        QCOMPARE(field.CharPosAtXY(10, 10), -1);
        QCOMPARE(field.CharPosAtLineNum(0), -1);
        field.setText(U"one\ntwo");
        QCOMPARE(field.CharPosAtLineNum(-1), -1);
        QCOMPARE(field.CharPosAtLineNum(field.LineCount()), -1);
        QCOMPARE(field.CharPosAtLineNum(1), 4);
    }

    // With a block folded, rows count only the lines shown: the row after the folded line is
    // the first line after the block, both ways, and a pass passes over the hidden lines.
    void foldedRows()
    {
        Field field;
        prepare(field, U"a {\n b\n}\nnext\nlast");
        field.setEnableLineFoldings(true);
        field.lines()->getLine(0)->isBlockStart = true;
        field.lines()->getLine(2)->isBlockEnd = true;
        QCOMPARE(field.lines()->toggleLineFolding(0), 0);
        const int p = field.TextHeight();
        QCOMPARE(field.CharPosAtXY(0, p + p / 2), field.CharPosAtLineNum(3));
        int x = -1;
        int y = -1;
        field.XYAtCharPos(field.CharPosAtLineNum(3), x, y);
        QCOMPARE(y, 2 * p);
        field.InvalidateAllLines();
        QCOMPARE(field.paint(), (std::vector<int32_t>{0, 3, 4}));
        QCOMPARE(field.VisibleLineRange()->Length(), 5);
    }

    // ---- messages from the model ------------------------------------------------------------

    void lineCountMessage()
    {
        Field field;
        prepare(field, U"a\nb\nc");
        QSignalSpy count(&field, &CustomEditField::LineCountChanged);
        field.receiveMessage(message(fw::Variant(field.lines()), 1, 99));
        QCOMPARE(count.count(), 1);
        QCOMPARE(count.at(0).at(0).toInt(), 3); // the table's own count
    }

    void linesChangedMessage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("ranged");
        QTest::newRow("three lines") << 3 << false << true;
        QTest::newRow("no lines") << 0 << false << false;
        QTest::newRow("while loading without a definition") << 3 << true << false;
    }
    void linesChangedMessage()
    {
        QFETCH(int, count);
        QFETCH(bool, loading);
        QFETCH(bool, ranged);
        Field field;
        prepare(field, numberedLines(10));
        QCOMPARE(field.modifiedLines()->RangeCount(), 0);
        field.loadingDocument = loading;
        field.receiveMessage(message(fw::Variant(field.lines()), 2, 4, count));
        field.loadingDocument = false;
        QCOMPARE(field.modifiedLines()->RangeCount(), ranged ? 1 : 0);
        if (ranged) {
            const auto run = field.modifiedLines()->NextRange();
            QCOMPARE(run->Offset, 4);
            QCOMPARE(run->Length(), 3);
        }
    }

    void highlighterMessages()
    {
        Field field;
        prepare(field, numberedLines(200));
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        const fw::Variant highlighter(static_cast<fw::Object *>(field.highLighter()));
        field.receiveMessage(message(highlighter, 0));
        QCOMPARE(complete.count(), 1);
        // A line coloured otherwise is drawn anew in the next pass, and only it; coloured again
        // as it is drawn, it is not drawn again.
        field.lines()->getLine(3)->Bold = true;
        field.receiveMessage(message(highlighter, 1, 3));
        QCOMPARE(field.paint(), std::vector<int32_t>{3});
        field.receiveMessage(message(highlighter, 1, 3));
        QVERIFY(field.invalidLines().empty());
        // One off the screen is not marked (a first pass over a large text would mark every
        // line); scrolling to it draws it with the rest.
        field.receiveMessage(message(highlighter, 1, 150));
        QVERIFY(field.invalidLines().empty());
        field.setScrollPosition(140);
        const std::vector<int32_t> drawn = field.paint();
        QVERIFY(std::find(drawn.begin(), drawn.end(), 150) != drawn.end());
    }

    void ignoredMessages_data()
    {
        QTest::addColumn<bool>("fromHighlighter");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown sender, code 1") << false << 1;
        QTest::newRow("unknown sender, code 0") << false << 0;
        QTest::newRow("highlighter, code 5") << true << 5;
    }
    void ignoredMessages()
    {
        QFETCH(bool, fromHighlighter);
        QFETCH(int, code);
        Field field;
        prepare(field, numberedLines(10));
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        QSignalSpy count(&field, &CustomEditField::LineCountChanged);
        DataRange stranger(0, 0);
        const fw::Variant sender = fromHighlighter ? fw::Variant(static_cast<fw::Object *>(field.highLighter()))
                                                   : fw::Variant(&stranger);
        field.receiveMessage(message(sender, code, 2, 2));
        QCOMPARE(complete.count() + count.count(), 0);
        QCOMPARE(field.modifiedLines()->RangeCount(), 0);
        QVERIFY(field.invalidLines().empty());
    }

    // The real highlighter: each line it colours is drawn anew.
    void rehighlightRepaintsColouredLines()
    {
        Field field;
        prepare(field, numberedLines(5));
        QVERIFY(field.paint().empty());
        QSignalSpy done(&field, &CustomEditField::HighlightingComplete);
        field.rows.clear();
        field.ReHighlight();
        QVERIFY(done.wait(5000));
        field.repaint(); // besides the passes the highlighter asked for meanwhile
        std::sort(field.rows.begin(), field.rows.end());
        field.rows.erase(std::unique(field.rows.begin(), field.rows.end()), field.rows.end());
        QCOMPARE(field.rows, range(0, 4));
    }

    // ---- which rows a pass draws ------------------------------------------------------------

    void rowsRepainted()
    {
        Field field;
        prepare(field, numberedLines(100));
        const int rowsOnScreen = 300 / field.TextHeight() + 1;
        // A resize replaces the back buffer: every row on screen.
        field.resize(400, 200);
        const int fewer = 200 / field.TextHeight() + 1;
        QCOMPARE(field.paint(), range(0, fewer - 1));
        field.resize(400, 300);
        QCOMPARE(field.paint(), range(0, rowsOnScreen - 1));
        // Nothing marked, nothing selected: a copy of the back buffer.
        QVERIFY(field.paint().empty());
        field.Redraw();
        QVERIFY(field.paint().empty());
        // A selection over lines 3-7 that shrinks to line 5: first the rows of both, then
        // only line 5's.
        field.setSelStart(field.CharPosAtLineNum(3));
        field.paint();
        field.setSelLength(field.CharPosAtLineNum(7) + 2 - field.CharPosAtLineNum(3));
        QCOMPARE(field.paint(), range(3, 7));
        field.setSelStart(field.CharPosAtLineNum(5));
        field.setSelLength(2);
        QCOMPARE(field.paint(), range(3, 7));
        QCOMPARE(field.paint(), std::vector<int32_t>{5});
        // One marked line.
        field.setSelLength(0);
        field.paint();
        field.InvalidateLine(9);
        QCOMPARE(field.paint(), std::vector<int32_t>{9});
    }

    // A control of no size paints into a 1 x 1 buffer made anew, with every line, each pass.
    void zeroSizedControl()
    {
        Field field;
        field.setText(U"one\ntwo");
        field.Event_Open();
        field.resize(0, 0);
        QImage target(1, 1, QImage::Format_ARGB32_Premultiplied);
        for (int pass = 0; pass < 2; ++pass) {
            QPainter painter(&target);
            field.rows.clear();
            field.DrawContents(painter);
            QCOMPARE(field.rows, std::vector<int32_t>{0});
        }
    }

    // ---- pixels of the text area ------------------------------------------------------------

    void backgroundForLine_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("answers True") << true;
        QTest::newRow("answers False") << false;
    }
    void backgroundForLine()
    {
        QFETCH(bool, answer);
        Field field;
        prepare(field, numberedLines(5));
        field.UseBackgroundColorForLine = [answer](int32_t line, Color &color) {
            if (line == 2)
                color = 0xFF0000;
            return answer;
        };
        field.InvalidateAllLines();
        const QImage image = field.grab().toImage();
        const int y = 2 * field.TextHeight() + 2;
        QCOMPARE(pixel(image, 380, y), rgbOf(answer ? 0xFF0000 : kBack));
        QCOMPARE(pixel(image, 380, y - field.TextHeight()), rgbOf(kBack));
    }

    // The selection's colour with the focus; without it, the background darkened by 30.
    void selectionColour_data()
    {
        QTest::addColumn<bool>("focus");
        QTest::newRow("focused") << true;
        QTest::newRow("unfocused") << false;
    }
    void selectionColour()
    {
        QFETCH(bool, focus);
        Field field;
        prepare(field, numberedLines(8));
        field.setTextSelectionColor(0x3399FF);
        field.hasFocus = focus;
        field.setSelStart(field.CharPosAtLineNum(1));
        field.setSelLength(field.CharPosAtLineNum(4) - field.CharPosAtLineNum(1));
        const QImage image = field.grab().toImage();
        const int p = field.TextHeight();
        // A middle line of the selection is filled to the right edge.
        QCOMPARE(pixel(image, 390, 2 * p + 2), rgbOf(focus ? 0x3399FF : DarkerColor(kBack, 30)));
        QCOMPARE(pixel(image, 390, 6 * p + 2), rgbOf(kBack));
    }

    // ---- the gutter -------------------------------------------------------------------------

    void noGutterWithoutLineNumbers()
    {
        Field field;
        prepare(field, numberedLines(5), false);
        field.setEnableLineFoldings(true);
        QCOMPARE(field.GutterWidth(), 0);
        const QImage image = field.grab().toImage();
        QVERIFY(field.Gutter.isNull());
        int x = -1;
        int y = -1;
        field.XYAtCharPos(field.CharPosAtLineNum(3), x, y);
        QCOMPARE(x, 0);
        QCOMPARE(pixel(image, 1, field.TextHeight() * 6 + 1), rgbOf(kBack));
    }

    // The caret's line: a darker band and its number in bold, right-aligned 2 pixels left of
    // the separation line; the other lines plain on the gutter's colour.
    void caretLineNumber()
    {
        Field field;
        prepare(field, numberedLines(5), true);
        const int p = field.TextHeight();
        const int g = field.GutterWidth();
        const auto plain = inkOf(field.grab().toImage(), kGutter, 0, g - 1, 2 * p, p); // "3"
        field.setSelStart(field.CharPosAtLineNum(2));
        field.InvalidateLine(2); // moving the caret marks only the line it left
        const QImage image = field.grab().toImage();
        QCOMPARE(pixel(image, 1, 2 * p + 1), rgbOf(DarkerColor(kGutter, 20)));
        QCOMPARE(pixel(image, 1, 1 * p + 1), rgbOf(kGutter));
        QCOMPARE(pixel(image, g - 1, 1 * p + 1), rgbOf(kSeparation)); // the caret stands on it in row 2
        const auto bold = inkOf(image, DarkerColor(kGutter, 20), 0, g - 2, 2 * p, p);
        QVERIFY2(bold.second > plain.second, qPrintable(QStringLiteral("%1 %2").arg(bold.second).arg(plain.second)));
        for (const auto &ink : {bold, plain})
            QVERIFY2(ink.first <= g - 3 && ink.first >= g - 5, qPrintable(QStringLiteral("%1 of %2").arg(ink.first).arg(g)));
    }

    void foldingColumnAndDirtyBar()
    {
        Field field;
        prepare(field, numberedLines(5), true);
        field.setDisplayDirtyLines(true);
        field.setDirtyLinesColor(0xFF00FF);
        field.setEnableLineFoldings(true);
        field.lines()->getLine(3)->isDirty = true;
        field.InvalidateAllLines();
        const QImage image = field.grab().toImage();
        const int p = field.TextHeight();
        const int g = field.GutterWidth();
        const int folding = field.FoldingOffset();
        QVERIFY(folding > 2);
        const int y = 3 * p + p / 2;
        // The folding column in the lighter shade, the 3-px bar just left of the separation line.
        QCOMPARE(pixel(image, g - folding, 1 * p + 1), rgbOf(EditFieldGlobals::LighterColor(kGutter, 10)));
        for (int x = g - 4; x < g - 1; ++x)
            QCOMPARE(pixel(image, x, y), rgbOf(0xFF00FF));
        QCOMPARE(pixel(image, g - 5, y), rgbOf(EditFieldGlobals::LighterColor(kGutter, 10)));
        QCOMPARE(pixel(image, g - 1, y), rgbOf(kSeparation));
        QCOMPARE(pixel(image, g - 4, 2 * p + p / 2), rgbOf(EditFieldGlobals::LighterColor(kGutter, 10)));
    }

    // A line's icon takes the number's place.
    void iconHidesNumber()
    {
        Field field;
        prepare(field, numberedLines(5), true);
        QImage icon(6, 6, QImage::Format_ARGB32);
        icon.fill(QColor(0, 0xC0, 0));
        field.setLineIcon(3, icon);
        const QImage image = field.grab().toImage();
        const int p = field.TextHeight();
        const int g = field.GutterWidth();
        // Nothing but the icon on the gutter's colour in line 3's number column.
        int green = 0;
        for (int y = 3 * p; y < 4 * p; ++y)
            for (int x = 0; x < g - 1; ++x) {
                const QRgb c = pixel(image, x, y);
                QVERIFY(c == rgbOf(kGutter) || c == qRgb(0, 0xC0, 0));
                green += c == qRgb(0, 0xC0, 0);
            }
        QCOMPARE(green, 36);
        QCOMPARE(pixel(image, g - 3, 3 * p + (field.TextHeight() - 1 - 6) / 2 + 1), qRgb(0, 0xC0, 0));
        QVERIFY(inkOf(image, kGutter, 0, g - 1, 4 * p, p).second > 0);
    }
};

QTEST_MAIN(TestEditFieldView)
#include "tst_editfield_view.moc"
