// The error report: frames captured by exceptions, their readable lines, the report's text and
// the window that shows it. The one QApplication here is an App, so exceptions escaping a
// handler take the program's own path to the report.

#include "app/App.h"
#include "app/Database.h"
#include "app/FileText.h"
#include "app/modBazaDeDate.h"
#include "app/modErr.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/IntelliCanvas.h"
#include "framework/Exception.h"
#include "framework/Timer.h"
#include "online/ErrWin.h"

#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <memory>

// Named so the captured stack can be looked for them.
[[gnu::noinline]] void raiseFromReport(int depth, const QString &why)
{
    // The message joins both arguments, so raiseFromReport(3, "index ") throws with "index 3". The
    // caller checks the frame instead: depth must read as int32 and the const reference as a plain
    // string.
    throw fw::OutOfBoundsException(why + QString::number(depth));
}

// Outside the anonymous namespace and never inlined, so the call leaves a frame of its own with a
// class name. An ordinary function's symbol carries no return type, so the double is lost and the
// report line starts with Sub.
struct ReportThrower {
    [[gnu::noinline]] double fail(bool really, QStringList &seen) const
    {
        // Recorded before the throw, so a caller can count the failures from the list's size, as
        // exceptionInTimerIsReported does.
        seen << QStringLiteral("x");
        if (really)
            throw fw::NilObjectException(QStringLiteral("nothing"));
        return 1.5;
    }
};

namespace {

// With no window the text is empty, so a check on it fails in the ordinary way instead of going
// through a null pointer.
QString text()
{
    return ErrWin::existing() ? ErrWin::existing()->EditField1->toPlainText() : QString();
}

// Only visible windows count; one that is hidden and waiting for its deletion is not a second
// report.
int reportWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<ErrWin *>(w) && w->isVisible() ? 1 : 0;
    return n;
}

} // namespace

// QtTest runs init and cleanup around each test, and around each row of the data-driven ones.
// Every test therefore starts with a fresh temporary directory, an installed report window and no
// database left over from the test before.
class TestErrorReport : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;

private slots:
    void init()
    {
        dir.emplace();
        modErr::setReportWindow({});
        ErrWin::install();
    }
    // Runs after a failed test too. The window is deleted at once, not closed, so an
    // application-modal report cannot stay over the next test. The database is closed before its
    // shared object is dropped.
    void cleanup()
    {
        if (ErrWin::existing())
            delete ErrWin::existing();
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modErr::setReportWindow({});
    }

    // The compact form has three fields split by %: dotted name, result codes, parameter codes.
    // The digits are sizes in bytes, so (int, int, QString const&) becomes i4i4s. A const
    // reference reads like a value; only a non-const one gets a leading &.
    void frameForm_data()
    {
        QTest::addColumn<QString>("demangled");
        QTest::addColumn<QString>("form");
        QTest::newRow("member") << "GapBuffer::replace(int, int, QString const&)" << "GapBuffer.replace%%i4i4s";
        QTest::newRow("const member, by reference")
            << "CustomEditField::NextBlockChar(QString const&, int, QString&) const" << "CustomEditField.NextBlockChar%%si4&s";
        QTest::newRow("numbers") << "(anonymous namespace)::sizes(bool, double, float, unsigned int, long, short, unsigned char)"
                                 << "sizes%%bf8f4u4i8i2u1";
        // Strings of both kinds become s, a colour c and a string list A1s. Other classes are
        // written as o<name>, with dots for the double colons. A pointer to a class gets no &,
        // while the non-const Dictionary reference does.
        QTest::newRow("objects, colours, lists, std strings")
            << "Foo::bar(QWidget*, QColor, QStringList const&, std::__cxx11::basic_string<char, std::char_traits<char>, "
               "std::allocator<char> >, fw::Dictionary&)"
            << "Foo.bar%%o<QWidget>cA1ss&o<fw.Dictionary>";
        // Template functions carry their result type in the symbol, so the middle field is filled
        // here. The template arguments go from the name, and the parameters A1s for the vector and
        // s for the char pointer run together as A1ss.
        QTest::newRow("template with result") << "QList<int> fw::split<int>(std::vector<QString, std::allocator<QString> > const&, char const*)"
                                              << "fw.split%A1i4%A1ss";
        // The result type is itself two words, so the function's name cannot be taken to start
        // after the first blank.
        QTest::newRow("result of a builtin type") << "unsigned int fw::count<int>(int)" << "fw.count%u4%i4";
        // Function pointers and pointers to builtin types both shrink to a bare p, which
        // ParseParams later passes over without a word.
        QTest::newRow("pointers without a class") << "Foo::bar(void (*)(int), int*, std::function<void ()>)"
                                                  << "Foo.bar%%ppo<std.function>";
        // The braces, the lambda's number and operator() collapse into one ".lambda" part. The
        // parameter field is that of the lambda's own call; the arguments of the function around
        // it, such as the int of Foo::go(int), are dropped.
        QTest::newRow("lambda") << "winMain::winMain()::{lambda()#1}::operator()() const" << "winMain.winMain.lambda%%";
        QTest::newRow("lambda with arguments") << "Foo::go(int)::{lambda(QString const&)#2}::operator()(QString const&) const"
                                               << "Foo.go.lambda%%s";
        // In the compact form = before a name marks a setter and < opens a class name. The
        // operator's symbol is therefore cut off, leaving just "operator" as the name.
        QTest::newRow("operator markers left out") << "TextLine::operator=(TextLine const&)" << "TextLine.operator%%o<TextLine>";
        QTest::newRow("comparison operator") << "Range::operator<(Range const&) const" << "Range.operator%%o<Range>";
        QTest::newRow("cold clone") << "Foo::bar(int) [clone .cold]" << "Foo.bar%%i4";
        QTest::newRow("no parameters") << "App::run()" << "App.run%%";
        // A C symbol has no parameter list, so it gets no % fields at all; CleanMangledFunction
        // turns such a frame into an empty line.
        QTest::newRow("C symbol") << "main" << "main";
    }
    void frameForm()
    {
        QFETCH(QString, demangled);
        QFETCH(QString, form);
        QCOMPARE(fw::frameForm(demangled), form);
    }

    // Reads the compact form back into a declaration. A result field that yields a word gives
    // "Function ... as", otherwise it is a Sub. A first parameter of the class named before the
    // first dot is the object itself and is left out: replace loses its o<GapBuffer> and keeps
    // i4i4s.
    void cleanMangledFunction_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("line");
        QTest::newRow("method") << "GapBuffer.replace%%o<GapBuffer>i4i4s" << "Sub GapBuffer.replace( int32, int32, string )";
        QTest::newRow("function") << "modErr.GetSysInfo%s%" << "Function modErr.GetSysInfo() as string";
        QTest::newRow("array result") << "modErr.ParseParams%A1s%s" << "Function modErr.ParseParams( string ) as string()";
        // The object stays because its class, winMain.winMain, is not the same as the part before
        // the first dot, winMain.
        QTest::newRow("window method keeps its object")
            << "winMain.winMain.RefreshCategorii%%o<winMain.winMain>" << "Sub winMain.winMain.RefreshCategorii( winMain.winMain )";
        // Characters in front of the last name part are markers: = makes the last parameter
        // "assigns", $ makes the first "extends", * adds "paramarray" and # turns Sub into Event.
        QTest::newRow("setter") << "TextLine.=TabWidth%%o<TextLine>i4" << "Sub TextLine.TabWidth( assigns int32 )";
        QTest::newRow("extension") << "EditFieldGlobals.$DarkerColor%c%ci4"
                                   << "Function EditFieldGlobals.DarkerColor( extends color, int32 ) as color";
        QTest::newRow("byref") << "CustomEditField.NextBlockChar%i4%o<CustomEditField>si4&s"
                               << "Function CustomEditField.NextBlockChar( string, int32, byref string ) as int32";
        // With $ the first parameter is what is being extended, so it is kept even when it names
        // the module's own class, as the Foo.$bar row shows. The v code has no word and
        // disappears.
        QTest::newRow("extension keeps its class, variant dropped")
            << "MessageCenter.$unregisterForMessage%%o<MessageReceiver>v" << "Sub MessageCenter.unregisterForMessage( extends MessageReceiver )";
        QTest::newRow("extension of the module's own class") << "Foo.$bar%%o<Foo>" << "Sub Foo.bar( extends Foo )";
        QTest::newRow("handler") << "App.Event_UnhandledException%b%o<App>o<RuntimeException>"
                                 << "Function App.Event_UnhandledException( RuntimeException ) as boolean";
        QTest::newRow("event") << "winMain.winMain.#Open%%o<winMain.winMain>" << "Event winMain.winMain.Open( winMain.winMain )";
        QTest::newRow("setter of a parameter array") << "List.=*Items%%o<List>A1s" << "Sub List.Items( paramarray assigns string() )";
        // The class is compared without regard to case, FOO against Foo, and a name without a dot
        // counts as its own module.
        QTest::newRow("name without a dot") << "Foo%%o<FOO>s" << "Sub Foo( string )";
        QTest::newRow("result without a word") << "XMLRPC.Decode%v%o<XmlNode>" << "Sub XMLRPC.Decode( XmlNode )";
        // The markers have no parameter word to attach to, since v gives none, so only the bare
        // name is left.
        QTest::newRow("markers without words") << "M.$=*x%%v" << "Sub M.x()";
        QTest::newRow("two fields") << "Foo.bar%%" << "Sub Foo.bar()";
        // Both the result and the parameter field must be there, even if empty; with one % the
        // frame gives no line.
        QTest::newRow("one field") << "Foo.bar%s" << "";
        QTest::newRow("C symbol") << "main" << "";
        // These four frames are well formed but belong to the program's start and its event
        // dispatch, so they are left out of the report.
        QTest::newRow("main routine") << "main%i4%i4o<char>" << "";
        QTest::newRow("event loop") << "App.run%i4%" << "";
        QTest::newRow("application made") << "App.App%%i4o<char>" << "";
        QTest::newRow("dispatch") << "App.notify%b%o<QObject>o<QEvent>" << "";
    }
    void cleanMangledFunction()
    {
        QFETCH(QString, frame);
        QFETCH(QString, line);
        QCOMPARE(modErr::CleanMangledFunction(frame), line);
    }

    // Codes are read left to right without separators. The prefixes & and A with a digit wait for
    // the next type, so &A1s is one word, "byref string()". Integer sizes are bytes turned into
    // bits: i2 gives int16 and u1 gives uint8.
    void parseParams_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("byref array") << "&A1s" << QStringList{"byref string()"};
        // The brackets hold one comma fewer than there are dimensions: A2 gives (,) and A3 gives
        // (,,). A0 has none to take away and reads like A1.
        QTest::newRow("two dimensions") << "A2i4" << QStringList{"int32(,)"};
        QTest::newRow("three dimensions") << "A3b" << QStringList{"boolean(,,)"};
        QTest::newRow("dimension 0") << "A0c" << QStringList{"color()"};
        QTest::newRow("sizes") << "i2u2f4f8i8u1" << QStringList{"int16", "uint16", "single", "double", "int64", "uint8"};
        QTest::newRow("capitals") << "I4BSO<X.Y>" << QStringList{"int32", "boolean", "string", "X.Y"};
        // An integer whose size is not a digit still yields a word, with size 0. A float in the
        // same state yields none, as the last row shows.
        QTest::newRow("non-digit size") << "ix" << QStringList{"int0"};
        QTest::newRow("unknown codes") << "vpe<>9" << QStringList{};
        QTest::newRow("unfinished class") << "so<Gap" << QStringList{"string"};
        // The array prefix outlives a code without a word: v is passed over and the brackets go to
        // the s after it.
        QTest::newRow("array of a variant, then a string") << "A1vs" << QStringList{"string()"};
        QTest::newRow("byref at the end") << "s&" << QStringList{"string"};
        QTest::newRow("float without size") << "fxs" << QStringList{"string"};
    }
    void parseParams()
    {
        QFETCH(QString, codes);
        QFETCH(QStringList, words);
        QCOMPARE(modErr::ParseParams(codes), words);
    }

    // The stack lines of an exception made in the program's own code, innermost first.
    void capturedStackReads()
    {
        // Filled by fail through the non-const reference, which is what must show up as "byref
        // string()" in the first line.
        QStringList seen;
        try {
            ReportThrower().fail(true, seen);
            QFAIL("no exception");
        } catch (const std::exception &e) {
            const QStringList lines = modErr::CleanStack(e);
            QVERIFY(!lines.isEmpty());
            // The first line must already be the throwing method, so the frames of the exception's
            // own construction have to be gone from the top.
            QCOMPARE(lines.first(), QStringLiteral("Sub ReportThrower.fail( boolean, byref string() )"));
            // Looked for anywhere in the list, as the place of this frame depends on what lies
            // between it and the throw.
            QVERIFY2(lines.contains(QStringLiteral("Sub TestErrorReport.capturedStackReads()")), qPrintable(lines.join('\n')));
            for (const QString &line : lines) {
                QVERIFY(!line.isEmpty());
                QVERIFY2(!line.contains(QLatin1String("Exception.")) && !line.contains(QLatin1String("std.")), qPrintable(line));
            }
        }
        try {
            raiseFromReport(3, QStringLiteral("index "));
        } catch (const std::exception &e) {
            QCOMPARE(modErr::CleanStack(e).value(0), QStringLiteral("Sub raiseFromReport( int32, string )"));
        }
        // A plain standard exception carries no captured stack; the result is an empty list, not
        // an error.
        QVERIFY(modErr::CleanStack(std::runtime_error("plain")).isEmpty());
    }

    void systemBlock()
    {
        const QStringList lines = modErr::GetSysInfo().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("System Information:"));
        QVERIFY(lines[1].startsWith(QStringLiteral("Operating System: ")));
        QVERIFY(lines[1].endsWith(QLatin1Char(' ') + QSysInfo::kernelVersion()));
        // The length must exceed prefix, blank and kernel version together, so a system name has
        // to stand between them. With the 18 characters of the prefix and a kernel version of 5,
        // the line needs at least 25.
        QVERIFY(lines[1].size() > QStringLiteral("Operating System: ").size() + QSysInfo::kernelVersion().size() + 1);
        QCOMPARE(lines[2], QStringLiteral("Kolvane Version: ") + modExtra::GetAppVersion());
        QVERIFY2(QRegularExpression(QStringLiteral("^Kolvane Build Date: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(lines[3])
                     .hasMatch(),
                 qPrintable(lines[3]));
    }

    // The build date is when the program was linked: after the library holding the report's
    // code was made (a compile time of that code would come before), not after the executable.
    void buildDateIsTheLinkTime()
    {
        const QString line = modErr::GetSysInfo().split(QLatin1Char('\n')).value(3);
        const QDateTime built =
            QDateTime::fromString(line.mid(QStringLiteral("Kolvane Build Date: ").size()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(built.isValid(), qPrintable(line));
        const QDateTime library = QFileInfo(QStringLiteral(KOLVANE_APP_LIBRARY)).lastModified();
        const QDateTime executable = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
        QVERIFY(library.isValid() && executable.isValid());
        // Compared in whole seconds because the report's date has no finer part. A library written
        // at 12.9 s and a program linked in that same second, shown as 12, would otherwise look
        // out of order.
        QVERIFY2(library.toSecsSinceEpoch() <= built.toSecsSinceEpoch(),
                 qPrintable(built.toString(Qt::ISODate) + QStringLiteral(" before the library of ") + library.toString(Qt::ISODate)));
        QVERIFY2(built.toSecsSinceEpoch() <= executable.toSecsSinceEpoch(),
                 qPrintable(built.toString(Qt::ISODate) + QStringLiteral(" after the executable of ") + executable.toString(Qt::ISODate)));
    }

    // What failed is named, CR LF as LF, with the program's secrets out of sight.
    void messageNamesWhatFailed()
    {
        // The accented letter and the check mark show that a name outside ASCII reaches the
        // message unchanged.
        const QString missing = dir->filePath(QStringLiteral("caf\u00e9 \u2713.txt"));
        fw::Timer failing;
        // The timer is turned off before the read, since the read throws and nothing after it
        // would run. QTRY_VERIFY then runs the event loop in which the timer fires.
        connect(&failing, &fw::Timer::Action, this, [&] {
            failing.setMode(fw::Timer::ModeOff);
            fileText::read(missing);
        });
        failing.setPeriod(1);
        failing.setMode(fw::Timer::ModeSingle);
        QTRY_VERIFY(ErrWin::existing());
        QVERIFY2(text().contains(QStringLiteral("\nType: IOException\nMessage: Cannot read \"") + missing
                                 + QStringLiteral("\": No such file or directory\n")),
                 qPrintable(text()));

        modSetari::Setari.setSnipplrApi(QStringLiteral("k3y-of-the-user"));
        const QString dbKey = QString::fromUtf8(modBazaDeDate::databaseKey());
        // The message holds the database key, a CR LF, the service key and a lone CR. Each key
        // must come out as (hidden) and each line end as one LF, giving three lines.
        modErr::Display(QStringLiteral("General Exception"),
                        fw::UnsupportedFormatException(QStringLiteral("key ") + dbKey + QStringLiteral("\r\napi k3y-of-the-user\rend")),
                        QString());
        // Cleared before the checks: a failing check leaves the test at once, and the key would
        // otherwise stay in the shared settings for later tests.
        modSetari::Setari.setSnipplrApi(QString());
        QVERIFY2(text().contains(QStringLiteral("\nMessage: key (hidden)\napi (hidden)\nend\n")), qPrintable(text()));
        QVERIFY(!text().contains(dbKey));
        QVERIFY(!text().contains(QLatin1String("k3y-of-the-user")));
    }

    // The whole text, line by line, with the database present and missing.
    void reportLayout()
    {
        const QString sys = modErr::GetSysInfo();
        modBazaDeDate::DBInit(dir->path());
        const QString file = QDir(dir->path()).absoluteFilePath(QStringLiteral("kv2.db"));
        QVERIFY(QFile::exists(file));
        // With an empty stack text the report ends with the line end after the message.
        modErr::Display(QStringLiteral("Mod Vacuum"), fw::NilObjectException(QStringLiteral("x")), QString());
        QCOMPARE(text(), sys + QStringLiteral("\nDatabase location: ") + file
                             + QStringLiteral("\nDatabase Exists: Yes\nDatabase Writable: Yes\nDatabase Readable: Yes\n\n"
                                              "Error location: Mod Vacuum\nType: NilObjectException\nMessage: x\n"));

        // The file goes but the database object stays, so the location is still shown. For a
        // missing file the report says No twice and leaves out the Readable line.
        modBazaDeDate::DBClose();
        QVERIFY(QFile::remove(file));
        modErr::Display(QStringLiteral("General Exception"), std::runtime_error("plain"),
                        QStringLiteral("Sub A.b()\nSub C.d()"));
        QCOMPARE(text(), sys + QStringLiteral("\nDatabase location: ") + file
                             + QStringLiteral("\nDatabase Exists: No\nDatabase Writable: No\n\n"
                                              "Error location: General Exception\nType: std::runtime_error\nMessage: plain\n"
                                              "Sub A.b()\nSub C.d()"));

        // Before any database was opened the report is still made.
        modBazaDeDate::KolvaneDB.reset();
        // With the shared object gone too, the location is empty, but the three lines are still
        // there.
        QCOMPARE(modErr::GetDbInfo(), QStringLiteral("Database location: \nDatabase Exists: No\nDatabase Writable: No"));
    }

    void readOnlyDatabase()
    {
        // Permission bits do not hold root back, so the file would still count as writable.
        if (::geteuid() == 0)
            QSKIP("root may write any file");
        modBazaDeDate::DBInit(dir->path());
        const QString file = QDir(dir->path()).absoluteFilePath(QStringLiteral("kv2.db"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        // The first line, the location, is skipped; only the three answers about the file matter
        // here.
        QCOMPARE(modErr::GetDbInfo().split('\n').mid(1),
                 QStringList({"Database Exists: Yes", "Database Writable: No", "Database Readable: Yes"}));
    }

    void window()
    {
        // An IOException made without a text leaves "Message: " empty, and the stack text follows
        // on the next line.
        modErr::Display(QStringLiteral("General Exception"), fw::IOException(), QStringLiteral("first"));
        ErrWin *w = ErrWin::existing();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("We've got an error!"));
        QCOMPARE(w->size(), QSize(595, 360));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        QCOMPARE(w->CopyButton->text(), QStringLiteral("Copy to Clipboard"));
        QCOMPARE(w->btnOK->text(), QStringLiteral("Continue"));
        QCOMPARE(w->Label2->text(), QStringLiteral("Error Caught!"));
        QVERIFY(w->Label1->text().startsWith(QStringLiteral("Unfortunetly this kind of errors happen sometimes.")));
        QVERIFY(w->EditField1->isReadOnly());
        QCOMPARE(w->IntelliCanvas1->geometry(), QRect(0, 0, 595, 63));
        QCOMPARE(w->EditField1->geometry(), QRect(14, 142, 561, 164));

        // A second report: the same window, the second text only.
        modErr::Display(QStringLiteral("General Exception"), fw::IOException(), QStringLiteral("second"));
        QCOMPARE(ErrWin::existing(), w);
        QCOMPARE(reportWindows(), 1);
        QVERIFY(text().endsWith(QStringLiteral("Type: IOException\nMessage: \nsecond")));
        QVERIFY(!text().contains(QStringLiteral("first")));

        // Copy: exactly the text shown, LF line ends, again the same.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        QTest::mouseClick(w->CopyButton, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), text());
        QTest::mouseClick(w->CopyButton, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), text());
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QLatin1Char('\r')));
        QVERIFY(w->isVisible());

        // Enlarged: the text area grows both ways, the buttons keep to their corners.
        w->resize(695, 420);
        QTRY_COMPARE(w->EditField1->geometry(), QRect(14, 142, 661, 224));
        QCOMPARE(w->IntelliCanvas1->geometry(), QRect(0, 0, 695, 63));
        QCOMPARE(w->Label1->geometry(), QRect(14, 76, 661, 62));
        QCOMPARE(w->CopyButton->geometry(), QRect(20, 378, 128, 22));
        QCOMPARE(w->btnOK->geometry(), QRect(595, 378, 80, 22));
        QCOMPARE(w->Label2->pos(), QPoint(14, 14));

        // Return, with the report focused, is Continue.
        QPointer<ErrWin> guard(w);
        w->activateWindow();
        w->EditField1->setFocus();
        QTest::keyClick(w->EditField1, Qt::Key_Return);
        QTRY_VERIFY(guard.isNull());

        // The next report makes a new window.
        modErr::Display(QStringLiteral("Mod Vacuum"), fw::IOException(), QString());
        QVERIFY(ErrWin::existing() && ErrWin::existing()->isVisible());
        QTest::mouseClick(ErrWin::existing()->btnOK, Qt::LeftButton);
        QTRY_VERIFY(!ErrWin::existing());
    }

    // What a timer's handler throws is reported, and the program's other timers go on.
    void exceptionInTimerIsReported()
    {
        fw::Timer failing;
        fw::Timer ticking;
        int ticks = 0;
        QStringList fails;
        // The lambdas refer to locals of this test, and the timers are locals too, so none of them
        // can fire after it returns.
        connect(&failing, &fw::Timer::Action, this, [&] { ReportThrower().fail(true, fails); });
        connect(&ticking, &fw::Timer::Action, this, [&] { ++ticks; });
        failing.setPeriod(5);
        ticking.setPeriod(5);
        failing.setMode(fw::Timer::ModeMultiple);
        ticking.setMode(fw::Timer::ModeMultiple);
        QTRY_VERIFY(ErrWin::existing());
        // The blank line separates the database lines from the error. The line end after the fail
        // line shows that further frames follow it.
        QVERIFY2(text().contains(QStringLiteral("\n\nError location: General Exception\nType: NilObjectException\n"
                                                "Message: nothing\nSub ReportThrower.fail( boolean, byref string() )\n")),
                 qPrintable(text()));
        // Both timers go on; every failure replaces the text of the one window.
        const int before = ticks;
        const int failedBefore = int(fails.size());
        // More than two further rounds of each are needed, so 4 ticks so far means waiting for 7.
        // One last event already on its way would not be enough.
        QTRY_VERIFY(ticks > before + 2 && fails.size() > failedBefore + 2);
        QCOMPARE(reportWindows(), 1);
        failing.setMode(fw::Timer::ModeOff);
        ticking.setMode(fw::Timer::ModeOff);
    }
};

// The App is made before the test object and outlives it, as the widgets and the clipboard need a
// living application.
int main(int argc, char *argv[])
{
    App app(argc, argv);
    TestErrorReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorreport.moc"
