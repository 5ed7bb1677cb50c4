#include "editor/model/TextPlaceholder.h"
#include "editor/model/TextSegment.h"

#include <QtTest>

namespace {

// A fully styled segment with a measuring cache, so copies can be told apart from defaults.
std::shared_ptr<TextSegment> styled(int32_t offset, int32_t length)
{
    auto s = std::make_shared<TextSegment>(offset, length, TextSegment::TypeText, 0x112233,
                                           0x445566, true, false, true);
    s->ID = U"keyword";
    s->lastFont = QStringLiteral("DejaVu Sans Mono");
    s->lastSize = 12;
    s->Width = 42.5;
    return s;
}

std::shared_ptr<TextPlaceholder> placeholder(int32_t offset, int32_t length)
{
    auto p = std::make_shared<TextPlaceholder>(offset, length, offset + 2, length - 4, 0x0000FF,
                                               0, false, true, false);
    p->lastFont = QStringLiteral("DejaVu Sans");
    p->lastSize = 11;
    p->Width = 30;
    return p;
}

void compareStyle(const TextSegment &a, const TextSegment &b)
{
    QCOMPARE(a.BackgroundColor, b.BackgroundColor);
    QCOMPARE(a.HasBackgroundColor, b.HasBackgroundColor);
    QCOMPARE(a.Bold, b.Bold);
    QCOMPARE(a.Italic, b.Italic);
    QCOMPARE(a.Underline, b.Underline);
    QCOMPARE(a.TextColor, b.TextColor);
    QCOMPARE(a.Type, b.Type);
}

} // namespace

class TestTextSegment : public QObject {
    Q_OBJECT
private slots:
    void constructorDerivesBackgroundFlag_data()
    {
        QTest::addColumn<uint>("background");
        QTest::addColumn<bool>("has");
        QTest::newRow("black is none") << 0u << false;
        QTest::newRow("near black") << 0x000001u << true;
        QTest::newRow("white") << 0xFFFFFFu << true;
    }
    void constructorDerivesBackgroundFlag()
    {
        QFETCH(uint, background);
        QFETCH(bool, has);
        TextSegment s(3, 4, TextSegment::TypeTab, 0xABCDEF, background, false, true, false);
        QCOMPARE(s.HasBackgroundColor, has);
        QCOMPARE(s.BackgroundColor, Color(background));
        QCOMPARE(s.Width, -1.0);
        QCOMPARE(s.Type, TextSegment::TypeTab);
        QCOMPARE(s.EndOffset(), 7);
    }

    void defaultSegmentIsUnmeasured()
    {
        TextSegment s;
        QCOMPARE(s.Width, -1.0);
        QVERIFY(!s.HasBackgroundColor);
        QCOMPARE(s.Type, TextSegment::TypeText);
        QCOMPARE(s.Length(), 0);
    }

    void placeholderBox_data()
    {
        QTest::addColumn<uint>("background");
        QTest::addColumn<uint>("box");
        QTest::newRow("none gives default") << 0u << 0xE9EFFAu;
        QTest::newRow("given colour") << 0x123456u << 0x123456u;
    }
    void placeholderBox()
    {
        QFETCH(uint, background);
        QFETCH(uint, box);
        TextPlaceholder p(2, 6, 4, 2, 0x0000FF, background, true, false, false);
        QCOMPARE(p.placeholderBackgroundColor, Color(box));
        // The colour goes to the box, never to the segment's own background.
        QCOMPARE(p.BackgroundColor, Color(0));
        QVERIFY(!p.HasBackgroundColor);
        QCOMPARE(p.Type, TextSegment::TypePlaceholder);
        QCOMPARE(p.textRange.Offset, 4);
        QCOMPARE(p.textRange.Length(), 2);
        QCOMPARE(p.Width, -1.0);
    }

    void placeholderInRangeExcludesStart_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("inside");
        QTest::newRow("before") << 3 << false;
        QTest::newRow("start") << 4 << false;
        QTest::newRow("second") << 5 << true;
        QTest::newRow("last") << 9 << true;
        QTest::newRow("end") << 10 << false;
    }
    void placeholderInRangeExcludesStart()
    {
        QFETCH(int, index);
        QFETCH(bool, inside);
        std::shared_ptr<TextSegment> p = placeholder(4, 6);
        QCOMPARE(p->InRange(index), inside); // through the segment type as the line holds it
        // A plain segment over the same characters does include its start.
        QCOMPARE(TextSegment(4, 6).InRange(index), index >= 4 && index < 10);
    }

    void split_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("isPlaceholder");
        QTest::newRow("at 0") << 0 << false;
        QTest::newRow("inside") << 2 << false;
        QTest::newRow("at length") << 8 << false;
        QTest::newRow("placeholder at 0") << 0 << true;
        QTest::newRow("placeholder inside") << 3 << true;
        QTest::newRow("placeholder at length") << 8 << true;
    }
    void split()
    {
        QFETCH(int, n);
        QFETCH(bool, isPlaceholder);
        std::shared_ptr<TextSegment> s = isPlaceholder ? placeholder(5, 8) : styled(5, 8);

        auto rest = s->SplitAtLength(n);

        QCOMPARE(s->Offset, 5);
        QCOMPARE(s->Length(), n);
        QCOMPARE(rest->Offset, 5 + n);
        QCOMPARE(rest->Length(), 8 - n);
        QCOMPARE(s->Width, -1.0);
        QCOMPARE(rest->Width, -1.0);
        compareStyle(*rest, *s);
        QVERIFY(rest->ID.empty());
        auto *p = dynamic_cast<TextPlaceholder *>(s.get());
        auto *pr = dynamic_cast<TextPlaceholder *>(rest.get());
        QCOMPARE(pr != nullptr, isPlaceholder);
        if (p) {
            // Both pieces keep the label where it is in the line.
            QCOMPARE(pr->textRange.Offset, p->textRange.Offset);
            QCOMPARE(pr->textRange.Length(), p->textRange.Length());
            QCOMPARE(pr->placeholderBackgroundColor, p->placeholderBackgroundColor);
        }
    }

    void cloneLeavesIdOut()
    {
        auto s = styled(7, 3);
        auto c = s->Clone();
        QVERIFY(c != s);
        QVERIFY(c->ID.empty());
        QCOMPARE(c->Offset, 7);
        QCOMPARE(c->Length(), 3);
        compareStyle(*c, *s);
        QCOMPARE(c->lastFont, s->lastFont);
        QCOMPARE(c->lastSize, 12);
        QCOMPARE(c->Width, 42.5);
        QVERIFY(!dynamic_cast<TextPlaceholder *>(c.get()));
    }

    void placeholderCloneOwnsItsLabel()
    {
        auto p = placeholder(4, 10);
        p->ID = U"ph";
        p->placeholderBackgroundColor = 0x808080; // changed after construction: still copied
        auto c = std::dynamic_pointer_cast<TextPlaceholder>(p->Clone());
        QVERIFY(c);
        QVERIFY(c->ID.empty());
        QCOMPARE(c->Offset, 4);
        QCOMPARE(c->Length(), 10);
        compareStyle(*c, *p);
        QCOMPARE(c->placeholderBackgroundColor, Color(0x808080));
        QCOMPARE(c->lastFont, p->lastFont);
        QCOMPARE(c->lastSize, 11);
        QCOMPARE(c->Width, 30.0);
        QCOMPARE(c->textRange.Offset, 6);
        QCOMPARE(c->textRange.Length(), 6);
        c->textRange.Offset = 9;
        c->textRange.setLength(1);
        QCOMPARE(p->textRange.Offset, 6);
        QCOMPARE(p->textRange.Length(), 6);
    }
};

QTEST_GUILESS_MAIN(TestTextSegment)
#include "tst_textsegment.moc"
