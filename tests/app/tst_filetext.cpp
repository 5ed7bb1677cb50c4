// Reading a dropped file as text: UTF-8, else Latin-1 with every byte kept.

#include "framework/Exception.h"
#include "app/FileText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks decoding on byte strings alone, then reading on real files made in temporary folders. Qt
// Test pairs a slot ending in `_data` with the slot of the same name and runs that one once per
// row, so a new case is usually just a new row. The reading tests cover refusals with their exact
// messages, the size limit from both sides, and the exception types a caller may catch.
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
        // C3 opens a two-byte UTF-8 sequence that does not finish, so the input is taken as
        // Latin-1 and the byte becomes U+00C3 instead of a replacement character.
        QTest::newRow("utf-8 cut in the middle") << QByteArray("a\xC3") << QStringLiteral("a\u00C3");
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx");
        // The length 3 is needed: built from a bare literal, the array would end at the NUL and
        // hold just "a".
        QTest::newRow("nul kept") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(fileText::decode(bytes), text);
    }

    // Only a regular file of at most 20 MB is read, checked on what is opened; a FIFO is not
    // waited for.
    void readRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<QString>("userMessage");
        QTest::newRow("missing") << "missing" << false
                                 << "f.txt could not be read (No such file or directory) and was not imported.";
        QTest::newRow("folder") << "folder" << false << "f.txt could not be read (not a regular file) and was not imported.";
        QTest::newRow("FIFO") << "fifo" << false << "f.txt could not be read (not a regular file) and was not imported.";
        QTest::newRow("one byte over 20 MB") << "over" << true << "f.txt is larger than 20 MB and was not imported.";
        QTest::newRow("read fails") << "memory" << false
                                    << "f.txt could not be read (Input/output error) and was not imported.";
    }
    void readRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(bool, tooLarge);
        QFETCH(QString, userMessage);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        const QByteArray native = QFile::encodeName(path);
        // The kind decides what stands at the path. "missing" matches no branch, so nothing is
        // created there.
        if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else if (kind == "over")
            QVERIFY(QFile(path).open(QIODevice::WriteOnly) && QFile::resize(path, fileText::kMaxBytes + 1));
        else if (kind == "memory")
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path)); // reading it from 0 fails
        // Should a FIFO be waited for, a writer ends the wait, so the test fails, not hangs.
        std::atomic<bool> done{false};
        // Waits at most 100 rounds of 50 ms, five seconds, and leaves early once the read has
        // returned.
        std::thread rescuer([&] {
            for (int i = 0; i < 100 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done && kind == "fifo") {
                // With O_NONBLOCK, opening a FIFO that has no reader fails at once, so the helper
                // cannot hang itself. If a reader is waiting, the open succeeds and ends its wait.
                const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        QString message;
        bool large = false;
        bool raised = false;
        try {
            fileText::read(path);
        } catch (const fileText::ReadError &e) {
            raised = true;
            message = e.userMessage();
            large = e.tooLarge();
            QVERIFY(e.message().contains(path)); // the error report's text names the whole path
        }
        // Set before the join, so the helper stops at its next look, about 50 ms later, and does
        // not run out its five seconds.
        done = true;
        rescuer.join();
        QVERIFY(raised);
        QCOMPARE(message, userMessage);
        QCOMPARE(large, tooLarge);
    }

    void readsUpTo20MB()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("full.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(fileText::kMaxBytes));
        f.close();
        // The file holds nothing but zero bytes. Each is one valid UTF-8 character, so the text
        // has as many characters as the file has bytes, and exactly the limit is still accepted.
        QCOMPARE(fileText::read(path).size(), fileText::kMaxBytes);
    }

    void readFile()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("x.py"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("print('\xE9')\n");
        f.close();
        QCOMPARE(fileText::read(f.fileName()), QStringLiteral("print('\u00E9')\n"));
        // The same refusal that readRefuses catches as ReadError also matches this broader type.
        QVERIFY_THROWS_EXCEPTION(fw::IOException, fileText::read(dir.filePath("missing.txt")));
        QVERIFY_THROWS_EXCEPTION(fw::IOException, fileText::read(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestFileText)
#include "tst_filetext.moc"
