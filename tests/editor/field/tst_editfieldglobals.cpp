/*
 * Checks colour arithmetic, a prefix comparison and the loading of masked pictures, where one
 * image holds the picture in its left half and the mask in its right. The tables come from the
 * _data slots: Qt Test runs such a slot first, then the slot of the same name once per row, which
 * fetches the columns by name and type. The picture tests build their images in memory or in a
 * temporary directory, or read the project's resources. One of them points the Resources folder
 * elsewhere and resets it at its end, because that setting outlives the test.
 */
#include "editor/field/EditFieldGlobals.h"
#include "framework/SpecialFolders.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace EditFieldGlobals;

class TestEditFieldGlobals : public QObject {
    Q_OBJECT
private slots:
    void darkerColor_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<int>("amount");
        QTest::addColumn<uint>("expected");
        QTest::newRow("each part") << 0x8090A0u << 50 << 0x4E5E6Eu;
        // Red 16 - 30 stops at 0 and must not borrow from its neighbours; green is 255 - 30 = 225
        // (0xE1), blue 32 - 30 = 2.
        QTest::newRow("clamped at 0 per part") << 0x10FF20u << 30 << 0x00E102u;
        QTest::newRow("amount 0") << 0x123456u << 0 << 0x123456u;
        QTest::newRow("black stays black") << 0x000000u << 50 << 0x000000u;
        // Taking away -30 adds 30: 240 + 30 = 270, held at 255 so that no part carries into the
        // next.
        QTest::newRow("negative amount stays within 255") << 0xF0F0F0u << -30 << 0xFFFFFFu;
        QTest::newRow("huge amount") << 0xFFFFFFu << INT32_MAX << 0x000000u;
    }
    void darkerColor()
    {
        QFETCH(uint, colour);
        QFETCH(int, amount);
        QFETCH(uint, expected);
        QCOMPARE(DarkerColor(colour, amount), Color(expected));
    }

    void invertColor_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<uint>("expected");
        QTest::newRow("black") << 0x000000u << 0xFFFFFFu;
        QTest::newRow("white") << 0xFFFFFFu << 0x000000u;
        // Each part becomes 255 minus itself: 0x12 to 0xED, 0xAB to 0x54, 0x80 to 0x7F.
        QTest::newRow("mixed") << 0x12AB80u << 0xED547Fu;
    }
    void invertColor()
    {
        QFETCH(uint, colour);
        QFETCH(uint, expected);
        QCOMPARE(InvertColor(colour), Color(expected));
    }

    void lighterColor_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<int>("amount");
        QTest::addColumn<uint>("expected");
        QTest::newRow("each part") << 0x102030u << 10 << 0x1A2A3Au;
        QTest::newRow("clamped at 255") << 0xF0F0F0u << 20 << 0xFFFFFFu;
        QTest::newRow("amount 0") << 0x123456u << 0 << 0x123456u;
    }
    void lighterColor()
    {
        QFETCH(uint, colour);
        QFETCH(int, amount);
        QFETCH(uint, expected);
        QCOMPARE(LighterColor(colour, amount), Color(expected));
    }

    void longestCommonPrefixIndex_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("expected");
        // The result is the number of equal leading characters, which is also the index of the
        // first difference: "pri" matches "Pri", and the shorter text ends the comparison at 3.
        QTest::newRow("case ignored") << "Println" << "pri" << 3;
        QTest::newRow("empty") << "" << "anything" << 0;
        QTest::newRow("only case differs") << "HeLLo" << "hello" << 5;
        QTest::newRow("differ at once") << "abc" << "xbc" << 0;
        QTest::newRow("shorter first") << "ab" << "abcd" << 2;
        // Ignoring case has to work beyond ASCII: Ä matches ä and Ö matches ö, then x and y
        // differ.
        QTest::newRow("beyond Latin") << "ÄÖx" << "äöy" << 2;
    }
    void longestCommonPrefixIndex()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, expected);
        QCOMPARE(LongestCommonPrefixIndex(first.toStdU32String(), second.toStdU32String()), expected);
    }

    void maskedPictureFromAnImage()
    {
        QImage source(32, 16, QImage::Format_RGB32);
        source.fill(Qt::white);
        source.fill(qRgb(0, 0, 255));
        // Columns 16 to 31 are the mask: black up to column 23, white after it. Picture column 3
        // reads mask column 19 and is opaque; column 12 reads column 28 and is clear.
        for (int y = 0; y < 16; ++y)
            for (int x = 16; x < 32; ++x)
                source.setPixel(x, y, x < 24 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        const QImage picture = loadMaskedPicture(source);
        QCOMPARE(picture.size(), QSize(16, 16));
        QCOMPARE(qAlpha(picture.pixel(3, 3)), 255);
        QCOMPARE(qAlpha(picture.pixel(12, 3)), 0);
        QCOMPARE(qBlue(picture.pixel(3, 3)), 255);
        QVERIFY(loadMaskedPicture(QImage()).isNull());
    }

    // Our own gutter markers: the picture left, its mask right, both drawn.
    void bundledMarkers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("block start") << "blockStartMarker.bmp";
        QTest::newRow("block end") << "blockEndMarker.bmp";
        QTest::newRow("block folded") << "blockFoldedMarker.bmp";
        QTest::newRow("bookmark") << "bookmarksimg.bmp";
        QTest::newRow("folded trail") << "blockFoldedTrailMarker.bmp";
    }
    void bundledMarkers()
    {
        QFETCH(QString, file);
        const QImage source(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/") + file);
        QVERIFY(!source.isNull());
        QCOMPARE(source.width() % 2, 0);
        const QImage picture = loadMaskedPicture(source);
        QCOMPARE(picture.width(), source.width() / 2);
        int opaque = 0;
        int clear = 0;
        // An alpha of 255 counts as opaque and 0 as clear. Values between them go to the clear
        // branch but add 0, because their remainder by 255 is not 0.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                (qAlpha(picture.pixel(x, y)) == 255 ? opaque : clear) += qAlpha(picture.pixel(x, y)) % 255 == 0;
        QVERIFY(opaque > 0);
        QVERIFY(clear > 0);
    }

    // The file's left half gives the colours, its right half the alpha (255 - grey).
    void maskedPictureTakesAlphaFromTheMask()
    {
        QTemporaryDir dir;
        QImage file(8, 2, QImage::Format_RGB32);
        // White everywhere first: row 0 of the mask stays white and gives alpha 0, while row 1 is
        // set below.
        file.fill(Qt::white);
        const QRgb colours[4] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200),
                                 qRgb(10, 20, 30)};
        const int greys[4] = {0, 128, 255, 64};
        for (int x = 0; x < 4; ++x) {
            file.setPixel(x, 1, colours[x]);
            file.setPixel(x + 4, 1, qRgb(greys[x], greys[x], greys[x]));
        }
        const QString path = dir.filePath("marker.bmp");
        QVERIFY(file.save(path));

        const QImage picture = loadMaskedPicture(path);
        QCOMPARE(picture.size(), QSize(4, 2));
        QVERIFY(picture.hasAlphaChannel());
        for (int x = 0; x < 4; ++x) {
            const QRgb p = picture.pixel(x, 1);
            QCOMPARE(qAlpha(p), 255 - greys[x]);
            // The colour has to survive even at x = 2, where the alpha is 0; premultiplied storage
            // would lose it there.
            QCOMPARE(qRgb(qRed(p), qGreen(p), qBlue(p)), colours[x]);
            QCOMPARE(qAlpha(picture.pixel(x, 0)), 0); // white mask row
        }

        QVERIFY(loadMaskedPicture(dir.filePath("missing.bmp")).isNull());
        QImage narrow(1, 4, QImage::Format_RGB32);
        narrow.fill(Qt::black);
        QVERIFY(narrow.save(dir.filePath("narrow.bmp")));
        QVERIFY(loadMaskedPicture(dir.filePath("narrow.bmp")).isNull());
    }

    // Missing: nil, and the next use tries again; once loaded it is kept.
    void foldedTrailImageLoadsFromResources()
    {
        QTemporaryDir dir;
        fw::setSpecialFolder(fw::SpecialFolder::Resources, dir.path());
        // This has to be the first call in the process: a picture loaded earlier would be kept,
        // and the result would not be null.
        QVERIFY(!BlockFoldedTrailImage());

        const QString file = dir.filePath("blockFoldedTrailMarker.bmp");
        QVERIFY(QFile::copy(KOLVANE_SOURCE_DIR "/resources/blockFoldedTrailMarker.bmp", file));
        const QImage *picture = BlockFoldedTrailImage();
        QVERIFY(picture);
        QCOMPARE(picture->size(), QSize(16, 10));
        QCOMPARE(qAlpha(picture->pixel(0, 0)), 0);  // rounded corner
        QCOMPARE(qAlpha(picture->pixel(8, 5)), 255); // inside the box

        QVERIFY(QFile::remove(file));
        QCOMPARE(BlockFoldedTrailImage(), picture);
        // The temporary directory is deleted at the end of this scope, so the setting must not
        // keep its path.
        fw::setSpecialFolder(fw::SpecialFolder::Resources, {});
    }
};

QTEST_MAIN(TestEditFieldGlobals)
#include "tst_editfieldglobals.moc"
