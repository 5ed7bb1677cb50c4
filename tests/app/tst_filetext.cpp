// Reading a dropped file as text: UTF-8, else Latin-1 with every byte kept.

#include "framework/Exception.h"
#include "app/FileText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileText : public QObject {
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9\r\nx") << QStringLiteral("caf\u00E9\r\nx");
        QTest::newRow("latin-1") << QByteArray("caf\xE9") << QStringLiteral("caf\u00E9");
        QTest::newRow("utf-8 cut in the middle") << QByteArray("a\xC3") << QStringLiteral("a\u00C3");
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx");
        QTest::newRow("nul kept") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(fileText::decode(bytes), text);
    }

    void readFile()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("x.py"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("print('\xE9')\n");
        f.close();
        QCOMPARE(fileText::read(f.fileName()), QStringLiteral("print('\u00E9')\n"));
        QVERIFY_THROWS_EXCEPTION(fw::IOException, fileText::read(dir.filePath("missing.txt")));
        QVERIFY_THROWS_EXCEPTION(fw::IOException, fileText::read(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestFileText)
#include "tst_filetext.moc"
