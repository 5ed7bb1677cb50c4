// The memo of short lines gives back exactly what was kept for a line: every segment's range
// and style words, the context left open and the block marks, whatever shape the segments
// have, and also after its slot held a line of another shape.
#include "FakeLineSyntax.h"

#include "editor/model/ShortLineMemo.h"
#include "editor/model/TextSegments.h"

#include <QtTest>

namespace {

using Shape = std::vector<std::array<uint32_t, 4>>; // offset, length, style word, background word

TextSegments segmentsOf(const Shape &shape)
{
    TextSegments segments;
    for (const auto &[offset, length, style, background] : shape)
        segments.appendStyled(int32_t(offset), int32_t(length), style, background);
    return segments;
}

Shape shapeOf(const TextSegments &segments)
{
    Shape shape;
    for (int32_t i = 0; i < segments.size(); ++i)
        shape.push_back({uint32_t(segments.plainOffset(i)), uint32_t(segments.plainLength(i)), segments.styleWord(i),
                         segments.backgroundWord(i)});
    return shape;
}

// A style word with every attribute and a background.
constexpr uint32_t kStyled = 0x7ABCDEFu | 1u << 27 | 1u << 28 | 1u << 29 | 1u << 30;

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestShortLineMemo : public QObject {
    Q_OBJECT
private slots:
    void recallGivesWhatWasKept_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::newRow("none") << Shape{};
        QTest::newRow("one after the other") << Shape{{0, 3, 0x202020, 0}, {3, 1, kStyled, 0xFFFFFF}, {4, 5, 0, 0}};
        QTest::newRow("longest lengths side by side") << Shape{{0, 255, 1, 0xFFFFFF}, {255, 0, 2, 0}, {255, 1, 3, 0}};
        QTest::newRow("a length past a byte") << Shape{{0, 2, 1, 0}, {2, 256, 2, 0xABCDEF}};
        QTest::newRow("a gap") << Shape{{0, 2, 1, 0}, {3, 4, kStyled, 0x123456}};
        QTest::newRow("overlapping") << Shape{{0, 4, 1, 0}, {2, 4, 2, 0}};
        QTest::newRow("not from the start") << Shape{{1, 4, 1, 0}, {5, 2, 2, 0}};
        QTest::newRow("a background word past 24 bits") << Shape{{0, 4, 1, 0x1000000}};
    }
    void recallGivesWhatWasKept()
    {
        QFETCH(Shape, shape);
        const std::u32string text = U"  wenn \u00e9 \U0001F600 x";
        const std::u32string other = U"} // anders";
        auto open = std::make_shared<HighlightContext>(QStringLiteral("open"));
        auto left = std::make_shared<HighlightContext>(QStringLiteral("left"));
        auto again = std::make_shared<HighlightContext>(QStringLiteral("again"));
        const Shape otherShape = {{0, 1, 9, 0}, {1, 1, 8, 0}, {2, 9, kStyled, 0x654321}};

        ShortLineMemo memo;
        TextSegments out = segmentsOf({{0, 1, 5, 5}}); // emptied by a recall
        const size_t key = ShortLineMemo::slotOf(text, open.get());
        QVERIFY(!memo.recall(key, text, open.get(), out));
        memo.keep(key, text, open, segmentsOf(shape), {left, true, false});
        const ShortLineMemo::Kept *kept = memo.recall(key, text, open.get(), out);
        QVERIFY(kept);
        QCOMPARE(shapeOf(out), shape);
        QCOMPARE(kept->context, left);
        QVERIFY(kept->blockStart && !kept->blockEnd);
        // Not given for another text, nor for the same text in another context.
        QVERIFY(!memo.recall(key, other, open.get(), out));
        QVERIFY(!memo.recall(key, text, left.get(), out));

        // The slot taken by a line of another shape, in another context, and back.
        memo.keep(key, other, left, segmentsOf(otherShape), {nullptr, false, true});
        QVERIFY(!memo.recall(key, text, open.get(), out));
        kept = memo.recall(key, other, left.get(), out);
        QVERIFY(kept);
        QCOMPARE(shapeOf(out), otherShape);
        QVERIFY(!kept->context && !kept->blockStart && kept->blockEnd);
        memo.keep(key, text, open, segmentsOf(shape), {again, false, false});
        kept = memo.recall(key, text, open.get(), out);
        QVERIFY(kept);
        QCOMPARE(shapeOf(out), shape);
        QCOMPARE(kept->context, again);
        QVERIFY(!kept->blockStart && !kept->blockEnd);
        QVERIFY(!memo.recall(key, other, left.get(), out));
    }
};

QTEST_GUILESS_MAIN(TestShortLineMemo)
#include "tst_shortlinememo.moc"
