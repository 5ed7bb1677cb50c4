#include "framework/Exception.h"
#include "framework/RegEx.h"
#include "tests/support/RegExSearches.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

std::u32string u32(const QString &s) { return s.toStdU32String(); }
QString q(const std::u32string &s) { return QString::fromStdU32String(s); }

// "start:text" of every match, searching from `from` and then continuing.
QStringList allMatches(fw::RegEx &re, const std::u32string &text, int from)
{
    QStringList out;
    for (auto m = re.Search(text, from); m; m = re.Search()) {
        const int start = m->SubExpressionStart(0);
        const std::u32string whole = m->SubExpressionString(0);
        out << QStringLiteral("%1:%2").arg(start - from).arg(q(whole));
        // The search start lies just after the match.
        if (re.SearchStartPosition != start + int(whole.size()))
            return {QStringLiteral("bad search start %1").arg(re.SearchStartPosition)};
        if (out.size() > 100)
            break;
    }
    return out;
}

// "text@start" per sub-expression.
QStringList groups(const fw::RegExMatch &m)
{
    QStringList out;
    for (int i = 0; i < m.SubExpressionCount(); ++i)
        out << q(m.SubExpressionString(i)) + QLatin1Char('@') + QString::number(m.SubExpressionStart(i));
    return out;
}

} // namespace

class TestRegEx : public QObject {
    Q_OBJECT
private slots:
    // Every row runs on the plain text and behind a character outside the BMP, searched
    // from just after it: the offsets must shift by exactly one.
    void matchSequence_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        struct Row { const char *tag; QString pattern, text; QStringList expected; };
        const QList<Row> rows{
            {"words", QStringLiteral("\\w+"), QStringLiteral("ab  cd"),
             {QStringLiteral("0:ab"), QStringLiteral("4:cd")}},
            {"whitespace, CR LF is one match", QStringLiteral("[ ]|\\t|\\x0A|(?:\\x0D\\x0A?)"),
             QStringLiteral("a\tb  c\r\n"),
             {QStringLiteral("1:\t"), QStringLiteral("3: "), QStringLiteral("4: "), QStringLiteral("6:\r\n")}},
            {"empty matches advance", QStringLiteral("a*"), QStringLiteral("baaab"),
             {QStringLiteral("0:"), QStringLiteral("1:aaa"), QStringLiteral("4:"), QStringLiteral("5:")}},
            {"non-empty match after empty one at same place", QStringLiteral("a*|b"), QStringLiteral("b"),
             {QStringLiteral("0:"), QStringLiteral("0:b"), QStringLiteral("1:")}},
            {"first alternative wins", QStringLiteral("(ab|abc)"), QStringLiteral("abc"),
             {QStringLiteral("0:ab")}},
            {"characters beyond BMP count one", QStringLiteral("x"), QStringLiteral("\U0001F600x\U0001F600x"),
             {QStringLiteral("1:x"), QStringLiteral("3:x")}},
            {"no match", QStringLiteral("z"), QStringLiteral("abc"), {}},
            // Rests shorter than any match are not searched: the bound must not cut off one.
            {"match that fills the rest", QStringLiteral("abc|b\\w\\w"), QStringLiteral("xbxabc"),
             {QStringLiteral("1:bxa")}},
            {"match that fills the rest exactly", QStringLiteral("abc"), QStringLiteral("xabc"),
             {QStringLiteral("1:abc")}},
            {"rest shorter than the pattern", QStringLiteral("abcd"), QStringLiteral("xabc"), {}},
            {"\\K reports less than it needs", QStringLiteral("ab\\Kc"), QStringLiteral("xabc"),
             {QStringLiteral("3:c")}},
            {"look-behind before the rest", QStringLiteral("(?<=ab)cd"), QStringLiteral("abcd"),
             {QStringLiteral("2:cd")}},
        };
        for (const Row &r : rows) {
            QTest::addRow("%s", r.tag) << r.pattern << r.text << r.expected;
            QTest::addRow("%s, astral prefix", r.tag)
                << r.pattern << QStringLiteral("\U0001D11E") + r.text << r.expected;
        }
    }
    void matchSequence()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const std::u32string t = u32(text);
        const int from = QString::fromUtf8(QTest::currentDataTag()).endsWith(QLatin1String("prefix")) ? 1 : 0;
        fw::RegEx re;
        re.setSearchPattern(u32(pattern));
        QCOMPARE(allMatches(re, t, from), expected);
    }

    void subExpressions_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // text@start of each sub-expression
        QTest::newRow("second alternative: first group empty")
            << QStringLiteral("(a)|(b)") << QStringLiteral("xb")
            << QStringList{QStringLiteral("b@1"), QStringLiteral("@-1"), QStringLiteral("b@1")};
        QTest::newRow("unused last group lowers the count")
            << QStringLiteral("(a)|(b)") << QStringLiteral("xa")
            << QStringList{QStringLiteral("a@1"), QStringLiteral("a@1")};
        QTest::newRow("optional trailing group absent")
            << QStringLiteral("(a)(x)?") << QStringLiteral("a")
            << QStringList{QStringLiteral("a@0"), QStringLiteral("a@0")};
        QTest::newRow("nested groups")
            << QStringLiteral("((\\w)\\w*)\\s(\\w+)") << QStringLiteral("\U0001F600ab cd")
            << QStringList{QStringLiteral("ab cd@1"), QStringLiteral("ab@1"), QStringLiteral("a@1"),
                           QStringLiteral("cd@4")};
        QStringList many{QString(40, QLatin1Char('a')) + QStringLiteral("@0")};
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("a@%1").arg(i);
        QTest::newRow("more groups than are kept inline")
            << QStringLiteral("(a)").repeated(40) << QString(40, QLatin1Char('a')) << many;
        QTest::newRow("empty group that took part")
            << QStringLiteral("a()b") << QStringLiteral("ab")
            << QStringList{QStringLiteral("ab@0"), QStringLiteral("@1")};
        // The groups before the first that took part are not kept; those after it are, in
        // place or, when many, in a block of their own.
        QTest::newRow("later alternative, a group between unset")
            << QStringLiteral("(x)|(y)|(a)(z)?(b)") << QStringLiteral("-ab")
            << QStringList{QStringLiteral("ab@1"), QStringLiteral("@-1"), QStringLiteral("@-1"),
                           QStringLiteral("a@1"), QStringLiteral("@-1"), QStringLiteral("b@2")};
        QTest::newRow("later alternative with more groups than are kept in place")
            << QStringLiteral("(x)|(y)|(a)(b)(c)(d)(e)") << QStringLiteral("abcde")
            << QStringList{QStringLiteral("abcde@0"), QStringLiteral("@-1"), QStringLiteral("@-1"),
                           QStringLiteral("a@0"), QStringLiteral("b@1"), QStringLiteral("c@2"),
                           QStringLiteral("d@3"), QStringLiteral("e@4")};
    }
    void subExpressions()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        fw::RegEx re;
        re.setSearchPattern(u32(pattern));
        const auto m = re.Search(u32(text));
        QVERIFY(m);
        QCOMPARE(groups(*m), expected);
        for (int i = 0; i < m->SubExpressionCount(); ++i)
            QCOMPARE(m->SubExpressionLength(i), int(m->SubExpressionString(i).size()));
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, m->SubExpressionString(m->SubExpressionCount()));
        // Copies and moves keep every group, over matches kept either way.
        fw::RegExMatch copy(*m);
        QCOMPARE(groups(copy), expected);
        fw::RegEx eight;
        eight.setSearchPattern(U"(a)(b)(c)(d)(e)(f)(g)(h)");
        fw::RegExMatch many = *eight.Search(U"abcdefgh");
        many = copy;
        QCOMPARE(groups(many), expected);
        fw::RegExMatch moved(std::move(copy));
        QCOMPARE(groups(moved), expected);
        many = *eight.Search(U"abcdefgh");
        many = std::move(moved);
        QCOMPARE(groups(many), expected);
    }

    void searchStartAcrossPatternsAndFailures()
    {
        fw::RegEx re;
        const std::u32string text = U"ab cd ab";
        re.setSearchPattern(U"ab");
        QCOMPARE(re.Search(text)->SubExpressionStart(0), 0);
        QCOMPARE(re.SearchStartPosition, 2);

        // A new pattern goes on in the same text from the same place.
        re.setSearchPattern(U"CD");
        QCOMPARE(re.SearchPattern(), std::u32string(U"CD"));
        QCOMPARE(re.Search()->SubExpressionStart(0), 3);
        QCOMPARE(re.SearchStartPosition, 5);
        re.setSearchPattern(U"ab");
        QCOMPARE(re.Search()->SubExpressionStart(0), 6);

        // Nothing more: the search start stays where the failed search began.
        QVERIFY(!re.Search());
        QCOMPARE(re.SearchStartPosition, 8);
        QVERIFY(!re.Search(text, 7));
        QCOMPARE(re.SearchStartPosition, 7);

        // Set by hand, it is where the next search begins.
        re.SearchStartPosition = 1;
        QCOMPARE(re.Search()->SubExpressionStart(0), 6);
        QVERIFY(!re.Search(text, 100));
        QCOMPARE(re.Search(text, 0)->SubExpressionStart(0), 0);
    }

    void emptyMatchNotRepeatedAcrossOtherSearches()
    {
        // An empty match at the end, then a failed search with another pattern and the search
        // start put back: continuing must not find the same empty match again.
        fw::RegEx re;
        const std::u32string text = U"ab";
        re.setSearchPattern(U"x*");
        QCOMPARE(re.Search(text, 2)->SubExpressionStart(0), 2);
        re.setSearchPattern(U"z");
        QVERIFY(!re.Search(text, 2));
        re.setSearchPattern(U"x*");
        re.SearchStartPosition = 2;
        QVERIFY(!re.Search());
        // Another text starts afresh.
        QCOMPARE(re.Search(U"cd", 2)->SubExpressionStart(0), 2);
    }

    void sharedTextRestartedWhereTheLastSearchEnded()
    {
        // The highlighting restarts each search in its shared line at SearchStartPosition:
        // the empty-match rule must hold across such restarts, so the scan ends.
        fw::RegEx re;
        re.setSearchPattern(U"a*");
        auto text = std::make_shared<const std::u32string>(U"baab");
        QStringList found;
        for (auto m = re.Search(text, 0); m && found.size() < 20; m = re.Search(text, re.SearchStartPosition))
            found << QStringLiteral("%1:%2").arg(m->SubExpressionStart(0)).arg(q(m->SubExpressionString(0)));
        QCOMPARE(found, (QStringList{QStringLiteral("0:"), QStringLiteral("1:aa"), QStringLiteral("3:"),
                                     QStringLiteral("4:")}));
        // The same content in another object is the same text; other content starts afresh.
        QVERIFY(!re.Search(std::make_shared<const std::u32string>(U"baab"), 4));
        QCOMPARE(re.Search(std::make_shared<const std::u32string>(U"cdab"), 4)->SubExpressionStart(0), 4);
        // A forgotten text is let go: even the same content starts afresh.
        re.forgetText();
        const auto again = re.Search(std::make_shared<const std::u32string>(U"cdab"), 4);
        QVERIFY(again);
        QCOMPARE(again->SubExpressionStart(0), 4);
        // Matches keep their text alive; nullptr searches the empty text.
        re.setSearchPattern(U"b+");
        const auto m = re.Search(std::make_shared<const std::u32string>(U"abba"));
        QCOMPARE(q(m->SubExpressionString(0)), QStringLiteral("bb"));
        re.setSearchPattern(U"^$");
        QVERIFY(re.Search(std::shared_ptr<const std::u32string>(), 0));
    }

    void options_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("dotMatchAll");
        QTest::addColumn<QString>("expected"); // matched text, or "-" for no match
        const auto row = [](const char *tag, const QString &pattern, const QString &text, bool cs,
                            bool dotAll, const QString &expected) {
            QTest::newRow(tag) << pattern << text << cs << dotAll << expected;
        };
        row("case ignored by default", "abc", "xABC", false, false, "ABC");
        row("case sensitive", "abc", "xABC", true, false, "-");
        row("case ignored beyond ASCII", QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00c9T\u00c9"),
            false, false, QStringLiteral("\u00c9T\u00c9"));
        row("dot stops at LF", "a.b", "a\nb", false, false, "-");
        row("dot stops at CR", "a.b", "a\rb", false, false, "-");
        row("dot matches all", "a.b", "a\r\nb a\rb", false, true, "a\rb");
        row("$ before final CR", "a$", "a\r", false, false, "a");
        row("$ before final CR LF", "a$", "a\r\n", false, false, "a");
        row("$ not before inner line end", "a$", "a\r\nb", false, false, "-");
        row("keyword alternation", "\\b(if|else)\\b", "elsewhere ELSE", false, false, "ELSE");
    }
    void options()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, dotMatchAll);
        QFETCH(QString, expected);
        fw::RegEx re;
        re.setSearchPattern(u32(pattern));
        // Search once with the opposite options first: a change must take effect.
        re.Options.CaseSensitive = !caseSensitive;
        re.Options.DotMatchAll = !dotMatchAll;
        re.Search(u32(text));
        re.Options.CaseSensitive = caseSensitive;
        re.Options.DotMatchAll = dotMatchAll;
        const auto m = re.Search(u32(text));
        QCOMPARE(m ? q(m->SubExpressionString(0)) : QStringLiteral("-"), expected);
    }

    void invalidCodePointsAreSkipped()
    {
        fw::RegEx re;
        re.setSearchPattern(U"b");
        const std::u32string text{char32_t(0xD800), U'a', char32_t(0x110000), U'b'};
        const auto m = re.Search(text);
        QVERIFY(m);
        QCOMPARE(m->SubExpressionStart(0), 3);
    }

    void invalidPatternRaisesWhenSearched()
    {
        fw::RegEx re;
        re.setSearchPattern(U"ab(c");
        for (int i = 0; i < 2; ++i) { // and again on the next search
            try {
                re.Search(U"abc");
                QFAIL("no exception");
            } catch (const fw::RegExException &e) {
                QVERIFY2(e.message().contains(QLatin1String("offset 4")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QLatin1String("missing closing parenthesis")),
                         qPrintable(e.message()));
            }
        }
        re.setSearchPattern(U"ab");
        QVERIFY(re.Search(U"abc"));
    }

    // A cheaper form is what runs; one that does not compile gives way to the pattern, and the
    // pattern as written is what errors and SearchPattern name.
    void formRunsInPlaceOfThePattern()
    {
        fw::RegEx re;
        // (A form that differs, to see which one runs.)
        re.setSearchPattern(U"x", U"y");
        QCOMPARE(re.SearchPattern(), std::u32string(U"x"));
        QCOMPARE(allMatches(re, U"xy", 0), QStringList{QStringLiteral("1:y")});
        re.setSearchPattern(U"a|b", U"[ab");
        QCOMPARE(allMatches(re, U"xb", 0), QStringList{QStringLiteral("1:b")});
        re.setSearchPattern(U"ab(c", U"ab(");
        try {
            re.Search(U"abc");
            QFAIL("no exception");
        } catch (const fw::RegExException &e) {
            QVERIFY2(e.message().contains(QLatin1String("offset 4")), qPrintable(e.message()));
        }
    }

    void runawayPatternRaises()
    {
        fw::RegEx re;
        re.setSearchPattern(U"(a+)+$");
        const std::u32string text = std::u32string(5000, U'a').append(U"b");
        try {
            re.Search(text);
            QFAIL("no exception");
        } catch (const fw::RegExException &e) {
            QVERIFY2(e.message().contains(QLatin1String("limit")), qPrintable(e.message()));
        }
    }

    // Under a budget a search finds what it finds without one, as long as the budget lasts.
    // "(a+)+x" backtracks exponentially at each start position of a run of a's that no x
    // follows: every such position needs far more than the first allowance of steps and is
    // looked at alone.
    void budgetKeepsResults_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QString runs = QStringLiteral("aaaaaaaaaaaay ax aaaaaaaaaaaa bx");
        const QStringList found{QStringLiteral("14:ax")};
        QTest::newRow("ordinary pattern") << "\\w+" << "ab  cd" << QStringList{"0:ab", "4:cd"};
        QTest::newRow("empty matches") << "a*" << "baab" << QStringList{"0:", "1:aa", "3:", "4:"};
        QTest::newRow("backtracking positions passed") << "(a+)+x" << runs << found;
        QTest::newRow("leading option setting") << "(*NO_START_OPT)(a+)+x" << runs << found;
        QTest::newRow("the pattern's own callout") << "(a+)+(?C1)x" << runs << found;
        QTest::newRow("open \\Q at the end") << "(a+)+x|\\Qzz" << runs << found;
        // The probe form of this one does not compile (the comment swallows its end): the
        // whole search is rerun instead.
        QTest::newRow("trailing comment") << "(?x)(a+)+x #c" << runs << found;
        // \G stays at the search start although later positions are looked at alone.
        QTest::newRow("\\G after an expensive position") << "(a+)+x|\\Gb" << "aaaaaaaaaaaab" << QStringList{};
        QTest::newRow("\\G at the start") << "(a+)+x|\\Gb" << "baaaaaaaaaaaa" << QStringList{"0:b"};
        // Texts longer than what the engine is shown at a time: a token across that window,
        // an attempt that backtracks over thousands of characters (counted as it runs), and one
        // that runs past the window in a pattern with \G, which must not match at the
        // positions searched again.
        const QString x1000(1000, QLatin1Char('x'));
        const QString x3000(3000, QLatin1Char('x'));
        const QString dots(500, QLatin1Char('.'));
        const QString gap(50, QLatin1Char('.'));
        QTest::newRow("token across the window") << "\"[^\"]*+\"|\\w+" << "ab \"" + x1000 + "\" cd"
                                                 << QStringList{"0:ab", "3:\"" + x1000 + "\"", "1006:cd"};
        QTest::newRow("backtracking over a long text") << "^(?:[^#]|#)*?\\bdo\\b" << x3000 + " do x"
                                                       << QStringList{"0:" + x3000 + " do"};
        QTest::newRow("\\G and an attempt past the window") << "\\Gb|a[^z]*z" << "c" + gap + "b" + gap + "a" + dots + "zb"
                                                           << QStringList{"102:a" + dots + "z", "604:b"};
    }
    void budgetKeepsResults()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        fw::RegEx re;
        re.setSearchPattern(u32(pattern));
        QCOMPARE(allMatches(re, u32(text), 0), expected);
        std::int64_t left[2];
        std::int64_t reach = 0;
        for (std::int64_t &l : left) {
            fw::RegExBudget budget(10'000'000);
            fw::RegEx fresh;
            fresh.setSearchPattern(u32(pattern));
            QCOMPARE(allMatches(fresh, u32(text), 0), expected);
            QCOMPARE(fresh.matches(u32(text)), !expected.isEmpty());
            l = budget.remaining();
            reach = budget.reach();
            QVERIFY(l < 10'000'000);
        }
        QCOMPARE(left[0], left[1]); // counted, not timed
        // Budgets inside each other each pay just what one alone pays, and see as far.
        fw::RegExBudget outer(20'000'000);
        {
            fw::RegExBudget inner(10'000'000);
            fw::RegEx fresh;
            fresh.setSearchPattern(u32(pattern));
            QCOMPARE(allMatches(fresh, u32(text), 0), expected);
            QCOMPARE(fresh.matches(u32(text)), !expected.isEmpty());
            QCOMPARE(inner.remaining(), left[0]);
            QCOMPARE(inner.reach(), reach);
        }
        QCOMPARE(outer.remaining(), 10'000'000 + left[0]);
        QCOMPARE(outer.reach(), reach);
    }

    // A match the caller made without the engine leaves the budgets, the search start and the
    // searches after it just as the search that finds it; where that search would need more
    // than its first run, nothing is made and nothing paid.
    void madeMatchPaysAsTheSearch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("searchFrom");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("matchLength");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("made");
        const QString pattern = QStringLiteral("[ \t]+|[a-z]\\w*");
        const QString longRest = QStringLiteral("x;  ab") + QString(600, QLatin1Char('c'));
        for (const bool nested : {false, true}) {
            const char *budgets = nested ? " (nested budgets)" : "";
            QTest::addRow("at the start%s", budgets) << pattern << "ab  cd;" << 0 << 2 << 2 << 2 << nested << true;
            QTest::addRow("after positions that fail%s", budgets) << pattern << ";;;  cd" << 0 << 0 << 3 << 2 << nested << true;
            QTest::addRow("in a part of the text%s", budgets) << pattern << "zz;; cd;zz" << 2 << 1 << 2 << 1 << nested << true;
            QTest::addRow("empty match%s", budgets) << "a*" << "bab" << 0 << 0 << 0 << 0 << nested << true;
            QTest::addRow("long rest, at the start%s", budgets) << pattern << longRest << 0 << 2 << 2 << 2 << nested << true;
            QTest::addRow("long rest, after positions that fail%s", budgets) << pattern << longRest << 0 << 1 << 2 << 2 << nested << false;
        }
    }
    void madeMatchPaysAsTheSearch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, searchFrom);
        QFETCH(int, start);
        QFETCH(int, matchLength);
        QFETCH(bool, nested);
        QFETCH(bool, made);
        const auto shared = std::make_shared<const std::u32string>(u32(text));
        const int length = int(shared->size()) - 2 * offset;
        // What the budgets had left and how far they saw after f.
        const auto under = [&](const std::function<void()> &f) {
            std::optional<fw::RegExBudget> outer;
            if (nested)
                outer.emplace(2'000'000);
            QStringList out;
            {
                fw::RegExBudget inner(1'000'000);
                f();
                out << QString::number(inner.remaining()) << QString::number(inner.reach());
            }
            if (outer)
                out << QString::number(outer->remaining()) << QString::number(outer->reach());
            return out;
        };
        const auto describe = [](const std::optional<fw::RegExMatch> &m) {
            return m ? QStringLiteral("%1+%2").arg(m->SubExpressionStart(0)).arg(m->SubExpressionLength(0))
                     : QStringLiteral("none");
        };
        fw::RegEx searched;
        searched.setSearchPattern(u32(pattern));
        std::optional<fw::RegExMatch> found;
        const QStringList bySearch = under([&] { found = searched.Search(shared, offset, length, searchFrom); });
        QCOMPARE(describe(found), QStringLiteral("%1+%2").arg(start).arg(matchLength));

        fw::RegEx maker;
        maker.setSearchPattern(u32(pattern));
        bool passed = false;
        const QStringList byMaking = under([&] { passed = maker.passMatchAfter(shared, offset, length, searchFrom, start, matchLength); });
        QCOMPARE(passed, made);
        if (!made) {
            const QStringList untouched = nested ? QStringList{"1000000", "0", "2000000", "0"} : QStringList{"1000000", "0"};
            QCOMPARE(byMaking, untouched);
            return;
        }
        QCOMPARE(byMaking, bySearch);
        QCOMPARE(maker.SearchStartPosition, searched.SearchStartPosition);
        // The searches after it go on alike (an empty match is not found twice).
        for (int i = 0; i < 3; ++i) {
            std::optional<fw::RegExMatch> next, nextMade;
            const QStringList searchedOn = under([&] { next = searched.Search(); });
            const QStringList madeOn = under([&] { nextMade = maker.Search(); });
            QCOMPARE(describe(nextMade), describe(next));
            QCOMPARE(madeOn, searchedOn);
        }
    }

    // A search asked about some positions only answers as the whole search does for them:
    // what lies before them is seen (look-behind), a match that starts among them may run on
    // past them, and one that starts after them counts as none. Under a budget, with attempts
    // longer than what the engine is shown at a time, the answers stay the same.
    void matchStartsInAnswersForItsPositions_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("expected");
        const QString far(5000, QChar(0x00e4));
        QTest::newRow("starts inside") << "\\{[^}]*$" << "a}b{c\r\n" << 0 << 4 << true;
        QTest::newRow("starts at before") << "\\{[^}]*$" << "a}b{c\r\n" << 0 << 3 << false;
        QTest::newRow("ends past before") << "gr\u00fc\u00dfe+" << "x gr\u00fc\u00dfeeee" << 1 << 3 << true;
        QTest::newRow("look-behind before from") << "(?<=\u00e4)b" << "\u00e4b" << 1 << 2 << true;
        QTest::newRow("line end before the final CR LF") << "\\}\\s*$" << "x }  \r\n" << 2 << 3 << true;
        QTest::newRow("a brace closed later") << "\\{[^}]*+$" << "{" + far + "}x" << 0 << 1 << false;
        QTest::newRow("a brace never closed") << "\\{[^}]*+$" << "a{" + far + "\r\n" << 0 << 2 << true;
        QTest::newRow("empty match at the end") << "$" << "\u00fc\u00fc" << 2 << 3 << true;
        QTest::newRow("none there") << "\\{[^}]*+$" << "a{" + far + "\r\n" << 2 << 5000 << false;
    }
    void matchStartsInAnswersForItsPositions()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, before);
        QFETCH(bool, expected);
        fw::RegEx whole;
        whole.setSearchPattern(u32(pattern));
        const auto first = whole.Search(u32(text), from);
        QCOMPARE(first.has_value() && first->SubExpressionStart(0) < before, expected);
        fw::RegEx re;
        re.setSearchPattern(u32(pattern));
        QCOMPARE(re.matchStartsIn(u32(text), size_t(from), size_t(before)), expected);
        fw::RegExBudget budget(100'000'000);
        QCOMPARE(re.matchStartsIn(u32(text), size_t(from), size_t(before)), expected);
    }

    // An attempt that runs far is shown no more of the text than about twice what it read, so
    // the reach of a search asked about a few positions stays close to them; a search of the
    // same text from its start is shown the rest of the text.
    void matchStartsInLooksNoFurtherThanItsAttempts()
    {
        fw::RegEx re;
        re.setSearchPattern(U"\\{[^}]*+$");
        const std::u32string text = U"{" + std::u32string(10'000, U'\u00f6') + U"}" + std::u32string(200'000, U'x') + U"\r\n";
        std::int64_t reach = 0;
        {
            fw::RegExBudget budget(100'000'000);
            QVERIFY(!re.matchStartsIn(text, 0, 2048));
            reach = budget.reach();
        }
        QVERIFY2(reach > 10'000 && reach < 30'000, qPrintable(QString::number(reach)));
        fw::RegExBudget budget(100'000'000);
        QVERIFY(!re.matches(text));
        QCOMPARE(budget.reach(), std::int64_t(text.size()));
    }

    // Runs of a's that just stay under the engine's own limit at each position: one search
    // over them takes seconds without a budget. With one it stops, at the same point each time.
    void budgetStopsARunawaySearch()
    {
        fw::RegEx re;
        re.setSearchPattern(U"(a+)+$");
        std::u32string text;
        while (text.size() < 400'000)
            text.append(18, U'a').append(U" ");
        std::int64_t left[2];
        for (std::int64_t &l : left) {
            fw::RegExBudget budget(20'000'000);
            QVERIFY_THROWS_EXCEPTION(fw::RegExBudgetException, re.Search(text));
            QVERIFY(budget.spent());
            l = budget.remaining();
            // Spent stays spent.
            QVERIFY_THROWS_EXCEPTION(fw::RegExBudgetException, re.Search(U"x"));
        }
        QCOMPARE(left[0], left[1]);
        QVERIFY(re.Search(U"aa")); // no budget any more
    }

    // Steps that run over many characters: after each step back, a repeat scans the rest of a
    // run of quotes again; a back-reference compares a long capture again and again (ignoring
    // case, even the comparisons that fail run to the text's end). The engine counts such a
    // step once; the budget pays for the characters, so the search stops at its budget, at
    // the same point each time, once about that much work is done. Without the budget each of
    // these searches takes many seconds.
    void budgetPaysForCharacterRuns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::newRow("quote run behind a back-reference")
            << "(\"{3,})(?:[^\"\\r\\n]++|(?!\\g{-1})\"++)*+\\g{-1}" << QString(400'000, QLatin1Char('"')) << true;
        QTest::newRow("back-reference") << "(a+)\\1x|z" << QString(3'000, QLatin1Char('a')) << true;
        QTest::newRow("back-reference ignoring case") << "(a+)\\1x|z" << QString(3'000, QLatin1Char('a')) << false;
    }
    void budgetPaysForCharacterRuns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        const std::u32string subject = u32(text);
        // A highlighted line's budget: spent, it stops the search, at the same point each time.
        const std::int64_t steps = 4'000'000 + 32 * std::int64_t(subject.size());
        std::int64_t left[2];
        for (std::int64_t &l : left) {
            fw::RegEx re;
            re.Options.CaseSensitive = caseSensitive;
            re.setSearchPattern(u32(pattern));
            fw::RegExBudget budget(steps);
            QVERIFY_THROWS_EXCEPTION(fw::RegExBudgetException, re.Search(subject));
            l = budget.remaining();
        }
        QCOMPARE(left[0], left[1]);
    }

    // One position beyond the engine's own limit fails as it does without a budget, as a limit.
    void budgetKeepsTheEngineLimit()
    {
        fw::RegEx re;
        re.setSearchPattern(U"(a+)+$");
        fw::RegExBudget budget(std::int64_t(1) << 40);
        try {
            re.Search(std::u32string(40, U'a').append(U"b"));
            QFAIL("no exception");
        } catch (const fw::RegExBudgetException &) {
            QFAIL("the budget was not spent");
        } catch (const fw::RegExException &e) {
            QVERIFY2(e.message().contains(QLatin1String("limit")), qPrintable(e.message()));
            QCOMPARE(e.className(), QStringLiteral("RegExLimitException"));
        }
    }

    // A look-ahead for the characters a pattern can begin with, put before it as an alternative
    // of a larger pattern, changes no match and no group, with case and without (the Kelvin
    // sign is a k without case), and run as the quick form it leaves what a search is charged
    // and how far it reaches as it was, budgets running out included. Patterns that could mean
    // something else inside a larger one get none.
    void firstCharacterGuard_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("guarded");
        const auto row = [](const char *name, const char *pattern, bool cs, bool guarded) {
            QTest::newRow(name) << QString::fromUtf8(pattern) << cs << guarded;
        };
        row("digits", "\\d++(?:\\.\\d+)?", true, true);
        row("look-behind first", "(?<![\\w.'])\\d+", true, true);
        row("one character", "(?<![^ \\t])#\\w+", true, true);
        row("word without case", "\\bk\\w*", false, true);
        row("words with case", "\\b(?:kb|Kc|for)\\b", true, true);
        row("optional prefix", "(?:\\b(?:u8|[uUL]))?\"[^\"]*\"", true, true);
        row("relative reference", "(?:\\b[uU])?R\"(\\w*)\\(.*?\\)\\g{-1}\"", true, true);
        row("beyond Latin-1", "[\\x{e9}\\x{2000}-\\x{20ff}]x", true, true);
        row("one letter", "x\\w", true, false); // a letter might have been asked for without case
        row("can be empty", "a*", true, false);
        row("numbered reference", "(a)\\1", true, false);
        row("numbered group call", "(a)\\g<1>", true, false);
        row("condition", "(?(?=a)ab|cd)", true, false);
        row("recursion", "a(?R)?b", true, false);
        row("verb", "(*COMMIT)ab|cd", true, false);
        row("callout", "(?C1)ab|cd", true, false);
    }
    void firstCharacterGuard()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, guarded);
        const std::u32string expression = u32(pattern);
        const std::u32string guard = fw::RegEx::firstCharacterGuard(expression, {caseSensitive, true});
        QCOMPARE(!guard.empty(), guarded);
        if (!guarded)
            return;
        const std::u32string plain = U"(q)|(" + expression + U")|(\\s)";
        const std::u32string quick = U"(q)|" + guard + U"(" + expression + U")|(\\s)";
        const std::vector<std::u32string> texts = {
            U"for kb Kc 12.5 #x  # y a#z 0.5 .5 x1 u8\"a b\" R\"x(a)x\" uR\"(b)\" \"c\r\n",
            U"\u212Ab \u212A \u00e9x \u2001x \u00c9 k\u00e9 K12 \r\n\tq",
            std::u32string(300, U'y') + U" 7 #a \u2001x kb R\"(" + std::u32string(280, U'z') + U")\"",
        };
        fw::RegEx written;
        written.Options = {caseSensitive, true};
        written.setSearchPattern(quick);
        for (const std::u32string &text : texts) {
            fw::RegEx plainRe;
            plainRe.Options = {caseSensitive, true};
            plainRe.setSearchPattern(plain);
            QCOMPARE(allMatches(written, text, 0), allMatches(plainRe, text, 0));
            // As the quick form, from every position, without a budget and under budgets that
            // run out along the text.
            for (const std::int64_t steps : {std::int64_t(-1), std::int64_t(1) << 40, std::int64_t(40 * 16),
                                             std::int64_t(7 * 16 + 5)}) {
                QStringList made[2];
                for (int withQuick = 0; withQuick < 2; ++withQuick) {
                    fw::RegEx re;
                    re.Options = {caseSensitive, true};
                    re.setSearchPattern(plain);
                    if (withQuick)
                        re.setQuickForm(quick);
                    const auto shared = std::make_shared<const std::u32string>(text);
                    made[withQuick] = testsupport::searchesFromEveryPosition(
                        re, shared, steps, [&](fw::RegEx &r, int at) { return r.Search(shared, at); }, 3);
                }
                QCOMPARE(made[1], made[0]);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRegEx)
#include "tst_regex.moc"
