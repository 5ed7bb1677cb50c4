// Lines that only hold what highlighting left are packed into the line table once the event
// loop runs, and their objects dropped: asking for such a line again must give the same state,
// and edits, folding and a new text must work on packed lines as on objects.
#include "FakeLineSyntax.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/LineManagerLines.h"

#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Reads the flag that tells painting to take the segments' colours.
struct HighlightedFlag : TextLine {
    static bool of(const TextLine &line) { return line.*(&HighlightedFlag::highlighted); }
};

// Everything a line holds that packing keeps or decides on, as one text: a flag lost on the
// way paints the line in other colours, or shows or hides it.
QString stateOf(const TextLine &line)
{
    QString s = QStringLiteral("%1,%2,%3 ctx=%4 marks=%5%6 dirty=%7 sym=%8 lit=%9 shown=%10 folded=%11 "
                               "indent=%12 cont=%13 |")
                    .arg(line.StartOffset())
                    .arg(line.Length())
                    .arg(line.delimiterLength)
                    .arg(line.Context ? line.Context->name : QStringLiteral("-"))
                    .arg(int(line.isBlockStart))
                    .arg(int(line.isBlockEnd))
                    .arg(int(line.isDirty))
                    .arg(line.LineSymbols ? line.LineSymbols->count() : 0)
                    .arg(int(HighlightedFlag::of(line)))
                    .arg(int(line.visible))
                    .arg(int(line.folded))
                    .arg(line.indent)
                    .arg(line.isContinuedFromLine);
    const TextSegments &w = line.segments();
    for (int32_t k = 0; k < w.size(); ++k)
        s += QStringLiteral(" %1+%2:%3/%4/%5/%6%7%8%9%10")
                 .arg(w.Offset(k))
                 .arg(w.Length(k))
                 .arg(w.Type(k))
                 .arg(w.TextColor(k), 0, 16)
                 .arg(w.BackgroundColor(k), 0, 16)
                 .arg(int(w.HasBackgroundColor(k)))
                 .arg(int(w.Bold(k)))
                 .arg(int(w.Italic(k)))
                 .arg(int(w.Underline(k)))
                 .arg(w.placeholderAt(k) ? QStringLiteral("P") : QString());
    return s;
}

QStringList statesOf(const LineManager &table)
{
    QStringList states;
    for (int32_t i = 0; i < table.Count(); ++i)
        states << stateOf(*table.getLine(i));
    return states;
}

// A buffer and its table, edited as the editor edits them.
struct Document {
    std::shared_ptr<GapBuffer> buffer = std::make_shared<GapBuffer>();
    LineManager table{buffer, 4};

    explicit Document(const std::u32string &text)
    {
        buffer->setText(text);
        table.setText(buffer->Length());
    }
    void edit(int offset, int length, const std::u32string &text)
    {
        buffer->replace(offset, length, text);
        table.replace(offset, length, text);
    }
    // Highlights lines first .. last, each starting in the context its line above ends in.
    void highlight(FakeLineSyntax &syntax, int32_t first, int32_t last)
    {
        for (int32_t i = std::max(first, 0); i <= last && i < table.Count(); ++i) {
            const auto above = table.getLine(i - 1);
            table.getLine(i)->Highlight(&syntax, *buffer, above ? above->Context : nullptr, 0);
        }
    }
};

// Lets the queued packing run.
void settle()
{
    QCoreApplication::processEvents();
}

std::u32string sampleText(int lines)
{
    std::u32string text;
    for (int i = 0; i < lines; ++i) {
        switch (i % 9) {
        case 0: text += U"fn name" + std::u32string(1, char32_t(U'a' + i % 26)) + U"() {\r\n"; break;
        case 1: text += U"  x = 1; /* open\r\n"; break;
        case 2: text += U"  still inside é\n"; break;
        case 3: text += U"  closed */ y\n"; break;
        case 4: text += U"}\n"; break;
        case 5: text += U"\tüber\ttabs  <#ph#> more\n"; break;
        case 6: text += U"\n"; break;
        default: text += U"plain words here\r\n";
        }
    }
    return text;
}

} // namespace

class TestLinePacking : public QObject {
    Q_OBJECT
private slots:
    // Lines appended a batch at a time are the lines pushed one by one: ranges, delimiters, the
    // longest line and the look-ups by offset, also after lines were added one by one before,
    // and edits go on from there as on pushed lines.
    void appendedLinesAreAsPushedLines_data()
    {
        QTest::addColumn<int>("before"); // lines pushed one by one first
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("one batch into an empty table") << 0 << QList<int>{600};
        QTest::newRow("a run exactly") << 0 << QList<int>{256};
        QTest::newRow("batches across runs") << 0 << QList<int>{100, 156, 1, 300};
        QTest::newRow("after pushed lines") << 70 << QList<int>{512, 0, 3};
        QTest::newRow("after a full run") << 256 << QList<int>{1};
    }
    void appendedLinesAreAsPushedLines()
    {
        QFETCH(int, before);
        QFETCH(QList<int>, batches);
        LineList pushed;
        LineList appended;
        int32_t offset = 0;
        int32_t line = 0;
        const auto lengthOf = [](int32_t i) { return 1 + (i * 37) % 23 + (i == 333 ? 50 : 0); };
        const auto delimiterOf = [](int32_t i) { return i % 5 == 0 ? 2 : 1; };
        for (; line < before; offset += lengthOf(line), ++line) {
            pushed.push_back(offset, lengthOf(line), delimiterOf(line));
            appended.push_back(offset, lengthOf(line), delimiterOf(line));
        }
        for (const int n : batches) {
            std::vector<int32_t> lengths;
            std::vector<uint8_t> delimiters;
            const int32_t first = offset;
            for (int k = 0; k < n; offset += lengthOf(line), ++line, ++k) {
                pushed.push_back(offset, lengthOf(line), delimiterOf(line));
                lengths.push_back(lengthOf(line));
                delimiters.push_back(uint8_t(delimiterOf(line)));
            }
            appended.append(first, lengths.data(), delimiters.data(), n);
        }
        const auto state = [&](LineList &l) {
            QStringList s{QString::number(l.size()), QString::number(l.firstLongest())};
            for (int32_t i = 0; i < l.size(); ++i)
                s << QStringLiteral("%1+%2/%3").arg(l.startOf(i)).arg(l.lengthOf(i)).arg(l.delimiterOf(i));
            for (int32_t at = -1; at <= offset; at += 17)
                s << QString::number(l.lastStartingAtOrBefore(at));
            return s;
        };
        QCOMPARE(state(appended), state(pushed));
        QCOMPARE(appended.size(), line);
        // The runs hold the lines as pushing them would: edits in the middle and at the end.
        for (LineList *l : {&pushed, &appended}) {
            l->insert(l->size() / 2, (*l)[l->size() / 2]->StartOffset(), 4, 1);
            l->shift(l->size() / 2 + 1, 4);
            l->erase(1, std::min(l->size(), 300));
            l->push_back(l->empty() ? 0 : l->endOf(l->size() - 1), 2, 0);
        }
        QCOMPARE(state(appended), state(pushed));
    }

    void packedLinesReadBackAsTheyWere()
    {
        FakeLineSyntax syntax;
        Document d(sampleText(900));
        d.highlight(syntax, 0, d.table.Count() - 1);
        const QStringList before = statesOf(d.table);
        QVERIFY(d.table.ObjectCount() > 800);

        settle();
        // Left as objects: the lines with symbols (every ninth) and those with a placeholder.
        const int kept = d.table.ObjectCount();
        QVERIFY2(kept <= 2 * (d.table.Count() / 9 + 1), qPrintable(QString::number(kept)));
        QVERIFY(d.table.PackedBytes() > 0);
        QCOMPARE(statesOf(d.table), before);

        // Asked for again, each line is made anew from its packed state, and packed again.
        settle();
        QCOMPARE(d.table.ObjectCount(), kept);
        QCOMPARE(statesOf(d.table), before);
    }

    // A highlighting found apart from the line's object and stored straight into the table, as
    // the highlighter stores a line that has none, reads back as the same highlighting made on
    // the object and packed. A line whose highlighting packing cannot keep (symbols, a
    // placeholder, segments with a gap) takes it on its object, and a line with an object is
    // never stored over. Also over many chunks of the pool, and over the other highlightings
    // the lines held packed before.
    void storedHighlightingReadsAsPacked_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("storedBefore");
        QTest::newRow("few lines") << 90 << false;
        QTest::newRow("many chunks") << 80000 << false;
        QTest::newRow("over other highlightings") << 2000 << true;
    }
    void storedHighlightingReadsAsPacked()
    {
        QFETCH(int, lines);
        QFETCH(bool, storedBefore);
        FakeLineSyntax syntax;
        const std::u32string text = sampleText(lines) + U"fn tail\u00e9() { /* left open \U0001F600";
        Document viaObjects(text);
        viaObjects.highlight(syntax, 0, viaObjects.table.Count() - 1);
        settle();
        const QStringList want = statesOf(viaObjects.table);

        Document stored(text);
        TextSegments segments;
        // Segments that leave a gap cannot be packed; refusing them leaves no trace in the pool.
        TextSegments gap;
        gap.append(0, 2, TextSegment::TypeText, FakeLineSyntax::WordColor, 0, false, false, false);
        gap.append(3, 1, TextSegment::TypeText, FakeLineSyntax::CommentColor, 0, true, false, false);
        if (storedBefore) {
            // Each line first holds the highlighting of the line after it, all in other contexts.
            std::shared_ptr<HighlightContext> open = syntax.comment;
            for (int32_t i = 0; i + 1 < stored.table.Count(); ++i) {
                const auto next = TextLine::highlightShort(syntax, *stored.buffer, stored.table.lineStart(i + 1),
                                                           stored.table.lineLength(i + 1), open, segments);
                open = next.context ? nullptr : syntax.comment;
                if (!next.symbols)
                    stored.table.storeHighlighting(i, segments, open, !next.blockStart, !next.blockEnd);
            }
            QVERIFY(stored.table.PackedBytes() > 0);
        }
        std::shared_ptr<HighlightContext> open;
        int64_t objects = 0;
        for (int32_t i = 0; i < stored.table.Count(); ++i) {
            const int32_t length = stored.table.lineLength(i);
            QVERIFY(length > 0);
            QVERIFY(!stored.table.storeHighlighting(i, gap, nullptr, true, true));
            auto result = TextLine::highlightShort(syntax, *stored.buffer, stored.table.lineStart(i), length, open,
                                                   segments);
            open = result.context;
            if (result.symbols
                || !stored.table.storeHighlighting(i, segments, result.context, result.blockStart, result.blockEnd)) {
                stored.table.getLine(i)->takeHighlighting(std::move(result), segments);
                ++objects;
            }
        }
        QCOMPARE(stored.table.ObjectsMade(), objects);
        QVERIFY2(objects <= 2 * (stored.table.Count() / 9 + 1), qPrintable(QString::number(objects)));
        if (lines > 2000)
            QVERIFY2(stored.table.PackedBytes() >= 3 * 65536 * 4, qPrintable(QString::number(stored.table.PackedBytes())));
        QCOMPARE(open, syntax.comment);
        QCOMPARE(statesOf(stored.table), want);

        // Line 1 has its object now (statesOf made it): storing is refused and it keeps its state.
        const auto held = stored.table.getLine(1);
        QVERIFY(!stored.table.storeHighlighting(1, TextSegments(), nullptr, false, false));
        QCOMPARE(stateOf(*held), want[1]);
        settle();
        QCOMPARE(statesOf(stored.table), want);
    }

    // Lines of segments up to 255 characters in the first 256 styles take the narrow form, the
    // others the wide one: each reads back as stored, made again from its packed state, and
    // after being packed again from its object.
    void narrowAndWideLinesReadBack()
    {
        std::u32string text;
        std::vector<std::vector<std::array<int32_t, 2>>> shapes; // length and colour of each segment
        for (int i = 0; i < 700; ++i) {
            std::vector<std::array<int32_t, 2>> shape;
            const int count = i % 5; // none, one, an odd and an even number
            for (int k = 0; k < count; ++k) {
                // Lengths about the byte's edge; colours new on every line, so that the styles
                // pass 256 in the middle of the text.
                const int32_t length = i % 7 == 3 && k == 1 ? 255 + i % 3 : 1 + (i + k) % 9;
                shape.push_back({length, (i * 4 + k) * 0x010203 & 0xFFFFFF});
            }
            for (const auto &[length, colour] : shape)
                text += std::u32string(size_t(length), U'a' + char32_t(i % 26));
            text += U"\n";
            shapes.push_back(shape);
        }
        Document d(text);
        const int lines = int(shapes.size());
        QCOMPARE(d.table.Count(), lines + 1); // and the empty line after the last line end
        const auto segmentsOf = [&](int i) {
            TextSegments segments;
            int32_t offset = 0;
            for (const auto &[length, colour] : shapes[size_t(i)]) {
                segments.append(offset, length, TextSegment::TypeText, Color(colour), i % 2 ? Color(colour ^ 0xFF) : 0,
                                i % 3 == 0, false, true);
                offset += length;
            }
            return segments;
        };
        const auto describe = [](const TextSegments &w) {
            QString s;
            for (int32_t k = 0; k < w.size(); ++k)
                s += QStringLiteral("%1+%2:%3/%4/%5/%6 ").arg(w.Offset(k)).arg(w.Length(k)).arg(w.TextColor(k), 0, 16)
                         .arg(w.BackgroundColor(k), 0, 16).arg(int(w.Bold(k))).arg(int(w.Underline(k)));
            return s;
        };
        for (int i = 0; i < lines; ++i)
            QVERIFY(d.table.storeHighlighting(i, segmentsOf(i), nullptr, i % 4 == 0, false));
        QCOMPARE(d.table.ObjectsMade(), 0);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < lines; ++i) {
                const auto line = d.table.getLine(i);
                QVERIFY2(describe(line->segments()) == describe(segmentsOf(i)), qPrintable(QString::number(i)));
                QCOMPARE(line->isBlockStart, i % 4 == 0);
            }
            settle(); // packed again from the objects
            QCOMPARE(d.table.ObjectCount(), 0);
        }
    }

    void aHeldLineStaysTheSameObject()
    {
        FakeLineSyntax syntax;
        Document d(sampleText(40));
        d.highlight(syntax, 0, d.table.Count() - 1);
        std::shared_ptr<TextLine> held = d.table.getLine(7);
        const QString state = stateOf(*held);
        settle();
        QCOMPARE(d.table.getLine(7), held);
        held.reset();
        d.table.getLine(8); // a new object is made: the table looks again
        settle();
        QCOMPARE(d.table.ObjectCount(), 9); // the lines with symbols or a placeholder
        QCOMPARE(stateOf(*d.table.getLine(7)), state);
    }

    void linesWithStateKeepTheirObjects_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *what : {"icon", "folded", "hidden", "dirty", "painted", "indent", "symbols", "measured"})
            QTest::newRow(what) << QString::fromLatin1(what);
    }
    void linesWithStateKeepTheirObjects()
    {
        QFETCH(QString, what);
        FakeLineSyntax syntax;
        Document d(U"plain line\nsecond line\r\nthird\n");
        d.highlight(syntax, 0, d.table.Count() - 1);
        settle();
        QCOMPARE(d.table.ObjectCount(), 0);

        TextLine *line = d.table.getLine(1).get();
        if (what == QLatin1String("icon"))
            line->setIcon(QImage(4, 4, QImage::Format_ARGB32));
        else if (what == QLatin1String("folded"))
            line->folded = true;
        else if (what == QLatin1String("hidden"))
            line->visible = false;
        else if (what == QLatin1String("dirty"))
            line->isDirty = true;
        else if (what == QLatin1String("painted"))
            line->Width = 120;
        else if (what == QLatin1String("indent"))
            line->indent = 8;
        else if (what == QLatin1String("symbols"))
            line->LineSymbols = syntax.ScanSymbols(U"fn kept");
        else
            const_cast<TextSegments &>(line->segments()).setWidth(0, 33);
        settle();
        QCOMPARE(d.table.ObjectCount(), 1);
        QCOMPARE(d.table.getLine(1).get(), line);
    }

    void editsOnPackedLines()
    {
        FakeLineSyntax syntax;
        Document d(U"one /*\r\ntwo\nthree */ x\nfour\n");
        d.highlight(syntax, 0, d.table.Count() - 1);
        settle();
        QCOMPARE(d.table.ObjectCount(), 0);

        // A typed character: the packed line gets its object back, dirty, with its colours.
        d.edit(9, 0, U"ß");
        const auto two = d.table.getLine(1);
        QCOMPARE(two->Length(), 5);
        QVERIFY(two->isDirty);
        QCOMPARE(two->Context, syntax.comment);
        QCOMPARE(two->segments().TextColor(0), FakeLineSyntax::CommentColor);

        // A removal across packed lines: the rebuilt line ends in the context the old ones
        // ended in.
        d.edit(2, 14, U"");
        QCOMPARE(d.table.Count(), 3);
        QVERIFY(!d.table.getLine(0)->Context);
        QCOMPARE(d.buffer->getText(0, d.table.getLine(0)->Length()), std::u32string(U"onee */ x\n"));
    }

    void foldingReadsPackedMarks()
    {
        FakeLineSyntax syntax;
        Document d(U"a {\nb {\nc\n}\n}\nd\n");
        d.highlight(syntax, 0, d.table.Count() - 1);
        settle();
        QCOMPARE(d.table.ObjectCount(), 0);
        QCOMPARE(d.table.nextBlockEndLine(0, false), 4);
        QCOMPARE(d.table.previousBlockStartLine(3, false), 1);
        d.table.foldAll();
        QCOMPARE(d.table.invisibleLines(), 4);
        QVERIFY(d.table.getLine(0)->folded);
        settle();
        d.table.unfoldAll();
        QCOMPARE(d.table.invisibleLines(), 0);
    }

    void aNewTextGivesTheMemoryBack()
    {
        FakeLineSyntax syntax;
        Document d(sampleText(3000));
        d.highlight(syntax, 0, d.table.Count() - 1);
        settle();
        QVERIFY(d.table.PackedBytes() > 0);
        d.buffer->setText(U"short\r\n");
        d.table.setText(d.buffer->Length());
        QCOMPARE(d.table.PackedBytes(), 0);
        QCOMPARE(d.table.ObjectCount(), 0);
        QCOMPARE(d.table.Count(), 2);
        QVERIFY(!d.table.getLine(0)->Context);
        QCOMPARE(d.table.getLine(0)->segments().size(), 0);

        // The new text is packed afresh: its lines read back as a table new to them has them,
        // in the contexts the old text had numbered too.
        const std::u32string next = U"x /* open\r\nstill\r\nclosed */ y\r\n" + sampleText(30);
        d.buffer->setText(next);
        d.table.setText(d.buffer->Length());
        d.highlight(syntax, 0, d.table.Count() - 1);
        settle();
        QVERIFY(d.table.ObjectCount() < d.table.Count());
        Document fresh(next);
        fresh.highlight(syntax, 0, fresh.table.Count() - 1);
        QCOMPARE(statesOf(d.table), statesOf(fresh.table));
    }

    // Highlighting everything again gives the old segments' room back: the pool is built anew
    // once more of it is given back than in use.
    void highlightingAgainKeepsThePoolSmall()
    {
        FakeLineSyntax syntax;
        Document d(sampleText(120000));
        d.highlight(syntax, 0, d.table.Count() - 1);
        settle();
        const int64_t first = d.table.PackedBytes();
        QVERIFY(first > 4 * 65536 * 4); // past the size below which the pool is left alone
        d.highlight(syntax, 0, d.table.Count() - 1);
        const QStringList before = statesOf(d.table);
        settle();
        QVERIFY2(d.table.PackedBytes() < first * 3 / 2, qPrintable(QStringLiteral("%1 after %2").arg(d.table.PackedBytes()).arg(first)));
        QCOMPARE(statesOf(d.table), before);
    }

    // The highlighter reads the context a line ends in without making its object: packed or
    // not, it is the one the object has.
    void contextReadWithoutTheObject()
    {
        FakeLineSyntax syntax;
        Document d(sampleText(2000));
        d.highlight(syntax, 0, d.table.Count() - 1);
        settle();
        std::vector<std::shared_ptr<HighlightContext>> read;
        const int64_t made = d.table.ObjectsMade();
        int open = 0;
        for (int32_t i = 0; i < d.table.Count(); ++i) {
            read.push_back(d.table.contextOf(i));
            open += read.back() ? 1 : 0;
        }
        QCOMPARE(d.table.ObjectsMade(), made);
        QVERIFY(open >= d.table.Count() / 9); // the lines inside the comments
        QVERIFY(!d.table.contextOf(-1));
        QVERIFY(!d.table.contextOf(d.table.Count()));
        for (int32_t i = 0; i < d.table.Count(); ++i)
            QVERIFY2(d.table.getLine(i)->Context == read[size_t(i)], qPrintable(QString::number(i)));
        // And from the objects, before they are packed again.
        for (int32_t i = 0; i < d.table.Count(); ++i)
            QCOMPARE(d.table.contextOf(i), d.table.getLine(i)->Context);
    }

    // Lines made again leave their old segments scattered over the pool; they are moved into
    // fresh chunks a slice per event-loop turn, and edits between the slices (lines added,
    // runs split and joined, lines typed into and highlighted again) leave every line as a
    // table that holds all its objects has it.
    void poolMovedInSlicesAcrossEdits()
    {
        FakeLineSyntax syntax;
        const std::u32string start = sampleText(120000);
        Document packed(start);
        Document plain(start);
        std::vector<std::shared_ptr<TextLine>> holding;
        const auto holdAll = [&] {
            holding.clear();
            for (int32_t i = 0; i < plain.table.Count(); ++i)
                holding.push_back(plain.table.getLine(i));
        };
        packed.highlight(syntax, 0, packed.table.Count() - 1);
        plain.highlight(syntax, 0, plain.table.Count() - 1);
        holdAll();
        settle();
        QVERIFY(!packed.table.PackedCompacting());
        // Two lines of three made again and packed anew: a third of each old chunk stays in use.
        for (int32_t i = 0; i < packed.table.Count(); ++i)
            if (i % 3)
                packed.table.getLine(i);
        settle();
        const int64_t scattered = packed.table.PackedBytes();
        QVERIFY(packed.table.PackedCompacting());

        int slices = 0;
        for (int step = 0; packed.table.PackedCompacting(); ++step) {
            QVERIFY2(slices < 10000, "the pool is never done");
            const int32_t lines = packed.table.Count();
            int offset = 0;
            int remove = 0;
            std::u32string insert;
            switch (step % 4) {
            case 0: // lines pasted: a run split
                offset = packed.table.getLine(lines / 2 + step)->StartOffset();
                for (int n = 0; n < 300; ++n)
                    insert += n % 2 ? U"pasted { é\n" : U"x */ }\r\n";
                break;
            case 1: // lines removed: runs joined
                offset = packed.table.getLine(lines / 3 + step)->StartOffset();
                remove = packed.table.getLine(lines / 3 + step + 400)->StartOffset() - offset;
                break;
            case 2: // a comment opened at the top
                insert = U"/* ";
                break;
            default: // and closed again
                remove = 3;
            }
            packed.edit(offset, remove, insert);
            plain.edit(offset, remove, insert);
            const int32_t line = packed.table.getLineNumberForOffset(offset, 0);
            packed.highlight(syntax, line - 1, line + 5);
            plain.highlight(syntax, line - 1, line + 5);
            holdAll();
            settle();
            ++slices;
        }
        QVERIFY2(slices > 3, qPrintable(QString::number(slices)));
        const int32_t most = packed.table.MostPackedMovedInASlice();
        // A slice stops after the run in which it has moved its share: one run's lines more.
        QVERIFY2(most > 0 && most <= LineList::kMovesPerSlice + 2 * 256 * 16, qPrintable(QString::number(most)));
        QVERIFY2(packed.table.PackedBytes() < scattered, qPrintable(QString::number(packed.table.PackedBytes())));
        const QStringList have = statesOf(packed.table);
        const QStringList want = statesOf(plain.table);
        for (int i = 0; i < std::min(have.size(), want.size()); ++i)
            if (have[i] != want[i])
                QFAIL(qPrintable(QStringLiteral("line %1:\n  packed %2\n  object %3").arg(i).arg(have[i], want[i])));
        QCOMPARE(have.size(), want.size());
    }

    // The same edits and highlighting on two tables, one of which holds every line (so
    // nothing of it is packed): they must agree line by line throughout.
    void randomEditsAgreeWithUnpackedLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("steps");
        QTest::newRow("40 lines") << 40 << 1500;
        QTest::newRow("1,500 lines") << 1500 << 400; // runs split and join
    }
    void randomEditsAgreeWithUnpackedLines()
    {
        QFETCH(int, lines);
        QFETCH(int, steps);
        const quint32 seed = 20261217 + quint32(lines);
        QRandomGenerator rng(seed);
        FakeLineSyntax syntax;
        const std::u32string start = sampleText(lines);
        Document packed(start);
        Document plain(start);
        std::vector<std::shared_ptr<TextLine>> holding;
        const auto holdAll = [&] {
            holding.clear();
            for (int32_t i = 0; i < plain.table.Count(); ++i)
                holding.push_back(plain.table.getLine(i));
        };
        packed.highlight(syntax, 0, packed.table.Count() - 1);
        plain.highlight(syntax, 0, plain.table.Count() - 1);
        holdAll();
        settle();
        const std::u32string alphabet = U"ab {}\t\r\n/*é";
        for (int step = 1; step <= steps; ++step) {
            const int length = packed.buffer->Length();
            const int offset = int(rng.bounded(length + 1));
            const int remove = rng.bounded(3) == 0 ? std::min(length - offset, int(rng.bounded(lines > 100 ? 900 : 30))) : 0;
            std::u32string insert;
            for (int n = int(rng.bounded(remove ? 3 : 8)); n > 0; --n)
                insert += alphabet[rng.bounded(int(alphabet.size()))];
            if (rng.bounded(20) == 0)
                for (int n = int(rng.bounded(lines / 4 + 2)); n > 0; --n)
                    insert += n % 2 ? U"pasted {\n" : U"x */ }\r\n";
            packed.edit(offset, remove, insert);
            plain.edit(offset, remove, insert);
            // Some lines around the edit highlighted again, alike on both.
            const int32_t line = packed.table.getLineNumberForOffset(offset, 0);
            const int32_t first = line - int32_t(rng.bounded(3));
            const int32_t last = line + int32_t(rng.bounded(6));
            packed.highlight(syntax, first, last);
            plain.highlight(syntax, first, last);
            if (rng.bounded(6) == 0) {
                // A block folded or unfolded: hidden lines and folded starts keep their objects,
                // and the lines shown again may be packed once more.
                const int32_t at = int32_t(rng.bounded(packed.table.Count()));
                QCOMPARE(packed.table.toggleLineFolding(at), plain.table.toggleLineFolding(at));
            }
            if (rng.bounded(4) == 0) {
                packed.table.clearDirtyLines();
                plain.table.clearDirtyLines();
            }
            holdAll();
            settle();
            if (step % (lines > 100 ? 25 : 5) != 0 && step != steps)
                continue;
            const QStringList have = statesOf(packed.table);
            const QStringList want = statesOf(plain.table);
            if (have != want) {
                int i = 0;
                while (i < std::min(have.size(), want.size()) && have[i] == want[i])
                    ++i;
                QFAIL(qPrintable(QStringLiteral("seed %1, step %2, line %3 of %4:\n  packed %5\n  object %6")
                                     .arg(seed).arg(step).arg(i).arg(have.size())
                                     .arg(have.value(i), want.value(i))));
            }
            settle();
        }
    }
};

QTEST_GUILESS_MAIN(TestLinePacking)
#include "tst_linepacking.moc"
