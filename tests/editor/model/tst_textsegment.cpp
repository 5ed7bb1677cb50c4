/*
 * Checks, with QtTest, how text segments, their placeholder variant, the per-line segment list and
 * the measured-font record behave when built, copied, split and read back. Two builders make
 * segments with a preset width and font, so a test can tell whether an operation kept the cached
 * measurement or reset it to -1. The first half works on single segment objects; the second half
 * puts the same data through the list, by index and as objects, and checks that placeholders stay
 * shared objects there. Each test builds its own data, so no state passes from one to the next.
 */
#include "editor/model/TextPlaceholder.h"
#include "editor/model/TextSegment.h"
#include "editor/model/TextSegments.h"

#include <QtTest>

namespace {

// A fully styled segment with a measuring cache, so copies can be told apart from defaults.
std::shared_ptr<TextSegment> styled(int32_t offset, int32_t length)
{
    auto s = std::make_shared<TextSegment>(offset, length, TextSegment::TypeText, 0x112233,
                                           0x445566, true, false, true);
    // The ID is set apart from the constructor, so clone and split tests can check that it does
    // not reach the new segment.
    s->ID = U"keyword";
    s->measuredWith = MeasuredFont(QStringLiteral("DejaVu Sans Mono"), 12);
    s->Width = 42.5;
    return s;
}

// The label starts two characters in and is four shorter than the whole, so placeholder(4, 10)
// covers 4 to 13 with its label at 6 to 11. Pass a length of at least 4, or the label length goes
// negative. Background 0 leaves the box on its default colour, and no ID is set.
std::shared_ptr<TextPlaceholder> placeholder(int32_t offset, int32_t length)
{
    auto p = std::make_shared<TextPlaceholder>(offset, length, offset + 2, length - 4, 0x0000FF,
                                               0, false, true, false);
    p->measuredWith = MeasuredFont(QStringLiteral("DejaVu Sans"), 11);
    p->Width = 30;
    return p;
}

// Offset, length, width and ID are left out because they differ between the pieces and copies
// compared here; callers check those themselves. A failing QCOMPARE returns from this helper only:
// the test is marked failed, but the calling test carries on.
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

// QtTest runs the private slots as tests and pairs a slot with the one of the same name plus
// _data, which supplies its rows. Rename both together, or QFETCH finds no table.
class TestTextSegment : public QObject {
    Q_OBJECT
private slots:
    void constructorDerivesBackgroundFlag_data()
    {
        // The streamed literals must have exactly the column's type, hence the u suffix; a plain 0
        // would be an int and QtTest would stop on the mismatch.
        QTest::addColumn<uint>("background");
        QTest::addColumn<bool>("has");
        // Zero doubles as "no background", so pure black cannot be told apart from none, while
        // 0x000001 already counts as a colour.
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
        // A width of -1 means not yet measured; construction never measures.
        QCOMPARE(s.Width, -1.0);
        QCOMPARE(s.Type, TextSegment::TypeTab);
        // The end is exclusive: offset 3 plus length 4 gives 7, the first position after the
        // segment.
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
        // The segment covers 2 to 7 and its label 4 to 5; the label range is given as a start in
        // the line and a length, not relative to the segment.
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
        // The position before the first character belongs to what precedes the placeholder, so
        // index 4 is outside although the placeholder starts there.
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
        // The call goes through a base pointer, so it reaches the placeholder's rule only while
        // InRange is virtual. Without that, index 4 would give true and the "start" row would
        // fail.
        QCOMPARE(p->InRange(index), inside); // through the segment type as the line holds it
        // A plain segment over the same characters does include its start.
        QCOMPARE(TextSegment(4, 6).InRange(index), index >= 4 && index < 10);
    }

    // Cutting at 0 or at the full length is allowed and leaves one empty piece instead of a null
    // result.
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

        // The segment is shortened in place and the remainder returned. With n = 3 on offset 5,
        // length 8, the segment keeps 5 to 7 and the rest starts at 8 with length 5.
        auto rest = s->SplitAtLength(n);

        QCOMPARE(s->Offset, 5);
        QCOMPARE(s->Length(), n);
        QCOMPARE(rest->Offset, 5 + n);
        QCOMPARE(rest->Length(), 8 - n);
        // Both builders preset a width, so -1 here proves a reset. It happens even at n = 8, where
        // the first piece keeps all its text.
        QCOMPARE(s->Width, -1.0);
        QCOMPARE(rest->Width, -1.0);
        compareStyle(*rest, *s);
        QVERIFY(rest->ID.empty());
        auto *p = dynamic_cast<TextPlaceholder *>(s.get());
        auto *pr = dynamic_cast<TextPlaceholder *>(rest.get());
        // The rest must have the same dynamic type as the source. A mismatch returns here, which
        // makes it valid to dereference pr below whenever p is set.
        QCOMPARE(pr != nullptr, isPlaceholder);
        if (p) {
            // Both pieces keep the label where it is in the line.
            QCOMPARE(pr->textRange.Offset, p->textRange.Offset);
            QCOMPARE(pr->textRange.Length(), p->textRange.Length());
            QCOMPARE(pr->placeholderBackgroundColor, p->placeholderBackgroundColor);
        }
    }

    // Unlike a split, a clone covers the same text, so the cached width and font stay valid and
    // are carried over; only the ID is dropped.
    void cloneLeavesIdOut()
    {
        auto s = styled(7, 3);
        auto c = s->Clone();
        QVERIFY(c != s);
        QVERIFY(c->ID.empty());
        QCOMPARE(c->Offset, 7);
        QCOMPARE(c->Length(), 3);
        compareStyle(*c, *s);
        QCOMPARE(c->lastFont(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(c->lastSize(), 12);
        QCOMPARE(c->Width, 42.5);
        QVERIFY(!dynamic_cast<TextPlaceholder *>(c.get()));
    }

    void placeholderCloneOwnsItsLabel()
    {
        auto p = placeholder(4, 10);
        p->ID = U"ph";
        p->placeholderBackgroundColor = 0x808080; // changed after construction: still copied
        // Clone returns the base type; the cast gives null if the copy was cut down to a plain
        // segment, and the next check stops the test before c is used.
        auto c = std::dynamic_pointer_cast<TextPlaceholder>(p->Clone());
        QVERIFY(c);
        QVERIFY(c->ID.empty());
        QCOMPARE(c->Offset, 4);
        QCOMPARE(c->Length(), 10);
        compareStyle(*c, *p);
        QCOMPARE(c->placeholderBackgroundColor, Color(0x808080));
        QCOMPARE(c->lastFont(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(c->lastSize(), 11);
        QCOMPARE(c->Width, 30.0);
        QCOMPARE(c->textRange.Offset, 6);
        QCOMPARE(c->textRange.Length(), 6);
        // Changing the copy's range and rereading the original shows that the two do not share one
        // range object.
        c->textRange.Offset = 9;
        c->textRange.setLength(1);
        QCOMPARE(p->textRange.Offset, 6);
        QCOMPARE(p->textRange.Length(), 6);
    }
    // ---- A line's compact segment list

    void listKeepsEverySegmentProperty_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("text");
        QTest::addColumn<uint>("background");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::newRow("plain word") << int(TextSegment::TypeText) << 0x000000u << 0u << false << false << false;
        // All colour bits and all three flags are set at once, so a property stored too narrowly
        // or overlapping another shows up.
        QTest::newRow("white on white, all styles") << int(TextSegment::TypeText) << 0xFFFFFFu << 0xFFFFFFu << true
                                                    << true << true;
        QTest::newRow("bold only") << int(TextSegment::TypeText) << 0x123456u << 0u << true << false << false;
        QTest::newRow("italic line end") << int(TextSegment::TypeLineEnd) << 0xABCDEFu << 0x000001u << false << true
                                         << false;
        QTest::newRow("underlined tab") << int(TextSegment::TypeTab) << 0x800000u << 0u << false << false << true;
        // The placeholder type alone does not make a placeholder: appended this way there is no
        // object behind it, so placeholderAt gives null.
        QTest::newRow("bare placeholder kind") << int(TextSegment::TypePlaceholder) << 0x0000FFu << 0u << false
                                               << false << false;
    }
    // What goes in comes out, by index and as an object, as the constructor would make it.
    void listKeepsEverySegmentProperty()
    {
        QFETCH(int, type);
        QFETCH(uint, text);
        QFETCH(uint, background);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        TextSegments list;
        list.append(0, 3, TextSegment::TypeText, 0x111111, 0, false, false, false);
        // The length is above 65535, so storing it in 16 bits would fail; the end is 3 + 70000 =
        // 70003.
        list.append(3, 70000, type, text, background, bold, italic, underline);
        const TextSegment expected(3, 70000, type, text, background, bold, italic, underline);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.Offset(1), 3);
        QCOMPARE(list.Length(1), 70000);
        QCOMPARE(list.EndOffset(1), 70003);
        QCOMPARE(list.Type(1), type);
        QCOMPARE(list.TextColor(1), Color(text));
        QCOMPARE(list.BackgroundColor(1), Color(background));
        QCOMPARE(list.HasBackgroundColor(1), background != 0);
        QCOMPARE(list.Bold(1), bold);
        QCOMPARE(list.Italic(1), italic);
        QCOMPARE(list.Underline(1), underline);
        QCOMPARE(list.Width(1), -1.0);
        QVERIFY(!list.placeholderAt(1));
        const auto s = list.at(1);
        QVERIFY(!dynamic_cast<TextPlaceholder *>(s.get()));
        QCOMPARE(s->Offset, 3);
        QCOMPARE(s->Length(), 70000);
        compareStyle(*s, expected);
        QCOMPARE(s->Width, -1.0);
        QCOMPARE(list.TextColor(0), Color(0x111111)); // the neighbour is untouched
    }

    // A placeholder is one object in both lists: what is read or written through the segment
    // list is the placeholder's own.
    void listHoldsPlaceholderObjects()
    {
        TextSegments list;
        list.append(0, 4, TextSegment::TypeText, 0, 0, false, false, false);
        auto p = placeholder(4, 10);
        list.appendPlaceholder(p);
        list.append(14, 1, TextSegment::TypeLineEnd, 0, 0, false, false, false);
        QCOMPARE(list.placeholders().size(), size_t(1));
        QCOMPARE(list.placeholders().front(), p);
        QCOMPARE(list.placeholderAt(1), p.get());
        QCOMPARE(list.at(1), std::static_pointer_cast<TextSegment>(p));
        QCOMPARE(list.Type(1), TextSegment::TypePlaceholder);
        QCOMPARE(list.Offset(1), 4);
        QCOMPARE(list.Length(1), 10);
        QCOMPARE(list.Italic(1), true);
        QCOMPARE(list.Width(1), 30.0);
        // Setters by index must write into the placeholder object itself, since other holders of
        // the pointer read it there.
        list.setWidth(1, 12.5);
        list.setMeasuredWith(1, MeasuredFont(QStringLiteral("Serif"), 9));
        list.setID(1, U"tag");
        QCOMPARE(p->Width, 12.5);
        QCOMPARE(p->lastFont(), QStringLiteral("Serif"));
        QCOMPARE(p->ID.str(), std::u32string(U"tag"));
        // The plain segments around it have no cache until one is set, and then their own.
        QCOMPARE(list.Width(0), -1.0);
        list.setWidth(2, 3);
        QCOMPARE(list.Width(0), -1.0);
        QCOMPARE(list.Width(2), 3.0);

        // Dropping segments leaves the placeholder list alone; clear empties both.
        list.removeLast();
        // Two removals take off the line end and then the placeholder, leaving one segment, yet
        // the placeholder list still holds its entry.
        list.removeLast();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.placeholders().size(), size_t(1));
        list.clearSegments();
        QVERIFY(list.empty());
        QCOMPARE(list.placeholders().size(), size_t(1));
        list.clear();
        QVERIFY(list.placeholders().empty());
    }

    void listIdsBelongToTheirSegment()
    {
        TextSegments list;
        for (int i = 0; i < 3; ++i)
            list.append(i, 1, TextSegment::TypeText, 0, 0, false, false, false);
        // IDs are set out of index order, so lookup must not depend on the order they were added.
        list.setID(2, U"c");
        list.setID(0, U"a");
        QCOMPARE(list.ID(0), std::u32string(U"a"));
        QVERIFY(list.ID(1).empty());
        QCOMPARE(list.at(2)->ID.str(), std::u32string(U"c"));
        list.setID(0, U"");
        QVERIFY(list.ID(0).empty());
        list.removeLast(); // its ID goes with it
        // The new segment reuses index 2, which earlier carried "c"; a leftover entry would show
        // up as its ID.
        list.append(2, 1, TextSegment::TypeText, 0, 0, false, false, false);
        QVERIFY(list.ID(2).empty());
    }

    // Printing cuts and measures a copy: the line's own segments, placeholders included,
    // keep their caches, and the copy leaves IDs out as Clone does.
    void listCopyIsAWorkCopy()
    {
        TextSegments list;
        list.append(0, 6, TextSegment::TypeText, 0x112233, 0x445566, true, false, false);
        list.appendPlaceholder(placeholder(6, 8));
        list.setWidth(0, 42);
        list.setMeasuredWith(0, MeasuredFont(QStringLiteral("Mono"), 10));
        list.setID(0, U"word");
        list.placeholderAt(1)->ID = U"ph";

        TextSegments copy = list;
        QCOMPARE(copy.size(), 2);
        QVERIFY(copy.ID(0).empty());
        QVERIFY(copy.ID(1).empty());
        // Copying the list clones its placeholders. Sharing them would let the width set on the
        // copy below overwrite the original's.
        QVERIFY(copy.placeholderAt(1) != list.placeholderAt(1));
        QCOMPARE(copy.Width(0), 42.0);
        QCOMPARE(copy.Width(1), 30.0);
        copy.setWidth(0, 1);
        copy.setWidth(1, 2);
        QCOMPARE(list.Width(0), 42.0);
        QCOMPARE(list.Width(1), 30.0);

        // Cutting: the rest follows the piece, both unmeasured, the rest on the same font.
        copy.split(0, 2, true);
        QCOMPARE(copy.size(), 3);
        QCOMPARE(copy.Offset(0), 0);
        QCOMPARE(copy.Length(0), 2);
        QCOMPARE(copy.Offset(1), 2);
        QCOMPARE(copy.Length(1), 4);
        QCOMPARE(copy.Width(0), -1.0);
        QCOMPARE(copy.Width(1), -1.0);
        QCOMPARE(copy.measuredWith(1), MeasuredFont(QStringLiteral("Mono"), 10));
        QCOMPARE(copy.TextColor(1), Color(0x112233));
        // The inserted rest pushes the placeholder from index 1 to 2, and its lookup must follow
        // while its offset stays 6.
        QCOMPARE(copy.placeholderAt(2)->Offset, 6);
        // With false the remainder is dropped, not inserted: the count stays 3 and the piece at
        // index 1 shrinks from 4 characters to 1.
        copy.split(1, 1, false);
        QCOMPARE(copy.size(), 3);
        QCOMPARE(copy.Length(1), 1);
        QCOMPARE(list.Length(0), 6);
    }

    // The highlighting fills one list for every line and hands the segments on.
    void listTakeFromLeavesTheSourceEmpty()
    {
        TextSegments scratch;
        scratch.append(0, 2, TextSegment::TypeText, 0, 0, false, false, false);
        scratch.appendPlaceholder(placeholder(2, 6));
        TextSegments line;
        line.append(0, 9, TextSegment::TypeText, 0, 0, false, false, false);
        line.takeFrom(scratch);
        QVERIFY(scratch.empty());
        QVERIFY(scratch.placeholders().empty());
        // The count is 2, not 3, because the line's earlier segment is replaced rather than added
        // to.
        QCOMPARE(line.size(), 2);
        QCOMPARE(line.placeholders().size(), size_t(1));
        QCOMPARE(line.placeholderAt(1), line.placeholders().front().get());
    }

    void measuredFontComparesNamesWithoutCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << "DejaVu Sans" << 12 << true;
        QTest::newRow("other case") << "dejavu SANS" << 12 << true;
        QTest::newRow("other size") << "DejaVu Sans" << 13 << false;
        QTest::newRow("other name") << "DejaVu Serif" << 12 << false;
    }
    void measuredFontComparesNamesWithoutCase()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, same);
        const MeasuredFont a(QStringLiteral("DejaVu Sans"), 12);
        const MeasuredFont b(name, size);
        // Case is ignored only in the comparison; name() still returns the spelling it was given.
        QCOMPARE(a.sameAs(b), same);
        QCOMPARE(b.name(), name);
        QCOMPARE(b.size(), size);
        QVERIFY(!MeasuredFont().sameAs(a));
        QCOMPARE(MeasuredFont(), MeasuredFont(QString(), 0));
        QCOMPARE(MeasuredFont().name(), QString());
    }
};

// Runs without a GUI application, which is enough because the widths here are assigned by hand and
// no text is measured.
QTEST_GUILESS_MAIN(TestTextSegment)
#include "tst_textsegment.moc"
