/*
 * Feeds window messages straight into HotKeyHelper::WndProc and watches what reaches the
 * HotKeyPressed callback. Message 0x312 passes on the id together with a text built from the low
 * four bits of lParam. If the callback answers true, WndProc returns true and sets the result to
 * 1; otherwise it returns false and leaves the result as it was.
 */
#include "windows/tools/HotKeyHelper.h"

#include <QtTest>

class TestHotKeyHelper : public QObject {
    Q_OBJECT
private slots:
    void keyTextNamesOnlyTheModifiers_data()
    {
        QTest::addColumn<qint32>("lParam");
        QTest::addColumn<QString>("keys");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("control") << 2 << QStringLiteral("Control+");
        QTest::newRow("alt and control") << 3 << QStringLiteral("Control+Alt+");
        QTest::newRow("alt and shift") << 5 << QStringLiteral("Alt+Shift+");
        QTest::newRow("all four") << 15 << QStringLiteral("Control+Alt+Shift+Window+");
        // 12 is 4 + 8, hence Shift and Window; 0x41 sits above bit 15 and adds nothing to the
        // text.
        QTest::newRow("key code ignored") << ((0x41 << 16) | 12) << QStringLiteral("Shift+Window+");
        QTest::newRow("other bits ignored") << 0xFFF0 << QString();
    }
    void keyTextNamesOnlyTheModifiers()
    {
        QFETCH(qint32, lParam);
        QFETCH(QString, keys);
        HotKeyHelper helper;
        QList<QPair<qint32, QString>> pressed;
        helper.HotKeyPressed = [&](qint32 id, const QString &text) {
            pressed.append({id, text});
            return true;
        };
        // 77 is a value WndProc does not produce itself, so a write to the result shows up.
        qint32 result = 77;
        QVERIFY(helper.WndProc(0, 0x312, 9, lParam, result));
        QCOMPARE(result, 1);
        QCOMPARE(pressed, (QList<QPair<qint32, QString>>{{9, keys}}));
    }

    void unhandledMessagesLeaveTheResultAlone_data()
    {
        QTest::addColumn<qint32>("message");
        QTest::addColumn<int>("handler"); // 0 none, 1 answers false, 2 answers true
        QTest::addColumn<int>("calls");
        QTest::newRow("other message") << 0x311 << 2 << 0;
        QTest::newRow("no handler") << 0x312 << 0 << 0;
        QTest::newRow("handler declines") << 0x312 << 1 << 1;
    }
    void unhandledMessagesLeaveTheResultAlone()
    {
        QFETCH(qint32, message);
        QFETCH(int, handler);
        QFETCH(int, calls);
        HotKeyHelper helper;
        int called = 0;
        // With handler 0 the callback stays empty, and WndProc has to check for that before
        // calling it.
        if (handler)
            helper.HotKeyPressed = [&](qint32, const QString &) {
                ++called;
                return handler == 2;
            };
        qint32 result = 77;
        QVERIFY(!helper.WndProc(0, message, 1, 2, result));
        QCOMPARE(result, 77);
        QCOMPARE(called, calls);
    }

    // Registering answers 0, and unregistering ids that were never handed out must be harmless.
    void nothingCanBeRegistered()
    {
        auto *helper = new HotKeyHelper;
        QCOMPARE(helper->RegisterHotKey(2, 0x41), 0);
        helper->UnregisterHotKey(0);
        helper->UnregisterHotKey(12345);
        delete helper;
    }
};

QTEST_GUILESS_MAIN(TestHotKeyHelper)
#include "tst_hotkeyhelper.moc"
