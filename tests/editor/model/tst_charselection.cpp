/*
 * Checks what adding a character range does to the ranges a selection manager already holds, and
 * which ranges a lookup by line returns. Cases are written as short strings: parse turns one into
 * a range, Manager passes the stored ones to AddSelection in turn, and show turns the resulting
 * list back into text. One string comparison therefore covers list order, colours, character ends,
 * line numbers and both flags. The stored ranges of a row must not overlap, because they go
 * through the same AddSelection that is being tested.
 */
#include "editor/model/CharSelectionManager.h"
#include "framework/Exception.h"

#include <QtTest>

namespace {

constexpr Color red = 0xFF0000;
constexpr Color blue = 0x0000FF;

// Ranges written as "R10-20:0-9": colour (R or B), characters start-end (end excluded),
// first and last line; a trailing "r" marks Rounded, "f" LosesFocus.
std::shared_ptr<CharSelection> parse(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^([RB])(\\d+)-(\\d+):(\\d+)-(\\d+)(r?)(f?)$"));
    const auto m = re.match(text);
    Q_ASSERT(m.hasMatch());
    const int start = m.captured(2).toInt();
    // The second argument is a length, so "R10-20" becomes offset 10, length 10.
    auto s = std::make_shared<CharSelection>(start, m.captured(3).toInt() - start,
                                             m.captured(4).toInt(), m.captured(5).toInt(),
                                             m.captured(1) == QLatin1String("R") ? red : blue);
    s->Rounded = !m.captured(6).isEmpty();
    // Must be set even when "f" is absent, because a range constructed with lines and a colour
    // starts with LosesFocus on.
    s->LosesFocus = !m.captured(7).isEmpty();
    return s;
}

// Inverse of parse. A colour other than the two constants prints as hex, so it fails the
// comparison instead of passing for R or B.
QString show(const CharSelection &s)
{
    return QStringLiteral("%1%2-%3:%4-%5%6%7")
        .arg(s.SelectionColor == red ? QStringLiteral("R")
             : s.SelectionColor == blue ? QStringLiteral("B")
                                        : QString::number(s.SelectionColor, 16))
        .arg(s.Offset)
        .arg(s.EndOffset())
        .arg(s.StartLine)
        .arg(s.EndLine)
        .arg(s.Rounded ? QStringLiteral("r") : QString())
        .arg(s.LosesFocus ? QStringLiteral("f") : QString());
}

class Manager : public CharSelectionManager {
public:
    explicit Manager(const QString &stored)
    {
        // Skipping empty parts lets an empty string stand for an empty manager.
        for (const auto &s : stored.split(u' ', Qt::SkipEmptyParts))
            AddSelection(parse(s));
    }
    QString stored() const
    {
        QStringList out;
        for (const auto &s : Selections)
            out << show(*s);
        return out.join(u' ');
    }
};

} // namespace

class TestCharSelection : public QObject {
    Q_OBJECT
private slots:
    void addSelection_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same colour overlapping merges at the end")
            << "R0-5:0-0 R15-30:1-3 R40-50:5-5" << "R10-20:0-1"
            << "R0-5:0-0 R40-50:5-5 R10-30:0-3f";
        QTest::newRow("same colour nested")
            << "R10-30:1-4" << "R12-15:2-2" << "R10-30:1-4f";
        // The cut pieces take their new line bounds from the added range: the left one ends on its
        // first line, 2, and the right one starts on its last line, 3. Both keep the flags "rf".
        QTest::newRow("nested in other colour splits it")
            << "R10-20:0-9rf" << "B12-15:2-3" << "R10-12:0-2rf R15-20:3-9rf B12-15:2-3f";
        QTest::newRow("overlapping its end") << "R10-20:0-9" << "B15-25:2-3"
                                             << "R10-15:0-2 B15-25:2-3f";
        QTest::newRow("overlapping its start") << "R10-20:0-9" << "B5-12:2-3"
                                               << "R12-20:3-9 B5-12:2-3f";
        QTest::newRow("same start, shorter") << "R10-20:0-9" << "B10-15:0-3"
                                             << "R15-20:3-9 B10-15:0-3f";
        QTest::newRow("same end, later start") << "R10-20:0-9" << "B15-20:2-9"
                                               << "R10-15:0-2 B15-20:2-9f";
        QTest::newRow("covering exactly") << "R10-20:0-1" << "B10-20:0-1" << "B10-20:0-1f";
        QTest::newRow("covering wider") << "R12-18:0-1" << "B10-20:0-1" << "B10-20:0-1f";
        // R0-4 is absorbed and pulls the start back to 0, B6-8 and R12-14 are covered and vanish,
        // and B20-30 keeps only 22-30.
        QTest::newRow("covering several, keeping the rest")
            << "R0-4:0-0 B6-8:0-0 R12-14:1-1 B20-30:2-2" << "R3-22:0-2"
            << "B22-30:2-2 R0-22:0-2f";
        QTest::newRow("touching after, other colour") << "R10-20:0-0" << "B20-30:0-0"
                                                      << "R10-20:0-0 B20-30:0-0f";
        // The end is excluded, so character 20 belongs only to the second range; touching ranges
        // stay separate even in one colour.
        QTest::newRow("touching after, same colour") << "R10-20:0-0" << "R20-30:0-0"
                                                     << "R10-20:0-0 R20-30:0-0f";
        QTest::newRow("touching before, same colour") << "R20-30:0-0" << "R10-20:0-0"
                                                      << "R20-30:0-0 R10-20:0-0f";
        QTest::newRow("one character apart") << "R10-20:0-0" << "R21-30:0-0"
                                             << "R10-20:0-0 R21-30:0-0f";
    }
    void addSelection()
    {
        QFETCH(QString, stored);
        QFETCH(QString, added);
        QFETCH(QString, expected);
        Manager m(stored);
        auto n = parse(added);
        n->LosesFocus = true;
        // The very object passed in comes back, also when it was merged and has grown.
        QCOMPARE(m.AddSelection(n), n);
        QCOMPARE(m.stored(), expected);
        // Ranges are separated by single spaces, so the count is spaces plus one; this needs a
        // non-empty expected string.
        QCOMPARE(m.SelectionCount(), int(expected.count(u' ') + 1));
    }

    void emptyRangeIsNotStored()
    {
        Manager m("R10-20:0-0");
        // A range without characters gives null and leaves the list alone, whereas a null pointer
        // throws.
        QCOMPARE(m.AddSelection(parse("B15-15:0-0")), nullptr);
        QCOMPARE(m.stored(), QStringLiteral("R10-20:0-0"));
        QCOMPARE(m.SelectionCount(), 1);
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, m.AddSelection(nullptr));
    }

    void selectionsForLine_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("before all") << 1 << "";
        QTest::newRow("first line inclusive") << 2 << "R10-20:2-4";
        QTest::newRow("line of both, in list order") << 4 << "R10-20:2-4 B30-40:4-6";
        QTest::newRow("bracketed without characters") << 5 << "B30-40:4-6";
        QTest::newRow("last line inclusive") << 6 << "B30-40:4-6";
        QTest::newRow("after all") << 7 << "";
    }
    void selectionsForLine()
    {
        QFETCH(int, line);
        QFETCH(QString, expected);
        Manager m("R10-20:2-4 B30-40:4-6");
        QStringList got;
        for (const auto &s : m.SelectionsForLine(line))
            got << show(*s);
        QCOMPARE(got.join(u' '), expected);
    }

    void clearEmpties()
    {
        Manager m("R10-20:2-4 B30-40:4-6");
        QCOMPARE(m.SelectionCount(), 2);
        m.Clear();
        QCOMPARE(m.SelectionCount(), 0);
        QVERIFY(m.SelectionsForLine(4).empty());
    }

    void constructorDefaults()
    {
        CharSelection s(3, 4, 1, 2, blue);
        QVERIFY(s.LosesFocus);
        QVERIFY(!s.Rounded);
        // With only offset and length given, LosesFocus starts off, unlike in the longer form
        // above.
        QVERIFY(!CharSelection(3, 4).LosesFocus);
    }
};

QTEST_GUILESS_MAIN(TestCharSelection)
#include "tst_charselection.moc"
