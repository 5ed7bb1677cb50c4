/*
 * Checks how runs of modified lines are compared, merged and walked. A ModifiedLineRange holds an
 * offset, a length and a cursor that hands out its line numbers one at a time; the manager keeps a
 * list of such runs, merges a new run with those it meets and gives them back newest first. Table
 * rows cover the named cases, and a closing random test compares the manager with a plain list.
 * Merging and walking meet in one rule: a run whose bounds change in a merge starts its cursor
 * again.
 */
#include "editor/model/ModifiedLineRangeManager.h"
#include "framework/Exception.h"

#include <QtTest>

namespace {

// Runs written as lines "first-last" (inclusive), separated by spaces.
std::shared_ptr<ModifiedLineRange> parse(const QString &text)
{
    // 2-4 becomes offset 2 and length 3. The minus sign is the separator, so line numbers have to
    // be zero or more.
    const auto parts = text.split(u'-');
    const int first = parts[0].toInt();
    return std::make_shared<ModifiedLineRange>(first, parts[1].toInt() - first + 1);
}

QString show(const ModifiedLineRange &r)
{
    // EndOffset is the line after the last, hence the minus 1. A negative length shows an end
    // below the start: offset 5 and length -2 give 5-2.
    return QStringLiteral("%1-%2").arg(r.Offset).arg(r.EndOffset() - 1);
}

class Manager : public ModifiedLineRangeManager {
public:
    // The runs go through AddRange one at a time, so they can merge among themselves before the
    // test adds its own: 8-12 lies one line after 5-6 and joins it to 5-12.
    explicit Manager(const QString &stored)
    {
        for (const auto &s : stored.split(u' ', Qt::SkipEmptyParts))
            AddRange(parse(s));
    }
    QString stored() const
    {
        QStringList out;
        for (const auto &r : Ranges)
            out << show(*r);
        return out.join(u' ');
    }
};

// Everything the cursor still hands out, with a cap against a runaway cursor.
QList<int> walk(ModifiedLineRange &r)
{
    // CurrentIndex returns a line and moves the cursor on, so it is called once per turn. The
    // extra call after the loop puts the -1 at the end of each expected list.
    QList<int> lines;
    while (r.NextIndex() && lines.size() < 100)
        lines << r.CurrentIndex();
    lines << r.CurrentIndex(); // exhausted: stays negative
    return lines;
}

} // namespace

class TestModifiedLineRange : public QObject {
    Q_OBJECT
private slots:
    void overlapsRange_data()
    {
        // The s columns describe the run that is asked, the o columns the one passed to it.
        // Swapping the two turns 3 6 2 5 3 into another case, so the codes depend on the
        // direction.
        QTest::addColumn<int>("sOffset");
        QTest::addColumn<int>("sLength");
        QTest::addColumn<int>("oOffset");
        QTest::addColumn<int>("oLength");
        QTest::addColumn<int>("code");
        QTest::newRow("7 same lines") << 5 << 3 << 5 << 3 << 7;
        QTest::newRow("3 later start, same end") << 6 << 2 << 5 << 3 << 3;
        QTest::newRow("6 same start, earlier end") << 5 << 2 << 5 << 3 << 6;
        QTest::newRow("1 other starts inside and runs past") << 5 << 3 << 6 << 5 << 1;
        QTest::newRow("4 starts inside other and runs past") << 6 << 5 << 5 << 3 << 4;
        QTest::newRow("2 strictly inside other") << 6 << 1 << 5 << 3 << 2;
        QTest::newRow("5 other strictly inside") << 5 << 3 << 6 << 1 << 5;
        QTest::newRow("8 one line before other") << 2 << 3 << 6 << 2 << 8;
        QTest::newRow("9 one line after other") << 6 << 2 << 2 << 3 << 9;
        QTest::newRow("0 touching") << 2 << 3 << 5 << 2 << 0;
        QTest::newRow("0 two lines apart") << 2 << 3 << 7 << 2 << 0;
    }
    void overlapsRange()
    {
        QFETCH(int, sOffset);
        QFETCH(int, sLength);
        QFETCH(int, oOffset);
        QFETCH(int, oLength);
        QFETCH(int, code);
        QCOMPARE(ModifiedLineRange(sOffset, sLength).OverlapsRange(ModifiedLineRange(oOffset, oLength)),
                 code);
    }

    void addRange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("expected");
        QTest::newRow("touching runs stay apart") << "2-4" << "5-6" << "2-4 5-6";
        QTest::newRow("one line apart merge") << "2-4" << "6-7" << "2-7";
        QTest::newRow("swallows several, appended last")
            << "0-0 5-6 8-12 20-22" << "3-9" << "0-0 20-22 3-12";
        QTest::newRow("inside a stored run") << "3-12" << "5-6" << "3-12";
        // Each stored run is compared once: 5-5 was passed over before 6-8 widened the new
        // run over it, so the two now overlap.
        QTest::newRow("single pass") << "5-5 6-8" << "2-4" << "5-5 2-8";
    }
    void addRange()
    {
        QFETCH(QString, stored);
        QFETCH(QString, added);
        QFETCH(QString, expected);
        Manager m(stored);
        auto r = parse(added);
        // The run handed in is itself stored and returned, widened in place, so the caller's
        // pointer goes on naming the merged run.
        QCOMPARE(m.AddRange(r), r);
        QCOMPARE(m.stored(), expected);
        QCOMPARE(m.RangeCount(), int(expected.count(u' ') + 1));
    }

    void emptyRunIsNotStored()
    {
        Manager m("2-4");
        QCOMPARE(m.AddRange(std::make_shared<ModifiedLineRange>(3, 0)), nullptr);
        QCOMPARE(m.stored(), QStringLiteral("2-4"));
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, m.AddRange(nullptr));
    }

    void mergeRestartsCursorOnlyWhenWidened()
    {
        // Widened: the cursor starts again at the new first line.
        Manager widened("2-3");
        auto r = parse("5-6");
        QCOMPARE(r->CurrentIndex(), 5);
        widened.AddRange(r);
        QCOMPARE(show(*r), QStringLiteral("2-6"));
        QCOMPARE(walk(*r), (QList<int>{2, 3, 4, 5, 6, -1}));

        // Unchanged by the merge: the cursor goes on where it stood.
        Manager unchanged("5-6");
        auto covering = parse("3-8");
        QCOMPARE(covering->CurrentIndex(), 3);
        QCOMPARE(covering->CurrentIndex(), 4);
        unchanged.AddRange(covering);
        QCOMPARE(unchanged.stored(), QStringLiteral("3-8"));
        QCOMPARE(walk(*covering), (QList<int>{5, 6, 7, 8, -1}));
    }

    void cursor_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("taken");  // lines taken before the change
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("rest");
        QTest::newRow("whole run") << 4 << 3 << 0 << "" << QList<int>{4, 5, 6, -1};
        QTest::newRow("length 0 gives its offset once") << 7 << 0 << 0 << "" << QList<int>{7, -1};
        // All three lines are taken first, so the 4 shows that a new length restarts the cursor. A
        // length below zero then gives the offset once, as length 0 does.
        QTest::newRow("length set to -1 after the walk")
            << 4 << 3 << 3 << "length -1" << QList<int>{4, -1};
        QTest::newRow("length changed restarts") << 4 << 3 << 2 << "length 2" << QList<int>{4, 5, -1};
        QTest::newRow("reset restarts") << 4 << 3 << 2 << "reset" << QList<int>{4, 5, 6, -1};
        QTest::newRow("reset at new offset") << 4 << 3 << 3 << "offset 10, reset"
                                             << QList<int>{10, 11, 12, -1};
        // Moving the run alone does not restart the cursor.
        QTest::newRow("offset moved alone") << 4 << 3 << 1 << "offset 1" << QList<int>{5, -1};
        // An edit that moved the lines from A on by D ("moved A D"): the run and its cursor
        // name the same lines, without a restart.
        QTest::newRow("lines added above") << 10 << 10 << 3 << "moved 5 2" << QList<int>{15, 16, 17, 18, 19, 20, 21, -1};
        QTest::newRow("lines removed above") << 10 << 10 << 3 << "moved 5 -3" << QList<int>{10, 11, 12, 13, 14, 15, 16, -1};
        QTest::newRow("lines added past the cursor") << 10 << 10 << 3 << "moved 16 2"
                                                     << QList<int>{13, 14, 15, 16, 17, 18, 19, 20, 21, -1};
        QTest::newRow("lines removed around the cursor") << 10 << 10 << 5 << "moved 17 -4" << QList<int>{12, 13, 14, 15, -1};
        QTest::newRow("lines added below") << 10 << 10 << 3 << "moved 25 3" << QList<int>{13, 14, 15, 16, 17, 18, 19, -1};
        // A finished cursor stays finished: the run moves from 4-6 to 9-11 and hands out nothing
        // more.
        QTest::newRow("walked run moved") << 4 << 3 << 3 << "moved 0 5" << QList<int>{-1};
    }
    void cursor()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(int, taken);
        QFETCH(QString, change);
        QFETCH(QList<int>, rest);
        ModifiedLineRange r(offset, length);
        for (int i = 0; i < taken; ++i)
            QCOMPARE(r.CurrentIndex(), offset + i);
        // Steps apply in the order written, so in "offset 10, reset" the restart picks up the new
        // offset. A word other than length, offset or moved ends in ResetIndex.
        for (const auto &step : change.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const auto words = step.split(u' ');
            if (words[0] == QLatin1String("length"))
                r.setLength(words[1].toInt());
            else if (words[0] == QLatin1String("offset"))
                r.Offset = words[1].toInt();
            else if (words[0] == QLatin1String("moved"))
                r.linesMoved(words[1].toInt(), words[2].toInt());
            else
                r.ResetIndex();
        }
        QCOMPARE(walk(r), rest);
        // Asking an exhausted cursor for a line, as walk does at its end, must not set it going
        // again.
        QVERIFY(!r.NextIndex());
    }

    void defaultRunStartsAtZero()
    {
        ModifiedLineRange r;
        QCOMPARE(walk(r), (QList<int>{0, -1}));
    }

    void nextRangeTakesNewestFirst()
    {
        Manager m("1-1 5-5 9-9");
        QVERIFY(m.containsLine(5));
        QVERIFY(!m.containsLine(6));
        QCOMPARE(show(*m.NextRange()), QStringLiteral("9-9"));
        QCOMPARE(show(*m.NextRange()), QStringLiteral("5-5"));
        QCOMPARE(show(*m.NextRange()), QStringLiteral("1-1"));
        QCOMPARE(m.RangeCount(), 0);
        QVERIFY(!m.containsLine(1));
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, m.NextRange());
    }
    // Adding compared with the merging walk done step by step on a plain list, over random
    // runs: short and long ones, negative lengths, runs that touch, overlap or lie one line
    // apart, and many far apart (which the manager appends without a walk).
    void addRangeMatchesTheWalk()
    {
        // The fixed seed repeats the same runs each time, so a failure can be reproduced.
        QRandomGenerator random(16);
        for (int round = 0; round < 200; ++round) {
            // The braces matter: Manager m(QString()) would declare a function.
            Manager m{QString()};
            std::vector<std::pair<int, int>> model; // offset, length
            for (int step = 0; step < 40; ++step) {
                // Odd rounds spread the offsets over 0 to 399; even rounds crowd them into 0 to
                // 39, where runs meet far more often.
                const int offset = int(random.bounded(round % 2 ? 400 : 40));
                // About one run in ten gets length 0, -1 or -2. The others get 1 to 5, as the
                // upper bound is exclusive.
                const int length = random.bounded(10) == 0 ? -int(random.bounded(3)) : int(random.bounded(1, 6));
                auto r = std::make_shared<ModifiedLineRange>(offset, length);
                const auto added = m.AddRange(r);
                int o = offset;
                int l = length;
                if (length != 0) {
                    for (size_t i = 0; i < model.size(); ++i) {
                        // Built from the entry's values, so it stays usable after the entry is
                        // erased below.
                        const ModifiedLineRange e(model[i].first, model[i].second);
                        if (e.OverlapsRange(ModifiedLineRange(o, l)) == 0)
                            continue;
                        // Both ends are worked out before o changes, since end needs the old o.
                        // With 2-4 stored and 6-7 added, start is 2 and end is the larger of 5 and
                        // 8, giving offset 2 and length 6, or 2-7.
                        const int start = std::min(e.Offset, o);
                        const int end = std::max(e.EndOffset(), o + l);
                        o = start;
                        l = end - start;
                        model.erase(model.begin() + std::ptrdiff_t(i));
                        // Erasing pulls the next entry into place i, so the index steps back for
                        // ++i to land on it. At 0 it wraps to the largest size_t, and ++i brings
                        // it back to 0.
                        --i;
                    }
                    model.emplace_back(o, l);
                }
                QCOMPARE(bool(added), length != 0);
                if (added) {
                    QCOMPARE(added, r);
                    QCOMPARE(r->Offset, o);
                    QCOMPARE(r->Length(), l);
                }
                QStringList expected;
                for (const auto &[first, count] : model)
                    expected << show(ModifiedLineRange(first, count));
                // Compared after each step and in stored order, so a difference shows at the run
                // that caused it.
                QCOMPARE(m.stored(), expected.join(u' '));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestModifiedLineRange)
#include "tst_modifiedlinerange.moc"
