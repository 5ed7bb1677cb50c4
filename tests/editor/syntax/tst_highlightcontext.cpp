/*
 * Checks the expressions a HighlightContext derives from its settings and how it covers text with
 * them. ContextRegEx is the expression by which an enclosing context finds it; searchPattern joins
 * the expressions of its nested contexts, each in a wrapping group whose number subExpressionIndex
 * records. Because those numbers depend on the groups further left, the order in which contexts
 * are added matters throughout. The remaining slots cover the background of white space, the
 * handing down of the placeholder context, the shortcut for texts too short to hold a nested
 * match, and the listing of keywords.
 */
#include "editor/syntax/HighlightContext.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/MatchGroups.h"

#include <QtTest>

namespace {

std::u32string u32(const QString &s) { return s.toStdU32String(); }
QString q(const std::u32string &s) { return QString::fromStdU32String(s); }

QList<int> toList(const std::vector<int> &v) { return QList<int>(v.begin(), v.end()); }

// Makes a context that is found by an entry expression alone. With whitespace set it starts out
// with a whitespace context of its own, which then is the first alternative of its searchPattern.
std::shared_ptr<HighlightContext> entryContext(const QString &entry, bool whitespace = true)
{
    auto c = std::make_shared<HighlightContext>(false, whitespace);
    c->EntryRegEx = u32(entry);
    return c;
}

// Contains one capturing group; the (?: ) part is not numbered. Wrapped in a search pattern it
// therefore uses up groups 1 and 2, and the next context gets 3. A CR followed by an LF is a
// single match.
const QString kWhitespace = QStringLiteral("([ ]|\\t|\\x0A|(?:\\x0D\\x0A?))");

} // namespace

class TestHighlightContext : public QObject {
    Q_OBJECT
private slots:
    void expressions_data()
    {
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QStringList>("regexes");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("whitespace");
        QTest::addColumn<QStringList>("nested"); // EntryRegEx of nested contexts, in order
        QTest::addColumn<QString>("contextRegEx");
        QTest::addColumn<QString>("searchPattern");
        // Numbers of the wrapping groups in searchPattern, one for each nested context in the
        // order added, the whitespace context first where there is one.
        QTest::addColumn<QList<int>>("subExpressionIndex");

        QTest::newRow("keywords only") << QStringList{"if", "else"} << QStringList{} << "" << ""
                                       << false << QStringList{} << "\\b(if|else)\\b" << "" << QList<int>{};
        QTest::newRow("keywords win over expressions")
            << QStringList{"if", "else"} << QStringList{"[0-9]+"} << "" << "" << false << QStringList{}
            << "\\b(if|else)\\b" << "" << QList<int>{};
        QTest::newRow("empty keyword ignored") << QStringList{"", "x"} << QStringList{} << "" << "" << false
                                               << QStringList{} << "\\b(x)\\b" << "" << QList<int>{};
        // Expressions are joined in the order added and, unlike keywords, get no word boundaries.
        // The order can decide a match: in "0x1f" the first alternative already matches the "0".
        QTest::newRow("expressions only")
            << QStringList{} << QStringList{"[0-9]+", "0x[0-9a-f]+"} << "" << "" << false << QStringList{}
            << "([0-9]+|0x[0-9a-f]+)" << "" << QList<int>{};
        // Without a start, an entry or keywords, the context is found by what it contains:
        // ContextRegEx joins the nested expressions inside one outer group, while searchPattern
        // gives each of them a group of its own.
        QTest::newRow("nested contexts only, with the whitespace context")
            << QStringList{} << QStringList{} << "" << "" << true << QStringList{"x"}
            << "(" + kWhitespace + "|x)" << "(" + kWhitespace + ")|(x)" << QList<int>{1, 3};
        // Counting the opening parentheses of the search pattern: 1 wraps the white space and 2 is
        // its inner group, 3 wraps (a)(b) with 4 and 5 inside, so "c" is wrapped by 6.
        QTest::newRow("inner groups move the later wrapping groups")
            << QStringList{} << QStringList{} << "" << "" << true << QStringList{"(a)(b)", "c"}
            << "(" + kWhitespace + "|(a)(b)|c)" << "(" + kWhitespace + ")|((a)(b))|(c)" << QList<int>{1, 3, 6};
        // The two patterns are independent of each other: StartRegEx alone decides ContextRegEx,
        // while searchPattern still lists the whitespace context.
        QTest::newRow("start wins over entry and keywords")
            << QStringList{"if"} << QStringList{} << "/\\*" << "x" << true << QStringList{}
            << "/\\*" << "(" + kWhitespace + ")" << QList<int>{1};
        // Blanks count as a start expression; just the empty string means that there is none.
        QTest::newRow("start of blanks, untrimmed") << QStringList{} << QStringList{} << "  " << "" << false
                                                    << QStringList{} << "  " << "" << QList<int>{};
        QTest::newRow("entry wins over keywords") << QStringList{"if"} << QStringList{} << "" << "a(b)"
                                                  << false << QStringList{} << "a(b)" << "" << QList<int>{};
        QTest::newRow("nothing") << QStringList{} << QStringList{} << "" << "" << false << QStringList{}
                                 << "" << "" << QList<int>{};
    }
    void expressions()
    {
        QFETCH(QStringList, keywords);
        QFETCH(QStringList, regexes);
        QFETCH(QString, start);
        QFETCH(QString, entry);
        QFETCH(bool, whitespace);
        QFETCH(QStringList, nested);
        HighlightContext c(false, whitespace);
        for (const QString &k : keywords)
            c.addKeyword(u32(k));
        for (const QString &r : regexes)
            c.addRegEx(u32(r));
        c.StartRegEx = u32(start);
        c.EntryRegEx = u32(entry);
        for (const QString &n : nested)
            c.addSubContext(entryContext(n, false));
        // A null context must add neither an alternative to the patterns nor an entry to the
        // index.
        c.addSubContext(nullptr);
        QTEST(q(c.ContextRegEx()), "contextRegEx");
        QTEST(q(c.searchPattern()), "searchPattern");
        QTEST(toList(c.subExpressionIndex()), "subExpressionIndex");
    }

    void groupCount_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("groups");
        QTest::newRow("plain and non-capturing") << "(a)(?:b)" << 1;
        QTest::newRow("nested") << "((a)|b)" << 2;
        QTest::newRow("escaped parentheses") << "\\(a\\)" << 0;
        QTest::newRow("parenthesis in a class") << "[(]" << 0;
        // A "]" directly behind the opening bracket is an ordinary member, so the class runs to
        // the last bracket and both parentheses lie inside it.
        QTest::newRow("bracket right after [ stays in the class") << "[]()]" << 0;
        QTest::newRow("named group not counted") << "(?<n>a)" << 0;
        // The expression is \\(a). A regular expression engine sees an escaped backslash followed
        // by a real group; the counting rule sees a backslash in front of the parenthesis and
        // counts nothing.
        QTest::newRow("escaped backslash still escapes") << "\\\\(a)" << 0;
        QTest::newRow("escaped bracket opens no class") << "\\[(a)" << 1;
        // Not a valid expression, yet it has a count, because the rule reads the text and does not
        // need it to compile.
        QTest::newRow("trailing parenthesis") << "a(" << 1;
    }
    void groupCount()
    {
        // As counted, and as recorded: the nested context after the expression gets the
        // wrapping group 2 + the count, whatever the engine would number it.
        QFETCH(QString, expression);
        QFETCH(int, groups);
        QCOMPARE(syntaxMatching::countCaptureGroups(u32(expression)), groups);
        // Has no whitespace context, so the expression is wrapped by group 1 and its own groups
        // follow from 2 on. For "((a)|b)" these are 2 and 3, and "z" is wrapped by 4.
        HighlightContext c;
        c.addSubContext(entryContext(expression, false));
        c.addSubContext(entryContext(QStringLiteral("z"), false));
        QCOMPARE(toList(c.subExpressionIndex()), (QList<int>{1, 2 + groups}));
    }

    void backgroundColourReachesTheWhitespaceContext()
    {
        auto c = std::make_shared<HighlightContext>(false, true);
        c->EntryRegEx = U"a b";
        QVERIFY(!c->HasBackgroundColor());
        c->setBackgroundColor(0xEEEEEE);
        QVERIFY(c->HasBackgroundColor());
        // The covered text "a b": the space is drawn on the context's background.
        HighlightDefinition d;
        d.addContext(c);
        HighlightContext::Segments s;
        d.Highlight(U"a b", s, nullptr);
        // The entry expression matches "a b" as one piece, but the whitespace context inside
        // splits it into "a", the space and "b".
        QCOMPARE(s.size(), 3);
        QCOMPARE(s.Type(1), TextSegment::TypeSpace);
        QCOMPARE(s.BackgroundColor(1), Color(0xEEEEEE));
        QCOMPARE(s.TextColor(1), Color(0));
        // Zero stands for no background, so this takes the colour away and does not paint black.
        c->setBackgroundColor(0);
        QVERIFY(!c->HasBackgroundColor());
    }

    void placeholderContextIsGivenOnce()
    {
        auto placeholder = entryContext(QStringLiteral("<(\\w+)>"), false);
        placeholder->isPlaceholder = true;
        auto inner = std::make_shared<HighlightContext>(false, true);
        inner->addKeyword(U"k");
        auto outer = std::make_shared<HighlightContext>(false, true);
        outer->addSubContext(inner);
        outer->setPlaceholderContextDef(placeholder);
        const std::u32string pattern = outer->searchPattern();
        QCOMPARE(q(pattern), "(" + kWhitespace + ")|(\\b(k)\\b)|(<(\\w+)>)");
        // Group 1 wraps the white space with 2 inside, 3 wraps the keyword expression with the
        // group around "k" as 4, and 5 wraps the placeholder expression.
        QCOMPARE(toList(outer->subExpressionIndex()), (QList<int>{1, 3, 5}));
        // Every context of the tree ends with it, the whitespace contexts included.
        QCOMPARE(q(inner->searchPattern()), "(" + kWhitespace + ")|(<(\\w+)>)");
        QCOMPARE(outer->Contexts().front()->PlaceholderContextDef(), placeholder);

        // The first placeholder context stays: a second one replaces neither it nor its part of
        // the pattern.
        outer->setPlaceholderContextDef(entryContext(QStringLiteral("other"), false));
        QCOMPARE(outer->PlaceholderContextDef(), placeholder);
        QCOMPARE(outer->searchPattern(), pattern);

        // Contexts keeps the placeholder context and leaves out the whitespace context, in
        // whatever case it is named.
        auto named = std::make_shared<HighlightContext>();
        // Added like any other nested context; its name alone keeps it out of Contexts.
        named->Name = U"FieldWhiteSpace";
        outer->addSubContext(named);
        const auto contexts = outer->Contexts();
        QCOMPARE(contexts.size(), size_t(2));
        QCOMPARE(contexts[0], inner);
        QCOMPARE(contexts[1], placeholder);
    }

    // A context with nothing but the placeholder context inside (what the whitespace context
    // of every file's context becomes) learns from its searches which texts are too short for
    // any nested match, and covers those without a search: the segments and placeholders are
    // those of a context that searches every text, and a text as long as a match still is.
    void shortTextsSkipTheNestedSearch_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("wholeUpTo"); // coversWhole(n) after all texts, n = 0, 1, 2
        // A real placeholder stands in the middle of the blanks, so that what was learnt from the
        // short texts before it must not hide it.
        const QStringList blanks = {" ", "\t", "\r\n", "\n", "{{ab}}", " ", "\r"};
        QTest::newRow("placeholder longer than white space")
            << "\\{\\{(\\w+)\\}\\}" << blanks << QList<int>{1, 1, 1};
        // The shortest match has two characters. Texts of length 0 and 1 can be covered without a
        // search, while one of length 2 may be a match and has to be searched.
        QTest::newRow("two-character placeholder")
            << "\\r\\n" << QStringList{" ", "\r\n", "\n", "\r\n", "\t"} << QList<int>{1, 1, 0};
        QTest::newRow("one-character placeholder") << "\\t" << QStringList{" ", "\t", " "} << QList<int>{0, 0, 0};
        // The expression can match empty text anywhere, so there is no length below which the
        // search could be left out.
        QTest::newRow("placeholder that may be empty") << "x*" << blanks << QList<int>{0, 0, 0};
        // What the look-behind sees is not part of the match. The shortest match is of the form
        // "<a>", three characters, so lengths up to 2 cannot hold one.
        QTest::newRow("look-behind") << "(?<=\\s)<(\\w+)>" << QStringList{" ", "\t<a>", " ", "\r\n"} << QList<int>{1, 1, 1};
    }
    void shortTextsSkipTheNestedSearch()
    {
        QFETCH(QString, placeholder);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, wholeUpTo);
        // Builds a new context and placeholder each time, so that nothing learnt by one instance
        // can reach another.
        const auto make = [&] {
            auto p = entryContext(placeholder, false);
            p->isPlaceholder = true;
            p->HighlightColor = 0x0000FF;
            auto c = std::make_shared<HighlightContext>(false, false);
            c->EntryRegEx = HighlightContext::WhitespaceRegEx;
            c->HighlightColor = 0x112233;
            c->setPlaceholderContextDef(p);
            return c;
        };
        // Covers the text as a range inside a longer line: it stands between "x" and "y", begins
        // at offset 1, and neither neighbour belongs to it. The result is written as strings, the
        // segments first and then the placeholders.
        const auto cover = [](HighlightContext &c, const QString &text) {
            const auto shared = std::make_shared<const std::u32string>(u32(QStringLiteral("x") + text + QStringLiteral("y")));
            fw::RegEx caller;
            HighlightContext::Segments s;
            c.highlight(shared, 0, 1, int(text.size()), caller, s);
            QStringList out;
            for (int i = 0; i < s.size(); ++i)
                out << QStringLiteral("%1+%2 t%3 #%4").arg(s.Offset(i)).arg(s.Length(i)).arg(s.Type(i)).arg(s.TextColor(i), 0, 16);
            for (const auto &p : s.placeholders())
                out << QStringLiteral("placeholder %1+%2").arg(p->Offset).arg(p->Length());
            return out;
        };
        // Keeps what it learns from one text to the next. Each text is also given to a fresh
        // context that has learnt nothing yet, and its answer is the reference.
        const auto learning = make();
        for (const QString &text : texts) {
            const auto fresh = make();
            QCOMPARE(cover(*learning, text), cover(*fresh, text));
        }
        // Asked after the texts have been covered, since the knowledge comes from the searches
        // made for them.
        for (int n = 0; n < wholeUpTo.size(); ++n)
            QCOMPARE(int(learning->coversWhole(n)), wholeUpTo[n]);
    }

    void expressionIsFixedWhenAdded()
    {
        // Built when the context is added; later additions change searchPattern only.
        auto c = std::make_shared<HighlightContext>(false, false);
        c->addSubContext(entryContext(QStringLiteral("x"), false));
        auto parent = std::make_shared<HighlightContext>();
        parent->addSubContext(c);
        // Comes after the parent has taken c in: c's own searchPattern gains the "y", but the
        // parent goes on finding c by "(x)".
        c->addSubContext(entryContext(QStringLiteral("y"), false));
        QCOMPARE(q(c->ContextRegEx()), QStringLiteral("(x)"));
        QCOMPARE(q(c->searchPattern()), QStringLiteral("(x)|(y)"));
        // The outer parentheses are the parent's wrapping group, the inner ones belong to c's
        // fixed expression.
        QCOMPARE(q(parent->searchPattern()), QStringLiteral("((x))"));
    }

    void keywordsDepthFirst()
    {
        auto c = std::make_shared<HighlightContext>(false, true);
        c->addKeyword(U"b");
        c->addKeyword(U"a");
        auto nested = std::make_shared<HighlightContext>(false, true);
        nested->addKeyword(U"c");
        c->addSubContext(nested);
        // Starts with an entry already in it, to show that ListKeywords appends and does not clear
        // the list.
        std::vector<std::u32string> list{U"z"};
        c->ListKeywords(list);
        QCOMPARE(list, (std::vector<std::u32string>{U"z", U"b", U"a", U"c"}));

        HighlightDefinition d;
        d.addContext(c);
        auto other = std::make_shared<HighlightContext>(false, true);
        other->addKeyword(U"a");
        d.addContext(other);
        // The definition's list is sorted and keeps duplicates: "a" is there twice because two
        // contexts have it.
        QCOMPARE(d.Keywords(), (std::vector<std::u32string>{U"a", U"a", U"b", U"c"}));
    }
};

QTEST_GUILESS_MAIN(TestHighlightContext)
#include "tst_highlightcontext.moc"
