/*
 * Checks how a LineManager splits a GapBuffer's text into lines and keeps that split right through
 * edits. Each Editor owns a buffer, a table over it and a Recorder that turns the table's messages
 * into short strings, so a test can compare both the resulting layout and the exact order of
 * notifications. In those strings code 1 carries the line count, 2 the first changed line and how
 * many, 3 the longest line's index, 4 the lines whose symbols went, and 5 where line numbers shift
 * and by how much. The buffer has to change before the table is told, since the table reads its
 * text from there. Expected layouts come from hand-written rows, a plain reference walk, or a
 * second table that scans the same buffer from scratch.
 */
#include "FakeLineSyntax.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/MessageReceiver.h"
#include "framework/Exception.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Logs the table's messages as "code(arg2,arg3)"; code 4 as "4[n]" with its lines kept.
struct Recorder : MessageReceiver {
    QStringList log;
    // One entry per code 4 message. The shared pointers keep the lines alive after the table has
    // dropped them, so tests can inspect them later.
    std::vector<std::vector<std::shared_ptr<TextLine>>> removedSymbols;
    // Kept apart from the log so that it survives log.clear(); -1 means no count has been reported
    // yet.
    int lastCount = -1; // from the latest code 1

    void receiveMessage(const std::shared_ptr<Message> &msg) override
    {
        const int code = int(msg->Info(1).toInteger());
        if (code == 4) {
            // The removed lines are the keys of this dictionary, not its values.
            const auto keys = msg->Info(2).toShared<fw::Dictionary>();
            std::vector<std::shared_ptr<TextLine>> lines;
            for (const auto &k : keys->keys())
                lines.push_back(k.toShared<TextLine>());
            removedSymbols.push_back(lines);
            log << QStringLiteral("4[%1]").arg(lines.size());
            return;
        }
        if (code == 1)
            lastCount = int(msg->Info(2).toInteger());
        QString entry = QStringLiteral("%1(%2").arg(code).arg(msg->Info(2).toInteger());
        // Info counts from 1 and the code itself takes the first place, so a message with a single
        // argument has an InfoCount of 2 and is logged as "1(3)" without a comma.
        if (msg->InfoCount() > 2)
            entry += QStringLiteral(",%1").arg(msg->Info(3).toInteger());
        log << entry + QLatin1Char(')');
    }
};

// Gives one "start,length,delimiterLength" group per line. The length includes the delimiter, so
// "ab\r\nc" becomes "0,4,2|4,1,0": two letters plus CR LF, then one letter with no line break.
QString layoutOf(const LineManager &table)
{
    QStringList parts;
    for (int i = 0; i < table.Count(); ++i) {
        const auto line = table.getLine(i);
        parts << QStringLiteral("%1,%2,%3").arg(line->StartOffset()).arg(line->Length()).arg(line->delimiterLength);
    }
    return parts.join(QLatin1Char('|'));
}

// Makes line breaks readable in failure output, where a bare CR or LF would garble the message.
QString escaped(std::u32string s)
{
    QString out;
    for (char32_t c : s)
        out += c == U'\r' ? QStringLiteral("CR") : c == U'\n' ? QStringLiteral("LF") : QString::fromStdU32String(std::u32string(1, c));
    return out;
}

// A buffer, its table (tab width 4) and a receiver of the table's messages. Edits go to the
// buffer first, then to the table, as the editor makes them.
struct Editor {
    std::shared_ptr<GapBuffer> buffer = std::make_shared<GapBuffer>();
    // Declared after the buffer because members are built in declaration order and the table takes
    // the buffer in its constructor.
    LineManager table{buffer, 4};
    Recorder recorder;

    // With no argument the table still goes through setText and ends up with one empty line,
    // unlike a table that was only constructed, which has none.
    explicit Editor(const std::u32string &text = {})
    {
        // Registered before the first setText, so the log already holds that call's messages;
        // tests that compare the log clear it first. The table's address is the key, so an Editor
        // has to stay where it was built.
        MessageCenter::registerForMessage(&recorder, fw::Variant(&table));
        setText(text);
    }
    void setText(const std::u32string &text)
    {
        buffer->setText(text);
        // Only the length is passed; the characters are read from the buffer, which must therefore
        // hold the new text by now.
        table.setText(buffer->Length());
    }
    void edit(int offset, int length, const std::u32string &text)
    {
        buffer->replace(offset, length, text);
        table.replace(offset, length, text);
    }
    std::u32string text() const { return buffer->getText(0, buffer->Length()); }
    QString layout() const { return layoutOf(table); }
    // The layout a fresh scan of the current text gives.
    QString freshLayout() const
    {
        // This second table sends under its own address, so the recorder, registered for the first
        // table, logs nothing from it.
        LineManager fresh(buffer, 4);
        fresh.setText(buffer->Length());
        return layoutOf(fresh);
    }
    // Sets the symbols straight on the line objects. The indexes must exist, as the result of
    // getLine is used without a null check.
    void markSymbols(std::initializer_list<int> indexes)
    {
        for (int i : indexes) {
            auto symbols = std::make_shared<fw::Dictionary>();
            symbols->setValue(QStringLiteral("name%1").arg(i), QStringLiteral("function"));
            table.getLine(i)->LineSymbols = symbols;
        }
    }
};

} // namespace

class TestLineManager : public QObject {
    Q_OBJECT
private slots:
    void newTable()
    {
        auto buffer = std::make_shared<GapBuffer>();
        LineManager table(buffer, 4);
        QCOMPARE(table.Count(), 0);
        QCOMPARE(table.TabWidth(), 4);
        QVERIFY(table.lineEnding == U"\n");
        QVERIFY(!table.getLine(0));
        QCOMPARE(table.getLineNumberForOffset(0, 0), 0);
        QCOMPARE(table.getLineNumberForOffset(3, 0), -1);
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, LineManager(std::shared_ptr<GapBuffer>(), 4).Count());
    }

    void setText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("lineEnding");
        QTest::addColumn<QStringList>("messages");
        // An empty text has one line of length 0 but no longest line, hence 3(-1). The line ending
        // falls back to LF, although the text it replaces used CR.
        QTest::newRow("empty") << QString() << QStringLiteral("0,0,0") << QStringLiteral("\n")
                               << QStringList{"2(0,1)", "1(1)", "3(-1)"};
        // The first 3(0) is sent while the scan meets a new longest line; the closing 3(0) follows
        // once the changed range and the count have been reported.
        QTest::newRow("CR LF") << QStringLiteral("ab\r\nc") << QStringLiteral("0,4,2|4,1,0") << QStringLiteral("\r\n")
                               << QStringList{"3(0)", "2(0,2)", "1(2)", "3(0)"};
        // A break at the very end opens one more, empty line: "ab\n" fills offsets 0 to 2, and the
        // last line starts at 3 with length 0.
        QTest::newRow("trailing LF") << QStringLiteral("ab\n") << QStringLiteral("0,3,1|3,0,0") << QStringLiteral("\n")
                                     << QStringList{"3(0)", "2(0,2)", "1(2)", "3(0)"};
        QTest::newRow("mixed, first is LF")
            << QStringLiteral("a\nb\r\nc\r") << QStringLiteral("0,2,1|2,3,2|5,2,1|7,0,0") << QStringLiteral("\n")
            << QStringList{"3(0)", "3(1)", "2(0,4)", "1(4)", "3(1)"};
        // Both "x\r" and "y\n" have length 2. A tie does not displace the earlier line, so 3(1)
        // never appears.
        QTest::newRow("lone CR first") << QStringLiteral("x\ry\n") << QStringLiteral("0,2,1|2,2,1|4,0,0")
                                       << QStringLiteral("\r") << QStringList{"3(0)", "2(0,3)", "1(3)", "3(0)"};
        QTest::newRow("no line break") << QStringLiteral("abc") << QStringLiteral("0,3,0") << QStringLiteral("\n")
                                       << QStringList{"3(0)", "2(0,1)", "1(1)", "3(0)"};
        QTest::newRow("only line breaks") << QStringLiteral("\r\n\n\r") << QStringLiteral("0,2,2|2,1,1|3,1,1|4,0,0")
                                          << QStringLiteral("\r\n") << QStringList{"3(0)", "2(0,4)", "1(4)", "3(0)"};
    }
    void setText()
    {
        QFETCH(QString, text);
        QFETCH(QString, layout);
        QFETCH(QString, lineEnding);
        QFETCH(QStringList, messages);
        // Starting from a text with CR and two lines means that a line ending, line or longest
        // index left over from the old text would show up in the comparisons.
        Editor e(U"old\rtext");
        e.recorder.log.clear();
        e.setText(text.toStdU32String());
        QCOMPARE(e.layout(), layout);
        QCOMPARE(escaped(e.table.lineEnding), escaped(lineEnding.toStdU32String()));
        QCOMPARE(e.recorder.log, messages);
    }

    // Line breaks are looked for several characters at a time: a break in every place of such
    // a group, a CR LF pair split between two groups or between the two halves of the buffer,
    // against the lines a plain walk over the text finds.
    void setTextFindsBreaksAnywhere()
    {
        // The reference walk, one character at a time. For "xxx\r\ny\r", 17 emoji and "\n" it
        // gives "0,5,2|5,2,1|7,18,1|25,0,0".
        const auto expectedLayout = [](const std::u32string &text) {
            QStringList parts;
            int start = 0;
            for (int i = 0; i < int(text.size()); ++i) {
                if (text[i] != U'\r' && text[i] != U'\n')
                    continue;
                const int delimiter = text[i] == U'\r' && i + 1 < int(text.size()) && text[i + 1] == U'\n' ? 2 : 1;
                // Steps onto the LF of a pair, so that the loop's own increment passes it and it
                // isn't counted as a second break.
                i += delimiter - 1;
                parts << QStringLiteral("%1,%2,%3").arg(start).arg(i + 1 - start).arg(delimiter);
                start = i + 1;
            }
            // Added unconditionally: the text after the last break is a line even when it is
            // empty.
            parts << QStringLiteral("%1,%2,0").arg(start).arg(int(text.size()) - start);
            return parts.join(QLatin1Char('|'));
        };
        for (const std::u32string delimiter : {U"\n", U"\r", U"\r\n"}) {
            // Moves the first break through 40 successive positions, and the second loop varies
            // the distance to the next one. An odd distance adds a CR, which stays a lone one
            // because an emoji follows it. In UTF-32 each emoji takes one offset.
            for (int at = 0; at < 40; ++at) {
                for (int after : {0, 1, 7, 8, 9, 30}) {
                    const std::u32string text = std::u32string(at, U'x') + delimiter + std::u32string(after, U'y')
                        + (after % 2 ? U"\r" : U"") + std::u32string(17, U'\U0001F600') + U"\n";
                    Editor e(text);
                    QCOMPARE(e.layout(), expectedLayout(text));
                }
            }
        }
    }

    void getLineNumberForOffset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("line");
        const QString text = QStringLiteral("ab\r\ncd\nef"); // lines at 0, 4 and 7
        QTest::newRow("0") << text << 0 << 0;
        QTest::newRow("inside line 0") << text << 1 << 0;
        QTest::newRow("on the CR") << text << 2 << 0;
        QTest::newRow("on the LF") << text << 3 << 0;
        QTest::newRow("start of line 1") << text << 4 << 1;
        QTest::newRow("on line 1's LF") << text << 6 << 1;
        QTest::newRow("start of the last line") << text << 7 << 2;
        QTest::newRow("end of the text") << text << 9 << 2;
        QTest::newRow("negative") << text << -1 << -1;
        // Offset 3 is both the end of the text and the start of the empty line after the LF, and
        // that line wins.
        QTest::newRow("end after a trailing LF") << QStringLiteral("ab\n") << 3 << 1;
        QTest::newRow("empty text, end") << QString() << 0 << 0;
    }
    void getLineNumberForOffset()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, line);
        Editor e(text.toStdU32String());
        QCOMPARE(e.table.getLineNumberForOffset(offset, 0), line);
    }

    void typingALetterIntoAMiddleLine()
    {
        Editor e(U"abc\nde\nf\ng");
        e.table.clearDirtyLines();
        e.recorder.log.clear();
        e.edit(5, 0, U"X"); // "dXe"
        QCOMPARE(e.layout(), QStringLiteral("0,4,1|4,4,1|8,2,1|10,1,0"));
        QCOMPARE(e.recorder.log, QStringList{"2(1,1)"}); // as long as line 0, which stays longest
        QCOMPARE(e.table.LongestLineIdx(), 0);
        QVERIFY(e.table.getLine(1)->isDirty);
        QVERIFY(!e.table.getLine(0)->isDirty);
        QVERIFY(!e.table.getLine(2)->isDirty);

        e.recorder.log.clear();
        e.edit(5, 0, U"Y"); // line 1 now the longest
        QCOMPARE(e.recorder.log, (QStringList{"2(1,1)", "3(1)"}));
        QCOMPARE(e.table.LongestLineIdx(), 1);
    }

    void typingALineEndMidLine()
    {
        Editor e(U"abc\nde\nf");
        e.table.getLine(1)->indent = 16;
        e.table.getLine(1)->isContinuedFromLine = 0;
        e.recorder.log.clear();
        // Typing exactly the table's own line ending splits the line instead of rebuilding it:
        // both halves take over indent and isContinuedFromLine, and neither is marked dirty.
        e.edit(5, 0, e.table.lineEnding);
        QCOMPARE(e.layout(), QStringLiteral("0,4,1|4,2,1|6,2,1|8,1,0"));
        QCOMPARE(e.recorder.log, (QStringList{"5(2,1)", "2(1,2)", "1(4)"}));
        for (int i : {1, 2}) {
            QCOMPARE(e.table.getLine(i)->indent, 16);
            QCOMPARE(e.table.getLine(i)->isContinuedFromLine, 0);
            QVERIFY(!e.table.getLine(i)->isDirty);
        }
        QCOMPARE(e.table.getLine(3)->indent, 0);
    }

    void removingALineEnd()
    {
        Editor e(U"ab\ncd\nef");
        e.recorder.log.clear();
        e.edit(2, 1, U""); // the LF of line 0
        QCOMPARE(e.layout(), QStringLiteral("0,5,1|5,2,0"));
        // The joined line is the longest now, and the line count drops.
        QCOMPARE(e.recorder.log, (QStringList{"5(2,-1)", "2(0,1)", "3(0)", "1(2)"}));
    }

    // Backspace at a line start or Delete at a line end joins two lines into the first: its
    // object stays (icon, indent) and it is marked changed; lineEnding stays as it was.
    void joiningKeepsTheFirstLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept"); // the line whose object stays
        QTest::addColumn<QString>("layout");
        QTest::newRow("LF of line 0") << "ab\ncd\nef" << 2 << 1 << 0 << "0,5,1|5,2,0";
        QTest::newRow("LF of the last line end") << "ab\ncd\nef" << 5 << 1 << 1 << "0,3,1|3,4,0";
        QTest::newRow("CR LF of line 0") << "ab\r\ncd\r\nef" << 2 << 2 << 0 << "0,6,2|6,2,0";
        QTest::newRow("LF of a pair: a lone CR stays") << "ab\r\ncd\r\nef" << 3 << 1 << 0 << "0,3,1|3,4,2|7,2,0";
        QTest::newRow("CR of a pair, the LF joining a lone CR above") << "ab\r\r\ncd" << 3 << 1 << 0 << "0,4,2|4,2,0";
        QTest::newRow("same length after the join") << "a\n\nb" << 1 << 1 << 0 << "0,2,1|2,1,0";
    }
    void joiningKeepsTheFirstLine()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(int, kept);
        QFETCH(QString, layout);
        Editor e(text.toStdU32String());
        const std::u32string lineEnding = e.table.lineEnding;
        const auto line = e.table.getLine(kept);
        line->setIcon(QImage(4, 4, QImage::Format_ARGB32));
        line->indent = 12;
        // Cleared after the line has been prepared, so a dirty mark found below can only come from
        // the edit.
        e.table.clearDirtyLines();
        e.edit(offset, length, U"");
        QCOMPARE(e.layout(), layout);
        QCOMPARE(e.freshLayout(), layout);
        // Compares pointers, so an equal but newly made line would not pass.
        QCOMPARE(e.table.getLine(kept), line);
        QVERIFY(!line->icon().isNull());
        QCOMPARE(line->indent, 12);
        QVERIFY(line->isDirty);
        QCOMPARE(escaped(e.table.lineEnding), escaped(lineEnding));
    }

    // Single line-break edits never take a shortcut: afterwards the table is what a fresh
    // scan of the text gives. One character is no new text: lineEnding stays.
    void singleLineBreakEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("lineEnding");
        QTest::newRow("CR typed into an LF text")
            << QStringLiteral("abcd\nx") << 2 << 0 << QStringLiteral("\r") << QStringLiteral("0,3,1|3,3,1|6,1,0") << QStringLiteral("\n");
        QTest::newRow("LF typed into a CR text")
            << QStringLiteral("abcd\rx") << 2 << 0 << QStringLiteral("\n") << QStringLiteral("0,3,1|3,3,1|6,1,0") << QStringLiteral("\r");
        QTest::newRow("LF typed after a lone CR")
            << QStringLiteral("ab\rcd") << 3 << 0 << QStringLiteral("\n") << QStringLiteral("0,4,2|4,2,0") << QStringLiteral("\r");
        QTest::newRow("CR typed before an LF")
            << QStringLiteral("ab\ncd") << 2 << 0 << QStringLiteral("\r") << QStringLiteral("0,4,2|4,2,0") << QStringLiteral("\n");
        // Splitting the pair leaves two breaks of one character each, and lineEnding stays CR LF
        // although no such pair is left in the text.
        QTest::newRow("letter typed between CR and LF")
            << QStringLiteral("ab\r\ncd") << 3 << 0 << QStringLiteral("x") << QStringLiteral("0,3,1|3,2,1|5,2,0") << QStringLiteral("\r\n");
        QTest::newRow("CR of a pair removed")
            << QStringLiteral("ab\r\ncd") << 2 << 1 << QString() << QStringLiteral("0,3,1|3,2,0") << QStringLiteral("\r\n");
        QTest::newRow("LF of a pair removed")
            << QStringLiteral("ab\r\ncd") << 3 << 1 << QString() << QStringLiteral("0,3,1|3,2,0") << QStringLiteral("\r\n");
        // The reverse case: once the x is gone, the CR and LF meet and two delimiters become one
        // of length 2, which joins the lines.
        QTest::newRow("letter between CR and LF removed")
            << QStringLiteral("ab\rx\ncd") << 3 << 1 << QString() << QStringLiteral("0,4,2|4,2,0") << QStringLiteral("\r");
        QTest::newRow("lone CR removed")
            << QStringLiteral("ab\rcd\ne") << 2 << 1 << QString() << QStringLiteral("0,5,1|5,1,0") << QStringLiteral("\r");
    }
    void singleLineBreakEdits()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(QString, insert);
        QFETCH(QString, layout);
        QFETCH(QString, lineEnding);
        Editor e(text.toStdU32String());
        e.edit(offset, length, insert.toStdU32String());
        QCOMPARE(e.layout(), layout);
        QCOMPARE(e.freshLayout(), layout);
        QCOMPARE(escaped(e.table.lineEnding), escaped(lineEnding.toStdU32String()));
    }

    void lineEndingFollowsTheRebuiltText()
    {
        Editor e(U"a\r\nb");
        e.edit(4, 0, U"xy"); // a rebuilt line without a line break keeps the delimiter
        QVERIFY(e.table.lineEnding == U"\r\n");
        // The text now begins "p\rq\nr", so the first break found in the rebuilt part is a CR, and
        // that becomes the line ending.
        e.edit(0, 0, U"p\rq\nr");
        QVERIFY(e.table.lineEnding == U"\r");
        // clear() leaves no lines at all, whereas setText with an empty text leaves one.
        e.table.clear();
        QVERIFY(e.table.lineEnding == U"\n");
        QCOMPARE(e.table.Count(), 0);
        QCOMPARE(e.table.LongestLineIdx(), -1);
    }

    // The table of 3 lines reports its 2 marked lines before setText returns; the table of 4
    // lines, 3 of them marked, reports from the event loop later.
    void symbolsRemovedAtOnceOrQueued_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("3 lines") << 3 << true;
        QTest::newRow("4 lines") << 4 << false;
    }
    void symbolsRemovedAtOnceOrQueued()
    {
        QFETCH(int, lines);
        QFETCH(bool, atOnce);
        Editor e(lines == 3 ? U"a\nb\nc" : U"a\nb\nc\nd");
        e.markSymbols({0, 2});
        if (lines == 4)
            e.markSymbols({3});
        std::vector<std::shared_ptr<TextLine>> marked;
        for (int i = 0; i < lines; ++i)
            if (e.table.getLine(i)->LineSymbols)
                marked.push_back(e.table.getLine(i));
        e.recorder.log.clear();
        e.setText(U"new");
        // Looked at before any events are processed, so a queued report can't be in the log yet.
        QCOMPARE(e.recorder.log.contains(QStringLiteral("4[%1]").arg(marked.size())), atOnce);
        // QTRY_COMPARE runs the event loop until the queued message has arrived or its timeout
        // passes.
        if (!atOnce)
            QTRY_COMPARE(e.recorder.removedSymbols.size(), std::size_t(1));
        QCOMPARE(e.recorder.removedSymbols.size(), std::size_t(1));
        // The very line objects, still holding their symbols, outlive the table's hold.
        QCOMPARE(e.recorder.removedSymbols[0], marked);
        QVERIFY(e.recorder.removedSymbols[0][0]->LineSymbols);

        // Without symbols, nothing is reported.
        e.recorder.log.clear();
        e.setText(U"1\n2\n3\n4\n5");
        // Gives a queued report time to arrive before its absence is checked.
        QTest::qWait(10);
        QCOMPARE(e.recorder.removedSymbols.size(), std::size_t(1));
    }

    void symbolsOfAnEditedLineAreReported()
    {
        Editor e(U"fn a\nfn b\nc");
        e.markSymbols({0, 1});
        const auto line1 = e.table.getLine(1);
        e.recorder.log.clear();
        e.edit(7, 0, U"x"); // typing in line 1
        QCOMPARE(e.recorder.log, (QStringList{"4[1]", "2(1,1)", "3(1)"}));
        QCOMPARE(e.recorder.removedSymbols.back().front(), line1);
        e.recorder.log.clear();
        e.edit(1, 0, U"\n"); // line 0 rebuilt
        QCOMPARE(e.recorder.log.first(), QStringLiteral("4[1]"));
    }

    void removalAcrossLinesCarriesTheOpenContext()
    {
        FakeLineSyntax syntax;
        Editor e(U"0000000\n1\n2\n3abc\n4\n5x /*\n6");
        std::shared_ptr<HighlightContext> open;
        // Each line starts in the context the line before it returned, so the lines must be
        // highlighted from the top down.
        for (int i = 0; i < e.table.Count(); ++i)
            open = e.table.getLine(i)->Highlight(&syntax, *e.buffer, open, 0);
        QCOMPARE(e.table.getLine(5)->Context, syntax.comment);
        QVERIFY(!e.table.getLine(3)->Context);
        e.recorder.log.clear();

        // From inside line 3 to inside line 5: "3a" joins " /*\n".
        e.edit(14, 7, U"");
        QCOMPARE(e.layout(), QStringLiteral("0,8,1|8,2,1|10,2,1|12,6,1|18,1,0"));
        QCOMPARE(e.table.getLine(3)->Context, syntax.comment);
        QCOMPARE(e.recorder.log, (QStringList{"5(6,-2)", "2(3,1)", "2(3,1)", "1(5)"}));

        // A pure insertion carries nothing over.
        e.edit(12, 0, U"q\n");
        QVERIFY(!e.table.getLine(3)->Context);
    }

    void longestLine()
    {
        Editor e(U"aa\nbbbb\ncc\nbbbb\ndd\n");
        QCOMPARE(e.table.LongestLineIdx(), 1);
        // Lines added above the longest one move it down with them.
        e.edit(0, 0, U"x\ny\n");
        QCOMPARE(e.table.LongestLineIdx(), 3);
        // The four inserted characters move its start from 3 to 7.
        QCOMPARE(e.table.getLongestLine()->StartOffset(), 7);
        e.edit(0, 2, U""); // and removed ones move it up
        QCOMPARE(e.table.LongestLineIdx(), 2);

        // Removing it rescans: the first line of the greatest remaining length wins.
        e.recorder.log.clear();
        e.edit(5, 5, U"");
        QCOMPARE(e.text(), std::u32string(U"y\naa\ncc\nbbbb\ndd\n"));
        QCOMPARE(e.table.LongestLineIdx(), 3);
        QVERIFY(e.recorder.log.contains(QStringLiteral("3(3)")));

        // Shortening it by one character rescans as well.
        e.edit(11, 1, U"");
        QCOMPARE(e.table.LongestLineIdx(), 3);
        e.recorder.log.clear();
        e.edit(10, 1, U"");
        QCOMPARE(e.table.LongestLineIdx(), 1);
        QCOMPARE(e.recorder.log, (QStringList{"2(3,1)", "3(1)"}));
    }

    // The table refills a message that nobody kept; one a receiver holds on to stays as it was.
    void messagesKeptByAReceiverStayIntact()
    {
        struct Keeper : MessageReceiver {
            std::vector<std::shared_ptr<Message>> kept;
            void receiveMessage(const std::shared_ptr<Message> &msg) override { kept.push_back(msg); }
        } keeper;
        Editor e(U"ab\ncd");
        // Registered after the Editor has set its text, so only the messages of the three edits
        // are kept.
        MessageCenter::registerForMessage(&keeper, fw::Variant(&e.table));
        e.edit(0, 0, U"x");
        e.edit(5, 0, U"y");
        e.edit(0, 0, U"\n");
        QStringList seen;
        // Read only after all the edits: had a kept message been refilled, it would show the
        // values of a later one here.
        for (const auto &msg : keeper.kept) {
            QCOMPARE(msg->Sender(), fw::Variant(&e.table));
            QCOMPARE(msg->MessageType(), fw::Variant(&e.table));
            seen << QStringLiteral("%1(%2,%3)").arg(msg->Info(1).toInteger()).arg(msg->Info(2).toInteger()).arg(msg->Info(3).toString());
        }
        QCOMPARE(seen, (QStringList{"2(0,1)", "3(0,)", "2(1,1)", "5(1,1)", "2(0,2)", "3(1,)", "1(3,)"}));
    }

    // Lines far below an edit move with it (their runs' pending shift), and a line that
    // leaves the table, or outlives it, keeps the offset it had then.
    void offsetsOfDistantAndRemovedLines()
    {
        std::u32string text;
        for (int i = 0; i < 5000; ++i)
            text += U"line\n"; // line i starts at 5 * i
        // Held by pointer so that the table can be destroyed while the test still holds one of its
        // lines.
        auto e = std::make_unique<Editor>(text);
        const auto far = e->table.getLine(4000);
        const auto kept = e->table.getLine(4500);
        e->edit(10, 0, U"abc");
        e->edit(0, 0, U"x\ny\n");
        // 3 characters at offset 10 and 4 at offset 0 make a shift of 7; two new lines make the
        // index 4002.
        QCOMPARE(far->StartOffset(), 5 * 4000 + 7);
        QCOMPARE(e->table.getLineNumberForOffset(5 * 4000 + 7, 0), 4002);
        QCOMPARE(e->table.getLine(4002), far);
        // The cut starts at the line before and takes two whole lines of 5. That first line's
        // object stays in the table with the text that follows, while this one leaves it.
        e->edit(far->StartOffset() - 5, 10, U""); // the line before it, and it, joined away
        QVERIFY(e->table.getLine(4002) != far);
        e->edit(0, 4, U"");
        // The line left the table at 20007, so cutting 4 more characters at the top no longer
        // moves it. The other line is still in the table and goes from 22507 to 22493.
        QCOMPARE(far->StartOffset(), 5 * 4000 + 7);
        QCOMPARE(kept->StartOffset(), 5 * 4500 + 7 - 10 - 4);
        e.reset();
        QCOMPARE(kept->StartOffset(), 5 * 4500 + 7 - 10 - 4);
        QCOMPARE(kept->EndOffset(), 5 * 4500 + 7 - 10 - 4 + 5);
    }

    void markAllAndClearDirty()
    {
        Editor e(U"a\nb\nc");
        e.edit(0, 0, U"x");
        e.edit(2, 0, U"y");
        e.recorder.log.clear();
        e.table.MarkAllLinesAsChanged();
        QCOMPARE(e.recorder.log, QStringList{"2(0,3)"});
        QVERIFY(e.table.getLine(0)->isDirty);
        e.table.clearDirtyLines();
        for (int i = 0; i < e.table.Count(); ++i)
            QVERIFY(!e.table.getLine(i)->isDirty);
        // Clearing the marks sends no message, so the log still holds only the one from
        // MarkAllLinesAsChanged.
        QCOMPARE(e.recorder.log.size(), 1);
    }

    // Random edits of every kind, on a short text and on texts of thousands of lines (whose
    // lines the table keeps in runs that split and join); after each one the table must be
    // what a fresh scan of the same text gives (offsets included), the longest line must be
    // one of the greatest length, and the last line count reported must be the table's.
    void randomEditsMatchAFreshScan_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("check"); // a full comparison every check steps
        QTest::newRow("short text") << 0 << 6000 << 1;
        QTest::newRow("2,000 lines") << 2000 << 6000 << 7;
        QTest::newRow("20,000 lines") << 20000 << 3000 << 53;
    }
    void randomEditsMatchAFreshScan()
    {
        QFETCH(int, lines);
        QFETCH(int, steps);
        QFETCH(int, check);
        // A fixed seed makes every run repeat the same edits, and the failure text names it
        // together with the step.
        const quint32 seed = 20261216 + quint32(lines);
        QRandomGenerator rng(seed);
        std::u32string start = U"start\r\nof the\ntext\r";
        for (int i = 0; i < lines; ++i)
            start += std::u32string(rng.bounded(12), U'x') + (i % 3 == 0 ? U"\r\n" : U"\n");
        Editor e(start);
        const std::u32string alphabet = U"abc xyz\t\r\n";
        int near = 0;
        // The step is counted further down, after an edit has really been made, so a skipped one
        // doesn't use up a step.
        for (int step = 0; step < steps;) {
            const int length = e.buffer->Length();
            // Edits stay near the last one for a while, as typing does, then jump.
            if (rng.bounded(50) == 0 || near > length)
                near = int(rng.bounded(length + 1));
            // Picks an offset from 20 before to 20 after the last one, kept within the text; the
            // end itself is allowed, for appending.
            const int offset = std::clamp(near + int(rng.bounded(41)) - 20, 0, length);
            near = offset;
            const int kind = int(rng.bounded(12));
            std::u32string insert;
            int remove = 0;
            switch (kind) {
            case 0: insert = U"\r"; break;
            case 1: insert = U"\n"; break;
            case 2: insert = U"\r\n"; break;
            case 3: {
                const int n = 2 + int(rng.bounded(30));
                for (int i = 0; i < n; ++i)
                    insert += alphabet[rng.bounded(int(alphabet.size()))];
                break;
            }
            case 4: case 5:
                remove = std::min(length - offset, 1);
                break;
            case 6:
                remove = std::min(length - offset, 1 + int(rng.bounded(40)));
                break;
            case 10:
                // A large cut or paste: many lines at once (the short text stays short).
                if (lines == 0) {
                    remove = std::min(length - offset, 1);
                } else if (rng.bounded(2) == 0) {
                    remove = std::min(length - offset, int(rng.bounded(3000)));
                } else {
                    for (int i = int(rng.bounded(600)); i > 0; --i)
                        insert += i % 2 ? U"pasted\n" : U"x\r\n";
                }
                break;
            case 7:
                remove = std::min(length - offset, 1 + int(rng.bounded(4)));
                // Takes up to 3 neighbouring characters, fewer near the end of the alphabet.
                // Starting at the CR gives "\r\n", so replacements also bring in whole pairs.
                insert = alphabet.substr(rng.bounded(int(alphabet.size())), 3);
                break;
            // Kinds 8, 9 and 11 end up here, so a quarter of the draws are plain typing of one
            // letter.
            default:
                insert = std::u32string(1, U"abcdefgh"[rng.bounded(8)]);
            }
            // A removal at the end of the text, or a cut or paste drawn with size 0, changes
            // nothing and is drawn again.
            if (remove == 0 && insert.empty())
                continue;
            e.edit(offset, remove, insert);
            ++step;

            const QString context = QStringLiteral("seed %1, step %2: replace(%3, %4, \"%5\")%6")
                                        .arg(seed).arg(step).arg(offset).arg(remove)
                                        .arg(escaped(insert).left(200), lines ? QString() : QStringLiteral(" in \"%1\"").arg(escaped(e.text())));
            // The edits in between are still applied, so an error they leave behind can surface at
            // a later check. The last step is always checked.
            if (step % check != 0 && step != steps)
                continue;
            LineManager fresh(e.buffer, 4);
            fresh.setText(e.buffer->Length());
            // Goes up to the larger count: past the end of the shorter table getLine gives null,
            // which fails as a missing or surplus line.
            for (int i = 0; i < std::max(fresh.Count(), e.table.Count()); ++i) {
                const auto have = e.table.getLine(i);
                const auto want = fresh.getLine(i);
                if (!have || !want || have->StartOffset() != want->StartOffset() || have->Length() != want->Length() ||
                    have->delimiterLength != want->delimiterLength)
                    QFAIL(qPrintable(context + QStringLiteral("\n  line %1 of %2: table %3, fresh %4").arg(i).arg(e.table.Count())
                                                   .arg(have ? layoutOf(e.table).section(u'|', i, i) : QStringLiteral("none"),
                                                        want ? layoutOf(fresh).section(u'|', i, i) : QStringLiteral("none"))));
            }
            int longest = 0;
            for (int i = 0; i < e.table.Count(); ++i)
                longest = std::max(longest, e.table.getLine(i)->Length());
            const auto recorded = e.table.getLongestLine();
            // No recorded line is accepted only when every line is empty. Otherwise just the
            // length has to match at this point, because after edits the recorded line may be a
            // later one of several equally long lines.
            if (recorded ? recorded->Length() != longest : longest != 0)
                QFAIL(qPrintable(context + QStringLiteral("\n  longest line %1").arg(e.table.LongestLineIdx())));
            // Found again, it is the first line of that length.
            e.table.rescanLengths();
            int first = 0;
            while (first < e.table.Count() && e.table.getLine(first)->Length() != longest)
                ++first;
            if (longest > 0 && e.table.LongestLineIdx() != first)
                QFAIL(qPrintable(context + QStringLiteral("\n  longest line %1").arg(e.table.LongestLineIdx())));
            if (e.recorder.lastCount != e.table.Count())
                QFAIL(qPrintable(context + QStringLiteral("\n  line count reported %1").arg(e.recorder.lastCount)));
            // Keeps the log from growing over thousands of steps; the count check uses lastCount
            // and doesn't need it.
            if (e.recorder.log.size() > 1000)
                e.recorder.log.clear();
        }
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop the queued symbol reports
// need without requiring a display.
QTEST_GUILESS_MAIN(TestLineManager)
#include "tst_linemanager.moc"
