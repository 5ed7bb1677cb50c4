// The forms the combined patterns are searched in (keyword lists as trees, a shared leading
// look-around tested once) must find exactly what the patterns as written find: the same
// matches, with the same groups, in every bundled definition.

#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/MatchGroups.h"
#include "framework/RegEx.h"
#include "tests/support/RegExSearches.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// The macro has to expand to a string literal, because it is joined to the next literal when the
// file is compiled. The definition files are therefore read from the source tree, and a build run
// where that tree is absent finds none of them.
const QString kResources = QStringLiteral(KOLVANE_SOURCE_DIR "/resources");

// The result holds one element for a code point, so a character outside the basic plane, such as
// the emoji in kMarkerLines, takes one place here and two in the QString. Offsets and lengths
// below count in these elements.
std::u32string u32(const QString &s) { return s.toStdU32String(); }

// Every match of pattern in text, from the start on, with the text and place of each group.
QStringList matchesOf(const std::u32string &pattern, const std::u32string &text, bool caseSensitive)
{
    // The first Search takes the text and the calls without arguments go on from where the last
    // match ended. The cap of 100000 entries bounds a pattern that keeps matching. Two patterns
    // that both reach the cap are compared only up to there.
    fw::RegEx re;
    re.Options.CaseSensitive = caseSensitive;
    re.setSearchPattern(pattern);
    QStringList out;
    for (auto m = re.Search(text); m && out.size() < 100000; m = re.Search()) {
        QString entry;
        // The groups of a match go into one entry in number order, so two patterns compare equal
        // only when they agree on the number of groups as well as on their texts and places. A
        // form that dropped or renumbered a group would fail even if it matched the same
        // characters.
        for (int i = 0; i < m->SubExpressionCount(); ++i)
            entry += QStringLiteral("%1@%2 ").arg(QString::fromStdU32String(m->SubExpressionString(i)))
                         .arg(m->SubExpressionStart(i));
        out << entry;
    }
    return out;
}

// The words, their beginnings and longer words made from them, each between other
// characters, in several spellings, with CR LF and non-ASCII text between them.
std::u32string textAround(const std::vector<std::u32string> &words)
{
    // U+212A is the Kelvin sign, which matches k once case is ignored. It stands ahead of the
    // words so that a search without case meets it.
    std::u32string text = U"\u00e9t\u00e9 \u212a ";
    for (const std::u32string &w : words) {
        // For "if" the variants are if, i, ifx, if_, xif, IF, ifif and if followed by an accented
        // e, and each one is written twice, as in "if (if)." with CR LF after it. The near misses
        // matter as much as the word, because a form that lost a word boundary would match inside
        // ifx or xif. A word of one letter gives an empty second variant, which leaves just the
        // brackets.
        const QString word = QString::fromStdU32String(w);
        for (const QString &variant : {word, word.left(word.size() - 1), word + QLatin1Char('x'),
                                       word + QLatin1Char('_'), QLatin1Char('x') + word, word.toUpper(),
                                       word + word, word + QStringLiteral("\u00e9")})
            text += u32(variant) + U" (" + u32(variant) + U").\r\n";
    }
    return text;
}

// Walks a context and what is nested in it, depth first, and adds an entry to out for those that
// hold keywords. The entries are copies of the strings, so they can outlive the definition they
// came from.
void addKeywordContexts(const HighlightContext &c, bool caseSensitive, const QString &file,
                        QList<std::tuple<QString, std::u32string, std::u32string, std::u32string>> &out)
{
    // The order in the entry is the place for messages, the expression as written, the form
    // searched with the given case setting, and a text built from the context's own keywords.
    // bundledKeywordForms unpacks it in this order.
    if (!c.keywords().empty())
        out.append({file + QLatin1Char('/') + QString::fromStdU32String(c.Name), c.ContextRegEx(),
                    c.searchFormRegEx(caseSensitive), textAround(c.keywords())});
    // A context can be among its own nested contexts, and following that entry would recurse
    // without end.
    for (const auto &nested : c.Contexts())
        if (nested.get() != &c)
            addKeywordContexts(*nested, caseSensitive, file, out);
}

// Texts where the shapes of writtenPatterns differ: words after spaces and at line starts,
// repeated letters, brackets and bars, in several spellings, CR LF and non-ASCII.
const QStringList kPatternTexts = {
    QStringLiteral("class Foo\r\n def bar\r\nDef x CLASS Baz  cl cd\r\n"),
    QStringLiteral("hi b] i a{0}a x{0}b xa a ab bc c aa bb abb AB Ab\r\n| |a ) [ d|) d\\|\\)"),
    QStringLiteral("\u00e9t\u00e9 caf\u00e9 \u212Aa \u00c9cole a\u00e9\r\n\r\n b\rc\n"),
    QString(),
};

// Lines for the marker questions: braces, keywords, continuations, CR LF, a lone CR,
// non-ASCII text and white space the engine does not count as such.
const QStringList kMarkerLines = {
    QStringLiteral("if (x) {\r\n"), QStringLiteral("  }\r\n"), QStringLiteral("}\n"), QStringLiteral("} else {\n"),
    QStringLiteral("x = {1, 2};\n"), QStringLiteral("\t\t}"), QStringLiteral("{"), QString(), QStringLiteral("\r\n"),
    QStringLiteral("int x = 1;\r\n"), QStringLiteral("caf\u00e9 {\r\n"), QStringLiteral("\u00e9}\n"),
    QStringLiteral("\u3000}\n"), QStringLiteral("\U0001F600 {\r"), QStringLiteral("def f(x):\r\n"),
    QStringLiteral("a = 1 # b:\n"), QStringLiteral("a \\\r\n"), QStringLiteral("a \\ b\n"), QStringLiteral("end\n"),
    QStringLiteral("END if\n"), QStringLiteral("  else:\n"), QStringLiteral("Sub Main()\r\n"), QStringLiteral("x = a _\r\n"),
    QStringLiteral("If x Then\n"), QStringLiteral("  begin\n"), QStringLiteral("BEGIN\n"), QStringLiteral("  )\n"),
    QStringLiteral("/* { */\n"), QStringLiteral("{ }"), QStringLiteral("x{0}y:\n"), QStringLiteral("\u212a}\n"),
    QStringLiteral("  fi\n"), QStringLiteral("  do |x|\n"), QStringLiteral("xy\n"), QStringLiteral("x{y;\r\n"),
    QStringLiteral("#Region a\n"), QStringLiteral("abcdefg}"), QStringLiteral("int a = 0; int b = 1; }\r\n"),
    QStringLiteral("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t{\r\n"), QStringLiteral("0123456789abcdef:"), QStringLiteral("\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc }\r\n"),
};

// Whether the first marker of markers matches text, searched as the questions search it.
bool searchFinds(const fw::Dictionary &markers, const std::u32string &text)
{
    // Without a marker the answer is no, which is what the questions have to give for a definition
    // that leaves the marker out. Searching with an unset pattern would not test that.
    if (markers.count() == 0)
        return false;
    // Only the first key is used, and a new search object is made for the call, so no state is
    // carried from one line to the next. The options stay at their defaults.
    fw::RegEx re;
    re.setSearchPattern(markers.key(0).toString().toStdU32String());
    return re.matches(text);
}

} // namespace

// The tests put two ways to the same result side by side: a cheaper one and the plain search it
// stands for. Results are mostly turned into strings first, so that one comparison covers matches,
// groups and, where a budget is in force, what was charged and how far the search reached.
// Counters such as skipped, trees, hoisted and made fail a test whose loops ran without meeting
// the case they are there for.
class TestSearchForms : public QObject {
    Q_OBJECT
private slots:
    // An empty tree column means that no tree may be made for the list. The expected text is
    // compared literally, so it also fixes the order of the branches and where the optional parts
    // sit.
    void wordTree_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("tree");
        // All three words share i, after which the tree parts into f and nt. Since int is a word
        // as well as the beginning of interface, the rest, erface, becomes an optional group.
        QTest::newRow("shared beginnings") << QStringList{"interface", "int", "if"} << "i(?:f|nt(?:erface)?)";
        QTest::newRow("one word") << QStringList{"while"} << "while";
        QTest::newRow("duplicates and order") << QStringList{"do", "double", "do"} << "do(?:uble)?";
        // The underscore sorts before the lower-case letters, which puts _await ahead of nst and
        // _cast ahead of expr. The word const ends where the last group begins, hence the question
        // mark.
        QTest::newRow("word inside a longer one") << QStringList{"const", "constexpr", "const_cast", "co_await"}
                                                  << "co(?:_await|nst(?:_cast|expr)?)";
        // One word with a character that means something in an expression is enough to refuse the
        // whole list, although int alone would make a tree. The next row does the same with a
        // letter outside ASCII.
        QTest::newRow("not a plain word") << QStringList{"int", "a+b"} << "";
        QTest::newRow("non-ASCII letter") << QStringList{"caf\u00e9"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }
    // Checks the text of the tree first and then what it finds. The second check would still hold
    // for a tree of another shape, so the first is what pins the shape.
    void wordTree()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, tree);
        std::vector<std::u32string> list;
        for (const QString &w : words)
            list.push_back(u32(w));
        const std::u32string made = syntaxMatching::wordTree(list);
        QCOMPARE(QString::fromStdU32String(made), tree);
        if (made.empty())
            return;
        // Both patterns have one group and a boundary at either end, so the order of the words
        // does not change the match. On double, the list do|double tries do, fails at the closing
        // boundary and goes on to the longer word, while the tree do(?:uble)? takes the longer one
        // at once. Without the closing boundary the two would differ.
        const std::u32string plain = U"\\b(" + u32(words.join(QLatin1Char('|'))) + U")\\b";
        const std::u32string text = textAround(list);
        QCOMPARE(matchesOf(U"\\b(" + made + U")\\b", text, true), matchesOf(plain, text, true));
    }

    // The hoisted column says whether alternationWithSharedStart gives a form at all; an empty
    // result means it refuses. Rows that expect a form are also searched over the text.
    void sharedStart_data()
    {
        QTest::addColumn<QStringList>("expressions");
        QTest::addColumn<bool>("hoisted");
        QTest::addColumn<QString>("text");
        const QString code = QStringLiteral("class A : B {\r\nstruct  C\r\n#define D 1\r\n(x) [y] )z ]w \u00e9v av");
        QTest::newRow("look-behind") << QStringList{"(?<= )(?<=class )\\w+", "(?<= )(?<=struct )(\\w+)", "(?<= )\\w"}
                                     << true << code;
        // The closing parenthesis inside the character class does not end the look-behind, and the
        // escaped bracket does not end the class. A scan that missed either would cut the shared
        // part too early.
        QTest::newRow("negative, with a class holding brackets")
            << QStringList{"(?<![)\\]])[a-z]", "(?<![)\\]])([#(])"} << true << code;
        QTest::newRow("look-ahead and escapes") << QStringList{"(?=\\()\\(\\w", "(?=\\()(\\()"} << true << code;
        // A closing bracket that comes first in a class is an ordinary member, so this class holds
        // ] and x and ends at the second bracket.
        QTest::newRow("class opened by ]") << QStringList{"(?<=[]x])\\w", "(?<=[]x])(.)"} << true << code;
        QTest::newRow("other starts") << QStringList{"(?<= )a", "(?<=\t)b"} << false << code;
        // The shared part captures. Written out, the pattern has that group once in each
        // expression; tested once in front, it would be there a single time and the groups after
        // it would move to other numbers.
        QTest::newRow("group inside") << QStringList{"(?<=(c))l", "(?<=(c))l"} << false << code;
        QTest::newRow("no look-around") << QStringList{"class", "class"} << false << code;
        QTest::newRow("quoted") << QStringList{"(?<=\\Q)\\E)a", "(?<=\\Q)\\E)b"} << false << code;
    }
    // Builds the written alternation and the hoisted form from the same list, so that the two can
    // differ only in how the look-around is placed.
    void sharedStart()
    {
        QFETCH(QStringList, expressions);
        QFETCH(bool, hoisted);
        QFETCH(QString, text);
        std::vector<std::u32string> list;
        std::u32string written;
        std::vector<int> wrapping;
        int groups = 0;
        for (const QString &e : expressions) {
            // The expression's own groups are added to the count only after it has been appended,
            // so that the append sees the groups of the expressions before it and not its own.
            // Swapping the two steps would shift the numbering for the rest of the alternation.
            list.push_back(u32(e));
            syntaxMatching::appendAlternative(written, wrapping, groups, list.back());
            groups += syntaxMatching::countCaptureGroups(list.back());
        }
        const std::u32string form = syntaxMatching::alternationWithSharedStart(list);
        QCOMPARE(!form.empty(), hoisted);
        if (!form.empty())
            QCOMPARE(matchesOf(form, u32(text), false), matchesOf(written, u32(text), false));
    }

    // Written alternations of the shapes a definition's symbol kinds can take, the hoisted
    // form (when there is one) searched against the pattern as written over texts where the
    // shapes differ, with case and without.
    void writtenPatterns_data()
    {
        QTest::addColumn<QStringList>("expressions");
        QTest::addColumn<bool>("hoisted");
        // The lambda gives the braced lists a parameter type to turn into; streamed straight into
        // newRow they would need QStringList spelled out in each row.
        const auto row = [](const char *name, QStringList expressions, bool hoisted) {
            QTest::newRow(name) << expressions << hoisted;
        };
        // The bar is at the top level, so the look-behind belongs to def alone and ^class may
        // match with nothing before it. Hoisted, it would also bind the second branch, and "class
        // Foo" at the start of the first text would be lost.
        row("top-level alternative after the look-around", {"(?<= )def \\w+|^class \\w+", "(?<= )x"}, false);
        row("top-level alternative in a later expression", {"(?<= )a", "(?<= )b|c"}, false);
        // The empty branch matches at any position, with or without a blank before it. A
        // look-behind in front of the whole alternation would take those matches away.
        row("top-level empty alternative", {"(?<= )a|", "(?<= )b"}, false);
        // Here the bars are inside groups that follow the look-behind, so it holds for all their
        // branches and can be tested once in front. This is the counterpart of the refused rows
        // above.
        row("nested alternatives", {"(?<= )(?:def|class) \\w+", "(?<= )(a|b)c", "(?<= )(?:|a)b"}, true);
        row("alternatives inside the look-around", {"(?<=^|\\s)def \\w+", "(?<=^|\\s)(class) \\w+"}, true);
        row("look-arounds further in", {"(?<= )(?=d)\\w+", "(?<= )c(?!l)\\w", "(?<= )\\w(?<=b)"}, true);
        row("anchors", {"(?<!\\w)^\\w+", "(?<!\\w)\\w+$", "(?<!\\w)\\b\\w\\B"}, true);
        row("case options", {"(?<= )(?i)CLASS \\w+", "(?<= )(?-i)Def", "(?<= )(?i:A)b"}, true);
        // References by number or name find the same text only if the form leaves the groups
        // numbered as they are in the written alternation.
        row("back-references after the look-around", {"(?<= )(\\w)\\1", "(?<= )(a)b\\2", "(?<= )(?<n>\\w)\\k<n>"}, true);
        row("back-reference in the look-around", {"(?=\\1)a", "(?=\\1)b"}, false);
        row("match reset in the look-around", {"(?=\\K)a", "(?=\\K)b"}, false);
        row("empty after the look-around", {"(?<= )", "(?<= )a"}, true);
        // Repeated zero times, the look-behind asks for nothing, and a can match after any
        // character. Taking the bare look-behind to the front without its quantifier would
        // suddenly demand an x. The optional one in the next row is refused on the same ground.
        row("quantified look-around", {"(?<=x){0}a", "(?<=x){0}b"}, false);
        row("optional look-around", {"(?<=x)?a", "(?<=x)?b"}, false);
        // Alone this expression is unbalanced, but inside the parentheses an alternative is
        // wrapped in it reads as two groups with a bar between them. The second, b, is then
        // outside the look-behind, as with a bar at the top level.
        row("parentheses closed across expressions", {"(?<= )a)|(b", "(?<= )c"}, false);
        // None of these bars and parentheses is syntax: they are quoted, members of a class,
        // escaped, or part of a comment, which ends at its first closing parenthesis. Counting one
        // of them would make the expression look split or unbalanced and lose a valid form.
        row("| and ) quoted, in a class or escaped",
            {"(?<= )\\Q|)\\Ea", "(?<= )[|)]b", "(?<= )[]|]c", "(?<= )d\\|\\)", "(?<= )a(?#(|)b"}, true);
        // A quote without its end runs on through whatever is appended after it, so the
        // parentheses and bars of the joined pattern would become plain text.
        row("quote open at the end", {"(?<= )\\Qa", "(?<= )b"}, false);
        // The control escape takes the next character as its operand, whatever it is, so the
        // parentheses here open and close nothing.
        row("control escape taking a parenthesis", {"(?<= )\\c(|\\c)", "(?<= )a"}, false);
        // With the x option the hash starts a comment up to the line feed, and the opening bracket
        // is part of it. The bar is then a real alternative at the top level, while a scan unaware
        // of the option would see a class holding a line feed, a bar and b.
        row("x option with a comment", {"(?<= )(?x) a # [\n|b]", "(?<= )c"}, false);
        row("verb", {"(?<= )a(*SKIP)b", "(?<= )a"}, false);
        // A recursion runs the whole pattern again from inside, so it depends on everything around
        // the expression and not just on its own text. The group call in the next row likewise
        // depends on what its number refers to in the joined pattern.
        row("recursion", {"(?<= )a(?R)?b", "(?<= )c"}, false);
        row("group call", {"(?<= )(a)\\g<1>", "(?<= )c"}, false);
        row("different look-arounds", {"(?<= )a", "(?<=\t)b"}, false);
    }
    void writtenPatterns()
    {
        QFETCH(QStringList, expressions);
        QFETCH(bool, hoisted);
        std::vector<std::u32string> list;
        std::u32string written;
        std::vector<int> wrapping;
        int groups = 0;
        for (const QString &e : expressions) {
            list.push_back(u32(e));
            syntaxMatching::appendAlternative(written, wrapping, groups, list.back());
            groups += syntaxMatching::countCaptureGroups(list.back());
        }
        const std::u32string form = syntaxMatching::alternationWithSharedStart(list);
        QCOMPARE(!form.empty(), hoisted);
        // A refused row ends here without its pattern being searched, so such a row may hold an
        // expression the engine would not accept.
        if (form.empty())
            return;
        for (const QString &text : kPatternTexts)
            for (const bool caseSensitive : {false, true})
                QCOMPARE(matchesOf(form, u32(text), caseSensitive), matchesOf(written, u32(text), caseSensitive));
    }

    // A context's nested expressions joined in their forms (keyword trees): only while every
    // expression keeps what it sets inside its own group. An option that leaks out of one would
    // search the words after it without case, where a tree and the list part ("k" also matches
    // the Kelvin sign, which is no word character).
    void joinedForms_data()
    {
        QTest::addColumn<QStringList>("expressions"); // "keywords:" + words makes a keyword context
        QTest::addColumn<bool>("formed");
        // Wrapped in its own group, an option set in the middle of an expression ends with that
        // group, so the keywords after it are still searched with case. In the next row the quoted
        // parenthesis closes nothing and the bar stays inside the group.
        QTest::newRow("apart") << QStringList{"x(?i)y", "keywords:k kk kb", "(a|b)c"} << true;
        QTest::newRow("alternatives inside") << QStringList{"x|(?i)y", "keywords:k kk kb", "a|\\Q)\\E"} << true;
        // Wrapped in parentheses this becomes (x)(?i)(y). The option then stands outside both
        // groups and holds for the rest of the alternation, keywords included.
        QTest::newRow("option leaking") << QStringList{"x)(?i)(y", "keywords:k kk kb"} << false;
        QTest::newRow("alternative leaking") << QStringList{"x)|(?i)(y", "keywords:k kk kb"} << false;
    }
    // The same nested contexts are put into a context and into a definition, because both join
    // them and both have to refuse or make a form in the same cases.
    void joinedForms()
    {
        QFETCH(QStringList, expressions);
        QFETCH(bool, formed);
        HighlightContext context(true);
        HighlightDefinition definition;
        definition.setCaseSensitive(true);
        for (const QString &e : expressions) {
            auto nested = std::make_shared<HighlightContext>(true);
            // The prefix is 9 characters long, and what follows is split at blanks into keywords.
            // Any other entry becomes the expression of a plain nested context.
            if (e.startsWith(QLatin1String("keywords:"))) {
                for (const QString &w : e.mid(9).split(QLatin1Char(' ')))
                    nested->addKeyword(u32(w));
            } else {
                nested->EntryRegEx = u32(e);
            }
            context.addSubContext(nested);
            definition.addContext(nested);
        }
        QCOMPARE(!context.searchForm().empty(), formed);
        QCOMPARE(!definition.searchForm().empty(), formed);
        const std::u32string text = U"x\u212Ak x\u212Ab xk y kb \u00e9k\r\nk";
        for (const auto &[pattern, form] : {std::pair{context.searchPattern(), context.searchForm()},
                                            std::pair{definition.searchPattern(), definition.searchForm()}}) {
            if (!form.empty())
                QCOMPARE(matchesOf(form, text, true), matchesOf(pattern, text, true));
        }
        // What a tree would have found where the option leaks: not the same.
        if (!formed) {
            // Shows that the refusal is needed. At the Kelvin sign followed by k, the list k|kk|kb
            // takes its first word and stops after one character, while k(?:b|k)? goes on greedily
            // and takes both.
            std::u32string tree;
            for (const auto &[pattern, form] : {std::pair{context.searchPattern(), context.searchForm()}}) {
                tree = pattern;
                const size_t at = tree.find(U"k|kk|kb");
                // The list k|kk|kb is 7 characters long and is looked for literally, in the order
                // the keywords were added. Should the written form of a keyword list change, this
                // check fails here instead of replacing some other text.
                QVERIFY(at != std::u32string::npos);
                tree.replace(at, 7, U"k(?:b|k)?");
                QVERIFY(matchesOf(tree, text, true) != matchesOf(pattern, text, true));
            }
        }
    }

    // A character every match of a marker holds, by a plain scan of the expression: only
    // where it is sure, and never one that a match could lack.
    void requiredCharacter_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("required"); // empty: none proven
        QTest::newRow("brace then a class") << "\\{[^}]*+$" << "{";
        QTest::newRow("brace after blanks") << "^\\s*\\}" << "}";
        QTest::newRow("backslash") << "\\\\[ \\t]*[\\r\\n]*$" << "\\";
        QTest::newRow("colon after a class") << "^[^#]*:[ \\t]*(?:#[^\\r\\n]*)?[\\r\\n]*$" << ":";
        QTest::newRow("underscore, no letter") << "[ \\t]_[ \\t]*$" << "_";
        // A letter proves little where case may be ignored, since B also matches b; the scan
        // passes over it and takes the brace that follows.
        QTest::newRow("letters are not taken") << "B\\}" << "}";
        QTest::newRow("non-ASCII before") << "\u00e9}" << "}";
        QTest::newRow("repeated at least once") << "\\{+y" << "{";
        QTest::newRow("after a counted repeat") << "a{2}:" << ":";
        QTest::newRow("after a counted class") << "\\d{2,3}-" << "-";
        QTest::newRow("after a match reset") << "\\K\\}" << "}";
        QTest::newRow("after an option") << "(?i)\\}" << "}";
        // The line "end" matches without a brace, so a character that occurs only inside a group
        // cannot be relied on.
        QTest::newRow("only inside a group") << "^\\s*(?:end|\\})" << "";
        QTest::newRow("alternatives") << "\\}|end" << "";
        QTest::newRow("optional") << "x\\{?y" << "";
        QTest::newRow("optional, possessive") << "x\\{?+y" << "";
        QTest::newRow("any number") << "\\{*y" << "";
        QTest::newRow("none counted") << "\\{{0}y" << "";
        // Any match of this one does hold a brace, yet nothing is reported. An empty answer means
        // only that the scan proves nothing, and costs a search that could have been skipped; a
        // wrong character would lose matches.
        QTest::newRow("counted") << "\\{{1,2}y" << "";
        QTest::newRow("literal braces") << "a{x}:" << "";
        QTest::newRow("in a class") << "[{]x" << "";
        QTest::newRow("in a look-behind") << "(?<=\\{)x" << "";
        // Characters given by code are not decoded, even where the code stands for a brace. The
        // rows down to the last one cover further constructs for which the scan gives up rather
        // than reading on.
        QTest::newRow("code") << "\\x7B" << "";
        QTest::newRow("code in braces") << "\\x{7B}:" << "";
        QTest::newRow("named character") << "\\N{U+7B}" << "";
        QTest::newRow("quote") << "\\Q{\\E" << "";
        QTest::newRow("control escape") << "\\c}" << "";
        QTest::newRow("back-reference") << "(a)\\1;" << "";
        QTest::newRow("extended") << "(?x) \\} # c" << "";
        QTest::newRow("verb") << "(*UTF)\\}" << "";
        QTest::newRow("comment") << "(?#{)x" << "";
        QTest::newRow("unbalanced") << "ab(c}" << "";
    }
    void requiredCharacter()
    {
        QFETCH(QString, expression);
        QFETCH(QString, required);
        // A zero character stands for nothing proven, which the table writes as an empty string.
        const char32_t c = syntaxMatching::requiredCharacter(u32(expression));
        QCOMPARE(c ? QString::fromStdU32String(std::u32string(1, c)) : QString(), required);
        if (!c)
            return;
        // Every line it matches holds it.
        fw::RegEx re;
        re.setSearchPattern(u32(expression));
        // The line "12-" is there for the row with counted digits, as kMarkerLines has no line
        // with a hyphen and that row would otherwise match nothing.
        for (const QString &line : kMarkerLines + QStringList{QStringLiteral("x{y"), QStringLiteral("xy"), QStringLiteral("12-")})
            if (re.matches(u32(line)))
                QVERIFY2(line.toStdU32String().find(c) != std::u32string::npos, qPrintable(line));
    }

    // The marker questions skip a line that lacks a character the marker needs, without a
    // search: their answers are the search's on every line, for every bundled file's markers
    // and for markers a scan cannot see through.
    void markerAnswersAsTheSearch()
    {
        std::vector<std::shared_ptr<HighlightDefinition>> definitions;
        for (const QString &file : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name)) {
            auto d = std::make_shared<HighlightDefinition>();
            QVERIFY2(d->LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)), qPrintable(file));
            definitions.push_back(d);
        }
        // Three definitions made by hand, with the markers in the order block start, block end,
        // line continuation. The first has a brace in an alternative, a code and a class, from
        // which the scan proves nothing, so its lines all have to be searched.
        for (const QStringList &markers : {QStringList{"\\}|end", "\\x7D", "[}]"}, QStringList{"x\\{?y", "\\{*", "a{0}:"},
                                            QStringList{"(?i)\\{", "\\K\\}", "\\\\"}}) {
            auto d = std::make_shared<HighlightDefinition>();
            // The value of a start marker is the indent that IsBlockStart answers with, and 0 is
            // the answer for no match, so it must be something other than 0 here. The end marker
            // needs no number because IsBlockEnd answers yes or no.
            d->blockStartDef.setValue(markers[0], 1.0);
            d->blockEndDef.setValue(markers[1], fw::Variant());
            d->lineContinuationDef.setValue(markers[2], 1.0);
            definitions.push_back(d);
        }
        int skipped = 0;
        for (const auto &d : definitions) {
            // Pairs each marker table with the question that reads it, so one loop can check all
            // three. The two questions that answer with a number are reduced to whether it differs
            // from 0, which is all searchFinds can be compared with.
            const std::pair<const fw::Dictionary *, std::function<bool(const std::u32string &)>> questions[] = {
                {&d->blockStartDef, [&](const std::u32string &t) { return d->IsBlockStart(t) != 0; }},
                {&d->blockEndDef, [&](const std::u32string &t) { return d->IsBlockEnd(t); }},
                {&d->lineContinuationDef, [&](const std::u32string &t) { return d->IsLineContinuation(t) != 0; }},
            };
            for (const auto &[markers, ask] : questions) {
                const char32_t needed = markers->count() ? syntaxMatching::requiredCharacter(
                                                               markers->key(0).toString().toStdU32String())
                                                         : 0;
                for (const QString &line : kMarkerLines) {
                    const std::u32string text = u32(line);
                    const QString where = QString::fromStdU32String(d->Name) + QLatin1Char(' ')
                        + (markers->count() ? markers->key(0).toString() : QString()) + QStringLiteral(" on ") + line;
                    // The budget charges the searches made while it exists. It is read right after
                    // the question and ended before searchFinds runs, so that the comparison
                    // search is not counted as the question's own.
                    std::optional<fw::RegExBudget> budget(std::in_place, 1'000'000'000);
                    const bool answer = ask(text);
                    const std::int64_t left = budget->remaining();
                    budget.reset();
                    QVERIFY2(answer == searchFinds(*markers, text), qPrintable(where));
                    // A line without the character costs no search; one with it is searched.
                    const bool lacks = needed && text.find(needed) == std::u32string::npos;
                    skipped += lacks;
                    // An untouched budget is the proof that no search ran, since the answer alone
                    // would be the same either way. Where a search is due, the charge is checked
                    // only for texts of at least 8 characters; for shorter ones the answer has to
                    // do.
                    if (lacks)
                        QVERIFY2(left == 1'000'000'000, qPrintable(where));
                    else if (markers->count() && text.size() >= 8)
                        QVERIFY2(left < 1'000'000'000, qPrintable(where));
                }
            }
        }
        QVERIFY(skipped > 0);

        // Both block questions asked together read the line once: the same answers, also
        // where the characters sit at the ends of the steps of that read.
        QStringList lines = kMarkerLines;
        // Puts each mark at each place in lines of up to 37 characters, once alone and once with a
        // closing brace behind. Length 3, place 1 and an opening brace give a blank, the brace and
        // a blank, then the same with } at the end. A length of 0 adds nothing.
        for (int length = 0; length <= 37; ++length)
            for (int at = 0; at < length; ++at)
                for (const QString &mark : {QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("\\")}) {
                    QString line(length, QLatin1Char(' '));
                    line.replace(at, 1, mark);
                    lines << line << line + QStringLiteral("}");
                }
        lines << QStringLiteral("{") + QString(200, QLatin1Char('x')) + QStringLiteral("}")
              << QString(200, QLatin1Char('x')) + QStringLiteral("{") << QStringLiteral("}") + QString(200, QLatin1Char(' '));
        for (const auto &d : definitions) {
            // The search, made once for the definition.
            const auto expression = [](const fw::Dictionary &markers) {
                // The null pointer stands for a definition without the marker, and the checks
                // below turn it into a plain no. Setting the pattern once matters for the running
                // time, as thousands of lines are searched with it.
                auto re = std::make_unique<fw::RegEx>();
                if (markers.count())
                    re->setSearchPattern(markers.key(0).toString().toStdU32String());
                return markers.count() ? std::move(re) : nullptr;
            };
            const auto startSearch = expression(d->blockStartDef);
            const auto endSearch = expression(d->blockEndDef);
            for (const QString &line : lines) {
                const std::u32string text = u32(line);
                // The start value -1 differs from the 0 that means no block start, so a call that
                // left it unset on an ordinary line would show up in the comparison with
                // IsBlockStart.
                int start = -1;
                bool end = false;
                d->BlockMarks(text, start, end);
                const QString where = QString::fromStdU32String(d->Name) + QStringLiteral(" on ") + line;
                QVERIFY2(start == d->IsBlockStart(text), qPrintable(where));
                // Every start marker here has an indent other than 0.
                QVERIFY2((start != 0) == (startSearch && startSearch->matches(text)), qPrintable(where));
                QVERIFY2(end == (endSearch && endSearch->matches(text)), qPrintable(where));
            }
        }
    }

    // A marker the engine rejects raises on a line the pre-check would skip, as the search
    // would on any line.
    void rejectedMarkerRaises()
    {
        HighlightDefinition d;
        // The counts are the wrong way round, 2 to 1, which the engine refuses. The leading brace
        // is still provable by the scan, and the line x has none, so the pre-check by itself would
        // answer no without the pattern being compiled.
        d.blockStartDef.setValue(QStringLiteral("\\{a{2,1}"), 1.0);
        QCOMPARE(syntaxMatching::requiredCharacter(U"\\{a{2,1}"), U'{');
        QVERIFY_THROWS_EXCEPTION(fw::RegExException, d.IsBlockStart(U"x"));
        // Asked a second time on purpose: the failure of the first call must not be remembered as
        // a marker that has been dealt with.
        QVERIFY_THROWS_EXCEPTION(fw::RegExException, d.IsBlockStart(U"x"));
        int start = 0;
        bool end = false;
        QVERIFY_THROWS_EXCEPTION(fw::RegExException, d.BlockMarks(U"x", start, end));
    }

    // Every keyword context of every bundled file, in the form searched with case and without.
    void bundledKeywordForms()
    {
        QList<std::tuple<QString, std::u32string, std::u32string, std::u32string>> contexts;
        int trees = 0;
        for (const QString &file : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name)) {
            HighlightDefinition d;
            QVERIFY2(d.LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)), qPrintable(file));
            // Every bundled file is searched in its cheaper forms.
            d.setCaseSensitive(true);
            // Case sensitivity is switched on whatever the file says, because the keyword trees
            // belong to the form with case. A context without nested ones has nothing to join, so
            // the next check asks for a form only where there are some.
            QVERIFY2(!d.searchForm().empty(), qPrintable(file));
            for (const auto &c : d.Contexts()) {
                QVERIFY2(c->Contexts().empty() || !c->searchForm().empty(), qPrintable(file + QLatin1Char('/') + QString::fromStdU32String(c->Name)));
                addKeywordContexts(*c, true, file, contexts);
                // Without case the form is the expression as written.
                QCOMPARE(c->searchFormRegEx(false), c->ContextRegEx());
            }
        }
        // Runs after the definitions are gone, on the copied strings. A form equal to the written
        // expression is compared too, but only a differing one counts as a tree.
        for (const auto &[where, written, form, text] : contexts) {
            trees += form != written;
            QCOMPARE(matchesOf(form, text, true), matchesOf(written, text, true));
        }
        QVERIFY(trees > 0);
    }

    // Every bundled file's symbol kinds, joined in the searched form, over declarations of
    // several languages.
    void bundledSymbolForms()
    {
        const std::u32string text = u32(QStringLiteral(
            "#define MAX 1\r\nnamespace a::b {\r\nenum class Color : int {\r\nenum  E\r\nclass Foo final : Bar {\r\n"
            "struct S\r\nunion U {\r\nclass Foo::Bar x;\r\ndef run(self):\r\nfunction go(a) {\r\nsub name {\r\n"
            "CREATE TABLE t (\r\nPrivate Sub Work()\r\nmodule M\r\n  interface I {\r\n\u00e9 class caf\u00e9 {\r\n"
            "public static void main(String[] args) {\r\n<div id=\"x\">\r\n.klass { }\r\nvar f = function (x) {"));
        int hoisted = 0;
        for (const QString &file : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name)) {
            HighlightDefinition d;
            QVERIFY2(d.LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)), qPrintable(file));
            std::vector<std::u32string> expressions;
            for (const auto &kind : d.Symbols())
                expressions.push_back(kind->EntryRegex);
            // An empty form means the file's symbol expressions share no look-around that can be
            // moved, and there is nothing to compare. The count after the loop makes sure that not
            // all files end up here.
            const std::u32string form = syntaxMatching::alternationWithSharedStart(expressions);
            if (form.empty())
                continue;
            ++hoisted;
            QCOMPARE(matchesOf(form, text, false), matchesOf(d.symbolPattern(), text, false));
        }
        QVERIFY(hoisted > 0);
    }

    // White space at the start of a search of a combined pattern that leads with the whitespace
    // alternative is matched without the engine: the same match and groups, the same position
    // after it, and the same charge and reach under a budget, as the search itself, in every
    // bundled file's combined patterns, top level and nested.
    void whiteSpaceMatchesAsTheSearch()
    {
        // Parts of one text, with blanks, tabs, CR LF, a lone CR (at a part's end too), non-ASCII
        // and a stretch longer than the engine is shown at once.
        const auto text = std::make_shared<const std::u32string>(
            U"\tint \u00e9t\u00e9 = 1;\r\n  // caf\u00e9 \r\r\n\"a b\" x\r" + std::u32string(300, U'y') + U" \t\n z");
        // The parts cut the text at awkward places. The first CR LF is at 13 and 14, so {1, 13}
        // ends in the CR with its LF outside, and {14, 300} starts on that LF. {0, 25} stops just
        // before the CR at 25, and the last part is the white space and the z at the end.
        const std::vector<std::pair<int, int>> parts = {
            {0, int(text->size())}, {0, 25}, {1, 13}, {14, 300}, {int(text->size()) - 5, 5}};
        struct Pattern {
            QString where;
            std::u32string pattern, form;
            bool caseSensitive;
        };
        std::vector<Pattern> patterns;
        // A std::function because the lambda calls itself by name to reach deeper levels. Nested
        // patterns are taken only if they lead with the white space alternative, whereas the loop
        // below requires it of the top level of each file.
        std::function<void(const HighlightContext &, const QString &, bool)> addNested =
            [&](const HighlightContext &c, const QString &where, bool cs) {
                if (HighlightContext::leadsWithWhitespace(c.searchPattern(), c.searchForm()))
                    patterns.push_back({where, c.searchPattern(), c.searchForm(), cs});
                for (const auto &nested : c.Contexts())
                    addNested(*nested, where + QLatin1Char('/') + QString::fromStdU32String(nested->Name), cs);
            };
        for (const QString &file : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name)) {
            HighlightDefinition d;
            QVERIFY2(d.LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)), qPrintable(file));
            QVERIFY2(HighlightContext::leadsWithWhitespace(d.searchPattern(), d.searchForm()), qPrintable(file));
            patterns.push_back({file, d.searchPattern(), d.searchForm(), d.CaseSensitive()});
            for (const auto &c : d.Contexts())
                addNested(*c, file + QLatin1Char('/') + QString::fromStdU32String(c->Name), d.CaseSensitive());
        }
        // A pattern that does not lead with it is left to the engine.
        QVERIFY(!HighlightContext::leadsWithWhitespace(U"(a)|" + u32(QStringLiteral("([ ])")), U""));
        // The extra parentheses add a group around the white space, so a match put together for
        // the usual shape would not have the groups of this pattern.
        QVERIFY(!HighlightContext::leadsWithWhitespace(U"((" + HighlightContext::WhitespaceRegEx + U"))", U"(x)"));

        // The position for the next search is written even when there is no match, since a caller
        // that goes on searching depends on it as much as on the groups.
        const auto describe = [](const std::optional<fw::RegExMatch> &m, const fw::RegEx &re) {
            QString out = QStringLiteral("after %1:").arg(re.SearchStartPosition);
            for (int i = 0; m && i < m->SubExpressionCount(); ++i)
                out += QStringLiteral(" %1+%2").arg(m->SubExpressionStart(i)).arg(m->SubExpressionLength(i));
            return out;
        };
        int made = 0;
        for (const Pattern &p : patterns) {
            for (const auto &[offset, length] : parts) {
                for (int budgeted = 0; budgeted < 2; ++budgeted) {
                    for (int at = 0; at < length; ++at) {
                        {
                            // The forms that tell only where the match lies leave the object and
                            // the budget as the forms that make it do.
                            QStringList left[2];
                            // Pass 0 uses the forms that make a match object and pass 1 those that
                            // return only a length, and each runs both the plain and the ahead
                            // form. The two lists can therefore be compared entry by entry. A
                            // length of 0 means no match and is written with start -1.
                            for (int pass = 0; pass < 2; ++pass) {
                                for (int ahead = 0; ahead < 2; ++ahead) {
                                    fw::RegEx re;
                                    re.Options = {p.caseSensitive, true};
                                    re.setSearchPattern(p.pattern, p.form);
                                    std::optional<fw::RegExBudget> own;
                                    // Each run gets a budget of its own. With a shared one the
                                    // charges would add up, and the second pass could not be
                                    // compared with the first.
                                    if (budgeted)
                                        own.emplace(1000000);
                                    int start = -1;
                                    int matched = 0;
                                    if (pass) {
                                        start = at;
                                        matched = ahead ? HighlightContext::passWhitespaceAhead(re, text, offset, length, at, start)
                                                        : HighlightContext::passWhitespace(re, text, offset, length, at);
                                    } else if (const auto m = ahead ? HighlightContext::whitespaceMatchAhead(re, text, offset, length, at)
                                                                    : HighlightContext::whitespaceMatch(re, text, offset, length, at)) {
                                        start = m->SubExpressionStart(0);
                                        matched = m->SubExpressionLength(0);
                                    }
                                    left[pass] << QStringLiteral("%1+%2 after %3 left %4 reach %5")
                                                      .arg(matched ? start : -1)
                                                      .arg(matched)
                                                      .arg(re.SearchStartPosition)
                                                      .arg(own ? own->remaining() : 0)
                                                      .arg(own ? own->reach() : 0);
                                }
                            }
                            QCOMPARE(left[1], left[0]);
                        }
                        fw::RegEx known, searched;
                        for (fw::RegEx *re : {&known, &searched}) {
                            re->Options.CaseSensitive = p.caseSensitive;
                            re->Options.DotMatchAll = true;
                            re->setSearchPattern(p.pattern, p.form);
                        }
                        std::optional<fw::RegExBudget> budget;
                        if (budgeted)
                            budget.emplace(1000000);
                        const auto m = HighlightContext::whitespaceMatch(known, text, offset, length, at);
                        // The position at counts from the start of the part, hence the offset.
                        // Exactly these four characters may be answered without the engine; other
                        // white space, accented letters and the rest have to give no match here.
                        const char32_t c = (*text)[size_t(offset + at)];
                        const bool blank = c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
                        QCOMPARE(bool(m), blank);
                        if (!m)
                            continue;
                        // Both readings are taken before the budget ends, and the engine's search
                        // then runs under a new budget of the same size. Only from equal starting
                        // amounts can the remainders be compared.
                        const int64_t remaining = budgeted ? budget->remaining() : 0;
                        const int64_t reach = budgeted ? budget->reach() : 0;
                        budget.reset();
                        if (budgeted)
                            budget.emplace(1000000);
                        const auto s = searched.Search(text, offset, length, at);
                        const QString where = p.where + QStringLiteral(" part %1+%2 at %3").arg(offset).arg(length).arg(at);
                        QVERIFY2(describe(m, known) == describe(s, searched),
                                 qPrintable(where + QStringLiteral(": ") + describe(m, known) + QStringLiteral(" / ")
                                            + describe(s, searched)));
                        if (budgeted) {
                            QVERIFY2(remaining == budget->remaining(), qPrintable(where));
                            QVERIFY2(reach == budget->reach(), qPrintable(where));
                        }
                        ++made;
                    }
                }
            }
        }
        QVERIFY(made > 1000);

        // A budget that cannot pay for a search's first run leaves the search to the engine.
        fw::RegEx re;
        re.setSearchPattern(patterns.front().pattern, patterns.front().form);
        // One step below the threshold the shortcut must decline, although the text begins with a
        // tab that it would otherwise match. The amount left has to be untouched, so that the
        // engine's own search starts from what the caller had.
        fw::RegExBudget poor(fw::RegExBudget::steadyAbove() - 1);
        QVERIFY(!HighlightContext::whitespaceMatch(re, text, 0, int(text->size()), 0));
        QCOMPARE(poor.remaining(), fw::RegExBudget::steadyAbove() - 1);
    }

    // The white space after a match is covered character by character without a search each,
    // when a line is highlighted whole: the segments, the context the line ends in, and what
    // every search is charged and how far it reaches under a budget around the line are those
    // of the walk that searches for each (the one a long line is taken up with). Every bundled
    // file and a user's own with white space inside its contexts, over indents of blanks and
    // tabs, CR LF, a lone CR, non-ASCII text, runs longer than the engine is shown at once,
    // and budgets that run out inside a run.
    void whiteSpaceRunsAsTheSearches()
    {
        std::vector<std::pair<QString, std::shared_ptr<HighlightDefinition>>> definitions;
        for (const QString &file : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name)) {
            auto d = std::make_shared<HighlightDefinition>();
            QVERIFY2(d->LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)), qPrintable(file));
            definitions.emplace_back(file, d);
        }
        auto own = std::make_shared<HighlightDefinition>();
        // This definition ignores case and nests contexts inside a comment and a string. Its last
        // entry begins with blanks itself, so in a run before an x the white space is wanted by
        // two alternatives, and the shortcut must leave the choice as the search makes it.
        QVERIFY2(own->LoadFromXml(QStringLiteral(
                     "<highlightDefinition version=\"1.2\"><name>Mine</name>"
                     "<contexts defaultColor=\"#000000\" caseSensitive=\"no\">"
                     "<highlightContext name=\"Note\" highlightColor=\"#008000\"><startRegEx>\\(\\*</startRegEx>"
                     "<endRegEx>\\*\\)</endRegEx><highlightContext name=\"Tag\" highlightColor=\"#0000FF\">"
                     "<entryRegEx>@\\w+</entryRegEx></highlightContext></highlightContext>"
                     "<highlightContext name=\"Text\" highlightColor=\"#A31515\"><entryRegEx>'[^'\\r\\n]*'?</entryRegEx>"
                     "<highlightContext name=\"Escape\" highlightColor=\"#C800A4\"><entryRegEx>\\\\.</entryRegEx>"
                     "</highlightContext></highlightContext>"
                     "<highlightContext name=\"Word\" highlightColor=\"#0000CC\"><keywords><string>d\u00e9but</string>"
                     "<string>fin</string></keywords></highlightContext>"
                     "<highlightContext name=\"Blanks\" highlightColor=\"#FF0000\"><entryRegEx>[ \\t]{2,}x</entryRegEx>"
                     "</highlightContext></contexts></highlightDefinition>")),
                 qPrintable(own->loadError()));
        definitions.emplace_back(QStringLiteral("user"), own);

        const QString longRun = QString(300, QLatin1Char(' '));
        // Most lines mix syntaxes, so what is a comment or string in one definition is plain text
        // in another. Two of them open a comment and do not close it, which makes the context
        // returned at the end of the line part of the comparison.
        const QStringList lines = {
            QStringLiteral("\t\t  int x = 1;   \t// note  \t"), QStringLiteral("        return  a  +  b ;"),
            QStringLiteral("  \"a  b\\t \\\"  c\"  'x  y'  /*  c  */  (*  @tag  @t  *)  "),
            QStringLiteral("\t d\u00e9but   fin \u00e9t\u00e9  caf\u00e9  \t  x"), QStringLiteral("   "),
            QStringLiteral("/*  open  comment  "), QStringLiteral("  (*  open  @note  "),
            longRun + QStringLiteral("x") + longRun + QStringLiteral("'  a  '") + longRun,
            QStringLiteral("# define  A  1  \t"), QStringLiteral("<a  href = \"x\" >  </a>  "), QString(),
        };
        const auto describe = [](const TextSegments &segments) {
            QStringList out;
            for (int32_t i = 0; i < segments.size(); ++i)
                out << QStringLiteral("%1+%2:%3:%4").arg(segments.Offset(i)).arg(segments.Length(i))
                           .arg(segments.Type(i)).arg(segments.TextColor(i), 0, 16);
            return out.join(QLatin1Char(' '));
        };
        const std::int64_t plenty = std::numeric_limits<std::int64_t>::max() / 4;
        int runs = 0;
        for (const auto &[where, d] : definitions) {
            for (const QString &line : lines) {
                for (const QString &end : {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n")}) {
                    const auto text = std::make_shared<const std::u32string>(u32(line + end));
                    // The first budget is far more than a line needs, while 640 and 117 steps are
                    // small enough to give out on the way. Where the highlighting stops then
                    // depends on the exact charge of each character, so a shortcut charging
                    // differently would leave other segments.
                    for (const std::int64_t steps : {plenty, std::int64_t(40 * 16), std::int64_t(7 * 16 + 5)}) {
                        QString made[2];
                        for (int walked = 0; walked < 2; ++walked) {
                            // The budget is made before the highlighting and read after it in the
                            // same pass of the loop, with new segments and a new resume state, so
                            // nothing from the first walk reaches the second.
                            fw::RegExBudget budget(steps);
                            TextSegments segments;
                            LineResume resume;
                            const std::shared_ptr<HighlightContext> open =
                                walked ? d->HighlightResuming(text, segments, nullptr, resume, -1, 1 << 20)
                                       : d->Highlight(text, segments, nullptr);
                            made[walked] = describe(segments) + QStringLiteral(" | open %1 | left %2 | reach %3")
                                               .arg(open ? QString::fromStdU32String(open->Name) : QStringLiteral("-"))
                                               .arg(budget.remaining()).arg(budget.reach());
                        }
                        QVERIFY2(made[0] == made[1], qPrintable(where + QStringLiteral(": ") + line + QStringLiteral("\n")
                                                                + made[0] + QStringLiteral("\n") + made[1]));
                        ++runs;
                    }
                }
            }
        }
        QVERIFY(runs > 100);
    }

    // What an alternative can begin with right after a word character, and the guard made of
    // it: before the alternation, it leaves every match, group, charge and reach as it was,
    // with words and their insides all through the texts.
    void afterWordStarts_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("afterWord"); // the characters; "-" for no set at all
        const auto row = [](const char *name, const char *expression, const char *afterWord) {
            QTest::newRow(name) << QString::fromUtf8(expression) << QString::fromUtf8(afterWord);
        };
        row("words", "\\b(?:if|for)\\b", "");
        // A digit could follow a word character, but the look-behind forbids exactly that, so the
        // set is empty. An empty set is a firm answer and differs from "-", where no set can be
        // given.
        row("look-behind with \\w", "(?<![\\w.'])\\d+", "");
        row("look-behind of blanks", "(?<![^ \\t])#\\w+", "");
        // The look-behind bars only small letters, and a digit may still follow a capital, another
        // digit or an underscore, as in A1. All ten digits therefore stay in the set.
        row("look-behind, some letters", "(?<![a-z])\\d+", "0123456789");
        row("look-behind made optional", "(?<!\\w)?#b", "#");
        // After a word character the boundary rules out the prefixes u8, u, U and L, but the whole
        // prefix may be left out, and then the quote comes first.
        row("optional prefix", "(?:\\b(?:u8|[uUL]))?\"[^\"]*\"", "\"");
        row("optional capturing prefix", "(\\b[uU])?R\"\\(", "R");
        row("repeated prefix", "(?:\\bx)*y", "y");
        row("boundary, then no word", "\\b@\\w+", "@");
        row("alternatives", "x\\w|\\by|(?<!\\w)z", "x");
        row("plain", "//[^\\r\\n]*", "/");
        // The option set in the first alternative also holds for the ones after it, so the class
        // from a to c counts in both cases.
        row("option before an alternative", "(?i)\\bk|[a-c]y", "ABCKabck\u00ff");
        // An expression that can match nothing needs no first character, so no set of characters
        // describes where it can begin.
        row("can be empty", "a*", "-");
        row("numbered reference", "(a)\\1", "-");
    }
    void afterWordStarts()
    {
        QFETCH(QString, expression);
        QFETCH(QString, afterWord);
        const std::u32string e = u32(expression);
        const auto set = syntaxMatching::startsAfterWordCharacter(e, {true, true});
        QCOMPARE(!set, afterWord == QLatin1String("-"));
        if (!set)
            return;
        QString members;
        // The members are collected in code order and compared as a string, which is why the table
        // lists capitals before small letters.
        for (char32_t c = 0; c < 256; ++c)
            if (set->has(c))
                members += QChar(c);
        QCOMPARE(members, afterWord);

        // Beside white space and a word of its own, as a definition's alternation would be.
        auto starts = *set;
        // The guard stands before the whole alternation, so its set has to cover all three
        // alternatives. Leaving one out would lose that alternative's matches after a word
        // character.
        starts |= *syntaxMatching::startsAfterWordCharacter(U"(\\s)", {true, true});
        starts |= *syntaxMatching::startsAfterWordCharacter(U"\\bkey\\b", {true, true});
        const std::u32string plain = U"(\\s)|(\\bkey\\b)|(" + e + U")";
        const std::u32string guard = fw::RegEx::afterWordGuard(starts);
        QVERIFY(!guard.empty());
        // The wrapper does not capture, so the groups keep the numbers they have in the plain
        // pattern.
        const std::u32string quick = guard + U"(?:" + plain + U")";
        const std::u32string text = u32(QStringLiteral(
            "xkey key keyx ab xab zab 12 a12 _12 #x a#x  #y x@y @y u8\"s\" xu8\"s\" U\"t\" xy xxy y "
            "R\"(r)\" xR\"(r)\" uR\"( bR\"( \u00e9R\"( //c x//c if xif for forx \u212Ay z xz\r\n\tq"));
        const auto shared = std::make_shared<const std::u32string>(text);
        for (const std::int64_t steps : {std::int64_t(-1), std::int64_t(40 * 16), std::int64_t(7 * 16 + 5)}) {
            QStringList made[2];
            // Both runs search the same pattern, and only the second is given the quick form. A
            // difference in the lists, be it a match, a group or a charge, can come from nothing
            // else.
            for (int withQuick = 0; withQuick < 2; ++withQuick) {
                fw::RegEx re;
                re.Options = {true, true};
                re.setSearchPattern(plain);
                if (withQuick)
                    re.setQuickForm(quick);
                made[withQuick] = testsupport::searchesFromEveryPosition(re, shared, steps,
                                                            [&](fw::RegEx &r, int at) { return r.Search(shared, at); });
            }
            QCOMPARE(made[1], made[0]);
        }
    }

    // Every bundled file's quick form (its alternatives behind look-aheads for their first
    // characters) finds what its searched form finds, with the same groups, and leaves every
    // search charged and reaching as far as before, under budgets that run out too.
    void quickFormsAsTheSearch()
    {
        const std::u32string text = u32(QStringLiteral(
            "#include <vector>\r\n  // caf\u00e9 note  \r\n/* a */ int x = 0x1F + 1.5e3 - .5; char c = 'a';\r\n"
            "auto s = u8\"a b\" R\"x(raw)x\" L'\\n'; def f(self): return \"\"\"doc\"\"\" # c\r\n"
            "<div class=\"k\">&amp;</div> $x = @y; SELECT * FROM t WHERE a = 'b' -- c\r\n"
            "\u212A\u00e9t\u00e9 {{name}} \\\\ `cmd` %d\t\r\r\n"
            "xR\"(a)\" fooL'c' abu8\"s\" a#b a.5 a1.5e3 x//c q@dec w\"s\" w'q' b\"\"\"d\"\"\" z/*c*/ i$v y_0x1F\r\n"))
            + std::u32string(300, U'y') + U" 12 // x";
        const auto shared = std::make_shared<const std::u32string>(text);
        int quick = 0;
        for (const QString &file : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name)) {
            HighlightDefinition d;
            QVERIFY2(d.LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)), qPrintable(file));
            d.setCaseSensitive(true);
            // A definition without a quick form is searched as before and has nothing to compare.
            // One that has it must differ from the searched form, otherwise the comparison below
            // would prove nothing.
            if (d.quickForm().empty())
                continue;
            ++quick;
            QVERIFY2(d.quickForm() != d.searchForm(), qPrintable(file));
            for (const std::int64_t steps : {std::int64_t(-1), std::int64_t(1) << 40, std::int64_t(60 * 16),
                                             std::int64_t(9 * 16 + 3)}) {
                QStringList made[2];
                for (int withQuick = 0; withQuick < 2; ++withQuick) {
                    fw::RegEx re;
                    re.Options = {true, true};
                    re.setSearchPattern(d.searchPattern(), d.searchForm());
                    if (withQuick)
                        re.setQuickForm(d.quickForm());
                    // Odd positions search the whole text and even ones a part that stops 7
                    // characters short, right after the blank that follows the 300 letters. The
                    // number and the comment behind it are then outside the part, and neither form
                    // may find them or count them as reached.
                    made[withQuick] = testsupport::searchesFromEveryPosition(re, shared, steps, [&](fw::RegEx &r, int at) {
                        return at % 2 ? r.Search(shared, at) : r.Search(shared, 0, int(text.size()) - 7, at);
                    });
                }
                QVERIFY2(made[0] == made[1], qPrintable(file + QStringLiteral(" steps %1").arg(steps)));
            }
        }
        QVERIFY(quick > 0);
    }
};

// No window system is needed: the tests work on strings, files and segments only, so a core
// application is enough and they can run without a display.
QTEST_GUILESS_MAIN(TestSearchForms)
#include "tst_searchforms.moc"
