#include "editor/model/GapBuffer.h"
#include "editor/model/MemoryBlockStorageWide.h"
#include "framework/Exception.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Lets the tests see where the gap sits and how big the storage is.
class InspectableGapBuffer : public GapBuffer {
public:
    int32_t gapPosition() const { return gapStart; }
    int32_t physical() const { return buffer->Size(); }
};

std::u32string letters(int n, char32_t first = U'a')
{
    std::u32string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char32_t>(first + i % 26);
    return s;
}

// The whole text compared piece by piece, so that a large text is not copied at once.
bool sameText(const GapBuffer &b, const std::u32string &model)
{
    if (b.Length() != static_cast<int>(model.size()))
        return false;
    constexpr int piece = 16 * 1024;
    for (int from = 0; from < b.Length(); from += piece) {
        const int n = std::min(piece, b.Length() - from);
        if (b.getText(from, n) != std::u32string_view(model).substr(from, n))
            return false;
    }
    return true;
}

QString show(const std::u32string &s)
{
    return QString::fromStdU32String(s);
}

// A storage of another class, for the cast check of Copy.
class OtherStorage : public IBufferStorage {
public:
    int32_t ByteAt(int32_t) const override { return 0; }
    void Copy(const IBufferStorage &, int32_t, int32_t, int32_t) override {}
    int32_t Size() const override { return 4; }
    void setSize(int32_t) override {}
    std::u32string StringValue(int32_t, int32_t) const override { return U"abcd"; }
    void setStringValue(int32_t, int32_t, std::u32string_view) override {}
};

} // namespace

class TestGapBuffer : public QObject {
    Q_OBJECT
private slots:
    void newBufferIsEmpty()
    {
        InspectableGapBuffer b;
        QCOMPARE(b.Length(), 0);
        QCOMPARE(b.GapLength(), 0);
        QCOMPARE(b.Stats(), QStringLiteral("buffer physical: 0, logical: 0, gap: 0, lastOp µs: 0"));
        QCOMPARE(show(b.getText(0, 5)), QString());
        QVERIFY(!b.remove(0, 1));
    }

    void firstInsertGrowsGapTo256()
    {
        InspectableGapBuffer b;
        b.insert(0, U"abc");
        QCOMPARE(b.physical(), 256);
        QCOMPARE(b.Length(), 3);
        QCOMPARE(b.GapLength(), 253);
        QCOMPARE(b.gapPosition(), 3);
        QCOMPARE(b.Stats(), QStringLiteral("buffer physical: 256, logical: 3, gap: 253, lastOp µs: 0"));
    }

    void setTextLeavesEmptyGapInMiddleThenAppendGrows()
    {
        InspectableGapBuffer b;
        b.insert(0, letters(40));
        b.setText(U"hello");
        QCOMPARE(b.physical(), 5);
        QCOMPARE(b.GapLength(), 0);
        QCOMPARE(b.gapPosition(), 2);
        QCOMPARE(show(b.getText(0, 5)), QStringLiteral("hello"));

        b.insert(5, U"!");
        QCOMPARE(b.physical(), 261);
        QCOMPARE(b.GapLength(), 255);
        QCOMPARE(b.gapPosition(), 6);
        QCOMPARE(show(b.getText(0, b.Length())), QStringLiteral("hello!"));
    }

    void typingRefillsGapOnlyBelow32()
    {
        InspectableGapBuffer b;
        b.insert(0, U"x");                  // gap 255
        for (int i = 0; i < 223; ++i)       // gap falls to 32: no resize yet
            b.insert(b.Length(), U"y");
        QCOMPARE(b.physical(), 256);
        QCOMPARE(b.GapLength(), 32);
        b.insert(b.Length(), U"y");         // 32 is still enough
        QCOMPARE(b.physical(), 256);
        QCOMPARE(b.GapLength(), 31);
        b.insert(b.Length(), U"y");         // below 32: refilled to 256 first
        QCOMPARE(b.physical(), 225 + 256);
        QCOMPARE(b.GapLength(), 255);
    }

    void largeRemovalThenInsertCutsGapTo32()
    {
        InspectableGapBuffer b;
        const std::u32string text = letters(1000);
        b.setText(text);
        QVERIFY(b.remove(100, 500));
        QCOMPARE(b.Length(), 500);
        QCOMPARE(b.GapLength(), 756);   // refilled to 256 before the 500 joined
        QCOMPARE(b.physical(), 1256);

        b.insert(100, U"Z");
        QCOMPARE(b.physical(), 532);
        QCOMPARE(b.GapLength(), 31);
        QCOMPARE(b.gapPosition(), 101);
        QCOMPARE(show(b.getText(0, b.Length())), show(text.substr(0, 100) + U"Z" + text.substr(600)));
    }

    // Below 4096 characters the gap grows to 256 cells; from there on to a sixteenth of the
    // text, so that a large text is not moved every few hundred keystrokes.
    void gapGrowthFollowsTextSize_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("physical");
        QTest::addColumn<int>("gap");
        QTest::newRow("small") << 4095 << 4095 + 256 << 255;
        QTest::newRow("threshold") << 4096 << 4096 + 256 << 255;
        QTest::newRow("8 K") << 8192 << 8192 + 512 << 511;
        QTest::newRow("1 M") << 1'000'000 << 1'062'500 << 62'499;
    }
    void gapGrowthFollowsTextSize()
    {
        QFETCH(int, length);
        QFETCH(int, physical);
        QFETCH(int, gap);
        InspectableGapBuffer b;
        const std::u32string text = letters(length);
        b.setText(text);
        b.insert(length, U"!");
        QCOMPARE(b.physical(), physical);
        QCOMPARE(b.GapLength(), gap);
        QCOMPARE(b.gapPosition(), length + 1);
        QVERIFY(b.getText(0, b.Length()) == text + U"!");
    }

    void largeRemovalThenInsertCutsGapToSixteenth()
    {
        InspectableGapBuffer b;
        const std::u32string text = letters(100'000);
        b.setText(text);
        QVERIFY(b.remove(20'000, 50'000));
        QCOMPARE(b.GapLength(), 6250 + 50'000); // grown to 100000/16 before the 50000 joined
        b.insert(20'000, U"Z");
        QCOMPARE(b.GapLength(), 50'000 / 16 - 1);
        QCOMPARE(b.physical(), 50'001 + 3124);
        QVERIFY(b.getText(0, b.Length()) == text.substr(0, 20'000) + U"Z" + text.substr(70'000));
    }

    // Typing and deleting at one place in a large text resizes the storage once, not every
    // few hundred characters.
    void typingInLargeTextSeldomResizes()
    {
        InspectableGapBuffer b;
        std::u32string model = letters(1'000'000);
        b.setText(model);
        int resizes = 0;
        int physical = b.physical();
        auto edit = [&](auto change) {
            change();
            if (b.physical() != physical) {
                ++resizes;
                physical = b.physical();
            }
        };
        int at = 400'000;
        for (int i = 0; i < 50'000; ++i, ++at)
            edit([&] { b.insert(at, U"x"); });
        for (int i = 0; i < 100'000; ++i)
            edit([&] { QVERIFY(b.remove(--at, 1)); });
        QCOMPARE(resizes, 1);
        model.insert(400'000, 50'000, U'x');
        model.erase(350'000, 100'000);
        QVERIFY(b.getText(0, b.Length()) == model);
    }

    void replaceBeyondEndRemovesToEnd()
    {
        GapBuffer b;
        b.setText(U"0123456789abcdefghij");
        b.replace(10, 1000, U"");
        QCOMPARE(b.Length(), 10);
        QCOMPARE(show(b.getText(0, 10)), QStringLiteral("0123456789"));
        b.replace(2, 3, U"XY");  // shrinking replacement
        QCOMPARE(show(b.getText(0, b.Length())), QStringLiteral("01XY56789"));
    }

    void outOfBoundsRaisesAndChangesNothing_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("message");
        QTest::newRow("past end") << 6 << QStringLiteral("Tried to access the buffer at invalid index.\nLogic length = 5, index = 6");
        QTest::newRow("negative") << -1 << QStringLiteral("Tried to access the buffer at invalid index.\nLogic length = 5, index = -1");
    }
    void outOfBoundsRaisesAndChangesNothing()
    {
        QFETCH(int, offset);
        QFETCH(QString, message);
        GapBuffer b;
        b.setText(U"abcde");
        for (int op = 0; op < 3; ++op) {
            try {
                if (op == 0)
                    b.replace(offset, 1, U"x");
                else if (op == 1)
                    b.insert(offset, U"x");
                else
                    b.getText(offset, 1);
                QFAIL("no error raised");
            } catch (const fw::OutOfBoundsException &e) {
                QCOMPARE(e.message(), message);
            }
        }
        QVERIFY(!b.remove(offset, 1));
        QCOMPARE(show(b.getText(0, b.Length())), QStringLiteral("abcde"));
        // The end of the text is a valid place: it appends.
        b.insert(5, U"f");
        QCOMPARE(show(b.getText(0, b.Length())), QStringLiteral("abcdef"));
        // A read of length 0 is not checked.
        QCOMPARE(show(b.getText(offset, 0)), QString());
    }

    void readsAcrossTheGapMatchCharacterReads()
    {
        InspectableGapBuffer b;
        const std::u32string text = letters(60);
        b.setText(text);
        b.insert(30, U"_");  // the gap now starts at 31
        const std::u32string expected = text.substr(0, 30) + U"_" + text.substr(30);
        QCOMPARE(b.gapPosition(), 31);
        QVERIFY(b.GapLength() > 0);
        for (int from = 0; from <= b.Length(); ++from) {
            for (int len = 0; from + len <= b.Length(); len += 7) {
                std::u32string chars;
                for (int i = from; i < from + len; ++i)
                    chars += b.getCharAt(i);
                QCOMPARE(show(b.getText(from, len)), show(expected.substr(from, len)));
                QCOMPARE(show(chars), show(expected.substr(from, len)));
            }
        }
        // Ranges that end exactly at, or begin exactly at, the gap.
        QCOMPARE(show(b.getText(21, 10)), show(expected.substr(21, 10)));
        QCOMPARE(show(b.getText(31, 10)), show(expected.substr(31, 10)));
        QCOMPARE(show(b.getCharAt(b.Length())), QString());
        QCOMPARE(b.getByteAt(30), int('_'));
    }

    // The two pieces around the gap, read in place, are the text's range.
    void viewsAroundTheGap()
    {
        InspectableGapBuffer b;
        const std::u32string text = letters(60);
        b.setText(text);
        b.insert(30, U"_");
        const std::u32string expected = text.substr(0, 30) + U"_" + text.substr(30);
        for (int from = -3; from <= b.Length() + 3; ++from) {
            for (int len = -1; len <= b.Length() + 5; len += 3) {
                const auto [front, back] = b.views(from, len);
                const int start = std::clamp(from, 0, b.Length());
                const int n = std::clamp(len, 0, b.Length() - start);
                QCOMPARE(show(std::u32string(front) + std::u32string(back)), show(expected.substr(start, n)));
                QVERIFY(!front.empty() || back.empty());
            }
        }
    }

    void charactersOutsideTheBmpCountOnce()
    {
        GapBuffer b;
        const std::u32string text = U"a\U0001F600b\U0001D11E";
        b.setText(text);
        QCOMPARE(b.Length(), 4);
        QCOMPARE(show(b.getCharAt(1)), QStringLiteral("\U0001F600"));
        b.insert(2, U"\U00010348");
        QCOMPARE(b.Length(), 5);
        QCOMPARE(show(b.getText(1, 3)), QStringLiteral("\U0001F600\U00010348b"));
        QCOMPARE(b.getByteAt(1), 0x00);   // lowest byte of U+1F600
        QVERIFY(b.remove(1, 1));
        QCOMPARE(show(b.getText(0, b.Length())), QStringLiteral("a\U00010348b\U0001D11E"));
    }

    // From UTF-16: a pair is one character, a lone surrogate stays the code it is, and line
    // ends come through as they are. The text replaces the old one, in a buffer of its size.
    void setTextFromUtf16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // the characters as hex codes
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("latin and CR LF") << QStringLiteral("gr\u00f6\u00dfe\r\nx\r") << QStringLiteral("67 72 f6 df 65 d a 78 d");
        QTest::newRow("pairs") << QStringLiteral("a\U0001F600b\U0001D11E") << QStringLiteral("61 1f600 62 1d11e");
        QTest::newRow("lone surrogates") << (QString(QChar(0xD800)) + u'a' + QChar(0xDC00) + QChar(0xD801))
                                         << QStringLiteral("d800 61 dc00 d801");
        // The text is read in blocks of code units: a pair across two of them, one at the very
        // end after long plain stretches, and a lone high surrogate ending the text.
        const auto repeatedCode = [](int n, const char *code) {
            QStringList codes;
            for (int k = 0; k < n; ++k)
                codes << QString::fromLatin1(code);
            return codes.join(u' ');
        };
        QTest::newRow("pair across blocks") << (QString(127, u'x') + QStringLiteral("\U0001F600\u00e9\r\n"))
                                            << repeatedCode(127, "78") + QStringLiteral(" 1f600 e9 d a");
        QTest::newRow("pair at the end of a long text")
            << (QString(300, u'\u00fc') + QStringLiteral("\r\n\U0001D11E"))
            << repeatedCode(300, "fc") + QStringLiteral(" d a 1d11e");
        QTest::newRow("lone high surrogate last") << (QString(256, u'a') + QChar(0xDBFF))
                                                  << repeatedCode(256, "61") + QStringLiteral(" dbff");
        // Pairs on and around the edges of blocks of 32, 64 and 128 code units, each followed
        // by long plain stretches that are read a block at a time again.
        QString edges;
        QStringList edgeCodes;
        for (int k = 0; k < 700; ++k) {
            if (edges.size() % 32 >= 30 || k % 97 == 0) {
                edges += QStringLiteral("😀");
                edgeCodes << QStringLiteral("1f600");
            } else {
                edges += QChar(u'a' + k % 26);
                edgeCodes << QString::number(uint(u'a' + k % 26), 16);
            }
        }
        QTest::newRow("pairs at block edges") << edges << edgeCodes.join(u' ');
    }
    void setTextFromUtf16()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        InspectableGapBuffer b;
        b.setText(letters(5000));
        b.setText(QStringView(text));
        QStringList codes;
        for (char32_t c : b.getText(0, b.Length()))
            codes << QString::number(uint(c), 16);
        QCOMPARE(codes.join(u' '), expected);
        QCOMPARE(b.Length(), int32_t(codes.size()));
        QCOMPARE(b.gapPosition(), b.Length() / 2);
        QCOMPARE(b.GapLength(), 0);
        b.insert(b.Length(), U"z");
        QCOMPARE(b.getCharAt(b.Length() - 1), std::u32string(U"z"));
    }

    // From UTF-8: exactly the characters QString::fromUtf8 gives, bytes that are not
    // well-formed included, in a buffer sized for them with an empty gap in its middle.
    void setTextFromUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ASCII runs around others") << QByteArray("0123456789\xc3\xbf\xe2\x82\xac\xf0\x9f\x98\x80\r\nabcdefgh\r\n");
        QTest::newRow("NUL") << QByteArray("a\0b\r\n", 5);
        QTest::newRow("highest and lowest of each length")
            << QByteArray("\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf");
        QTest::newRow("invalid lead bytes") << QByteArray("abcdefghij\xff\xfe x \x80 y \xc0\x80 \xc1\xbf");
        QTest::newRow("overlong three") << QByteArray("a\xe0\x80\x80" "b");
        QTest::newRow("overlong four") << QByteArray("a\xf0\x80\x80\x80" "b");
        QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80\xed\xbf\xbf" "b");
        QTest::newRow("past U+10FFFF") << QByteArray("a\xf4\x90\x80\x80\xf5\x80\x80\x80" "b");
        QTest::newRow("cut short at the end") << QByteArray("gr\xc3\xb6\xc3\x9f" "e \xe2\x82");
        QTest::newRow("cut short inside") << QByteArray("\xe2\x82x\xf0\x9f\x98 y");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfint x;\r\n");
        QTest::newRow("mark inside") << QByteArray("int\xef\xbb\xbf x;");
        QTest::newRow("noncharacters") << QByteArray("a\xef\xbf\xbe b\xef\xb7\x90 c\xf0\x9f\xbf\xbf");
        // Read a block of bytes at a time: a block of fewer characters than bytes, a letter
        // after long ASCII stretches.
        QTest::newRow("two-byte letters only") << QByteArray("\xc3\xbf").repeated(40);
        QTest::newRow("one letter after long ASCII") << QByteArray(130, 'a') + "\xe2\x82\xac" + QByteArray(61, 'b');
    }
    void setTextFromUtf8()
    {
        QFETCH(QByteArray, bytes);
        const std::u32string expected = QString::fromUtf8(bytes).toStdU32String();
        for (const QByteArray &text : {bytes, bytes.repeated(700)}) {
            InspectableGapBuffer b;
            b.setText(letters(5000));
            b.setUtf8Text(text);
            const std::u32string whole = bytes.size() == text.size() ? expected : QString::fromUtf8(text).toStdU32String();
            QCOMPARE(b.getText(0, b.Length()), whole);
            QCOMPARE(b.gapPosition(), b.Length() / 2);
            QCOMPARE(b.GapLength(), 0);
            b.insert(b.Length(), U"z");
            QCOMPARE(b.getCharAt(b.Length() - 1), std::u32string(U"z"));
        }
    }

    // A rewrite sees the text as one run wherever the gap stood and may shorten it; the buffer
    // then holds what it kept and edits on as before.
    void rewriteInPlace()
    {
        InspectableGapBuffer b;
        b.setText(U"axbxc\r\nx\u00fc\U0001F600x");
        b.insert(3, U"xx");
        b.remove(0, 1);
        QVERIFY(b.GapLength() > 0);
        std::u32string seen;
        b.rewriteInPlace([&](char32_t *text, int32_t length) {
            seen.assign(text, size_t(length));
            return int32_t(std::remove(text, text + length, U'x') - text);
        });
        QCOMPARE(seen, std::u32string(U"xbxxxc\r\nx\u00fc\U0001F600x"));
        QCOMPARE(b.getText(0, b.Length()), std::u32string(U"bc\r\n\u00fc\U0001F600"));
        b.insert(2, U"-");
        b.insert(b.Length(), U"!");
        QCOMPARE(b.getText(0, b.Length()), std::u32string(U"bc-\r\n\u00fc\U0001F600!"));
        b.rewriteInPlace([](char32_t *, int32_t) { return 0; });
        QCOMPARE(b.Length(), 0);
        b.insert(0, U"q");
        QCOMPARE(b.getText(0, b.Length()), std::u32string(U"q"));
    }

    void copyFromAnotherStorageClassFails()
    {
        MemoryBlockStorageWide target(8);
        OtherStorage other;
        QVERIFY_THROWS_EXCEPTION(fw::IllegalCastException, target.Copy(other, 0, 0, 2));
    }

    // Opening and dropping cells anywhere, with the head or the tail moving and the block
    // now and then replaced, keeps every other cell in order.
    void storageResizeAtKeepsOtherCells()
    {
        QRandomGenerator rng(7);
        MemoryBlockStorageWide storage(0);
        std::u32string model;
        char32_t next = 1;
        for (int step = 0; step < 3000; ++step) {
            const int size = static_cast<int>(model.size());
            const int at = rng.bounded(size + 1);
            const int delta = rng.bounded(3) == 0 ? -rng.bounded(at + 1) : rng.bounded(rng.bounded(10) == 0 ? 2000 : 40);
            storage.resizeAt(at, delta);
            if (delta >= 0) {
                std::u32string opened(static_cast<std::size_t>(delta), U' ');
                for (char32_t &c : opened)
                    c = next++;
                storage.setStringValue(at, delta, opened);
                model.insert(static_cast<std::size_t>(at), opened);
            } else {
                model.erase(static_cast<std::size_t>(at + delta), static_cast<std::size_t>(-delta));
            }
            QCOMPARE(storage.Size(), static_cast<int>(model.size()));
            QVERIFY(storage.StringValue(0, storage.Size()) == model);
        }
    }

    // Many edits of varied lengths at random places, against a plain string.
    void randomEditsMatchPlainString()
    {
        QRandomGenerator rng(20241216);
        InspectableGapBuffer b;
        std::u32string model;
        const std::u32string alphabet = U"abc \n\t\r\U0001F600\u00E9xyz";
        auto randomText = [&](int maxLen) {
            std::u32string s;
            const int len = rng.bounded(maxLen + 1);
            for (int i = 0; i < len; ++i)
                s += alphabet[rng.bounded(static_cast<int>(alphabet.size()))];
            return s;
        };
        for (int step = 0; step < 12000; ++step) {
            const int len = static_cast<int>(model.size());
            const int offset = rng.bounded(len + 1);
            // Mostly short edits, now and then a long one that forces the gap to resize.
            const int maxLen = rng.bounded(20) == 0 ? 600 : 8;
            switch (rng.bounded(3)) {
            case 0: {
                const std::u32string t = randomText(maxLen);
                b.insert(offset, t);
                model.insert(offset, t);
                break;
            }
            case 1: {
                const int n = rng.bounded(maxLen + 1) + (len > 3000 ? 200 : 0);
                QCOMPARE(b.remove(offset, n), len > 0);
                if (len > 0)
                    model.erase(offset, n);
                break;
            }
            default: {
                const int n = rng.bounded(maxLen + 1);
                const std::u32string t = randomText(maxLen);
                b.replace(offset, n, t);
                model.replace(offset, std::min(n, len - offset), t);
                break;
            }
            }
            QCOMPARE(b.Length(), static_cast<int>(model.size()));
            QCOMPARE(b.Length() + b.GapLength(), b.physical());
            QVERIFY(b.gapPosition() >= 0 && b.GapLength() >= 0 && b.gapPosition() + b.GapLength() <= b.physical());
            if (step % 16 == 0 || b.GapLength() > 256)
                QCOMPARE(show(b.getText(0, b.Length())), show(model));
            // A window around the gap.
            if (!model.empty()) {
                const int from = std::max(0, b.gapPosition() - rng.bounded(5));
                const int n = std::min(rng.bounded(12), b.Length() - from);
                QCOMPARE(show(b.getText(from, n)), show(model.substr(from, n)));
            }
        }
        QCOMPARE(show(b.getText(0, b.Length())), show(model));
    }

    // A text of a few MB edited around a wandering cursor, with now and then a jump, a long
    // paste or a long deletion, so that the gap grows and is cut back on both sides of the
    // text and the storage reallocates.
    void randomEditsOfLargeTextMatchPlainString()
    {
        QRandomGenerator rng(10);
        InspectableGapBuffer b;
        std::u32string model = letters(1'000'000);
        b.setText(model);
        auto randomText = [&](int len) {
            std::u32string s(static_cast<std::size_t>(len), U' ');
            for (char32_t &c : s)
                c = static_cast<char32_t>(U'a' + rng.bounded(26));
            if (!s.empty())
                s[0] = U'\U0001F600';
            return s;
        };
        int cursor = 500'000;
        for (int step = 0; step < 800; ++step) {
            const int len = static_cast<int>(model.size());
            const int kind = rng.bounded(20);
            if (kind == 0) // jump
                cursor = rng.bounded(len + 1);
            cursor = std::clamp(cursor + rng.bounded(-20, 21), 0, len);
            if (kind == 1 && rng.bounded(2'000'000) > len) { // long paste, long deletion
                const std::u32string t = randomText(rng.bounded(300'000));
                b.insert(cursor, t);
                model.insert(cursor, t);
            } else if (kind == 1) {
                const int n = rng.bounded(300'000);
                QVERIFY(b.remove(cursor, n));
                model.erase(cursor, n);
            } else if (kind % 2 == 0) { // typing, now and then over a selection
                const int n = kind % 10 == 0 ? rng.bounded(30) : 0;
                const std::u32string t = randomText(1 + rng.bounded(3));
                b.replace(cursor, n, t);
                model.replace(cursor, std::min(n, len - cursor), t);
                cursor += static_cast<int>(t.size());
            } else if (len > 0) { // backspace or delete
                if (kind % 4 == 1 && cursor > 0)
                    --cursor;
                QVERIFY(b.remove(cursor, 1));
                model.erase(cursor, 1);
            }
            QCOMPARE(b.Length(), static_cast<int>(model.size()));
            QCOMPARE(b.Length() + b.GapLength(), b.physical());
            const int from = std::max(0, b.gapPosition() - 40);
            const int n = std::min(80, b.Length() - from);
            QVERIFY(b.getText(from, n) == model.substr(from, n));
            if (step % 100 == 0 || kind <= 1)
                QVERIFY(sameText(b, model));
        }
        QVERIFY(sameText(b, model));
    }
};

QTEST_GUILESS_MAIN(TestGapBuffer)
#include "tst_gapbuffer.moc"
