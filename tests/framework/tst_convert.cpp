/*
 * Checks how the framework reads a number from the start of a text and narrows it to a 32-bit
 * integer. Each data row holds a text, the double expected from it and the integer that toInt32
 * makes of that double. One test function runs once per row, so a new rule of the reading needs
 * only a new row.
 */
#include "framework/Convert.h"

#include <QtTest>

#include <limits>

class TestConvert : public QObject {
    Q_OBJECT
private slots:
    // One reading for settings, definition attributes, service replies and list cells.
    void leadingNumber_data()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("whole"); // through toInt32
        QTest::newRow("integer") << "42" << 42.0 << 42;
        QTest::newRow("signs") << "-7" << -7.0 << -7;
        QTest::newRow("plus") << "+8" << 8.0 << 8;
        QTest::newRow("trailing text") << "12px" << 12.0 << 12;
        // The integer column cuts toward zero: -3.9 gives -3, where rounding down would give -4.
        QTest::newRow("fraction") << "-3.9" << -3.9 << -3;
        QTest::newRow("fraction only") << ".5x" << 0.5 << 0;
        QTest::newRow("dot after digits") << "5." << 5.0 << 5;
        QTest::newRow("second dot ends it") << "1.3.0" << 1.3 << 1;
        QTest::newRow("exponent") << "1e3" << 1000.0 << 1000;
        QTest::newRow("signed exponent") << "25E-1;" << 2.5 << 2;
        QTest::newRow("e without digits") << "5e" << 5.0 << 5;
        // An exponent counts only with digits behind it; otherwise reading ends before the e, so
        // 5e+x is 5.
        QTest::newRow("e and sign without digits") << "5e+x" << 5.0 << 5;
        QTest::newRow("blanks and line ends first") << " \t\r\n 9" << 9.0 << 9;
        QTest::newRow("blank after the sign") << "- 9" << 0.0 << 0;
        QTest::newRow("no-break space is not blank") << "\u00a09" << 0.0 << 0;
        QTest::newRow("other digits are not digits") << "\u0663\uff14" << 0.0 << 0;
        QTest::newRow("no hex") << "0x1F" << 0.0 << 0;
        QTest::newRow("no number") << "abc" << 0.0 << 0;
        QTest::newRow("sign only") << "-" << 0.0 << 0;
        QTest::newRow("dot only") << "." << 0.0 << 0;
        QTest::newRow("empty") << "" << 0.0 << 0;
        // Values outside the int range stop at its ends instead of wrapping: 99999999999 becomes
        // 2147483647.
        QTest::newRow("beyond int32") << "99999999999" << 99999999999.0 << std::numeric_limits<int>::max();
        QTest::newRow("below int32") << "-99999999999" << -99999999999.0 << std::numeric_limits<int>::min();
        QTest::newRow("beyond double") << "1e999" << inf << std::numeric_limits<int>::max();
        QTest::newRow("below double") << "-1e999" << -inf << std::numeric_limits<int>::min();
        QTest::newRow("too small for double") << "1e-999" << 0.0 << 0;
        // Leading zeros neither overflow nor use up a length limit: the 401st digit still counts.
        QTest::newRow("many digits") << QString(400, u'0') + "7" << 7.0 << 7;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(int, whole);
        QCOMPARE(fw::leadingNumber(text), number);
        QCOMPARE(fw::toInt32(fw::leadingNumber(text)), whole);
    }
};

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
