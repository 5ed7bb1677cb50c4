// The syntax definitions that ship in the Resources folder: each loads, every expression in
// it compiles, it writes and reads back the same, and it colours a sample of its language.

#include "editor/syntax/HighlightDefinition.h"
#include "framework/RegEx.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

const QString kResources = QStringLiteral(KOLVANE_SOURCE_DIR "/resources");

std::shared_ptr<HighlightContext> contextAt(const HighlightDefinition &d, const QString &path)
{
    std::vector<std::shared_ptr<HighlightContext>> level = d.Contexts();
    std::shared_ptr<HighlightContext> found;
    for (const QString &name : path.split(QLatin1Char('/'))) {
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
    if (pattern.empty())
        return;
    fw::RegEx r;
    r.Options.CaseSensitive = caseSensitive;
    r.Options.DotMatchAll = dotAll;
    r.setSearchPattern(pattern);
    r.Search(U"");
}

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
    std::vector<std::shared_ptr<TextPlaceholder>> placeholders;
};

Highlighted highlightSample(HighlightDefinition &d, const QString &sample)
{
    Highlighted out;
    std::shared_ptr<HighlightContext> open;
    int lineStart = 0;
    for (const QString &line : sample.split(QLatin1Char('\n'))) {
        const std::u32string text = (line + QLatin1Char('\r')).toStdU32String();
        HighlightContext::Segments segments;
        open = d.Highlight(text, segments, open);
        segments.removeLast();
        for (auto s : segments) {
            s->Offset += lineStart;
            out.segments.push_back(s);
        }
        for (auto &p : segments.placeholders())
            out.placeholders.push_back(p);
        d.IsBlockStart(text);
        d.IsBlockEnd(text);
        d.IsLineContinuation(text);
        d.ScanSymbols(text);
        lineStart += int(text.size());
    }
    return out;
}

const TextSegment *segmentAt(const Highlighted &h, int offset)
{
    for (const auto &s : h.segments)
        if (s->Offset <= offset && offset < s->EndOffset())
            return s.get();
    return nullptr;
}

} // namespace

class TestBundledDefinitions : public QObject {
    Q_OBJECT
private slots:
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

        const QString ph = QStringLiteral("{{name}}");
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
        QTest::newRow("HTML") << "HTML.lst"
            << "<!-- a\ncomment -->\n<div class=\"html\">" + ph + "</div>"
            << QStringList{"<div|Tag", "<!-- a\ncomment -->|Comment", "\"html\"|Tag/AttributeValue"};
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
        QVERIFY(d.LoadFromXml(QFileInfo(kResources + QLatin1Char('/') + file)));
        QVERIFY(!d.Name.empty());
        QVERIFY_THROWS_NO_EXCEPTION([&] {
            for (const auto &c : d.Contexts())
                compileTree(*c, d.CaseSensitive());
            compile(d.searchPattern(), d.CaseSensitive(), true);
            compile(d.symbolPattern(), false, false);
        }());

        // Written and read back, it is the same definition.
        const QString xml = d.ToXML();
        HighlightDefinition back;
        QVERIFY(back.LoadFromXml(xml));
        QCOMPARE(back.ToXML(), xml);

        Highlighted h;
        QVERIFY_THROWS_NO_EXCEPTION(h = highlightSample(d, sample));
        for (const QString &check : checks) {
            const QString token = check.section(QLatin1Char('|'), 0, 0);
            const QString path = check.section(QLatin1Char('|'), 1);
            const auto context = contextAt(d, path);
            QVERIFY2(context, qPrintable(path));
            QVERIFY2(context->HighlightColor != d.DefaultColor, qPrintable(path));
            const int at = int(sample.indexOf(token));
            QVERIFY2(at >= 0 && sample.indexOf(token, at + 1) < 0, qPrintable(token));
            for (int i = 0; i < token.size(); ++i) {
                if (token[i].isSpace())
                    continue;
                const TextSegment *s = segmentAt(h, at + i);
                QVERIFY2(s && s->TextColor == context->HighlightColor,
                         qPrintable(QStringLiteral("%1: character %2 of %3").arg(path).arg(i).arg(token)));
            }
        }

        const int at = int(sample.indexOf(QLatin1String("{{name}}")));
        QCOMPARE(h.placeholders.size(), size_t(1));
        QCOMPARE(h.placeholders.front()->Offset, at);
        QCOMPARE(h.placeholders.front()->Length(), 8);
    }
};

QTEST_GUILESS_MAIN(TestBundledDefinitions)
#include "tst_bundleddefinitions.moc"
