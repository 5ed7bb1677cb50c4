#include "editor/syntax/LineIndexSet.h"

#include <QtTest>

#include <set>

class TestLineIndexSet : public QObject {
    Q_OBJECT
private slots:
    // Compared with a plain set after every insertion, for the orders the highlighter enters
    // lines in (ascending runs, screen lines first, carried contexts) and random ones.
    void behavesAsASet_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("ascending") << 0;
        QTest::newRow("descending") << 1;
        QTest::newRow("random, dense") << 2;
        QTest::newRow("random, sparse") << 3;
    }
    void behavesAsASet()
    {
        QFETCH(int, order);
        QRandomGenerator random(uint(order) + 1);
        for (int round = 0; round < 50; ++round) {
            LineIndexSet set;
            std::set<int32_t> model;
            for (int step = 0; step < 120; ++step) {
                int32_t line = 0;
                switch (order) {
                case 0:
                    line = step;
                    break;
                case 1:
                    line = 200 - step;
                    break;
                case 2:
                    line = int32_t(random.bounded(60));
                    break;
                default:
                    line = int32_t(random.bounded(1000));
                }
                set.insert(line);
                model.insert(line);
                for (int32_t probe = -1; probe <= 1001; ++probe)
                    QCOMPARE(set.contains(probe), model.count(probe) == 1);
            }
        }
    }

    // Lines moved by edits, mixed with insertions, against a plain set moved line by line: a
    // line at or after the edit's end moves by the change, one inside the edit stays while it
    // still stands there and goes otherwise.
    void linesMovedAsASet()
    {
        QRandomGenerator random(55);
        for (int round = 0; round < 200; ++round) {
            LineIndexSet set;
            std::set<int32_t> model;
            for (int step = 0; step < 60; ++step) {
                if (random.bounded(3) != 0) {
                    const auto line = int32_t(random.bounded(300));
                    set.insert(line);
                    model.insert(line);
                    continue;
                }
                const auto after = int32_t(1 + random.bounded(300));
                const int32_t delta = int32_t(random.bounded(41)) - 20;
                set.linesMoved(after, delta);
                std::set<int32_t> moved;
                for (const int32_t line : model) {
                    if (line >= after)
                        moved.insert(line + delta);
                    else if (line < after + std::min(delta, 0))
                        moved.insert(line);
                }
                model = std::move(moved);
                for (int32_t probe = -25; probe <= 350; ++probe)
                    QVERIFY2(set.contains(probe) == (model.count(probe) == 1),
                             qPrintable(QStringLiteral("round %1, step %2, line %3").arg(round).arg(step).arg(probe)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLineIndexSet)
#include "tst_lineindexset.moc"
