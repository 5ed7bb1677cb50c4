// The symbol scan passes over a line that holds none of the words its kinds look behind for
// (SymbolWords): it must find exactly what searching the line finds, on the bundled
// definitions and on kinds whose expressions give no such words.

#include "editor/syntax/DocumentSymbol.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/SymbolWords.h"
#include "framework/Dictionary.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <climits>

namespace {

// The macro is a string literal set by the build, joined to the rest at compile time, so the
// definitions are read from the source tree wherever the test runs.
const QString kResources = QStringLiteral(KOLVANE_SOURCE_DIR "/resources");

std::shared_ptr<HighlightDefinition> bundled(const QString &file)
{
    // A failed load ends the whole run through qFatal, as the QVERIFY macros return without a
    // value and cannot be used in a function that returns one.
    auto d = std::make_shared<HighlightDefinition>();
    if (!d->LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)))
        qFatal("cannot load %s", qPrintable(file));
    return d;
}

// Kinds given as "type=expression".
std::shared_ptr<HighlightDefinition> userDefinition(const QStringList &kinds)
{
    auto d = std::make_shared<HighlightDefinition>();
    for (const QString &k : kinds) {
        auto kind = std::make_shared<SymbolsDefinition>();
        // Only the first '=' separates. The expression is everything after it, so the '=' of a
        // look-behind survives: "Name=(?<=def )\w+" gives "Name" and "(?<=def )\w+".
        kind->Type = k.section(QLatin1Char('='), 0, 0).toStdU32String();
        kind->EntryRegex = k.section(QLatin1Char('='), 1).toStdU32String();
        d->addSymbol(kind);
    }
    return d;
}

std::shared_ptr<HighlightDefinition> definitionOf(const QString &name)
{
    // The first kind offers the word "def ", the second none. A line with only a macro must still
    // be found, so the words may not decide here.
    if (name == QLatin1String("user: no look-behind"))
        return userDefinition({QStringLiteral("Function=(?<=def )\\w+"), QStringLiteral("Macro=\\bmacro\\s+\\w+")});
    // The look-behind may be left out of a match, so "def " need not be in the line at all.
    if (name == QLatin1String("user: optional look-behind"))
        return userDefinition({QStringLiteral("Name=(?<=def )?[A-Z]\\w*")});
    // The second alternative matches after any text, which makes the word of the first one useless
    // for ruling a line out.
    if (name == QLatin1String("user: one alternative without"))
        return userDefinition({QStringLiteral("Name=(?<=def )\\w+|@\\w+")});
    return bundled(name);
}

// "name@offset:type" of every symbol, in the dictionary's order; "none" for no dictionary.
QStringList described(const std::shared_ptr<fw::Dictionary> &symbols)
{
    // No dictionary and an empty one are kept apart: the first gives "none", the second an empty
    // list, and the rows expect the first for a line without symbols.
    if (!symbols)
        return {QStringLiteral("none")};
    QStringList out;
    for (const auto &entry : *symbols) {
        const auto *s = entry.value.toObject<DocumentSymbol>();
        out << QString::fromStdU32String(s->Name) + QLatin1Char('@') + QString::number(s->Offset) + QLatin1Char(':')
                   + QString::fromStdU32String(s->Type);
    }
    return out;
}

// The scan that always searches the line: the resuming one, which keeps points.
std::shared_ptr<fw::Dictionary> searched(const HighlightDefinition &d, const std::u32string &text)
{
    // The call needs somewhere to put its resume points; they are dropped on return, as only the
    // symbols are compared.
    SymbolScanResume after;
    return d.ScanSymbolsResuming(std::make_shared<const std::u32string>(text), int32_t(text.size()), nullptr, INT32_MAX,
                                 INT32_MAX, 0, after, 1);
}

std::vector<std::u32string> kindExpressions(const HighlightDefinition &d)
{
    std::vector<std::u32string> out;
    for (const auto &kind : d.Symbols())
        out.push_back(kind->EntryRegex);
    return out;
}

} // namespace

// The first two tests compare whole scans with and without the shortcut. The others take
// SymbolWords alone: which words it draws from expressions, how it looks for them in a line, and
// whether its quick search agrees with a slow one.
class TestSymbolScan : public QObject {
    Q_OBJECT

private slots:
    // Lines with and without symbols: the plain scan (which may pass over the line) finds
    // what searching finds, and what the row expects.
    void passingOverAgreesWithSearching_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("symbols");
        const QString cpp = QStringLiteral("CPP.lst");
        QTest::newRow("C++ class") << cpp << "class Foo {" << QStringList{"Foo@6:Class"};
        // The offset is that of the name, not of the match's surroundings: two blanks and the
        // seven characters of "struct " put Bar at 9.
        QTest::newRow("C++ indented struct, base") << cpp << "  struct Bar : Base" << QStringList{"Bar@9:Class"};
        QTest::newRow("C++ macro") << cpp << "#define MAX 10" << QStringList{"MAX@8:Macro"};
        // "class " also stands right before the name, yet only one symbol comes out, and it is an
        // Enum.
        QTest::newRow("C++ enum class") << cpp << "enum class Colour : int {" << QStringList{"Colour@11:Enum"};
        QTest::newRow("C++ namespace") << cpp << "namespace a::b {" << QStringList{"a::b@10:Namespace"};
        // The name ends before the CR, which must not become part of it.
        QTest::newRow("C++ CR of a CR LF line") << cpp << "union U\r" << QStringList{"U@6:Class"};
        QTest::newRow("C++ other case") << cpp << "CLASS Shout {" << QStringList{"Shout@6:Class"};
        // Without case the engine could take the long s for an s (it does not, as set up
        // today): the line is searched all the same.
        QTest::newRow("C++ long s") << cpp << QString::fromUtf8("\u017Ftruct Long {") << QStringList{"none"};
        // Offsets count code points: ten of them come before "class ", so Foo is at 16. In UTF-8
        // bytes it would be 18.
        QTest::newRow("C++ non-ASCII before") << cpp << QString::fromUtf8("/* \u00fcn\u00ef */ class Foo {")
                                              << QStringList{"Foo@16:Class"};
        // Holding a word only means that the line has to be searched; the expression can still
        // reject it.
        QTest::newRow("C++ word, no symbol") << cpp << "class Forward;" << QStringList{"none"};
        QTest::newRow("C++ word inside another") << cpp << "subclass X {" << QStringList{"none"};
        // "classic" does not contain "class " with its blank, so this line can be passed over.
        QTest::newRow("C++ no word") << cpp << "int x = 1; // a classic" << QStringList{"none"};
        QTest::newRow("C++ non-ASCII, no word") << cpp << QString::fromUtf8("s = \"\u00e9t\u00e9 \u212a\";")
                                                << QStringList{"none"};
        QTest::newRow("C++ empty") << cpp << "" << QStringList{"none"};
        QTest::newRow("Python def") << "Python.lst" << "def go(x):" << QStringList{"go@4:Function"};
        QTest::newRow("Python none") << "Python.lst" << "    return x" << QStringList{"none"};
        QTest::newRow("HTML id") << "HTML.lst" << "<div id=\"main\">" << QStringList{"main@9:Id"};
        QTest::newRow("HTML id, other quote") << "HTML.lst" << "<p id='x'>" << QStringList{"x@7:Id"};
        QTest::newRow("HTML none") << "HTML.lst" << "<p>text</p>" << QStringList{"none"};
        // Kinds that give no words: every line is searched.
        QTest::newRow("Shell function without the word") << "Shell.lst" << "build() {" << QStringList{"build@0:Function"};
        QTest::newRow("Shell none") << "Shell.lst" << "echo hi" << QStringList{"none"};
        // The name is the whole match, the keyword and both blanks included, because this
        // expression has no look-behind to keep them out.
        QTest::newRow("user: no look-behind") << "user: no look-behind" << "macro  M1" << QStringList{"macro  M1@0:Macro"};
        QTest::newRow("user: optional look-behind") << "user: optional look-behind" << "(Foo" << QStringList{"Foo@1:Name"};
        QTest::newRow("user: one alternative without") << "user: one alternative without" << "at @home"
                                                       << QStringList{"@home@3:Name"};
    }

    void passingOverAgreesWithSearching()
    {
        QFETCH(QString, definition);
        QFETCH(QString, line);
        QFETCH(QStringList, symbols);
        const auto d = definitionOf(definition);
        const std::u32string text = line.toStdU32String();
        // Checked first, so that a wrong expectation in a row shows up here and not as a fault of
        // the shortcut.
        QCOMPARE(described(searched(*d, text)), symbols);
        QCOMPARE(described(d->ScanSymbols(text)), symbols);
        // The shared text is one character longer than the length passed along. The scan has to
        // stop at that length, so the extra CR must change nothing.
        QCOMPARE(described(d->ScanSymbols(std::make_shared<const std::u32string>(text + U"\r"), int32_t(text.size()))),
                 symbols);
    }

    // Every line of real C++ text: a scan that passed over a line with a symbol fails here.
    void realTextAgreesLineByLine()
    {
        const auto d = bundled(QStringLiteral("CPP.lst"));
        int withSymbols = 0;
        int lines = 0;
        for (const char *file : {"editor/syntax/HighlightDefinition.h", "editor/syntax/HighlightContext.h",
                                 "editor/model/LineSyntax.h", "framework/RegEx.h"}) {
            QFile f(QStringLiteral(KOLVANE_SOURCE_DIR "/") + QLatin1String(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Splitting at LF leaves the CR on lines of a CR LF file, so such lines are compared
            // with it.
            for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
                const std::u32string text = line.toStdU32String();
                const QStringList expected = described(searched(*d, text));
                QCOMPARE(described(d->ScanSymbols(text)), expected);
                withSymbols += expected != QStringList{QStringLiteral("none")};
                ++lines;
            }
        }
        // Guards against an empty success: if the files held hardly any symbols, both scans would
        // agree by finding nothing.
        QVERIFY(withSymbols >= 10);
        QVERIFY(lines > 500);
    }

    // Which kinds give words, and which: the words decide a line only where every
    // alternative of every kind begins with a look-behind for plain words.
    void wordsFromTheKinds_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QStringList>("expressions"); // instead of the definition's, when given
        QTest::addColumn<QStringList>("words");       // empty: they decide nothing
        const auto none = QStringList{};
        // The words come in lower case, shorter ones first, and words of one length in character
        // order. The lists are compared in sequence, so a change of the order fails here too.
        QTest::newRow("C++") << "CPP.lst" << none
                             << QStringList{"enum ", "class ", "union ", "struct ", "#define ", "namespace "};
        QTest::newRow("HTML") << "HTML.lst" << none << QStringList{"id=\"", "id='"};
        QTest::newRow("JavaScript") << "JavaScript.lst" << none
                                    << QStringList{"let ", "var ", "class ", "const ", "function ", "function* "};
        QTest::newRow("Shell") << "Shell.lst" << none << none;
        // \b stands for a position and takes up no character, and the escaped star becomes a plain
        // one.
        QTest::newRow("escaped, \\b dropped") << "" << QStringList{"(?<=\\bfunction\\* )x"} << QStringList{"function* "};
        // Both look-behinds must hold at the same place, so either could serve. The lone blank of
        // the first would rule out few lines; the second gives the longer words, put into lower
        // case.
        QTest::newRow("longest of several") << "" << QStringList{"(?<= )(?<=#Define |@x)x"}
                                            << QStringList{"@x", "#define "};
        // A count of zero lets the look-behind be skipped, so its word need not occur.
        QTest::newRow("quantified") << "" << QStringList{"(?<=def ){0}x"} << none;
        QTest::newRow("class in it") << "" << QStringList{"(?<=[dD]ef )x"} << none;
        // With this option blanks in the expression are ignored, so the text looked for would not
        // be "def " as written.
        QTest::newRow("x option") << "" << QStringList{"(?x)(?<=def )x"} << none;
        QTest::newRow("x option in a group") << "" << QStringList{"(?<=def )x|(?x:y)"} << none;
        QTest::newRow("alternative without") << "" << QStringList{"(?<=def )x|y"} << none;
        // The alternatives are inside the group, after a look-behind that applies to both, so the
        // word still decides.
        QTest::newRow("alternative in a group") << "" << QStringList{"(?<=def )(?:x|y)"} << QStringList{"def "};
        QTest::newRow("non-ASCII word") << "" << QStringList{"(?<=d\u00e9f )x"} << none;
        QTest::newRow("a kind without") << "" << QStringList{"(?<=def )x", "y"} << none;
        // The empty alternative holds at any place, so no line could be ruled out by it.
        QTest::newRow("empty word") << "" << QStringList{"(?<=a|)x"} << none;
        // This one asks for the word to be absent, so a line without it is just where a match may
        // be.
        QTest::newRow("negative") << "" << QStringList{"(?<!def )x"} << none;
    }

    void wordsFromTheKinds()
    {
        QFETCH(QString, definition);
        QFETCH(QStringList, expressions);
        QFETCH(QStringList, words);
        std::vector<std::u32string> kinds;
        // Rows without a definition test their own expressions alone.
        if (!definition.isEmpty())
            kinds = kindExpressions(*bundled(definition));
        for (const QString &e : expressions)
            kinds.push_back(e.toStdU32String());
        const SymbolWords sifted(kinds);
        QStringList got;
        for (const std::u32string &w : sifted.words())
            got << QString::fromStdU32String(w);
        QCOMPARE(got, words);
        QCOMPARE(sifted.decides(), !words.isEmpty());
        // A line without the words is passed over only when they decide.
        QCOMPARE(sifted.mayMatch(U"int x = y;"), words.isEmpty());
    }

    // The words are sought without case, any character past ASCII taken as maybe equal to a
    // letter; every place in the line counts, its ends too.
    void wordsInALine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("mayMatch");
        QTest::newRow("none") << "int x = 1;" << false;
        QTest::newRow("at the start") << "enum E" << true;
        QTest::newRow("at the end") << "x = 1; class " << true;
        // The closing blank belongs to the word, so a line that ends right after "class" does not
        // hold it.
        QTest::newRow("the end cut") << "x = 1; class" << false;
        QTest::newRow("other case") << "NameSpace x" << true;
        QTest::newRow("longest word only") << "#define" << false;
        // The ñ may stand for the n, which completes "enum ". The answer may be a needless yes,
        // but never a wrong no.
        QTest::newRow("past ASCII for a letter") << QString::fromUtf8("e\u00f1um x") << true;
        QTest::newRow("past ASCII for a letter, inside") << QString::fromUtf8("cl\u00e4ss ") << true;
        // Only letters may be stood for by a character past ASCII; the blank must be a real one.
        QTest::newRow("past ASCII for the blank") << QString::fromUtf8("class\u00a0") << false;
        // The accented characters could be any letters, but no word is three letters and a blank,
        // and the shortest, "enum ", needs four before its blank.
        QTest::newRow("past ASCII, no word") << QString::fromUtf8("\u00e9\u00e9\u00e9 \u00e9\u00e9") << false;
        QTest::newRow("short") << "en" << false;
        QTest::newRow("empty") << "" << false;
    }

    void wordsInALine()
    {
        QFETCH(QString, line);
        QFETCH(bool, mayMatch);
        const SymbolWords sifted(kindExpressions(*bundled(QStringLiteral("CPP.lst"))));
        // If the words did not decide, mayMatch would say yes to any line and the rows expecting
        // no would fail for another reason.
        QVERIFY(sifted.decides());
        QCOMPARE(sifted.mayMatch(line.toStdU32String()), mayMatch);
    }

    // The sifting skips ahead through a line; on made-up lines of the words' own characters
    // it must answer as comparing every word at every place does.
    void siftingAgreesWithComparingEverywhere_data()
    {
        QTest::addColumn<QStringList>("expressions");
        // An empty list stands for the expressions of the bundled C++ definition.
        QTest::newRow("C++") << QStringList{};
        QTest::newRow("words of two") << QStringList{"(?<=ab|Cd)x", "(?<=\\b#e )y"};
        // Any single character may be a whole word here, so the search cannot leave one
        // unexamined.
        QTest::newRow("a word of one") << QStringList{"(?<=@)x", "(?<=abc)y"};
        // The two words share nine characters, shifted by one. A near miss of the first can be a
        // hit of the second one place further on, which a skip that is too long would jump over.
        QTest::newRow("long words") << QStringList{"(?<=abcdefghij|bcdefghijk)x"};
    }

    void siftingAgreesWithComparingEverywhere()
    {
        QFETCH(QStringList, expressions);
        std::vector<std::u32string> kinds;
        for (const QString &e : expressions)
            kinds.push_back(e.toStdU32String());
        if (kinds.empty())
            kinds = kindExpressions(*bundled(QStringLiteral("CPP.lst")));
        const SymbolWords sifted(kinds);
        QVERIFY(sifted.decides());
        // Starts with characters that break words up or stand in for letters; the loop below adds
        // each character of the words and the upper case of its letters. Repeats do no harm, they
        // only make a character likelier.
        std::u32string alphabet = U" .\u00e9\u017f";
        for (const std::u32string &w : sifted.words())
            for (const char32_t c : w)
                alphabet += {c, c >= U'a' && c <= U'z' ? c - 32 : c};
        // The slow reference: tries each word at each place. A word cut off by the end of the line
        // leaves j short of its length and does not count.
        const auto compared = [&](const std::u32string &text) {
            for (size_t at = 0; at < text.size(); ++at)
                for (const std::u32string &w : sifted.words()) {
                    size_t j = 0;
                    for (; j < w.size() && at + j < text.size(); ++j) {
                        const char32_t c = text[at + j];
                        const bool letter = w[j] >= U'a' && w[j] <= U'z';
                        // A character past ASCII equals any letter and nothing else. Setting bit
                        // 0x20 turns 'E' (0x45) into 'e' (0x65), but is done only against letters:
                        // otherwise the control character 0x03 would pass for '#' (0x23).
                        if (c >= 0x80 ? !letter : (letter ? (c | 0x20) : c) != w[j])
                            break;
                    }
                    if (j == w.size())
                        return true;
                }
            return false;
        };
        // A fixed seed gives the same lines on each run, so a failure can be repeated.
        quint32 seed = 12345;
        const auto next = [&](quint32 below) {
            seed = seed * 1103515245u + 12345u;
            // The multiplication wraps at 32 bits by design. The lowest bits of such a generator
            // repeat after few steps, so they are shifted out before the remainder is taken.
            // `below` must not be zero.
            return (seed >> 8) % below;
        };
        const std::vector<std::u32string> &words = sifted.words();
        int found = 0;
        for (int line = 0; line < 20000; ++line) {
            // Single characters and pieces of words (often cut short, in either case, a
            // letter now and then past ASCII), up to about 60 characters.
            std::u32string text;
            // Each round goes on with a chance of 11 in 12, so lines vary from empty to long. The
            // size is checked before adding, so a last piece can carry the line past 60.
            while (text.size() < 60 && next(12) != 0) {
                if (next(2) == 0) {
                    text += alphabet[next(quint32(alphabet.size()))];
                    continue;
                }
                const std::u32string &w = words[next(quint32(words.size()))];
                // One piece in three is certainly whole; the others keep between one character and
                // the full word, never none.
                const size_t cut = next(3) == 0 ? w.size() : 1 + next(quint32(w.size()));
                for (size_t j = 0; j < cut; ++j) {
                    char32_t c = w[j];
                    // About a quarter of the letters change: one in six of those becomes é, which
                    // still counts as the letter, and the rest turn to upper case.
                    if (c >= U'a' && c <= U'z' && next(4) == 0)
                        c = next(6) == 0 ? U'\u00e9' : c - 32;
                    text += c;
                }
            }
            const bool expected = compared(text);
            found += expected;
            // The failing line is printed with the expected answer, enough to try it alone.
            if (sifted.mayMatch(text) != expected)
                QFAIL(qPrintable(QStringLiteral("line \"%1\": %2").arg(QString::fromStdU32String(text)).arg(expected)));
        }
        // Both answers came up often enough to mean something.
        QVERIFY(found > 100);
        QVERIFY(found < 19900);
    }
};

// Nothing here uses widgets or a screen, so a core application is enough.
QTEST_GUILESS_MAIN(TestSymbolScan)
#include "tst_symbolscan.moc"
