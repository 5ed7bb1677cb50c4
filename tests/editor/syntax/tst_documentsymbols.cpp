/*
 * Checks the symbol scan of a HighlightDefinition: which names, offsets and types it reports for a
 * text, and what happens when two scans overlap. The table-driven scan builds a definition from
 * "type=expression" strings and flattens the returned dictionary into "name@offset:type" strings
 * for comparison. The other slots add a kind between two scans, and run a long scan inside a
 * cooperative thread while the main event loop starts a second one on the same definition. Those
 * last checks spin the event loop until the thread has reached the state they need.
 */
#include "tests/support/EventLoop.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/CooperativeThread.h"

#include <QtTest>

#include <functional>

namespace {

// A thread whose body is the given function.
class BodyThread : public fw::CooperativeThread {
public:
    // Event_Run calls whatever is set here when the thread runs, so a test can give the same
    // thread a new body between two runs, but not while the old one is still waiting at a yield.
    std::function<void()> body;
    // Killed here and not left to the base class: members are destroyed before the base destructor
    // runs, so a body still waiting at a yield would go on inside a function that no longer
    // exists.
    ~BodyThread() override { Kill(); }

protected:
    void Event_Run() override { body(); }
};

// The expression takes in the keyword as well, so the dictionary keys read "fn f0" and not "f0".
std::shared_ptr<HighlightDefinition> functionSymbols()
{
    auto d = std::make_shared<HighlightDefinition>();
    auto kind = std::make_shared<SymbolsDefinition>();
    kind->Type = U"function";
    kind->EntryRegex = U"fn \\w+";
    d->addSymbol(kind);
    return d;
}

// "fn f0; fn f1; ..." with count symbols.
std::u32string manySymbols(int count)
{
    std::u32string text;
    // The running number keeps the names distinct. A repeated name would replace its earlier
    // entry, and the dictionary would hold fewer than count symbols.
    for (int i = 0; i < count; ++i)
        text += U"fn f" + QString::number(i).toStdU32String() + U"; ";
    return text;
}

} // namespace

class TestDocumentSymbols : public QObject {
    Q_OBJECT
private slots:
    void scan_data()
    {
        QTest::addColumn<QStringList>("kinds"); // type=expression, in the order declared
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // name@offset:type in dictionary order; "nil"

        const QStringList function{QStringLiteral("function=function \\w+")};
        QTest::newRow("no symbol kinds") << QStringList{} << false << "function foo()\n" << QStringList{"nil"};
        QTest::newRow("nothing matches") << function << false << "var x = 1\n" << QStringList{"nil"};
        QTest::newRow("at the start") << function << false << "function foo()\n"
                                      << QStringList{"function foo@0:function"};
        // Offsets count code points: U+00E4, U+1D49C and the blank make 3. In UTF-16 the second
        // character takes two units, which would give 4.
        QTest::newRow("after letters outside ASCII")
            << function << false << QStringLiteral("\u00e4\U0001D49C function foo")
            << QStringList{"function foo@3:function"};
        // The match takes in the two leading blanks and so begins at 0; trimming the name does not
        // move the offset to 2.
        QTest::newRow("leading spaces counted, name trimmed")
            << QStringList{"sub= *sub \\w+ *"} << false << "  sub go  \n" << QStringList{"sub go@0:sub"};
        // Names are compared without regard to case, so "SUB A" at 7 replaces "sub a" at 0 and
        // brings its own spelling and offset.
        QTest::newRow("same name again: the last one stays")
            << QStringList{"sub=sub \\w+"} << false << "sub a; SUB A; sub b\n"
            << QStringList{"SUB A@7:sub", "sub b@14:sub"};
        QTest::newRow("white space only adds nothing")
            << QStringList{"gap= +", "fn=fn \\w+"} << false << "fn a   fn b"
            << QStringList{"fn a@0:fn", "fn b@7:fn"};
        // After "ab" the expression can match empty text at 2 and 3. The scan has to step over
        // these places to reach "cd" at 4, and still come to an end.
        QTest::newRow("expression matching empty text ends")
            << QStringList{"word=\\w*"} << false << "ab  cd\n" << QStringList{"ab@0:word", "cd@4:word"};
        QTest::newRow("case ignored in a case-sensitive definition")
            << function << true << "FUNCTION Foo" << QStringList{"FUNCTION Foo@0:function"};
        QTest::newRow("first declared kind wins at one place")
            << QStringList{"a=fo\\w*", "b=foo"} << false << "foo" << QStringList{"foo@0:a"};
        QTest::newRow("inner groups of earlier kinds counted")
            << QStringList{"class=class \\w+", "def=def (\\w+)", "var=var \\w+"} << false << "def go; var x"
            << QStringList{"def go@0:def", "var x@8:var"};
        // The expression is \\(a), a literal backslash and then a real group, but the counting
        // rule takes that parenthesis for an escaped one. The group recorded for "var" is
        // therefore one too low: the match "var x" belongs to no known kind, and the scan ends
        // with what it has.
        QTest::newRow("miscounted group ends the scan")
            << QStringList{"sub=sub \\w+", "odd=\\\\(a)", "var=var \\w+"} << false << "sub s; var x"
            << QStringList{"sub s@0:sub"};
    }
    void scan()
    {
        QFETCH(QStringList, kinds);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, text);
        HighlightDefinition d;
        d.setCaseSensitive(caseSensitive);
        for (const QString &k : kinds) {
            auto kind = std::make_shared<SymbolsDefinition>();
            kind->Type = k.section(QLatin1Char('='), 0, 0).toStdU32String();
            // Takes everything behind the first "=", so the expression may contain further equals
            // signs.
            kind->EntryRegex = k.section(QLatin1Char('='), 1).toStdU32String();
            d.addSymbol(kind);
        }
        // A null kind and a scan of empty text must both be harmless to the scan that is compared
        // below.
        d.addSymbol(nullptr);
        d.ScanSymbols(U"");
        d.ScanSymbols(text.toStdU32String()); // an earlier scan leaves nothing behind
        const auto symbols = d.ScanSymbols(text.toStdU32String());
        QStringList found;
        // A scan that finds nothing returns a null pointer, not an empty dictionary.
        if (!symbols)
            found << QStringLiteral("nil");
        else
            for (const auto &entry : *symbols) {
                const auto *s = entry.value.toObject<DocumentSymbol>();
                QVERIFY(s);
                QVERIFY(entry.key == fw::Variant(s->Name));
                found << QStringLiteral("%1@%2:%3").arg(QString::fromStdU32String(s->Name)).arg(s->Offset)
                             .arg(QString::fromStdU32String(s->Type));
            }
        QTEST(found, "expected");
    }

    // The first scan runs before the second kind exists, so whatever the definition prepared for
    // it has to be renewed: "def go" gives null at first and one symbol afterwards.
    void kindAddedAfterAScanCounts()
    {
        HighlightDefinition d;
        auto sub = std::make_shared<SymbolsDefinition>();
        sub->Type = U"sub";
        sub->EntryRegex = U"sub \\w+";
        d.addSymbol(sub);
        QVERIFY(!d.ScanSymbols(U"def go"));
        auto def = std::make_shared<SymbolsDefinition>();
        def->Type = U"def";
        def->EntryRegex = U"def \\w+";
        d.addSymbol(def);
        const auto symbols = d.ScanSymbols(U"def go");
        QVERIFY(symbols && symbols->count() == 1);
        QCOMPARE(symbols->values().front().toObject<DocumentSymbol>()->Type, std::u32string(U"def"));
    }
    // A scan yields after every match; meanwhile other scans with the same definition (another
    // editor's, the caret line's on the main thread) have expression objects of their own,
    // and a scan killed half-way leaves nothing behind for the next ones.
    void scansThatMeetAtAYieldKeepApart()
    {
        const auto d = functionSymbols();
        const std::u32string longText = manySymbols(20000);
        BodyThread thread;
        thread.Priority = 1;
        // True exactly while the body is inside ScanSymbols. The probe and the later kill both use
        // it to know that they act in the middle of a scan.
        bool scanning = false;
        std::shared_ptr<fw::Dictionary> long1;
        thread.body = [&] {
            scanning = true;
            long1 = d->ScanSymbols(longText);
            scanning = false;
        };
        std::shared_ptr<fw::Dictionary> between;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (scanning && !between)
                between = d->ScanSymbols(U"fn here");
        });
        // With an interval of zero the timer fires whenever the event loop comes round, so the
        // probe gets a turn at one of the long scan's yields. Once between is set it does nothing
        // more.
        probe.start(0);
        thread.Run();
        QVERIFY(testsupport::spinUntil([&] { return thread.State() == fw::CooperativeThread::NotRunning; }, 20000));
        QVERIFY(between); // the long scan did stop at a yield
        QCOMPARE(between->count(), 1);
        QVERIFY(between->hasKey(QStringLiteral("fn here")));
        QVERIFY(long1);
        QCOMPARE(long1->count(), 20000);
        QVERIFY(long1->hasKey(QStringLiteral("fn f19999")));

        // The main loop runs while the body waits at a yield: here, in the middle of its scan.
        thread.body = [&] {
            scanning = true;
            d->ScanSymbols(longText);
            scanning = false;
        };
        thread.Run();
        QVERIFY(testsupport::spinUntil([&] { return scanning; }));
        thread.Kill();
        // Still true because the kill ended the body inside ScanSymbols, before the line that sets
        // it back.
        QVERIFY(scanning);
        const auto after = d->ScanSymbols(U"x fn a fn b");
        QVERIFY(after);
        QCOMPARE(after->count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDocumentSymbols)
#include "tst_documentsymbols.moc"
