/*
 * Checks a range made of an offset and a length: when it announces a new length, where it ends,
 * and which indexes it contains. WatchedRange overrides the notification hook to log the lengths,
 * and the tests compare that log after each change.
 */
#include "editor/model/DataRange.h"

#include <QtTest>

namespace {

// Records each LengthChanged with the length it saw.
class WatchedRange : public DataRange {
public:
    using DataRange::DataRange;
    QList<int> seen;

protected:
    // Reading Length() here, rather than counting calls, shows that the new value is stored before
    // the hook runs.
    void LengthChanged() override { seen << Length(); }
};

} // namespace

class TestDataRange : public QObject {
    Q_OBJECT
private slots:
    void lengthChangedOnlyOnRealChange()
    {
        WatchedRange r(10, 5);
        QVERIFY(r.seen.isEmpty()); // construction raises nothing
        r.setLength(5);
        // Moving the range is not a length change, so the log stays empty while the end shifts to
        // 20 + 5 = 25.
        r.Offset = 20;
        QVERIFY(r.seen.isEmpty());
        QCOMPARE(r.EndOffset(), 25);
        r.setLength(7);
        QCOMPARE(r.seen, QList<int>{7}); // once, after the new value is stored
        r.setLength(7);
        r.setLength(-2);
        QCOMPARE(r.seen, (QList<int>{7, -2}));
        // A negative length is kept as it is, putting the end before the start: 20 - 2 = 18.
        QCOMPARE(r.EndOffset(), 18);
    }

    void inRange_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("inside");
        QTest::newRow("start") << 4 << 3 << 4 << true;
        QTest::newRow("last") << 4 << 3 << 6 << true;
        QTest::newRow("end") << 4 << 3 << 7 << false;
        QTest::newRow("before") << 4 << 3 << 3 << false;
        QTest::newRow("empty") << 4 << 0 << 4 << false;
        // The end is 2, before the start, so not even index 3 between them counts as inside.
        QTest::newRow("negative length") << 4 << -2 << 3 << false;
        QTest::newRow("negative offset") << -3 << 2 << -2 << true;
    }
    void inRange()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(int, index);
        QFETCH(bool, inside);
        QCOMPARE(DataRange(offset, length).InRange(index), inside);
    }

    void defaultIsEmptyAtZero()
    {
        DataRange r;
        QCOMPARE(r.Offset, 0);
        QCOMPARE(r.Length(), 0);
        QVERIFY(!r.InRange(0));
    }
};

QTEST_GUILESS_MAIN(TestDataRange)
#include "tst_datarange.moc"
