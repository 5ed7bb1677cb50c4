// The syntax-definition reader against damaged files: the bundled definitions cut, repeated,
// nested and byte-flipped at random, thousands of times. Every load answers true or false, and
// every definition that loads highlights a sample (with its markers, symbols and written form)
// without a crash, a hang or an error other than a rejected expression.
//
// The seed is printed first; KOLVANE_MUTATION_SEED=<seed> repeats a run.

#include "editor/syntax/HighlightDefinition.h"
#include "framework/CooperativeThread.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace {

const QString kResources = QStringLiteral(KOLVANE_SOURCE_DIR "/resources");

// A bit of every bundled language, so that most contexts of any definition find something.
const QString kSample = QStringLiteral(
    "#include <stdio.h>\n"
    "/* block\n"
    "   comment */ int main(void) { // line note\n"
    "    printf(\"hello %d\\n\", 42); char c = 'x'; float f = 1.5e-3f; int h = 0x1F;\n"
    "    auto r = R\"xx(raw )\" text)xx\"; const char *s = \"continued \\\n"
    "on the next line\"; {{placeholder}}\n"
    "}\n"
    "def f(x):  # note\n"
    "    return '''triple\n"
    "quoted''' + r\"raw\" + f\"{x}\"\n"
    "<?php $v = \"a $b {$c}\"; echo <<<EOT\n"
    "heredoc\n"
    "EOT;\n"
    "<div class=\"html\" id='x'><!-- a\n"
    "comment --><script>var re = /a[/]b/g; let t = `tmpl ${x}`;</script></div>\n"
    "body { color: #fff; margin: 10px; content: \"css\"; }\n"
    "SELECT name FROM users WHERE id = 'sql' -- note\n"
    "Public Sub Main() ' note\n"
    "  Dim s As String = \"vb\"\n"
    "if [ -n \"$1\" ]; then echo `date`; fi\n"
    "my @a = qw(a b); $s =~ s/x/y/g;\n"
    "\tmixed\ttabs  and   spaces\r\n"
    "\n"
    "last line without an end");

struct Mutator {
    QRandomGenerator random;

    int below(int n) { return n <= 0 ? 0 : int(random.bounded(n)); }

    // A range [start, end) of text, mostly short.
    std::pair<int, int> range(int size)
    {
        const int start = below(size + 1);
        const int length = below(1 + std::min(size - start, below(4) == 0 ? 4000 : 200));
        return {start, start + length};
    }

    // The span of a random element (of any name, or of the given one) from its start tag to
    // the end of its end tag, or none.
    std::pair<int, int> element(const QByteArray &text, const QByteArray &name = QByteArray())
    {
        QList<int> starts;
        for (int at = text.indexOf('<'); at >= 0; at = text.indexOf('<', at + 1)) {
            const char next = at + 1 < text.size() ? text[at + 1] : '\0';
            if (next != '/' && next != '!' && next != '?' && (name.isEmpty() || text.mid(at + 1, name.size()) == name))
                starts << at;
        }
        if (starts.isEmpty())
            return {-1, -1};
        const int start = starts[below(int(starts.size()))];
        int depth = 0;
        for (int at = start; at >= 0 && at < text.size(); at = text.indexOf('<', at + 1)) {
            const int close = text.indexOf('>', at);
            if (close < 0)
                break;
            if (text.mid(at, 4) == "<!--" || text.mid(at, 9) == "<![CDATA[") {
                const int end = text.indexOf(text[at + 2] == '-' ? "-->" : "]]>", at);
                if (end < 0)
                    break;
                at = end;
                continue;
            }
            if (text[at + 1] == '/')
                --depth;
            else if (text[close - 1] != '/')
                ++depth;
            if (depth == 0)
                return {start, close + 1};
        }
        return {-1, -1};
    }

    // The span of the text of a random element (between a ">" and the next "<"), or none.
    std::pair<int, int> textNode(const QByteArray &text)
    {
        for (int tries = 0; tries < 8; ++tries) {
            const int at = text.indexOf('>', below(int(text.size())));
            const int end = at < 0 ? -1 : text.indexOf('<', at);
            if (end > at + 1)
                return {at + 1, end};
        }
        return {-1, -1};
    }

    void mutate(QByteArray &text)
    {
        switch (below(8)) {
        case 0: { // cut an element out
            const auto [a, b] = element(text);
            if (a >= 0)
                text.remove(a, b - a);
            break;
        }
        case 1: { // repeat an element, a few or many times
            const auto [a, b] = element(text);
            const int times = 1 + below(below(3) == 0 ? 300 : 4);
            if (a >= 0 && (b - a) * times < 200'000)
                text.insert(b, text.mid(a, b - a).repeated(times));
            break;
        }
        case 2: { // nest an element inside itself, a few or many levels
            const auto [a, b] = element(text, below(2) ? QByteArray("highlightContext") : QByteArray());
            if (a < 0)
                break;
            const QByteArray outer = text.mid(a, b - a);
            const int open = outer.indexOf('>') + 1;
            if (outer[open - 2] == '/')
                break;
            const int levels = 1 + below(below(2) == 0 ? 60 : 3);
            QByteArray nested = outer;
            for (int i = 0; i < levels && nested.size() < 200'000; ++i)
                nested = outer.left(open) + nested + outer.mid(open);
            text.replace(a, b - a, nested);
            break;
        }
        case 3: { // damage the text of an element: an expression, a keyword, a name
            const auto [a, b] = textNode(text);
            if (a < 0)
                break;
            static const char *const pieces[] = {
                "(", ")", "[", "]", "\\", "*", "+", "?", "{2,}", "(?:", "(?<=", "\\G", "$", "^", "|", "(a+)+",
                "\\1", "\\g{-1}", "(?C1)", "(*ACCEPT)", "(?i)", "\"", "'", "&amp;", "&#x1F600;", "\xC3", " ", "\t"};
            const int at = a + below(b - a + 1);
            if (below(2))
                text.insert(at, pieces[below(int(std::size(pieces)))]);
            else
                text.remove(at, below(b - at + 1));
            break;
        }
        case 4: { // flip bits or drop in random bytes anywhere
            const int n = 1 + below(4);
            for (int i = 0; i < n && !text.isEmpty(); ++i) {
                const int at = below(int(text.size()));
                text[at] = below(2) ? char(text[at] ^ (1 << below(8))) : char(below(256));
            }
            break;
        }
        case 5: { // cut a piece out anywhere
            const auto [a, b] = range(int(text.size()));
            text.remove(a, b - a);
            break;
        }
        case 6: { // change an attribute's value
            const int at = text.indexOf("=\"", below(int(text.size())));
            const int end = at < 0 ? -1 : text.indexOf('"', at + 2);
            if (end < 0)
                break;
            static const char *const values[] = {"", "#", "#FFFFFFFFFF", "zz", "true", "TRUE", "yes", "1e400", "-5", "1.3", "\xF0\x9F"};
            text.replace(at + 2, end - at - 2, values[below(int(std::size(values)))]);
            break;
        }
        default: { // repeat a piece anywhere
            const auto [a, b] = range(int(text.size()));
            const QByteArray piece = text.mid(a, b - a);
            if (piece.size() < 50'000)
                text.insert(b, piece);
        }
        }
    }
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Highlights the sample line by line as the line model does, carrying the open context, and
// asks the marker and symbol questions; an expression the engine rejects fails one line, as
// it would in an editor. Answers what went wrong otherwise.
QString exercise(HighlightDefinition &d)
{
    std::shared_ptr<HighlightContext> open;
    const QStringList lines = kSample.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::u32string text = (lines[i] + (i + 1 < lines.size() ? QStringLiteral("\n") : QString())).toStdU32String();
        HighlightContext::Segments segments;
        try {
            open = d.Highlight(text + U'\r', segments, open);
            int next = 0;
            for (const auto &s : segments) {
                if (s->Offset != next || s->Length() <= 0)
                    return QStringLiteral("line %1: segments with a gap or overlap").arg(i);
                next = s->EndOffset();
            }
            if (size_t(next) != text.size() + 1)
                return QStringLiteral("line %1: segments do not cover the line").arg(i);
        } catch (const fw::RegExException &) {
            open = nullptr;
        }
        try {
            d.IsBlockStart(text);
            d.IsBlockEnd(text);
            d.IsLineContinuation(text);
            d.ScanSymbols(text);
        } catch (const fw::RegExException &) {
        }
    }
    // Written out, it reads back the same; except where it holds an empty text that the file
    // has no way to carry (an element without text is refused).
    const bool emptyText = d.Name.empty() || (d.PlaceholderContextDef() && d.PlaceholderContextDef()->EntryRegEx.empty())
        || (d.blockStartDef.count() > 0 && d.blockStartDef.key(0).toString().isEmpty())
        || (d.blockStartDef.count() > 0 && d.blockEndDef.count() > 0 && d.blockEndDef.key(0).toString().isEmpty())
        || (d.lineContinuationDef.count() > 0 && d.lineContinuationDef.key(0).toString().isEmpty());
    try {
        const QString written = d.ToXML();
        HighlightDefinition back;
        if (!back.LoadFromXml(written)) {
            if (!emptyText)
                return QStringLiteral("the written form does not read back: ") + back.loadError();
        } else if (back.ToXML() != written) {
            return QStringLiteral("the written form reads back as another definition");
        }
    } catch (const fw::UnsupportedFormatException &) {
        // a character that XML cannot hold
    }
    return QString();
}

} // namespace

class TestSyntaxFileMutations : public QObject {
    Q_OBJECT
private slots:
    void damagedFiles_data()
    {
        QTest::addColumn<quint32>("fixedSeed");
        // A seed that once reported a match lying past the end of its line.
        QTest::newRow("match past the line") << quint32(3580818804u);
        QTest::newRow("random") << quint32(0);
    }

    void damagedFiles()
    {
        QFETCH(quint32, fixedSeed);
        QList<QByteArray> files;
        for (const QString &name : QDir(kResources).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name))
            files << readFile(kResources + QLatin1Char('/') + name);
        QVERIFY(!files.isEmpty());

        bool given = false;
        const quint32 seed = qEnvironmentVariable("KOLVANE_MUTATION_SEED").toUInt(&given);
        const quint32 used = fixedSeed ? fixedSeed : given ? seed : QRandomGenerator::global()->generate();
        Mutator m{QRandomGenerator(used)};
        qInfo("seed %u", used);

        // Spent budgets are told in messages.
        fw::FakeDialogs dialogs;
        fw::CooperativeThread::unhandledExceptionHandler = [](std::exception_ptr) {};
        int loaded = 0;
        const int runs = 5000;
        for (int run = 0; run < runs; ++run) {
            QByteArray text = files[m.below(int(files.size()))];
            const int mutations = 1 + m.below(4);
            for (int i = 0; i < mutations; ++i)
                m.mutate(text);
            const QString where = QStringLiteral("seed %1 run %2: ").arg(used).arg(run);
            HighlightDefinition d;
            bool ok = false;
            QString wrong;
            try {
                ok = d.LoadFromXml(QString::fromUtf8(text));
                if (!ok && d.loadError().isEmpty())
                    wrong = QStringLiteral("refused without a reason");
                if (ok) {
                    ++loaded;
                    wrong = exercise(d);
                }
            } catch (const std::exception &e) {
                wrong = QStringLiteral("raised %1").arg(QString::fromLocal8Bit(e.what()));
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(where + wrong));
        }
        QCoreApplication::processEvents();
        fw::CooperativeThread::unhandledExceptionHandler = nullptr;
        // Enough of them still load to exercise the highlighting.
        QVERIFY2(loaded > runs / 10, qPrintable(QStringLiteral("seed %1: only %2 loaded").arg(used).arg(loaded)));
    }
};

QTEST_GUILESS_MAIN(TestSyntaxFileMutations)
#include "tst_syntaxfilemutations.moc"
