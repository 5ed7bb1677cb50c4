/*
 * Runs the preferences file and the settings built on it through start-up and quit, in a fresh
 * temporary folder for every test. Start-up parses the file into the name and item lists of
 * EasyPrefs and then loads modSetari::Setari from them; quit puts the settings back into the lists
 * and writes the file. Tests fill the file before start-up, change settings or entries between the
 * two, and compare the bytes on disk afterwards. The lists and Setari are global, so init() resets
 * Setari and tests call InitPrefFile() before they rely on the lists. A fake credential store and
 * a fake desktop take the place of the keyring and the screens.
 */
#include "app/EasyPrefs.h"
#include "app/modSetari.h"
#include "framework/CredentialStore.h"
#include "framework/Desktop.h"
#include "framework/SpecialFolders.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Permission bits of path, including the set-id and sticky bits, or -1 when it cannot be examined.
// A missing file therefore fails a comparison with 0600 instead of passing by chance.
int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The whole file as a first run writes it, compared byte for byte, so the order counts as much as
// the values. A setting added to the program or moved in its save order changes this text and the
// longer list in oddFileReadAndWrittenBack().
const char kDefaults[] =
    "activeEdgeMargin=0\n"
    "autoClipboard=false\n"
    "autoCloseBrackets=false\n"
    "disableSyntaxHighlight=false\n"
    "editorFontName=Arial\n"
    "editorFontIndex=0\n"
    "editorFontSize=12\n"
    "enableActiveEdges=false\n"
    "enableGlobalHotkeys=false\n"
    "dbLocation=\n"
    "closeToTray=true\n"
    "alwaysOnTop=true\n"
    "sortType=true\n"
    "silentUpdate=true\n"
    "snipplrKeyStored=false\n"
    "infoPanelExpanded=true\n";

} // namespace

// Each test gets its own folder through init() and cleanup(). Tests of the settings go through
// start() and quit(); tests of the entries alone call EasyPrefs directly, so no defaults are added
// to what they compare.
class TestEasyPrefs : public QObject {
    Q_OBJECT

    QTemporaryDir *dir_ = nullptr;

    // Usable only between init() and cleanup(), while dir_ points to a folder.
    QString path() const { return dir_->filePath(QString::fromLatin1(EasyPrefs::kBundleIdentifier)); }

    // Replaces the preferences file. The bytes reach the disk when f is destroyed on return, so a
    // start() after the call reads them. A failed QVERIFY here leaves only this helper: the test
    // is marked as failed but goes on.
    void writeFile(const QByteArray &bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The "<missing>" text tells an absent file from an empty one in a failed comparison.
    QByteArray readFile()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Start-up and quit as the application runs them.
    // The key once the credential store has answered, as its users wait for it.
    static QString usedKey()
    {
        // Captured by reference below, which works because this function waits for the answer
        // before it returns.
        bool answered = false;
        modSetari::whenSnipplrKeyKnown(qApp, [&](bool, const QString &) { answered = true; });
        // QTRY_VERIFY_WITH_TIMEOUT returns without a value on failure, which a function returning
        // QString cannot do; the lambda called on the spot gives it a void function to leave. It
        // also runs the event loop while waiting. After a timeout the failure is recorded and the
        // key is still read.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, 10000); }();
        return modSetari::Setari.SnipplrApi();
    }
    // The order matters: LoadSettings() takes its values from the entries that InitPrefFile() has
    // just read.
    void start()
    {
        EasyPrefs::InitPrefFile();
        modSetari::LoadSettings();
    }
    // SaveSettings() turns the settings into entries and WritePrefFile() puts the entries on disk,
    // so the reverse order would write the old values. Stage 3 is a final build, where
    // silentUpdate is written as it is set; lower stages force it to true.
    void quit(int stage = 3)
    {
        modSetari::SaveSettings(stage);
        QVERIFY(EasyPrefs::WritePrefFile());
    }

private slots:
    // Qt Test calls this before every test function and again before each data row, so no row sees
    // the file of another.
    void init()
    {
        dir_ = new QTemporaryDir;
        QVERIFY(dir_->isValid());
        fw::setSpecialFolder(fw::SpecialFolder::Preferences, dir_->path());
        // Setari is global and would otherwise carry the values of the previous test into this
        // one.
        modSetari::Setari = strucSetari();
    }
    // Runs after a failed test as well. The special folder is set back before the directory it
    // names is deleted.
    void cleanup()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Preferences, QString());
        delete dir_;
        dir_ = nullptr;
    }

    void missingFileCreatedEmptyThenWrittenWithDefaults()
    {
        // Created before start() so that it is in place while the settings load, and alive until
        // the test ends so that quit() uses it too.
        fw::FakeCredentialStore store;
        start();
        QVERIFY(QFile::exists(path()));
        // The defaults live only in memory until quit; start-up creates the file without writing
        // them.
        QCOMPARE(QFile(path()).size(), 0);
        QCOMPARE(fileMode(path()), 0600);
        QCOMPARE(modSetari::Setari.LocatieDB(), QString());
        QCOMPARE(modSetari::Setari.EditorFont(), QStringLiteral("Arial"));
        QCOMPARE(modSetari::Setari.SnipplrApi(), QString());
        quit();
        QCOMPARE(readFile(), QByteArray(kDefaults));
        QCOMPARE(fileMode(path()), 0600);
    }

    void writtenFileIsOwnerOnlyAndReplaced()
    {
        writeFile("old=1\n");
        // Mode 0644, readable by everyone, so that the 0600 below can only come from the write.
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        EasyPrefs::InitPrefFile();
        EasyPrefs::SetPrefString(QStringLiteral("new"), QStringLiteral("2"));
        QVERIFY(EasyPrefs::WritePrefFile());
        // Only the two entries appear because LoadSettings() and SaveSettings() are not called;
        // the defaults are added by the settings, not by EasyPrefs.
        QCOMPARE(readFile(), QByteArray("old=1\nnew=2\n"));
        QCOMPARE(fileMode(path()), 0600);
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left over
    }

    void silentUpdateForcedOnOutsideFinalBuilds_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("development, off") << 0 << false << "true";
        QTest::newRow("beta, off") << 2 << false << "true";
        QTest::newRow("final, off") << 3 << false << "false";
        QTest::newRow("final, on") << 3 << true << "true";
    }
    void silentUpdateForcedOnOutsideFinalBuilds()
    {
        QFETCH(int, stage);
        QFETCH(bool, field);
        QFETCH(QString, written);
        fw::FakeCredentialStore store;
        start();
        // Set after start(), since loading the settings would replace it.
        modSetari::Setari.SilentUpdate = field;
        quit(stage);
        // The leading line break ties the match to the start of a line; it is there because
        // activeEdgeMargin comes first in a new file.
        QVERIFY(readFile().contains("\nsilentUpdate=" + written.toLatin1() + "\n"));
    }

    // Numbers from a file anyone may have edited are kept within range when read (a margin of
    // -2147483648 overflowed the screen-edge test and opened the search window at start).
    void numbersClampedWhenRead_data()
    {
        // The rows show the ranges: margin 0 to 20, font size 10 to 18, font index 0 to the last
        // font. Values outside go to the nearest end, so a margin of 21 becomes 20 and a size of 9
        // becomes 10, not the default of 12.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("fontIndex"); // -1: the last font of the list
        QTest::newRow("in range") << QByteArray("activeEdgeMargin=7\neditorFontSize=14\neditorFontIndex=1\n") << 7 << 14 << 1;
        QTest::newRow("lowest") << QByteArray("activeEdgeMargin=-2147483648\neditorFontSize=-2147483648\n"
                                              "editorFontIndex=-2147483648\n")
                                << 0 << 10 << 0;
        QTest::newRow("highest") << QByteArray("activeEdgeMargin=2147483647\neditorFontSize=2147483647\n"
                                               "editorFontIndex=2147483647\n")
                                 << 20 << 18 << -1;
        QTest::newRow("just outside") << QByteArray("activeEdgeMargin=21\neditorFontSize=9\neditorFontIndex=-1\n") << 20 << 10
                                      << 0;
        QTest::newRow("edges") << QByteArray("activeEdgeMargin=20\neditorFontSize=18\neditorFontIndex=0\n") << 20 << 18 << 0;
    }
    void numbersClampedWhenRead()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, margin);
        QFETCH(int, fontSize);
        QFETCH(int, fontIndex);
        fw::FakeCredentialStore store;
        writeFile(line);
        start();
        QCOMPARE(modSetari::Setari.ActiveEdgeMargin, margin);
        QCOMPARE(modSetari::Setari.EditorFontSize, fontSize);
        // The number of fonts depends on the machine, so the upper end is worked out here. At
        // least two are needed, or index 1 of the "in range" row would itself be reduced to 0.
        const int fonts = int(QFontDatabase::families().size());
        QVERIFY(fonts > 1);
        QCOMPARE(modSetari::Setari.EditorFontIndex, fontIndex < 0 ? fonts - 1 : fontIndex);
    }

    // Unknown keys, duplicates, other letter case, lines without "=", empty lines and
    // blanks around names all survive a run; missing settings are appended in order.
    void oddFileReadAndWrittenBack_data()
    {
        // All three line ends must be recognised when reading; the expected text is the same for
        // each because writing uses LF.
        QTest::addColumn<QByteArray>("eol");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    void oddFileReadAndWrittenBack()
    {
        QFETCH(QByteArray, eol);
        fw::FakeCredentialStore store;
        const QList<QByteArray> lines{
            "DBLOCATION=/home/an=na/snips", "foo=bar=baz", "noequals", "", "editorFontSize=14",
            "editorFontSize=10", "sortType =false", "mainPos=1,2,3,4", "autoClipboard=TRUE"};
        writeFile(lines.join(eol) + eol);
        start();
        // Nine lines give nine entries: the empty line counts as one with an empty name, and the
        // line end after the last line does not start a tenth.
        QCOMPARE(EasyPrefs::prefNames.size(), lines.size());
        QCOMPARE(modSetari::Setari.LocatieDB(), QStringLiteral("/home/an=na/snips"));
        // Only the first "=" separates name and value; later ones belong to the value.
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("foo"), QString()), QStringLiteral("bar=baz"));
        // A line without "=" is an entry with an empty value, so the default "x" is not used.
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("noequals"), QStringLiteral("x")), QString());
        // Of two entries with the same name the first is the one read, here 14 and not 10.
        QCOMPARE(modSetari::Setari.EditorFontSize, 14);
        QCOMPARE(modSetari::Setari.SortType, true); // "sortType " is another name
        QCOMPARE(modSetari::Setari.AutoClipboard, true);

        // Saving changes the first entry too, so the second editorFontSize keeps its 10 and the
        // next start reads 16.
        modSetari::Setari.EditorFontSize = 16;
        modSetari::Setari.setLocatieDB(QStringLiteral("/srv/ü"));
        // Added before quit() saves the settings, which is why advSearch stands ahead of the
        // appended defaults.
        EasyPrefs::SetPrefString(QStringLiteral("advSearch"), QStringLiteral("5,6,7,8"));
        quit();
        // Existing entries keep their place and the spelling of their names: DBLOCATION stays in
        // capitals with the new path in UTF-8, while the value TRUE is rewritten as true. Lines
        // without "=" gain one, so the empty line becomes "=". "sortType =false" matches no
        // setting, so a separate sortType=true is appended.
        QCOMPARE(readFile(), QByteArray(
            "DBLOCATION=/srv/\xC3\xBC\n"
            "foo=bar=baz\n"
            "noequals=\n"
            "=\n"
            "editorFontSize=16\n"
            "editorFontSize=10\n"
            "sortType =false\n"
            "mainPos=1,2,3,4\n"
            "autoClipboard=true\n"
            "advSearch=5,6,7,8\n"
            "activeEdgeMargin=0\n"
            "autoCloseBrackets=false\n"
            "disableSyntaxHighlight=false\n"
            "editorFontName=Arial\n"
            "editorFontIndex=0\n"
            "enableActiveEdges=false\n"
            "enableGlobalHotkeys=false\n"
            "closeToTray=true\n"
            "alwaysOnTop=true\n"
            "sortType=true\n"
            "silentUpdate=true\n"
            "snipplrKeyStored=false\n"
            "infoPanelExpanded=true\n"));
    }

    // Names are compared without regard to case, so "mainpos" removes the second and the fourth
    // entry. prefNames and prefItems are parallel lists: an entry must leave both at the same
    // index, or later names would get the wrong values.
    void deletePrefRemovesEveryEntryOfTheName()
    {
        writeFile("a=1\nmainPos=1\nb=2\nMAINPOS=2\n");
        EasyPrefs::InitPrefFile();
        EasyPrefs::DeletePref(QStringLiteral("mainpos"));
        QCOMPARE(EasyPrefs::prefNames, QStringList({"a", "b"}));
        QCOMPARE(EasyPrefs::prefItems, QStringList({"1", "2"}));
    }

    // An entry that exists never yields the default, however odd its text: "abc" and the empty
    // value give 0 and false, not 77 and true. Numbers are read from the start of the text,
    // truncated toward zero and held at the limits of int. Only "true", in any letter case and
    // without blanks, counts as true.
    void typedValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number");  // with default 77
        QTest::addColumn<bool>("boolean"); // with default true
        QTest::newRow("integer") << "42" << 42 << false;
        QTest::newRow("negative") << "-7" << -7 << false;
        QTest::newRow("plus") << "+8" << 8 << false;
        QTest::newRow("trailing text") << "12px" << 12 << false;
        QTest::newRow("fraction truncates") << "3.9" << 3 << false;
        QTest::newRow("negative fraction") << "-3.9" << -3 << false;
        QTest::newRow("exponent") << "1e3" << 1000 << false;
        QTest::newRow("too large") << "99999999999" << 2147483647 << false;
        // Written as a subtraction because 2147483648 does not fit an int: its negation would have
        // a wider type and not match the int column.
        QTest::newRow("too small") << "-99999999999" << -2147483647 - 1 << false;
        QTest::newRow("no number") << "abc" << 0 << false;
        QTest::newRow("leading blank") << " 5" << 5 << false;
        QTest::newRow("sign only") << "-" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("true") << "true" << 0 << true;
        QTest::newRow("TRUE") << "TRUE" << 0 << true;
        QTest::newRow("true with blank") << "true " << 0 << false;
        QTest::newRow("yes") << "yes" << 0 << false;
        QTest::newRow("one") << "1" << 1 << false;
    }
    void typedValues()
    {
        QFETCH(QString, value);
        QFETCH(int, number);
        QFETCH(bool, boolean);
        writeFile("k=" + value.toUtf8() + "\n");
        EasyPrefs::InitPrefFile();
        // The file says "k" and the lookup "K", so each row also covers the case-insensitive
        // search.
        QCOMPARE(EasyPrefs::GetPrefNumber(QStringLiteral("K"), 77), number);
        QCOMPARE(EasyPrefs::GetPrefBoolean(QStringLiteral("K"), true), boolean);
        QCOMPARE(EasyPrefs::GetPrefNumber(QStringLiteral("missing"), 77), 77);
        QCOMPARE(EasyPrefs::GetPrefBoolean(QStringLiteral("missing"), true), true);
        QCOMPARE(EasyPrefs::GetPrefBoolean(QStringLiteral("missing"), false), false);
    }

    // Font name and key hold at most 50 bytes of UTF-8, and a character that would cross the limit
    // is dropped whole. With 48 letters the two-byte é ends exactly at 50 and stays; with 49 it
    // would end at 51, so 49 letters remain. The four-byte emoji after 48 letters would end at 52
    // and goes as well, although in UTF-16 the text has just 50 units.
    void textFieldsCutAtWholeCharacters_data()
    {
        QTest::addColumn<int>("field"); // 0 LocatieDB, 1 EditorFont, 2 SnipplrApi
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        const QString a49(49, u'a'), a48(48, u'a'), a500(500, u'a');
        QTest::newRow("font fits") << 1 << a48 + QStringLiteral("é") << a48 + QStringLiteral("é");
        QTest::newRow("font splits é") << 1 << a49 + QStringLiteral("é") << a49;
        QTest::newRow("font splits emoji") << 1 << a48 + QStringLiteral("\U0001F600") << a48;
        QTest::newRow("key too long") << 2 << QString(60, u'k') << QString(50, u'k');
        // A path cut short names another folder: kept whole.
        QTest::newRow("path 502") << 0 << a500 + QStringLiteral("/x") << a500 + QStringLiteral("/x");
        // 499 one-byte letters and the three-byte € make 502 bytes, a length at which a limit of
        // 500 would cut into the character.
        QTest::newRow("path with € at 500") << 0 << QString(499, u'p') + QStringLiteral("€") << QString(499, u'p') + QStringLiteral("€");
    }
    void textFieldsCutAtWholeCharacters()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        strucSetari s;
        switch (field) {
        case 0: s.setLocatieDB(text); QCOMPARE(s.LocatieDB(), kept); break;
        case 1: s.setEditorFont(text); QCOMPARE(s.EditorFont(), kept); break;
        case 2: s.setSnipplrApi(text); QCOMPARE(s.SnipplrApi(), kept); break;
        }
    }

    // The path must survive reading, writing and reading again. The loop stops at 600 bytes or
    // more and the final slash is removed, leaving at least 599.
    void longPathIsKeptWhole()
    {
        fw::FakeCredentialStore store;
        QByteArray path = "/";
        while (path.size() < 600)
            path += "folder-" + QByteArray::number(path.size()) + "/";
        path.chop(1);
        writeFile("dbLocation=" + path + "\n");
        start();
        QCOMPARE(modSetari::Setari.LocatieDB(), QString::fromUtf8(path));
        quit();
        QVERIFY(readFile().startsWith("dbLocation=" + path + "\n"));
        // The second start reads what quit() wrote, which shows a path shortened on either side.
        start();
        QCOMPARE(modSetari::Setari.LocatieDB(), QString::fromUtf8(path));
    }

    void windowBounds_data()
    {
        // Stored bounds are "left,top,width,height". The size is first kept between the window's
        // minimum and the available area, the minimum winning where they conflict; then the window
        // is moved to lie within a screen.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<QRect>>("screens"); // available areas; empty: 1440x900 at 0,0
        QTest::addColumn<QRect>("expected");
        const QList<QRect> one;
        const QList<QRect> two{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
        const QList<QRect> panel{QRect(0, 30, 1440, 870)};
        // Window minimum 830x600, window at 10,20 900x700 before.
        QTest::newRow("plain") << "120,80,900,768" << one << QRect(120, 80, 900, 768);
        // Nothing stored: the size stays, centred on the available area.
        QTest::newRow("missing key") << QString() << one << QRect(270, 100, 900, 700);
        // The panel takes the top 30 of 900, so the top is 30 + (870 - 700) / 2 = 115; the left is
        // (1440 - 900) / 2 = 270.
        QTest::newRow("missing key, under a panel") << QString() << panel << QRect(270, 115, 900, 700);
        // Missing fields count as 0, so the size rises to the minimum of 830x600.
        QTest::newRow("two fields") << "40,50" << one << QRect(40, 50, 830, 600);
        QTest::newRow("garbage") << "x,y,z" << one << QRect(0, 0, 830, 600);
        // Below -3000: left 300, top half the screen's height; then kept on the screen.
        QTest::newRow("off screen, too small") << "-3500,-3001,100,100" << one << QRect(300, 300, 830, 600);
        // The top is half of the desktop's 900, not of the 1400 available here: 450, which fits.
        // In the row above, 450 + 600 goes past 900, so the top moves up to 300.
        QTest::newRow("off screen, tall screen") << "-3500,-3001,100,100" << QList<QRect>{QRect(0, 0, 1440, 1400)}
                                                 << QRect(300, 450, 830, 600);
        // -3000 itself is still taken as a position and is only moved to the nearest edge, 0,0.
        QTest::newRow("exactly -3000") << "-3000,-3000,900,700" << one << QRect(0, 0, 900, 700);
        // Adding left and width would overflow an int here; the result must still fill the screen
        // from 0,0.
        QTest::newRow("largest numbers") << "2147483647,2147483647,2147483647,2147483647" << one << QRect(0, 0, 1440, 900);
        QTest::newRow("smallest numbers") << "-2147483648,-2147483648,-2147483648,-2147483648" << one
                                          << QRect(300, 300, 830, 600);
        // 1000 + 900 passes the right edge at 1440, so the left becomes 1440 - 900 = 540.
        QTest::newRow("past the right edge") << "1000,100,900,700" << one << QRect(540, 100, 900, 700);
        QTest::newRow("under a panel") << "100,0,900,700" << panel << QRect(100, 30, 900, 700);
        QTest::newRow("on the second screen") << "1600,100,900,700" << two << QRect(1600, 100, 900, 700);
        // The second screen ends at 1440 + 1920 = 3360, so the left becomes 3360 - 900 = 2460.
        QTest::newRow("mostly on the second") << "3000,100,900,700" << two << QRect(2460, 100, 900, 700);
        // A window that touches no screen comes back to the first one, at its nearest corner: 1440
        // - 900 = 540 and 900 - 700 = 200.
        QTest::newRow("on no screen") << "9000,5000,900,700" << two << QRect(540, 200, 900, 700);
        // The minimum wins over the 800x500 screen. The window cannot fit, so its top left corner
        // is kept visible.
        QTest::newRow("minimum wider than the screen") << "50,50,900,700" << QList<QRect>{QRect(0, 0, 800, 500)}
                                                       << QRect(0, 0, 830, 600);
    }
    void windowBounds()
    {
        QFETCH(QString, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        fw::FakeDesktop desktop;
        desktop.screen = QSize(1440, 900);
        desktop.available = screens;
        EasyPrefs::InitPrefFile();
        // A null text means that the entry is absent, a different case from an entry with an empty
        // value.
        if (!stored.isNull())
            EasyPrefs::SetPrefString(QStringLiteral("mainPos"), stored);
        QWidget w;
        w.setMinimumSize(830, 600);
        // The geometry before the call matters when nothing is stored: its 900x700 is the size
        // that is kept and centred.
        w.setGeometry(10, 20, 900, 700);
        // Asked for in capitals although stored as mainPos, since window entries follow the same
        // case-insensitive lookup.
        EasyPrefs::GetPrefWindow(QStringLiteral("MAINPOS"), &w);
        QCOMPARE(w.geometry(), expected);
    }

    void windowBoundsStoredAndRemoved()
    {
        EasyPrefs::InitPrefFile();
        QWidget w;
        w.setGeometry(-5, 60, 300, 200);
        EasyPrefs::SetPrefWindow(QStringLiteral("editSnip"), &w);
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("editSnip"), QString()), QStringLiteral("-5,60,300,200"));
        // A null window removes the entry instead of storing an empty one. The file of this test
        // was new, so no entry may remain.
        EasyPrefs::SetPrefWindow(QStringLiteral("editSnip"), nullptr);
        QVERIFY(EasyPrefs::prefNames.isEmpty());
    }

    // An old file keeps the key in the clear: it moves to the credential store, and the
    // entry leaves the file only once the store holds the key.
    void snipplrKeyMovesToCredentialStore_data()
    {
        QTest::addColumn<bool>("storeWorks");
        QTest::newRow("store works") << true;
        QTest::newRow("store unavailable") << false;
    }
    void snipplrKeyMovesToCredentialStore()
    {
        QFETCH(bool, storeWorks);
        fw::FakeCredentialStore store;
        // Set before start(), because the move to the store is tried while the settings load.
        store.failing = !storeWorks;
        writeFile("a=1\nSnipplrApiKey=abc123\nb=2\n");
        start();
        // The key from the file is usable in this run whether or not the store accepted it.
        QCOMPARE(modSetari::Setari.SnipplrApi(), QStringLiteral("abc123"));
        QCOMPARE(store.secrets.value(QStringLiteral("snipplrApiKey")), storeWorks ? QStringLiteral("abc123") : QString());
        modSetari::Setari.setSnipplrApi(QStringLiteral("changed"));
        quit();
        const QByteArray file = readFile();
        if (storeWorks) {
            // The first letter is left out of the search text so that both SnipplrApiKey and
            // snipplrApiKey would be found.
            QVERIFY(!file.contains("nipplrApiKey"));
            QCOMPARE(store.secrets.value(QStringLiteral("snipplrApiKey")), QStringLiteral("changed"));
        } else {
            // The old entry is kept as it was; the new key is never written in the clear.
            QVERIFY(file.startsWith("a=1\nSnipplrApiKey=abc123\nb=2\n"));
            // With the store failing, the changed key is lost at quit; that is preferred to
            // writing it to the file.
            QVERIFY(!file.contains("changed"));
        }
    }

    // A keyring still locked when the program started gives no key; unlocked by quit, it
    // must keep the key it holds unless the user set another one.
    void keyUnreadableAtStartIsKeptAtQuit_data()
    {
        QTest::addColumn<QString>("setByUser"); // null: left alone
        QTest::addColumn<QString>("expected");
        QTest::newRow("left alone") << QString() << "stored";
        QTest::newRow("set by the user") << "new key" << "new key";
    }
    void keyUnreadableAtStartIsKeptAtQuit()
    {
        QFETCH(QString, setByUser);
        QFETCH(QString, expected);
        fw::FakeCredentialStore store;
        store.secrets.insert(QStringLiteral("snipplrApiKey"), QStringLiteral("stored"));
        // The store fails during start() and works again before quit(), so the settings hold an
        // empty key that says nothing about the stored one. Saving must go by whether the user set
        // a key, not by the key being empty.
        store.failing = true;
        start();
        QCOMPARE(modSetari::Setari.SnipplrApi(), QString());
        store.failing = false;
        if (!setByUser.isNull())
            modSetari::Setari.setSnipplrApi(setByUser);
        quit();
        // The "<removed>" default tells a deleted secret from one overwritten with an empty text.
        QCOMPARE(store.secrets.value(QStringLiteral("snipplrApiKey"), QStringLiteral("<removed>")), expected);
        QVERIFY(!readFile().contains("nipplrApiKey"));
    }

    void snipplrKeyLivesOnlyInCredentialStore()
    {
        fw::FakeCredentialStore store;
        store.secrets.insert(QStringLiteral("snipplrApiKey"), QStringLiteral("stored"));
        writeFile("snipplrKeyStored=true\n");
        start();
        // Waits for the store, as start() itself does not fetch a key that the file merely notes
        // as stored.
        QCOMPARE(usedKey(), QStringLiteral("stored"));
        modSetari::Setari.setSnipplrApi(QString());
        quit();
        QVERIFY(!store.secrets.contains(QStringLiteral("snipplrApiKey"))); // empty key: entry removed
        // The marker was the only line of the file, so it keeps the first place and the other
        // defaults follow it; it is taken out of its usual position in kDefaults.
        QCOMPARE(readFile(), "snipplrKeyStored=false\n" + QByteArray(kDefaults).replace("snipplrKeyStored=false\n", ""));
    }

    // The credential store is asked only when the key is used (or a file from a version that
    // did not note whether one is stored is read); the file notes whether a key is stored, so
    // the program knows it without asking.
    void keyAskedOfTheStoreOnlyWhenUsed_data()
    {
        // A null file means none is written, which counts as a first run without a key. The store
        // is then not asked even if it holds one, unlike with an older file that has no marker.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("stored"); // the store holds "K"
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QStringList>("callsAtStart");
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("marker");
        const QStringList none;
        const QStringList read{QStringLiteral("read snipplrApiKey")};
        QTest::newRow("no file, key never used") << QByteArray() << false << false << false << none << false << "" << QByteArray("false");
        QTest::newRow("no file, key asked for") << QByteArray() << true << false << true << none << false << "" << QByteArray("false");
        QTest::newRow("stored, not used") << QByteArray("snipplrKeyStored=true\r\n") << true << false << false << none << true << "" << QByteArray("true");
        QTest::newRow("stored, used") << QByteArray("snipplrKeyStored=true\r\n") << true << false << true << none << true << "K" << QByteArray("true");
        // A locked store gives an empty key, yet HasSnipplrApi() and the marker stay true: a
        // failed read must not make the program forget that a key is stored.
        QTest::newRow("stored, store locked") << QByteArray("snipplrKeyStored=true\r\n") << true << true << true << none << true << "" << QByteArray("true");
        QTest::newRow("none stored") << QByteArray("snipplrKeyStored=false\r\n") << true << false << true << none << false << "" << QByteArray("false");
        // Without a marker the store is read during start-up, so the key is known at once and
        // using it makes no further call. Quit then writes the marker for later runs.
        QTest::newRow("older file, stored") << QByteArray("sortType=false\r\n") << true << false << true << read << true << "K" << QByteArray("true");
        QTest::newRow("older file, none") << QByteArray("sortType=false\r\n") << false << false << true << read << false << "" << QByteArray("false");
    }
    void keyAskedOfTheStoreOnlyWhenUsed()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, stored);
        QFETCH(bool, locked);
        QFETCH(bool, used);
        QFETCH(QStringList, callsAtStart);
        QFETCH(bool, hasKey);
        QFETCH(QString, key);
        QFETCH(QByteArray, marker);
        fw::FakeCredentialStore store;
        if (stored)
            store.secrets.insert(QStringLiteral("snipplrApiKey"), QStringLiteral("K"));
        store.failing = locked;
        if (!file.isNull())
            writeFile(file);
        start();
        QCOMPARE(store.calls, callsAtStart);
        QCOMPARE(modSetari::Setari.HasSnipplrApi(), hasKey);
        // The calls expected so far; the use of the key adds one only where the marker says that a
        // key is stored and start-up has not read it yet.
        QStringList calls = callsAtStart;
        if (used) {
            QCOMPARE(usedKey(), key);
            // Asked once, and only when it may hold one.
            if (callsAtStart.isEmpty() && hasKey)
                calls << QStringLiteral("read later snipplrApiKey");
            // Once the answer is in, SnipplrApi() returns the key it holds; the comparison of
            // calls below would show a second request.
            QCOMPARE(modSetari::Setari.SnipplrApi(), key);
        }
        QCOMPARE(store.calls, calls);
        quit();
        QCOMPARE(store.calls, calls); // an unchanged key is not written back
        QVERIFY2(readFile().contains("snipplrKeyStored=" + marker + "\n"), readFile().constData());
        // Whatever the row, the store ends as it began, also when it was locked or was never
        // asked.
        QCOMPARE(store.secrets.value(QStringLiteral("snipplrApiKey")), stored ? QStringLiteral("K") : QString());
    }
};

// The full application is needed, not the guiless one: the tests create QWidget objects and read
// the font list.
QTEST_MAIN(TestEasyPrefs)
#include "tst_easyprefs.moc"
