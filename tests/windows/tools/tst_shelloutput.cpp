// The shell runner's output decoding and its limits, piece by piece as reads deliver it.

#include "windows/tools/ShellOutput.h"

#include <QtTest>

// ShellOutput takes raw bytes through add(), decodes them and hands out text through take();
// finish() releases what was held back in case more bytes followed. Bytes that do not form valid
// UTF-8 are shown one by one as the Latin-1 characters of the same value.
class TestShellOutput : public QObject {
    Q_OBJECT
private slots:
    void decodesAsItArrives_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QString>("shown");
        using Reads = QList<QByteArray>;
        QTest::newRow("UTF-8") << Reads{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"}
                               << QStringLiteral("caf\u00E9 \u20AC \U0001F600");
        // E9 would open a three-byte sequence, but a space follows, so it stands for itself.
        QTest::newRow("Latin-1 byte") << Reads{"caf\xE9 ok"} << QStringLiteral("caf\u00E9 ok");
        QTest::newRow("byte that starts nothing") << Reads{"a\xFF\x80z"} << QStringLiteral("a\u00FF\u0080z");
        // Both sequences spell "/" in more bytes than it needs, which UTF-8 forbids, so all five
        // bytes appear singly.
        QTest::newRow("overlong form") << Reads{"\xC0\xAF\xE0\x80\xAF"} << QStringLiteral("\u00C0\u00AF\u00E0\u0080\u00AF");
        QTest::newRow("surrogate") << Reads{"\xED\xA0\x80"} << QStringLiteral("\u00ED\u00A0\u0080");
        // These bytes would give U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << Reads{"\xF4\x90\x80\x80"} << QStringLiteral("\u00F4\u0090\u0080\u0080");
        QTest::newRow("sequence cut short") << Reads{"\xE2\x82z"} << QStringLiteral("\u00E2\u0082z");
        QTest::newRow("split across reads") << Reads{"\xE2", "\x82", "\xAC!"} << QStringLiteral("\u20AC!");
        // The three bytes could still become a character, so they are held until finish() shows
        // them singly.
        QTest::newRow("cut at the end") << Reads{"ab\xF0\x9F\x98"} << QStringLiteral("ab\u00F0\u009F\u0098");
        QTest::newRow("CR LF") << Reads{"a\r\nb\r\n"} << QStringLiteral("a\nb\n");
        // A CR at the end of a read may be the first half of CR LF. It must not lead to a second
        // line end when the LF arrives.
        QTest::newRow("CR LF split across reads") << Reads{"a\r", "\nb"} << QStringLiteral("a\nb");
        QTest::newRow("CR alone") << Reads{"a\rb\r"} << QStringLiteral("a\nb\n");
        QTest::newRow("CR CR LF") << Reads{"a\r\r\nb"} << QStringLiteral("a\n\nb");
        QTest::newRow("LF CR") << Reads{"a\n\rb"} << QStringLiteral("a\n\nb");
        QTest::newRow("nothing") << Reads{"", ""} << QString();

        // Lines longer than kMaxLineChars go on on a new line, wherever the reads end.
        const QByteArray full(ShellOutput::kMaxLineChars, 'a');
        const QString fullText(ShellOutput::kMaxLineChars, u'a');
        const QByteArray almost(ShellOutput::kMaxLineChars - 1, 'a');
        const QString almostText(ShellOutput::kMaxLineChars - 1, u'a');
        // 22000 characters make two full lines of 10000 and a rest of 2000; the break falls inside
        // the second read.
        QTest::newRow("long ASCII run over reads") << Reads{QByteArray(6000, 'a'), QByteArray(16000, 'a')}
                                                   << fullText + u'\n' + fullText + u'\n' + QString(2000, u'a');
        // A full line is broken when a further character arrives, not when it fills up. A line end
        // at that point therefore gives one "\n" and no empty line.
        QTest::newRow("full line, then LF") << Reads{full + "\nb"} << fullText + "\nb";
        QTest::newRow("full line, CR | LF across reads") << Reads{full + "\r", "\nb"} << fullText + "\nb";
        QTest::newRow("full line, CR alone") << Reads{full, "\rb"} << fullText + "\nb";
        QTest::newRow("full line, then one more") << Reads{full, "b"} << fullText + "\nb";
        QTest::newRow("UTF-8 split across reads at the break")
            << Reads{almost + "\xC3", "\xA9\xE2\x82", "\xAC"} << almostText + QStringLiteral("\u00E9\n\u20AC");
        // The emoji takes two UTF-16 units and 9999 + 2 is over the limit, so the whole pair moves
        // to the next line.
        QTest::newRow("pair that does not fit") << Reads{almost + "\xF0\x9F", "\x98\x80z"}
                                                << almostText + QStringLiteral("\n\U0001F600z");
        QTest::newRow("bytes outside UTF-8 count") << Reads{QByteArray(ShellOutput::kMaxLineChars, '\xFF') + "z"}
                                                   << QString(ShellOutput::kMaxLineChars, QChar(0xFF)) + "\nz";
        QTest::newRow("a line end starts the count again") << Reads{almost + "\r\n" + almost + "bc"}
                                                           << almostText + u'\n' + almostText + "b\nc";
    }
    void decodesAsItArrives()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QString, shown);
        // Taken after every read, and all at once at the end: the same text.
        ShellOutput each, whole;
        QString taken;
        for (const QByteArray &read : reads) {
            each.add(read);
            whole.add(read);
            taken += each.take();
        }
        each.finish();
        whole.finish();
        taken += each.take();
        QCOMPARE(taken, shown);
        // Starts as true so that the check below proves take() wrote false.
        bool cut = true;
        QCOMPARE(whole.take(&cut), shown);
        QVERIFY(!cut);
    }

    // tailStart() gives the index from which the text is kept; whichever limit cuts more wins. In
    // "abc\nd\ne" the last 6 characters start at index 1 but the last 2 lines at index 4, so 4 is
    // used. The empty piece after a final "\n" counts as a line.
    void tailStartKeepsTheLastLinesAndCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("chars");
        QTest::addColumn<QString>("kept");
        QTest::newRow("within") << "a\nb" << 2 << 10 << "a\nb";
        QTest::newRow("lines") << "a\nb\nc" << 2 << 10 << "b\nc";
        QTest::newRow("line end last") << "a\nb\n" << 2 << 10 << "b\n";
        QTest::newRow("characters") << "abcdef" << 5 << 4 << "cdef";
        QTest::newRow("both, lines win") << "abc\nd\ne" << 2 << 6 << "d\ne";
        QTest::newRow("both, characters win") << "a\nbcdef" << 2 << 3 << "def";
        QTest::newRow("empty lines") << "\n\n\n" << 2 << 10 << "\n";
        // The last 2 units would start at index 2, the second half of the pair, so the start moves
        // on to 3.
        QTest::newRow("not into a pair") << QStringLiteral("a\U0001F600b") << 5 << 2 << "b";
    }
    void tailStartKeepsTheLastLinesAndCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(int, chars);
        QFETCH(QString, kept);
        QCOMPARE(text.mid(tailStart(text, lines, chars)), kept);
    }

    // Taken in pieces, the text comes whole and in order, never half a pair at a piece's end.
    void takenInPieces()
    {
        ShellOutput output;
        // The literal is split because "\x80cd" would be read as one long hex escape.
        output.add("ab\xF0\x9F\x98\x80" "cd\r");
        // A third unit would be the first half of the emoji, so the piece stops at two.
        QCOMPARE(output.take(nullptr, 3), QStringLiteral("ab"));
        QCOMPARE(output.take(nullptr, 3), QStringLiteral("\U0001F600c"));
        QVERIFY(!output.isEmpty());
        // The CR was held back after "cd"; with this LF it becomes a single line end.
        output.add("\ne");
        QCOMPARE(output.take(nullptr, 3), QStringLiteral("d\ne"));
        QVERIFY(output.isEmpty());
    }

    // Output without end is held only as far as it can be shown, and the cut is told once.
    void endlessOutputIsCut()
    {
        ShellOutput output;
        const QByteArray line = "0123456789abcdef\n";
        for (int i = 0; i < 500000; ++i) // 8.5 MB, never taken meanwhile
            output.add(line);
        bool cut = false;
        const QString text = output.take(&cut);
        QVERIFY(cut);
        QCOMPARE(text.count(u'\n'), ShellOutput::kMaxLines - 1); // and an empty last line
        QVERIFY(text.startsWith("0123456789abcdef\n"));
        // The cut flag belongs to what was dropped since the last take(), so it is false again
        // here. These 4 characters also open the line that the next loop continues.
        output.add("more");
        QCOMPARE(output.take(&cut), QStringLiteral("more"));
        QVERIFY(!cut);

        for (int i = 0; i < 300; ++i) // one line of 3 MB, broken into lines as it comes
            output.add(QByteArray(10000, 'x'));
        const QString longLine = output.take(&cut);
        QVERIFY(cut);
        // Here the character limit decides, and the inserted line ends count towards it.
        QCOMPARE(longLine.size(), ShellOutput::kMaxChars);
        const QStringList parts = longLine.split(u'\n');
        QCOMPARE(longLine.count(u'x') + parts.size() - 1, ShellOutput::kMaxChars);
        // The first part is skipped because the cut may fall inside a line, the last because it is
        // still filling.
        for (qsizetype i = 1; i + 1 < parts.size(); ++i) // after "more" and its line's start
            QCOMPARE(parts[i].size(), ShellOutput::kMaxLineChars);
        // "more" and 3,000,000 x make 3,000,004 characters: 300 full lines and 4 left over. Taking
        // text out does not reset the length of the current line.
        QCOMPARE(parts.last().size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestShellOutput)
#include "tst_shelloutput.moc"
