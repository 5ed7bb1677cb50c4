// The themed list: row backgrounds by theme and by the parity of the rows that show, the
// selected row plain or as a gradient with its border lines, the platform highlight when the
// list leaves the selection to the framework, the window's cell hooks, self-drawn text and the
// font mapping at opening. Pixels are read from grab() at places no glyph reaches.

#include "controls/KListbox.h"
#include "framework/Exception.h"
#include "framework/Window.h"

#include <QtTest>

namespace {

QString hex(QRgb c)
{
    return QStringLiteral("%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// A shown list of rows RowHeight high with one-letter texts at the left edge, so that the right
// part of every row is free of glyphs.
struct ListFixture {
    fw::Window window;
    KListbox *list;

    explicit ListFixture(int rows, int rowHeight = 20)
    {
        window.resize(260, 300);
        list = window.controls().add(new KListbox(&window), QStringLiteral("lst"), {0, 0, 240, 280});
        list->setRowHeight(rowHeight);
        for (int i = 0; i < rows; ++i)
            list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("r")}));
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QImage grab() const { return list->viewport()->grab().toImage(); }
    // The colour at y within row, near the right edge.
    QString at(int row, int y) const
    {
        return hex(grab().pixel(list->viewport()->width() - 6, row * list->RowHeight() + y));
    }
};

} // namespace

class TestKListbox : public QObject {
    Q_OBJECT

private slots:
    void themesPaintRowsByParity_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QStringList>("rows");
        const QString base = hex(QApplication::palette().color(QPalette::Base).rgb());
        QTest::newRow("0") << 0 << QStringList{"F3F6FA", "FFFFFF", "F3F6FA", "FFFFFF"};
        QTest::newRow("1") << 1 << QStringList{"DFE4EB", "DFE4EB", "DFE4EB", "DFE4EB"};
        QTest::newRow("2") << 2 << QStringList{"F5F6F7", "FFFFFF", "F5F6F7", "FFFFFF"};
        QTest::newRow("3") << 3 << QStringList{"626262", "5A5A5A", "626262", "5A5A5A"};
        QTest::newRow("20") << 20 << QStringList{"EDEDED", "EDEDED", "EDEDED", "EDEDED"};
        QTest::newRow("4 paints nothing") << 4 << QStringList{base, base, base, base};
    }
    void themesPaintRowsByParity()
    {
        QFETCH(int, theme);
        QFETCH(QStringList, rows);
        ListFixture f(4);
        f.list->Theme = theme;
        f.list->BGPlainColor = 0xEDEDED;
        f.show();
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(f.at(row, 2), rows[row]);
            QCOMPARE(f.at(row, 17), rows[row]);
        }
    }

    void parityFollowsTheRowsThatShow()
    {
        ListFixture f(3);
        QTreeWidgetItem *folder = f.list->topLevelItem(0);
        folder->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("c")}));
        folder->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("c")}));
        folder->setExpanded(true);
        f.show();
        QCOMPARE(f.list->ListCount(), 5);
        const QStringList expected{"F3F6FA", "FFFFFF", "F3F6FA", "FFFFFF", "F3F6FA"};
        const QImage image = f.grab();
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(f.at(row, 10), expected[row]);
            // The background runs under the indentation of the children too.
            QCOMPARE(hex(image.pixel(1, row * 20 + 10)), expected[row]);
        }
        // The expand arrow stays on the folder row.
        const int indent = f.list->indentation();
        bool arrow = false;
        for (int x = 0; x < indent; ++x)
            for (int y = 0; y < 20; ++y)
                arrow = arrow || hex(image.pixel(x, y)) != expected[0];
        QVERIFY(arrow);

        f.list->setListIndex(2);
        QCOMPARE(f.list->ListIndex(), 2);
        // The selected child is the list's colour from edge to edge: no Qt fill in the branch area.
        f.list->OverrideSelectedColors = true;
        f.list->SelectedRowColor1 = 0x2C56CE;
        QCOMPARE(hex(f.grab().pixel(1, 2 * 20 + 10)), QStringLiteral("2C56CE"));
        QCOMPARE(f.at(2, 10), QStringLiteral("2C56CE"));
        QCOMPARE(f.list->currentItem(), folder->child(1));
        QCOMPARE(f.list->Cell(3, 0), QStringLiteral("r"));
        QCOMPARE(f.list->rowOf(f.list->topLevelItem(2)), 4);

        folder->setExpanded(false);
        QCOMPARE(f.list->ListCount(), 3);
        QCOMPARE(f.list->ListIndex(), -1); // the selected child no longer shows
        QTRY_COMPARE(f.at(1, 10), QStringLiteral("FFFFFF"));
        QCOMPARE(f.at(2, 10), QStringLiteral("F3F6FA"));
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, f.list->setListIndex(3));
    }

    void selectedRow_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<bool>("gradient");
        QTest::addColumn<bool>("always");
        // y 0, 1, 14, 26, 27 of the selected row (row 1), then y 1 and 27 of row 2.
        QTest::addColumn<QStringList>("expected");
        const QString hl = hex(QApplication::palette().color(QPalette::Highlight).rgb());
        QTest::newRow("gradient, lines on the selected row")
            << true << true << false << QStringList{"71B9EA", "5CA4DF", "53A0DE", "3A8AD3", "327AC2", "DFE4EB", "DFE4EB"};
        QTest::newRow("plain, lines on every row")
            << true << false << true << QStringList{"D1E8FF", "5CA4DF", "D1E8FF", "D1E8FF", "327AC2", "5CA4DF", "327AC2"};
        QTest::newRow("left to the framework: its highlight, no lines")
            << false << true << true << QStringList{hl, hl, hl, hl, hl, "DFE4EB", "DFE4EB"};
    }
    void selectedRow()
    {
        QFETCH(bool, override);
        QFETCH(bool, gradient);
        QFETCH(bool, always);
        QFETCH(QStringList, expected);
        ListFixture f(3, 28);
        KListbox &l = *f.list;
        l.Theme = 1;
        l.OverrideSelectedColors = override;
        l.SelectedGradient = gradient;
        l.SelectedRowColor1 = gradient ? 0x71B9EA : 0xD1E8FF;
        l.SelectedRowColor2 = 0x3687D2;
        l.RowBorderSelected = true;
        l.RowBorderAllways = always;
        l.TopBorderRowVisible = true;
        l.BotBorderRowVisible = true;
        l.RowBorderTop = 0x5CA4DF;
        l.RowBorderBottom = 0x327AC2;
        l.setListIndex(1);
        f.show();
        const QStringList seen{f.at(1, 0), f.at(1, 1), f.at(1, 14), f.at(1, 26), f.at(1, 27), f.at(2, 1), f.at(2, 27)};
        QCOMPARE(seen, expected);
        QCOMPARE(f.at(0, 14), QStringLiteral("DFE4EB"));
    }

    void onlyTheListIndexRowIsPaintedSelected()
    {
        ListFixture f(4);
        KListbox &l = *f.list;
        l.setSelectionMode(QAbstractItemView::ExtendedSelection);
        l.OverrideSelectedColors = true;
        l.SelectedRowColor1 = 0x2C56CE;
        l.topLevelItem(3)->setSelected(true);
        l.topLevelItem(1)->setSelected(true);
        f.show();
        QCOMPARE(l.ListIndex(), 1);
        QCOMPARE(f.at(1, 10), QStringLiteral("2C56CE"));
        QCOMPARE(f.at(3, 10), QStringLiteral("FFFFFF")); // its theme colour, no highlight
        l.clearSelection();
        QCOMPARE(l.ListIndex(), -1);
        QTRY_COMPARE(f.at(1, 10), QStringLiteral("FFFFFF"));
    }

    void aBackgroundHookAnsweringTrueOwnsTheCell()
    {
        ListFixture f(3);
        KListbox &l = *f.list;
        l.setListIndex(1); // the framework's highlight would show on it
        QStringList calls;
        l.CellBackgroundPaint = [&](fw::Graphics &g, int32_t row, int32_t column) {
            calls << QStringLiteral("%1,%2 %3x%4").arg(row).arg(column).arg(g.Width()).arg(g.Height());
            if (row != 1)
                return false;
            g.ForeColor = QColor(0x12, 0x34, 0x56);
            g.FillRect(0, 0, g.Width(), 5);
            return true;
        };
        f.show();
        QCOMPARE(f.at(1, 2), QStringLiteral("123456"));
        QCOMPARE(f.at(1, 10), hex(QApplication::palette().color(QPalette::Base).rgb())); // nothing else
        QCOMPARE(f.at(0, 10), QStringLiteral("F3F6FA"));
        const QString size = QStringLiteral(" %1x20").arg(l.viewport()->width());
        QVERIFY(calls.contains(QStringLiteral("1,0") + size));
        QVERIFY(calls.contains(QStringLiteral("2,0") + size));
    }

    void selfDrawnTextStartsAtTheMargin()
    {
        ListFixture f(2, 30);
        KListbox &l = *f.list;
        l.setRootIsDecorated(false); // a flat list: the cell starts at the list's left edge
        l.topLevelItem(0)->setText(0, QStringLiteral("MMMM"));
        l.topLevelItem(1)->setText(0, QStringLiteral("MMMM"));
        l.setTextSize(22);
        l.ColorText = true;
        l.TextMargin = 40;
        l.TextColor = 0x00C000;
        l.TextColorSelected = 0xC00000;
        l.OverrideSelectedColors = true;
        l.SelectedRowColor1 = 0x000080;
        l.setListIndex(1);
        QList<int> suggestedX;
        l.CellTextPaint = [&](fw::Graphics &, int32_t, int32_t, int32_t x, int32_t) {
            suggestedX << x;
            return false;
        };
        f.show();
        QVERIFY(!suggestedX.isEmpty());
        QVERIFY(!suggestedX.contains(40));
        const QImage image = f.grab();
        auto firstX = [&](int row, Color colour) {
            for (int x = 0; x < image.width(); ++x)
                for (int y = row * 30; y < row * 30 + 30; ++y)
                    if ((image.pixel(x, y) & 0xFFFFFF) == colour)
                        return x;
            return -1;
        };
        QVERIFY(firstX(0, 0x00C000) >= 40);
        QVERIFY(firstX(0, 0x00C000) < 46);
        QVERIFY(firstX(1, 0xC00000) >= 40);
        QCOMPARE(firstX(1, 0x00C000), -1);
        // A hook that draws the text leaves nothing of the list's own.
        l.CellTextPaint = [](fw::Graphics &, int32_t, int32_t, int32_t, int32_t) { return true; };
        l.clearFocus(); // the focus frame stands at the list's edge
        const QImage bare = f.grab();
        for (int x = 0; x < bare.width(); ++x)
            QVERIFY((bare.pixel(x, 12) & 0xFFFFFF) == 0xF3F6FA);
    }

    void systemFontBecomesHelveticaNeueBeforeTheWindowOpens_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("expected");
        QTest::newRow("System") << "System" << "Helvetica Neue";
        QTest::newRow("system") << "system" << "Helvetica Neue";
        QTest::newRow("Lucida Grande") << "Lucida Grande" << "Lucida Grande";
    }
    void systemFontBecomesHelveticaNeueBeforeTheWindowOpens()
    {
        QFETCH(QString, font);
        QFETCH(QString, expected);
        ListFixture f(1);
        f.list->setTextFont(font);
        QString seen;
        connect(f.list, &KListbox::Open, [&] {
            seen = f.list->TextFont();
            f.list->setTextFont(QStringLiteral("Lucida Grande")); // the window has the last word
        });
        f.window.Open();
        QCOMPARE(seen, expected);
        QCOMPARE(f.list->TextFont(), QStringLiteral("Lucida Grande"));
        f.show();
        QCOMPARE(f.at(0, 10), QStringLiteral("F3F6FA")); // paints with a font that is not installed
    }
};

QTEST_MAIN(TestKListbox)
#include "tst_klistbox.moc"
