/*
 * Checks a single TextLine against text held in a GapBuffer: its initial state, its plain split
 * into segments, its colouring by FakeLineSyntax, placeholder lookups, tab width and whole-number
 * widths. A line carries only offsets and lengths, so the buffer is handed to it on each split or
 * highlighting and must already hold the matching text. Highlight fills the segment list that the
 * lookups and background ranges are read from, so it has to run before them. The context it
 * returns for one line is passed into the call for the next.
 */
#include "FakeLineSyntax.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/TextLine.h"
#include "framework/Dictionary.h"

#include <QtTest>

namespace {

// Opens the line's own segment list and plain split to the test.
struct ProbeLine : TextLine {
    using TextLine::TextLine;
    using TextLine::highlighted;
    using TextLine::ParseLine;
    using TextLine::TABCHAR;
    using TextLine::words;
};

// A buffer holding prefix + text, and the line over text (tab width 4, no indent).
struct LineFixture {
    GapBuffer buffer;
    ProbeLine line;
    // Both sizes are counted in code points, not UTF-16 units, so an emoji counts as one
    // character. The prefix length becomes the line's start offset. The text includes any line
    // end, and the delimiter length is not derived from it: a test that depends on it has to pass
    // it.
    LineFixture(const QString &prefix, const QString &text, int delimiter = 0)
        : line(int32_t(prefix.toStdU32String().size()), int32_t(text.toStdU32String().size()), delimiter, 4, 0, -1)
    {
        buffer.setText((prefix + text).toStdU32String());
    }
};

// "offset,length,type" per segment, joined by ";".
QString describe(const TextSegments &words)
{
    QStringList parts;
    // Offsets count from the line's start, not the buffer's. In the plain splits expected below,
    // type 0 is a run of other characters, 1 a blank, 2 a tab and 3 a line end.
    for (const auto &s : words)
        parts << QStringLiteral("%1,%2,%3").arg(s->Offset).arg(s->Length()).arg(s->Type);
    return parts.join(QLatin1Char(';'));
}

} // namespace

class TestTextLine : public QObject {
    Q_OBJECT
private slots:
    void newLineState()
    {
        // The arguments are start offset, length, delimiter length, tab width, indent and the line
        // this one continues. All differ, so a mix-up between two of them would show.
        ProbeLine line(10, 5, 1, 3, 12, 7);
        QCOMPARE(line.StartOffset(), 10);
        QCOMPARE(line.Length(), 5);
        QCOMPARE(line.delimiterLength, 1);
        QCOMPARE(line.indent, 12);
        QCOMPARE(line.isContinuedFromLine, 7);
        QVERIFY(line.visible);
        QVERIFY(!line.folded);
        QVERIFY(!line.isDirty);
        QVERIFY(!line.Context);
        QVERIFY(!line.LineSymbols);
        QVERIFY(line.icon().isNull());
        QVERIFY(line.words.empty());
        QCOMPARE(line.TABCHAR(), QStringLiteral("   "));

        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        line.setIcon(picture);
        QCOMPARE(line.icon(), picture);
        // A null image takes the icon away again.
        line.setIcon(QImage());
        QVERIFY(line.icon().isNull());

        line.setLength(5); // same length: still clean
        QVERIFY(!line.isDirty);
        line.setLength(6);
        QVERIFY(line.isDirty);
    }

    void parseLine_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("segments");
        // Word characters are joined, but each blank gets its own segment: the two blanks come out
        // as 3,1,1 and 4,1,1. CR LF is one segment of length 2.
        QTest::newRow("tab, two spaces, CR LF")
            << QString() << QStringLiteral("a\tb  c\r\n") << QStringLiteral("0,1,0;1,1,2;2,1,0;3,1,1;4,1,1;5,1,0;6,2,3");
        QTest::newRow("line inside a text") << QStringLiteral("xx\n") << QStringLiteral("ab cd\n")
                                            << QStringLiteral("0,2,0;2,1,1;3,2,0;5,1,3");
        QTest::newRow("starts with a tab") << QString() << QStringLiteral("\tx") << QStringLiteral("0,1,2;1,1,0");
        QTest::newRow("last line, one word") << QString() << QStringLiteral("word") << QStringLiteral("0,4,0");
        QTest::newRow("lone CR") << QString() << QStringLiteral("ab\r") << QStringLiteral("0,2,0;2,1,3");
        QTest::newRow("LF only") << QString() << QStringLiteral("\n") << QStringLiteral("0,1,3");
        // Only a CR directly before an LF pairs with it, so the first CR is a line end of its own
        // and the other two characters form the second.
        QTest::newRow("CR then CR LF") << QString() << QStringLiteral("\r\r\n") << QStringLiteral("0,1,3;1,2,3");
        QTest::newRow("empty last line") << QStringLiteral("ab\n") << QString() << QString();
        QTest::newRow("characters beyond the BMP") << QString() << QStringLiteral("\U0001F600 \U0001F601")
                                                  << QStringLiteral("0,1,0;1,1,1;2,1,0");
    }
    void parseLine()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(QString, segments);
        LineFixture f(prefix, text);
        f.line.ParseLine(f.buffer, 0x123456);
        QCOMPARE(describe(f.line.words), segments);
        for (const auto &s : f.line.words) {
            QCOMPARE(s->TextColor, Color(0x123456));
            QVERIFY(!s->HasBackgroundColor);
        }
        f.line.ParseLine(f.buffer, 0); // a second split starts from scratch
        QCOMPARE(describe(f.line.words), segments);
    }

    void highlightWithoutDefinitionSplitsPlainly()
    {
        FakeLineSyntax syntax;
        // The text is chosen to leave something behind in every field: "fn x" gives a symbol, the
        // brace a block start, and the unclosed comment an open context.
        LineFixture f(QString(), QStringLiteral("fn x { /* c\n"), 1);
        f.line.Highlight(&syntax, f.buffer, nullptr, 0);
        QVERIFY(f.line.highlighted);
        QVERIFY(f.line.Context);
        QVERIFY(f.line.LineSymbols);

        // The return value and the kept Context differ here: the caller gets null although the
        // line still holds the comment context.
        const auto result = f.line.Highlight(nullptr, f.buffer, nullptr, 0xABCDEF);
        QVERIFY(!result);
        QVERIFY(!f.line.highlighted);
        QVERIFY(!f.line.LineSymbols);
        // The open context and the block marks stay until a highlighting with a definition.
        QCOMPARE(f.line.Context, syntax.comment);
        QVERIFY(f.line.isBlockStart);
        QCOMPARE(describe(f.line.words), QStringLiteral("0,2,0;2,1,1;3,1,0;4,1,1;5,1,0;6,1,1;7,2,0;9,1,1;10,1,0;11,1,3"));
        QCOMPARE(f.line.words.front()->TextColor, Color(0xABCDEF));
    }

    void highlightOfAnEmptyLineReturnsNothing()
    {
        FakeLineSyntax syntax;
        LineFixture f(QStringLiteral("ab\n"), QString());
        // Set beforehand, so that the check at the end can tell a context left alone from one that
        // was cleared.
        f.line.Context = syntax.comment;
        QVERIFY(!f.line.Highlight(&syntax, f.buffer, syntax.comment, 0));
        QVERIFY(f.line.words.empty());
        QVERIFY(syntax.given.isEmpty());
        QCOMPARE(f.line.Context, syntax.comment);
        QVERIFY(!f.line.highlighted);
    }

    void highlightWithDefinition()
    {
        FakeLineSyntax syntax;
        GapBuffer buffer;
        buffer.setText(U"fn f { /* a\r\nb */ }\nplain");
        // The first line is 11 characters plus CR LF, so the second starts at 13; its 7 characters
        // end at 20, where "plain" starts.
        ProbeLine first(0, 13, 2, 4, 0, -1);
        ProbeLine second(13, 7, 1, 4, 0, -1);

        const auto open = first.Highlight(&syntax, buffer, nullptr, 0);
        // The definition sees the line with its delimiter and one CR more; the CR's segment
        // is gone again, the line's own CR LF stays.
        QCOMPARE(syntax.given.last(), QStringLiteral("fn f { /* a\r\n\r"));
        QCOMPARE(describe(first.words), QStringLiteral("0,2,0;2,1,1;3,1,0;4,1,1;5,1,0;6,1,1;7,2,0;9,1,1;10,1,0;11,2,3"));
        QCOMPARE(open, syntax.comment);
        QCOMPARE(first.Context, syntax.comment);
        QVERIFY(first.highlighted);
        QVERIFY(first.isBlockStart);
        QVERIFY(!first.isBlockEnd);
        QVERIFY(first.LineSymbols);
        QCOMPARE(first.LineSymbols->count(), 1);
        QVERIFY(first.LineSymbols->hasKey(QStringLiteral("F"))); // keys ignore case

        // The next line continues the comment and closes it.
        QVERIFY(!second.Highlight(&syntax, buffer, open, 0));
        QVERIFY(!second.Context);
        QCOMPARE(second.words.front()->TextColor, FakeLineSyntax::CommentColor);
        QCOMPARE(second.words.back()->Type, TextSegment::TypeLineEnd);
        QVERIFY(!second.isBlockStart);
        QVERIFY(second.isBlockEnd);
        QVERIFY(!second.LineSymbols);

        // The comment's backgrounds come out as highlighted ranges of the line.
        std::vector<std::shared_ptr<CharSelection>> ranges;
        second.AppendHighlightedWords(ranges, 1);
        QCOMPARE(int(ranges.size()), 2);
        QCOMPARE(ranges[0]->Offset, 13);
        QCOMPARE(ranges[0]->Length(), 1);
        QCOMPARE(ranges[1]->Offset, 15);
        QCOMPARE(ranges[1]->Length(), 2);
        QCOMPARE(ranges[1]->StartLine, 1);
        QCOMPARE(ranges[1]->EndLine, 1);
        QCOMPARE(ranges[1]->SelectionColor, FakeLineSyntax::CommentBackground);

        // A plain split brings no backgrounds.
        ProbeLine third(20, 5, 0, 4, 0, -1);
        third.Highlight(nullptr, buffer, nullptr, 0);
        // The ranges are appended to the same, uncleared list, so a count still at 2 means that
        // nothing was added.
        third.AppendHighlightedWords(ranges, 2);
        QCOMPARE(int(ranges.size()), 2);
    }

    void placeholderLookups_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("next");
        // The placeholder starts 4 characters into a line at offset 100 and is 6 long, so it
        // covers 104 to 109. Its start counts neither as inside nor as still to come: a caret at
        // 104 stands in front of it.
        QTest::newRow("before the line") << 99 << false << true;
        QTest::newRow("just before") << 103 << false << true;
        QTest::newRow("its start") << 104 << false << false;
        QTest::newRow("one in") << 105 << true << false;
        QTest::newRow("last character") << 109 << true << false;
        QTest::newRow("its end") << 110 << false << false;
    }
    void placeholderLookups()
    {
        QFETCH(int, offset);
        QFETCH(bool, inside);
        QFETCH(bool, next);
        FakeLineSyntax syntax;
        LineFixture f(QString(100, QLatin1Char('-')), QStringLiteral("abc <#id#> z"));
        QVERIFY(!f.line.HasPlaceholders());
        QVERIFY(!f.line.NextPlaceholderFromOffset(0));
        f.line.Highlight(&syntax, f.buffer, nullptr, 0);
        QVERIFY(f.line.HasPlaceholders());

        const auto placeholder = std::find_if(f.line.words.begin(), f.line.words.end(),
                                              [](const auto &s) { return s->Type == TextSegment::TypePlaceholder; });
        QVERIFY(placeholder != f.line.words.end());
        QCOMPARE((*placeholder)->Offset, 4);
        QCOMPARE((*placeholder)->Length(), 6);

        const auto found = f.line.PlaceholderForOffset(offset);
        QCOMPARE(bool(found), inside);
        // Comparing the shared pointers checks that the lookup hands out the very object in the
        // segment list, not an equal copy.
        if (found)
            QCOMPARE(std::static_pointer_cast<TextSegment>(found), *placeholder);
        const auto following = f.line.NextPlaceholderFromOffset(offset);
        QCOMPARE(bool(following), next);
        if (following)
            QCOMPARE(std::static_pointer_cast<TextSegment>(following), *placeholder);

        // A new highlighting starts from empty lists.
        f.line.Highlight(nullptr, f.buffer, nullptr, 0);
        QVERIFY(!f.line.HasPlaceholders());
        QVERIFY(!f.line.PlaceholderForOffset(105));
    }

    void tabWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("tab");
        QTest::newRow("4") << 4 << QStringLiteral("    ");
        QTest::newRow("1") << 1 << QStringLiteral(" ");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("negative") << -2 << QString();
    }
    void tabWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, tab);
        // A placeholder keeps its width in its own object: it is measured again too.
        FakeLineSyntax syntax;
        LineFixture f(QString(), QStringLiteral("a\t<#id#>"));
        f.line.Highlight(&syntax, f.buffer, nullptr, 0);
        QVERIFY(f.line.HasPlaceholders());
        // A made-up width for each segment, so that the -1 expected below, the mark of an
        // unmeasured segment, can only come from setTabWidth.
        for (int32_t i = 0; i < f.line.words.size(); ++i)
            f.line.words.setWidth(i, 7.5);
        f.line.setTabWidth(width);
        QCOMPARE(f.line.TABCHAR(), tab);
        for (const auto &s : f.line.words)
            QCOMPARE(s->Width, -1.0);
    }

    void totalWidthIsAWholeNumber()
    {
        ProbeLine line(0, 0, 0, 4, 0, -1);
        // The fraction is cut off, not rounded: 123.9 gives 123.
        line.Width = 123.9;
        QCOMPARE(line.TotalWidth(), 123);
        QCOMPARE(line.ScreenWidth(), 123);
        // Converting NaN or a double beyond the int32_t range to an integer is undefined in C++,
        // so both need a fixed result: 0 for NaN, the largest int32_t for 1e20.
        line.Width = std::nan("");
        QCOMPARE(line.TotalWidth(), 0);
        line.Width = 1e20;
        QCOMPARE(line.TotalWidth(), std::numeric_limits<int32_t>::max());
    }
};

// No GUI application is needed, as nothing here measures or draws text with fonts; QImage works
// without one.
QTEST_GUILESS_MAIN(TestTextLine)
#include "tst_textline.moc"
