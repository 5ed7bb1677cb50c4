// The syntax definitions that ship in the Resources folder: each loads, every expression in
// it compiles, it writes and reads back the same, and it colours a sample of its language.

#include "editor/syntax/HighlightDefinition.h"
#include "framework/CooperativeThread.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"
#include "framework/RegEx.h"
#include "framework/XmlNodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cctype>
#include <functional>
#include <map>

namespace {

// The path is fixed at compile time: KOLVANE_SOURCE_DIR must expand to a string literal, because
// it is joined to the folder name by literal concatenation. The tests therefore read the
// definitions in the source tree.
const QString kResources = QStringLiteral(KOLVANE_SOURCE_DIR "/resources");

// Follows the path one name per level, so "Tag/AttributeValue" looks for Tag among the top
// contexts and then for AttributeValue among Tag's own. Names are compared exactly. When siblings
// share a name the last one is taken, since the inner loop does not stop at a match.
std::shared_ptr<HighlightContext> contextAt(const HighlightDefinition &d, const QString &path)
{
    std::vector<std::shared_ptr<HighlightContext>> level = d.Contexts();
    std::shared_ptr<HighlightContext> found;
    for (const QString &name : path.split(QLatin1Char('/'))) {
        // Cleared on each level, or a missing second name would return the context found for the
        // first one.
        found.reset();
        for (const auto &c : level)
            if (QString::fromStdU32String(c->Name) == name)
                found = c;
        if (!found)
            return nullptr;
        level = found->Contexts();
    }
    return found;
}

// Compiles an expression by searching with it; an invalid one raises fw::RegExException.
void compile(const std::u32string &pattern, bool caseSensitive, bool dotAll)
{
    // An empty string stands for an expression the context does not have, so there is nothing to
    // compile.
    if (pattern.empty())
        return;
    fw::RegEx r;
    r.Options.CaseSensitive = caseSensitive;
    r.Options.DotMatchAll = dotAll;
    r.setSearchPattern(pattern);
    r.Search(U"");
}

// Visits the context and then everything nested in it. The check on the address below keeps a
// context that lists itself among its children from recursing without end.
void compileTree(const HighlightContext &c, bool caseSensitive)
{
    compile(c.ContextRegEx(), caseSensitive, true);
    compile(c.searchPattern(), caseSensitive, true);
    compile(c.EndRegEx, caseSensitive, true);
    for (const auto &nested : c.Contexts())
        if (nested.get() != &c)
            compileTree(*nested, caseSensitive);
}

// The sample highlighted line by line as the line model does: each line's text plus a CR,
// the CR's segment dropped, the open context carried to the next line; the marker
// questions and the symbol scan run on every line too. Offsets are those of the sample.
struct Highlighted {
    std::vector<std::shared_ptr<TextSegment>> segments;
    // Filled without a shift of their own; see the loop in highlightSample().
    std::vector<std::shared_ptr<TextPlaceholder>> placeholders;
};

// Worked example with the C sample: "#include <stdio.h>" is 18 characters, 19 with the CR, so the
// second line starts at 19. That is also its place in the sample, because the added CR takes the
// room of the line feed that split() removed.
Highlighted highlightSample(HighlightDefinition &d, const QString &sample)
{
    Highlighted out;
    std::shared_ptr<HighlightContext> open;
    int lineStart = 0;
    for (const QString &line : sample.split(QLatin1Char('\n'))) {
        // Offsets from here on count UTF-32 code points, while wrongColours() looks tokens up in a
        // QString, which counts UTF-16 units. The two agree as long as a sample has no character
        // outside the Basic Multilingual Plane.
        const std::u32string text = (line + QLatin1Char('\r')).toStdU32String();
        HighlightContext::Segments segments;
        // The context returned for one line is the starting context of the next, which is how a
        // block comment or a raw string stays open across lines. It is null before the first line.
        open = d.Highlight(text, segments, open);
        segments.removeLast();
        // The loop copies the pointer, not the segment, so the shift changes the segment itself
        // and is seen by everyone who holds it.
        for (auto s : segments) {
            s->Offset += lineStart;
            out.segments.push_back(s);
        }
        // No line start is added here, although sample() expects offsets within the whole sample.
        // That works when a placeholder is the same object as an entry of the segments, which the
        // loop above has already moved; shifting it again would count the line start twice.
        for (auto &p : segments.placeholders())
            out.placeholders.push_back(p);
        // The answers are dropped on purpose: these calls matter only for the exceptions they
        // might raise, which sample() turns into a failure.
        d.IsBlockStart(text);
        d.IsBlockEnd(text);
        d.IsLineContinuation(text);
        d.ScanSymbols(text);
        lineStart += int(text.size());
    }
    return out;
}

// Ranges are half open, so the offset just after a segment belongs to the next one. Gives null
// where no segment covers the offset. The pointer belongs to the Highlighted passed in and must
// not be used after that is gone.
const TextSegment *segmentAt(const Highlighted &h, int offset)
{
    for (const auto &s : h.segments)
        if (s->Offset <= offset && offset < s->EndOffset())
            return s.get();
    return nullptr;
}

// The checks ("token|context path") that the highlighted sample fails: every character of the
// token that is not white space must have the colour of that context. Each token occurs once
// in the sample.
QString wrongColours(const HighlightDefinition &d, const QString &sample, const Highlighted &h,
                     const QStringList &checks)
{
    // Each check adds at most one line, for its first problem, so an empty result means that all
    // of them held.
    QStringList wrong;
    for (const QString &check : checks) {
        // Everything before the first bar is the token and the rest is the path, so a token cannot
        // itself contain a bar.
        const QString token = check.section(QLatin1Char('|'), 0, 0);
        const QString path = check.section(QLatin1Char('|'), 1);
        const auto context = contextAt(d, path);
        // A context with the default colour would prove nothing, since text that no context
        // claimed could pass the check as well. Such a check is reported as wrong rather than
        // skipped.
        if (!context || context->HighlightColor == d.DefaultColor) {
            wrong << QStringLiteral("no context %1 of its own colour").arg(path);
            continue;
        }
        // The second search starts one character after the first hit, so overlapping repeats are
        // found too. With two occurrences the check could look at the wrong one.
        const int at = int(sample.indexOf(token));
        if (at < 0 || sample.indexOf(token, at + 1) >= 0) {
            wrong << QStringLiteral("%1 is not in the sample once").arg(token);
            continue;
        }
        // White space is left out because a line feed inside a token, as in a two-line comment,
        // falls on the CR whose segment was dropped. Colours are compared, not contexts, so two
        // contexts of the same colour count as equal here.
        for (int i = 0; i < token.size(); ++i) {
            const TextSegment *s = segmentAt(h, at + i);
            if (!token[i].isSpace() && !(s && s->TextColor == context->HighlightColor)) {
                wrong << QStringLiteral("%1: character %2 of %3").arg(path).arg(i).arg(token);
                break;
            }
        }
    }
    return wrong.join(QLatin1Char('\n'));
}

// What a definition holds, as lines of text, read from its file directly (a walk of the XML
// of our own, not the definition's reader) ...
QString hex(const QString &colour)
{
    // Brings the spellings of a colour to the form QString::number() gives for the loaded value:
    // "#00FF00" becomes "ff00", without the leading zeros. An empty or unreadable attribute
    // becomes "0", because toUInt() returns 0 on failure.
    const uint value = QStringView(colour).mid(colour.startsWith(QLatin1Char('#')) ? 1 : 0).toUInt(nullptr, 16);
    return QString::number(value, 16);
}

// Only "true", in any letter case, switches a style on; a missing attribute gives 0. The three
// digits must stay in the order bold, italic, underline, as in flags().
QString styles(const QString &bold, const QString &italic, const QString &underline)
{
    auto on = [](const QString &v) { return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; };
    return QStringLiteral(" styles %1%2%3").arg(on(bold)).arg(on(italic)).arg(on(underline));
}

// A missing colour and a zero one such as "#000000" both give no text, to match a loaded context
// whose HasBackgroundColor() is false.
QString background(const QString &colour)
{
    return colour.isEmpty() || hex(colour) == QLatin1String("0") ? QString() : QStringLiteral(" bg ") + hex(colour);
}

// The element test comes first so that comments and text nodes never match. Letter case is ignored
// in the tag name.
bool named(const fw::XmlNode &node, const char *name)
{
    return node.isElement() && node.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Takes the value of the first child only; an element without children counts as empty text.
QString text(const fw::XmlNode &node)
{
    return node.children.isEmpty() ? QString() : node.children.first().value;
}

// Must write exactly the same lines, spaces included, as describeContext(), since sample()
// compares the two lists as they are. A change to the wording of one has to be made in the other.
void describeContextElement(const fw::XmlNode &e, const QString &indent, QStringList &out)
{
    out << indent + QStringLiteral("context %1 colour %2%3").arg(e.attribute(QStringLiteral("name")),
                                                                 hex(e.attribute(QStringLiteral("highlightColor"))),
                                                                 background(e.attribute(QStringLiteral("backgroundColor"))))
               + styles(e.attribute(QStringLiteral("bold")), e.attribute(QStringLiteral("italic")),
                        e.attribute(QStringLiteral("underline")));
    // The children are gathered first and written afterwards in a fixed order, so the order of
    // these elements in the file does not matter. If a single-valued one is repeated, the last
    // wins.
    QString start, end, entry;
    QStringList keywords, regexes;
    for (const fw::XmlNode &c : e.children) {
        if (named(c, "startRegEx"))
            start = text(c);
        else if (named(c, "endRegEx"))
            end = text(c);
        else if (named(c, "entryRegEx"))
            entry = text(c);
        // Each pair ties a list's tag to the place where its items go, so one loop serves both.
        // Comments between the items are passed over, as they would otherwise add entries the
        // loaded definition does not have.
        for (const auto &[list, items] : {std::pair{"keywords", &keywords}, std::pair{"regExes", &regexes}})
            if (named(c, list))
                for (const fw::XmlNode &item : c.children)
                    if (item.type != fw::XmlNode::Type::Comment)
                        *items << text(item);
    }
    out << indent + QStringLiteral("  start ") + start << indent + QStringLiteral("  end ") + end
        << indent + QStringLiteral("  entry ") + entry << indent + QStringLiteral("  keywords ") + keywords.join(QLatin1Char('|'))
        << indent + QStringLiteral("  regexes ") + regexes.join(QLatin1Char('|'));
    // A second pass, so that nested contexts come after all the lines of their parent, two spaces
    // deeper and in file order.
    for (const fw::XmlNode &c : e.children)
        if (named(c, "highlightContext"))
            describeContextElement(c, indent + QStringLiteral("  "), out);
}

QStringList describeFile(const QString &path)
{
    QFile f(path);
    // The failure is returned as the description itself, so the comparison in sample() fails with
    // the path in its output.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot open ") + path};
    const fw::XmlNode document = fw::parseXml(QString::fromUtf8(f.readAll()));
    // The first node below the document is taken as the root element, so the parsed tree must not
    // be empty or begin with anything else.
    const fw::XmlNode &root = document.children.first();
    // One list per part, joined at the end in the order describeDefinition() uses, so the parts
    // may stand in any order in the file. Markers are the exception: the three kinds share one
    // list in file order, while the loaded side gives all block starts, then block ends, then
    // continuations. The two agree for a file that keeps that order.
    QStringList names, markers, symbols, placeholders, contexts;
    for (const fw::XmlNode &e : root.children) {
        if (named(e, "name"))
            names = QStringList{QStringLiteral("name ") + text(e)};
        else if (named(e, "blockStartMarker"))
            markers << QStringLiteral("blockStart %1 indent %2").arg(text(e), e.attribute(QStringLiteral("indent")));
        else if (named(e, "blockEndMarker"))
            markers << QStringLiteral("blockEnd ") + text(e);
        else if (named(e, "lineContinuationMarker"))
            markers << QStringLiteral("continuation %1 indent %2").arg(text(e), e.attribute(QStringLiteral("indent")));
        else if (named(e, "symbols")) {
            for (const fw::XmlNode &k : e.children) {
                // Declared inside the loop, so a symbol without an entryRegEx gets an empty
                // expression and not that of the symbol before it.
                QString regex;
                for (const fw::XmlNode &c : k.children)
                    if (named(c, "entryRegEx"))
                        regex = text(c);
                symbols << QStringLiteral("symbol %1 %2").arg(k.attribute(QStringLiteral("type")), regex);
            }
        } else if (named(e, "placeholders")) {
            // Assigned, not appended: a later placeholders element replaces an earlier one, as the
            // loaded definition has a single placeholder context.
            placeholders = QStringList{QStringLiteral("placeholders %1 colour %2%3").arg(text(e), hex(e.attribute(QStringLiteral("highlightColor"))),
                                                                                        background(e.attribute(QStringLiteral("backgroundColor"))))
                                       + styles(e.attribute(QStringLiteral("bold")), e.attribute(QStringLiteral("italic")),
                                                e.attribute(QStringLiteral("underline")))};
        } else if (named(e, "contexts")) {
            // This attribute is switched on by "yes" in any letter case, not by "true" as the
            // styles are. The digit matches what arg() prints for the loaded flag.
            contexts << QStringLiteral("contexts default %1 caseSensitive %2")
                            .arg(hex(e.attribute(QStringLiteral("defaultColor"))),
                                 e.attribute(QStringLiteral("caseSensitive")).toLower() == QLatin1String("yes") ? "1" : "0");
            // At this level any element counts as a context whatever its tag, whereas nested ones
            // must be called highlightContext.
            for (const fw::XmlNode &c : e.children)
                if (c.isElement())
                    describeContextElement(c, QString(), contexts);
        }
    }
    return names + markers + symbols + placeholders + contexts;
}

// ... and the same lines from the definition as loaded.
QString flags(const HighlightContext &c)
{
    // A true flag prints as 1 and a false one as 0, the same digits styles() makes from the
    // attributes.
    return QStringLiteral(" styles %1%2%3").arg(c.Bold).arg(c.Italic).arg(c.Underline);
}

// The counterpart of describeContextElement(): the same lines in the same order, but taken from
// the loaded object, so the comparison shows anything the reader lost, added or changed.
void describeContext(const HighlightContext &c, const QString &indent, QStringList &out)
{
    auto q = [](const std::u32string &s) { return QString::fromStdU32String(s); };
    QStringList keywords, regexes;
    for (const auto &k : c.keywords())
        keywords << q(k);
    for (const auto &r : c.regexes())
        regexes << q(r);
    out << indent + QStringLiteral("context %1 colour %2%3").arg(q(c.Name), QString::number(c.HighlightColor, 16),
                                                                 c.HasBackgroundColor() ? QStringLiteral(" bg ") + QString::number(c.BackgroundColor(), 16) : QString())
               + flags(c)
        << indent + QStringLiteral("  start ") + q(c.StartRegEx) << indent + QStringLiteral("  end ") + q(c.EndRegEx)
        << indent + QStringLiteral("  entry ") + q(c.EntryRegEx) << indent + QStringLiteral("  keywords ") + keywords.join(QLatin1Char('|'))
        << indent + QStringLiteral("  regexes ") + regexes.join(QLatin1Char('|'));
    // Placeholder contexts are skipped on every level. The file describes them once in an element
    // of their own, so they have no counterpart among its contexts; describeDefinition() reports
    // them from PlaceholderContextDef().
    for (const auto &n : c.Contexts())
        if (!n->isPlaceholder)
            describeContext(*n, indent + QStringLiteral("  "), out);
}

QStringList describeDefinition(const HighlightDefinition &d)
{
    auto q = [](const std::u32string &s) { return QString::fromStdU32String(s); };
    QStringList out{QStringLiteral("name ") + q(d.Name)};
    // In the marker lists the key is the expression and the value the indent. A block end has only
    // its key written, because describeFile() reads no indent for it.
    for (const auto &e : d.blockStartDef)
        out << QStringLiteral("blockStart %1 indent %2").arg(e.key.toString(), e.value.toString());
    for (const auto &e : d.blockEndDef)
        out << QStringLiteral("blockEnd ") + e.key.toString();
    for (const auto &e : d.lineContinuationDef)
        out << QStringLiteral("continuation %1 indent %2").arg(e.key.toString(), e.value.toString());
    for (const auto &k : d.Symbols())
        out << QStringLiteral("symbol %1 %2").arg(q(k->Type), q(k->EntryRegex));
    // A null pointer means the definition has no placeholders; no line is written then, just as
    // describeFile() writes none without the element.
    if (const auto &p = d.PlaceholderContextDef())
        out << QStringLiteral("placeholders %1 colour %2%3").arg(q(p->EntryRegEx), QString::number(p->HighlightColor, 16),
                                                                 p->HasBackgroundColor() ? QStringLiteral(" bg ") + QString::number(p->BackgroundColor(), 16) : QString())
                   + flags(*p);
    out << QStringLiteral("contexts default %1 caseSensitive %2").arg(QString::number(d.DefaultColor, 16)).arg(d.CaseSensitive());
    for (const auto &c : d.Contexts())
        if (!c->isPlaceholder)
            describeContext(*c, QString(), out);
    return out;
}

} // namespace

// The tests fall into two groups. sample() and stringEnds() check colours on small hand-written
// texts, while longTokens() and punctuationRuns() check that very long lines are handled without a
// reported problem. Only punctuationRuns() shares definitions between rows, through loaded_; the
// others load a fresh one for each row.
class TestBundledDefinitions : public QObject {
    Q_OBJECT
    // Loaded once for all the rows of a file.
    std::map<QString, std::shared_ptr<HighlightDefinition>> loaded_;

private slots:
    // Guards the table in sample_data(), which is kept by hand: it has 16 rows, one for each file.
    // Only the number is compared, so a new definition needs both a row there and a new count
    // here. The two tests of long lines list the folder themselves and need no change.
    void everyFileIsInTheTable()
    {
        const QStringList files = QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 16);
    }

    void sample_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sample");
        // "token|context path": every character of the token that is not white space has
        // the colour of that context. Each token occurs once in the sample.
        QTest::addColumn<QStringList>("checks");

        // Each sample must contain this text exactly once: sample() finds it by its literal
        // spelling and expects one placeholder of 8 characters there.
        const QString ph = QStringLiteral("{{name}}");
        // The block comment runs over a line break on purpose, so its check fails unless the open
        // context is carried from one line to the next.
        QTest::newRow("C") << "C.lst"
            << "#include <stdio.h>\n/* block\n   comment */\nint main(void) { // line note\n"
               "    printf(\"hello\");\n    int x = " + ph + ";\n    return 0;\n}"
            << QStringList{"return|Keyword", "// line note|LineComment", "/* block\n   comment */|BlockComment",
                           "\"hello\"|String"};
        QTest::newRow("C++") << "CPP.lst"
            << "namespace demo { /* multi\nline */\ntemplate <class T> T twice(T v) { return v + v; }\n"
               "auto " + ph + " = std::string(\"text\"); // trailing\n}"
            << QStringList{"template|Keyword", "// trailing|LineComment", "/* multi\nline */|BlockComment",
                           "\"text\"|String"};
        // The token includes the at sign, so that character has to be coloured as part of the
        // string too.
        QTest::newRow("Objective-C") << "ObjectiveC.lst"
            << "@interface Foo : NSObject /* a\nb */\n- (void)run; // run it\n@end\n"
               "static int " + ph + " = 0;\nNSString *s = @\"objc\";\nif (s) return;"
            << QStringList{"return|Keyword", "// run it|LineComment", "/* a\nb */|BlockComment", "@\"objc\"|String"};
        QTest::newRow("C#") << "CSharp.lst"
            << "using System; /* block\n end */\nclass Demo { string s = \"csharp\"; // note\n"
               "  int " + ph + " = 1; public void Run() { } }"
            << QStringList{"public|Keyword", "// note|LineComment", "/* block\n end */|BlockComment",
                           "\"csharp\"|String"};
        QTest::newRow("Java") << "Java.lst"
            << "public class Demo { /* block\n end */\n  String s = \"java\"; // note\n  int " + ph + " = 1; }"
            << QStringList{"class|Keyword", "// note|LineComment", "/* block\n end */|BlockComment", "\"java\"|String"};
        QTest::newRow("JavaScript") << "JavaScript.lst"
            << "const f = function () { /* block\n end */\n  let s = \"js\"; // note\n  return " + ph + "; };"
            << QStringList{"return|Keyword", "// note|LineComment", "/* block\n end */|BlockComment", "\"js\"|String"};
        QTest::newRow("SQL") << "SQL.lst"
            << "SELECT name FROM users /* block\n end */\nWHERE id = 'sql' -- note\nAND x = " + ph + ";"
            << QStringList{"SELECT|Keyword", "-- note|LineComment", "/* block\n end */|BlockComment", "'sql'|String"};
        QTest::newRow("Python") << "Python.lst"
            << "def f(x):  # note\n    s = \"py\"\n    return " + ph
            << QStringList{"return|Keyword", "# note|Comment", "\"py\"|String"};
        QTest::newRow("PHP") << "PHP.lst"
            << "<?php\nfunction f($x) { // note\n  $s = \"php\"; return " + ph + ";\n}"
            << QStringList{"function|Keyword", "// note|LineComment", "\"php\"|String"};
        QTest::newRow("Ruby") << "Ruby.lst"
            << "def greet # note\n  s = \"ruby\"\n  return " + ph + "\nend"
            << QStringList{"return|Keyword", "# note|Comment", "\"ruby\"|String"};
        QTest::newRow("Perl") << "Perl.lst"
            << "sub greet { # note\n  my $s = \"perl\";\n  return " + ph + ";\n}"
            << QStringList{"sub|Keyword", "# note|Comment", "\"perl\"|String"};
        QTest::newRow("Shell") << "Shell.lst"
            << "if [ -n \"$1\" ]; then # note\n  echo \"shell\"\n  " + ph + "\nfi"
            << QStringList{"then|Keyword", "# note|Comment", "\"shell\"|String"};
        QTest::newRow("Visual Basic") << "VisualBasic.lst"
            << "Public Sub Main() ' note\n  Dim s As String = \"vb\"\n  " + ph + "\nEnd Sub"
            << QStringList{"Dim|Keyword", "' note|Comment", "\"vb\"|String"};
        // "<div" is found only once because the closing tag has a slash after its bracket. The
        // path of the last check leads to a context nested in Tag.
        QTest::newRow("HTML") << "HTML.lst"
            << "<!-- a\ncomment -->\n<div class=\"html\">" + ph + "</div>"
            << QStringList{"<div|Tag", "<!-- a\ncomment -->|Comment", "\"html\"|Tag/AttributeValue"};
        // The quotes belong to the last token and keep it unique, as the declaration on the first
        // line contains xml without them.
        QTest::newRow("XML") << "XML.lst"
            << "<?xml version=\"1.0\"?>\n<!-- a\ncomment -->\n<root attr=\"xml\">" + ph + "</root>"
            << QStringList{"<root|Tag", "<!-- a\ncomment -->|Comment", "\"xml\"|Tag/AttributeValue"};
        QTest::newRow("CSS") << "CSS.lst"
            << "/* a\ncomment */\nbody { color: red; content: \"css\"; }\n.x { margin: " + ph + "; }"
            << QStringList{"color|Block/Property", "/* a\ncomment */|Comment", "\"css\"|Block/String"};
    }
    void sample()
    {
        QFETCH(QString, file);
        QFETCH(QString, sample);
        QFETCH(QStringList, checks);

        HighlightDefinition d;
        // This overload takes a file; the one with a QString, used further down, takes the XML
        // text itself.
        QVERIFY(d.LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)));
        QVERIFY(!d.Name.empty());
        // The macro takes an expression, so the statements are wrapped in a lambda that is called
        // at once. Any invalid expression in the definition then fails the test here, before
        // anything is highlighted.
        QVERIFY_THROWS_NO_EXCEPTION([&] {
            for (const auto &c : d.Contexts())
                compileTree(*c, d.CaseSensitive());
            compile(d.searchPattern(), d.CaseSensitive(), true);
            // Unlike the highlighting expressions, this one is compiled without regard to letter
            // case and with a dot that stops at line breaks.
            compile(d.symbolPattern(), false, false);
        }());

        // What was loaded is what the file holds; written and read back, it stays the same.
        QCOMPARE(describeDefinition(d), describeFile(kResources + QLatin1Char('/') + file));
        // The second output is compared with the first and not with the file, so the layout of the
        // file does not have to be reproduced. Losses on the first load are caught by the
        // comparison above.
        const QString xml = d.ToXML();
        HighlightDefinition back;
        QVERIFY(back.LoadFromXml(xml));
        QCOMPARE(back.ToXML(), xml);

        Highlighted h;
        QVERIFY_THROWS_NO_EXCEPTION(h = highlightSample(d, sample));
        const QString wrong = wrongColours(d, sample, h, checks);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        // For Python the placeholder is at 42: its line starts at 31, after lines of 17 and 12
        // characters with their breaks, and "    return " takes 11 more.
        const int at = int(sample.indexOf(QLatin1String("{{name}}")));
        QCOMPARE(h.placeholders.size(), size_t(1));
        QCOMPARE(h.placeholders.front()->Offset, at);
        QCOMPARE(h.placeholders.front()->Length(), 8);
    }

    // Strings that a backslash continues on the next line, and raw strings that end only at
    // their own delimiter; a string left open without a backslash ends with its line.
    void stringEnds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QStringList>("checks");
        // Each string is followed by a keyword, which tests its end from both sides. If the string
        // stopped too early, its second line would lose the string colour; if it ran on, the
        // keyword would have it.
        const QString c = QStringLiteral("s = \"one \\\ntwo\"; return;\nt = \"open\nwhile (1);");
        const QStringList cChecks{"\"one \\\ntwo\"|String", "return|Keyword", "\"open|String", "while|Keyword"};
        QTest::newRow("C") << "C.lst" << c << cChecks;
        QTest::newRow("Objective-C") << "ObjectiveC.lst" << "s = @\"one \\\ntwo\"; return;\nt = \"open\nwhile (1);"
                                     << QStringList{"@\"one \\\ntwo\"|String", "return|Keyword", "\"open|String", "while|Keyword"};
        // In the first string )" does not close, because the delimiter is xx and only )xx" does.
        // The second has an empty delimiter and the third a prefix, both crossing a line. In the
        // fourth a CR stands before the line feed, so after splitting, the backslash is followed
        // by that CR and by the one highlightSample() adds.
        QTest::newRow("C++")
            << "CPP.lst"
            << "a = R\"xx(a)\" b)xx\"; return;\nb = R\"(x\ny)\"; while (1);\nc = LR\"d(p)\" q\nr)d\"; throw;\n"
               "s = u8\"one \\\r\ntwo\"; for (;;);\nt = \"open\nswitch (x);"
            << QStringList{"R\"xx(a)\" b)xx\"|RawString", "return|Keyword", "R\"(x\ny)\"|RawString", "while|Keyword",
                           "LR\"d(p)\" q\nr)d\"|RawString", "throw|Keyword", "u8\"one \\\r\ntwo\"|String", "for|Keyword",
                           "\"open|String", "switch|Keyword"};
        // Four quotes open the string, so the run of three inside it must not close it; only the
        // next run of four does.
        QTest::newRow("C#") << "CSharp.lst" << "s = \"\"\"\" a \"\"\" b \"\"\"\"; return;"
                            << QStringList{"\"\"\"\" a \"\"\" b \"\"\"\"|RawString", "return|Keyword"};
        QTest::newRow("JavaScript") << "JavaScript.lst" << "s = 'one \\\ntwo'; return;\nt = \"a \\\nb\"; while (1);\nu = 'open\nthrow x;"
                                    << QStringList{"'one \\\ntwo'|String", "return|Keyword", "\"a \\\nb\"|String",
                                                   "while|Keyword", "'open|String", "throw|Keyword"};
        // The raw string with the r prefix is expected to continue after a backslash just as the
        // plain one does.
        QTest::newRow("Python") << "Python.lst" << "s = 'one \\\ntwo'\nreturn\nt = r\"a \\\nb\"\nwhile x:\nu = 'open\nraise"
                                << QStringList{"'one \\\ntwo'|String", "return|Keyword", "r\"a \\\nb\"|String", "while|Keyword",
                                               "'open|String", "raise|Keyword"};
        // The string stands outside any block, so its path is String at the top level and not
        // Block/String as in sample_data().
        QTest::newRow("CSS") << "CSS.lst" << "@import \"one \\\ntwo\";\nbody { color: red; }"
                             << QStringList{"\"one \\\ntwo\"|String", "color|Block/Property"};
    }
    void stringEnds()
    {
        QFETCH(QString, file);
        QFETCH(QString, sample);
        QFETCH(QStringList, checks);
        HighlightDefinition d;
        QVERIFY(d.LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)));
        const QString wrong = wrongColours(d, sample, highlightSample(d, sample), checks);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Long ordinary tokens: no bundled expression may backtrack beyond linear time, so each
    // line highlights, answers the marker questions and gives its symbols without the engine's
    // match limit and without spending the line's budget.
    void longTokens_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &file : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(file)) << file;
    }
    void longTokens()
    {
        QFETCH(QString, file);
        QStringList reports;
        fw::FakeDialogs dialogs; // a definition's problem is told in a message
        // An exception_ptr gives access to its message only by being thrown again. Collecting the
        // messages, instead of failing at once, lets one run show all that was reported.
        fw::CooperativeThread::unhandledExceptionHandler = [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const fw::Exception &e) {
                reports << e.message();
            }
        };
        HighlightDefinition d;
        QVERIFY(d.LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)));
        const int n = 50'000;
        const std::u32string word(size_t(n), U'x');
        const std::u32string digits(size_t(n), U'1');
        // Most lines look like the start of a number, name, string, comment or tag and then break
        // off or end in something unfitting. An expression thus matches a long way before it
        // fails, which is where one that tries many ways to split the same text becomes slow.
        const QList<std::u32string> lines{
            std::u32string(200'000, U'7') + U"a",
            std::u32string(300'000, U'x'),
            U"class " + std::u32string(300'000, U'X') + U" : y",
            U"class " + std::u32string(300'000, U'X') + U" y",
            digits + U"." + digits + U"e" + digits + U"x",
            U"0x" + std::u32string(size_t(n), U'f') + U"g",
            U"1'" + std::u32string(size_t(n), U'2') + U"'",
            U"\"" + word,
            U"'" + word,
            U"\"" + std::u32string(size_t(n), U'\\'),
            U"/" + word,
            U"<" + word + U" a=\"" + word,
            U"<!--" + word,
            U"#" + word,
            U"@" + word,
            U"$" + word,
            U"." + digits,
            U"-" + digits + U"px",
            std::u32string(size_t(n), U' ') + U"x",
            std::u32string(size_t(n), U'-') + U"x",
            U"x" + std::u32string(size_t(n), U'.') + U"x",
            U"def " + word + U"(",
            U"function " + word + U" =",
            U"const " + word + U" = (" + word,
            [&] { // many openers of a regular expression literal, none closed
                // Grows by three characters until it reaches n, which gives 16,667 copies or
                // 50,001 characters. Each copy may start a literal whose end then has to be
                // searched for in the rest of the line.
                std::u32string openers;
                while (openers.size() < size_t(n))
                    openers += U"=/[";
                return openers;
            }(),
        };
        for (const std::u32string &line : lines) {
            const std::u32string text = line + U"\r";
            HighlightContext::Segments s;
            // The null context makes each line stand alone, so a string or comment left open by
            // one does not colour the next.
            QVERIFY_THROWS_NO_EXCEPTION(d.Highlight(text, s, nullptr));
            QVERIFY_THROWS_NO_EXCEPTION(d.IsBlockStart(text));
            QVERIFY_THROWS_NO_EXCEPTION(d.IsBlockEnd(text));
            QVERIFY_THROWS_NO_EXCEPTION(d.IsLineContinuation(text));
            QVERIFY_THROWS_NO_EXCEPTION(d.ScanSymbols(text));
        }
        // Events still in the queue are run first, so that a report posted through the event loop
        // has arrived before the lists are checked.
        QCoreApplication::processEvents();
        for (const fw::MessageDialog &told : dialogs.shown)
            reports << told.message;
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        fw::CooperativeThread::unhandledExceptionHandler = nullptr;
    }

    // A line of 400,000 copies of one punctuation character, through every bundled definition:
    // its highlighting, marker questions and symbol scan each stay within the line's budget
    // (nothing reported, no engine limit reached) and take no longer than that budget's work
    // can. Work the budget does not see (a repeat that scans the rest of the run again after
    // every step, a back-reference compared with a long capture) took seconds on such a line
    // and grew with the square of its length.
    void punctuationRuns_data()
    {
        // The range '!' to '~' covers the printable ASCII characters except the space, and 32 of
        // them are punctuation. With 16 files that makes 512 rows, which is why the definitions
        // are loaded once and kept.
        QTest::addColumn<QString>("file");
        QTest::addColumn<char>("character");
        for (const QString &file : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name))
            for (char c = '!'; c <= '~'; ++c)
                if (std::ispunct(static_cast<unsigned char>(c)))
                    QTest::addRow("%s %c", qPrintable(file), c) << file << c;
    }
    void punctuationRuns()
    {
        QFETCH(QString, file);
        QFETCH(char, character);
        // A reference to the slot in the map: the first row of a file finds the null pointer that
        // operator[] has just made, and assigning through the reference stores the definition for
        // the rows that follow.
        std::shared_ptr<HighlightDefinition> &d = loaded_[file];
        if (!d) {
            d = std::make_shared<HighlightDefinition>();
            QVERIFY(d->LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)));
        }
        QStringList reports;
        fw::FakeDialogs dialogs; // a definition's problem is told in a message
        fw::CooperativeThread::unhandledExceptionHandler = [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const fw::Exception &e) {
                reports << e.message();
            }
        };
        // With the CR the line has 400,001 characters, so by the figures given below its budget is
        // 4,000,000 + 32 × 400,001 = 16,800,032 steps.
        const std::u32string text = std::u32string(400'000, char32_t(character)) + U"\r";
        // A line's budget, as the definition gives it (4,000,000 steps and 32 per character),
        // ends every question on the long run without an error.
        const std::function<void()> questions[] = {
            [&] {
                HighlightContext::Segments s;
                d->Highlight(text, s, nullptr);
            },
            [&] { d->IsBlockStart(text); },
            [&] { d->IsBlockEnd(text); },
            [&] { d->IsLineContinuation(text); },
            [&] { d->ScanSymbols(text); },
        };
        for (const auto &question : questions) {
            QVERIFY_THROWS_NO_EXCEPTION(question());
        }
        QCoreApplication::processEvents();
        for (const fw::MessageDialog &told : dialogs.shown)
            reports << told.message;
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        fw::CooperativeThread::unhandledExceptionHandler = nullptr;
    }
};

// Runs the tests under a QCoreApplication, without a GUI, which also provides the event loop that
// processEvents() needs. The moc output has to be included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBundledDefinitions)
#include "tst_bundleddefinitions.moc"
