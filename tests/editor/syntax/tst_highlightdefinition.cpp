/*
 * Runs lines through a HighlightDefinition and compares the outcome with readable strings.
 * makeDefinition assembles small definitions by name, highlight() passes one line through and
 * describes its segments, and the table-driven slots check these lists. Highlight returns the
 * context still open at the end of a line, and the caller hands it in with the next line; that is
 * how a comment carries over. Further slots cover the block and continuation markers, also when
 * they are changed after use, expressions that do not compile, and the limit on the work spent on
 * one line.
 */
#include "editor/syntax/HighlightDefinition.h"
#include "framework/CooperativeThread.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"

#include <QtTest>

namespace {

std::u32string u32(const QString &s) { return s.toStdU32String(); }
QString q(const std::u32string &s) { return QString::fromStdU32String(s); }

// Must not be 0: describe() leaves out a colour of 0, and text in the default colour would then
// look the same as text without one.
constexpr Color kDefault = 0x111111;
constexpr Color kComment = 0x008000;
constexpr Color kCommentBackground = 0xEEEEEE;
constexpr Color kPlaceholder = 0x0000FF;

// "offset+length kind", then the colours and styles that are set, then a placeholder's label.
QString describe(const TextSegment &s)
{
    // Indexed by the segment's Type, so the order has to follow the type numbers of TextSegment,
    // and a further type needs its entry here before it can be described.
    static const char *const kinds[] = {"text", "space", "tab", "end", "ph"};
    QString out = QStringLiteral("%1+%2 %3").arg(s.Offset).arg(s.Length()).arg(QLatin1String(kinds[s.Type]));
    if (s.TextColor)
        out += QStringLiteral(" #%1").arg(s.TextColor, 6, 16, QLatin1Char('0'));
    if (s.HasBackgroundColor)
        out += QStringLiteral(" bg#%1").arg(s.BackgroundColor, 6, 16, QLatin1Char('0'));
    if (s.Bold)
        out += QStringLiteral(" B");
    if (s.Italic)
        out += QStringLiteral(" I");
    if (s.Underline)
        out += QStringLiteral(" U");
    // textRange is the label's part of the line, counted from the start of the line and not of the
    // placeholder: for "{{id}}" at offset 2 the label is 4+2.
    if (auto *p = dynamic_cast<const TextPlaceholder *>(&s))
        out += QStringLiteral(" label %1+%2").arg(p->textRange.Offset).arg(p->textRange.Length());
    return out;
}

// The second constructor argument gives the context a whitespace context, so that blanks, tabs and
// line ends inside it become segments of their own.
std::shared_ptr<HighlightContext> fileContext(const char32_t *name, Color colour)
{
    auto c = std::make_shared<HighlightContext>(false, true);
    c->Name = name;
    c->HighlightColor = colour;
    return c;
}

// With both a start and an end expression the context can stay open at the end of a line.
// Highlight then returns it, and a test can hand it in for the line that follows.
std::shared_ptr<HighlightContext> blockComment()
{
    auto c = fileContext(U"comment", kComment);
    c->StartRegEx = U"/\\*";
    c->EndRegEx = U"\\*/";
    c->Italic = true;
    c->setBackgroundColor(kCommentBackground);
    return c;
}

std::shared_ptr<HighlightContext> placeholderContext(const char32_t *expression)
{
    // Made without a whitespace context: the placeholder is to stay one segment.
    auto p = std::make_shared<HighlightContext>(false, false);
    p->EntryRegEx = expression;
    p->isPlaceholder = true;
    p->Name = U"Placeholders";
    p->HighlightColor = kPlaceholder;
    p->Bold = true;
    return p;
}

// Definitions as the file reader assembles them.
std::shared_ptr<HighlightDefinition> makeDefinition(const QString &name)
{
    auto d = std::make_shared<HighlightDefinition>();
    // Returns before the default colour is set, so text in a plain definition is described without
    // any colour.
    if (name == QLatin1String("plain"))
        return d;
    d->DefaultColor = kDefault;
    if (name.startsWith(QLatin1String("placeholder"))) {
        // Three forms of the expression. The first has a group around the word, which becomes the
        // label; the second can also match empty text; the third has no group, so the whole match
        // serves as the label.
        d->setPlaceholderContextDef(placeholderContext(name == QLatin1String("placeholder") ? U"\\{\\{(\\w+)\\}\\}"
                                                       : name == QLatin1String("placeholder optional")
                                                           ? U"(?:\\{\\{\\w+\\}\\})?"
                                                           : U"\\{\\{\\w+\\}\\}"));
        // Set as the placeholder context and also added as an ordinary one. Its place in the
        // definition's search pattern follows from this call, here ahead of the comment.
        d->addContext(d->PlaceholderContextDef());
        d->addContext(blockComment());
    } else if (name == QLatin1String("comment")) {
        d->addContext(blockComment());
    } else if (name == QLatin1String("nested")) {
        auto block = fileContext(U"block", 0x0000AA);
        block->StartRegEx = U"\\[";
        block->EndRegEx = U"\\]";
        auto quoted = fileContext(U"quoted", 0xAA0000);
        quoted->StartRegEx = U"'";
        // Start and end are the same character, so it depends on whether the context is open what
        // a quote means.
        quoted->EndRegEx = U"'";
        block->addSubContext(quoted);
        d->addContext(block);
    } else if (name == QLatin1String("empty matches")) {
        auto as = fileContext(U"as", 0xAAAAAA);
        // Can match empty text at any place, as can x* inside the angle context. The scan must get
        // past such matches both at the top level and within a context.
        as->EntryRegEx = U"a*";
        d->addContext(as);
        auto angle = fileContext(U"angle", 0x00AAAA);
        angle->StartRegEx = U"<";
        angle->EndRegEx = U">";
        auto xs = fileContext(U"xs", 0xBBBBBB);
        xs->EntryRegEx = U"x*";
        angle->addSubContext(xs);
        d->addContext(angle);
    } else if (name == QLatin1String("miscounted")) {
        // The counting rule sees no group in \\(q); the engine sees one, so the keyword
        // context's wrapping group is recorded one too low.
        auto odd = fileContext(U"odd", 0xAAAAAA);
        odd->EntryRegEx = U"\\\\(q)";
        d->addContext(odd);
        // White space takes groups 1 and 2, and "odd" is wrapped by 3. For the engine the q is
        // group 4 and the keywords are wrapped by 5, but they are recorded as 4.
        auto keywords = fileContext(U"keywords", 0x0000AA);
        keywords->addKeyword(U"if");
        d->addContext(keywords);
    } else if (name == QLatin1String("case sensitive")) {
        d->setCaseSensitive(true);
        auto keywords = fileContext(U"keywords", 0x0000AA);
        keywords->addKeyword(U"if");
        d->addContext(keywords);
    }
    return d;
}

// Searches the definition's own contexts and not those nested in them. An unknown name gives null,
// which highlight() passes on as no open context at all.
std::shared_ptr<HighlightContext> contextNamed(const HighlightDefinition &d, const QString &name)
{
    for (const auto &c : d.Contexts())
        if (q(c->Name) == name)
            return c;
    return nullptr;
}

// One highlighted line in words: the described segments, and the name of the context left open,
// empty if there is none. A broken rule adds an entry beginning with "!", so the comparison with
// the expected list fails on it.
struct Result {
    QStringList segments;
    QString open;
};

Result highlight(HighlightDefinition &d, const QString &text, const QString &open)
{
    HighlightContext::Segments s;
    const auto result = d.Highlight(u32(text), s, open.isEmpty() ? nullptr : contextNamed(d, open));
    const auto &p = s.placeholders();
    Result out;
    out.open = result ? q(result->Name) : QString();
    // The offset at which the next segment has to begin; after the loop it is the length that was
    // covered.
    int next = 0;
    size_t placeholder = 0;
    for (const auto &segment : s) {
        out.segments << describe(*segment);
        // Segments follow each other without gaps; every placeholder is in both lists.
        if (segment->Offset != next || segment->Length() <= 0)
            out.segments << QStringLiteral("!gap or empty");
        next = segment->EndOffset();
        // Compares pointers: the list of placeholders must hold the very objects found among the
        // segments, in the same order.
        if (segment->Type == TextSegment::TypePlaceholder
            && (placeholder >= p.size() || p[placeholder++] != segment))
            out.segments << QStringLiteral("!placeholder list");
    }
    // Measured in code points, as the offsets are. QString::size() would count a character outside
    // the Basic Multilingual Plane twice.
    if (size_t(next) != text.toStdU32String().size() || placeholder != p.size())
        out.segments << QStringLiteral("!coverage");
    return out;
}

} // namespace

class TestHighlightDefinition : public QObject {
    Q_OBJECT
private slots:
    void segments_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("open"); // context handed in, by name
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("result");
        // With a character outside the Basic Multilingual Plane in front, every offset moves
        // by exactly one; that character joins a leading text segment, or becomes a plain text
        // segment of its own when the line starts with a context or an empty match (which
        // covers nothing but ends the plain run before it) follows it.
        QTest::addColumn<bool>("astralAlone");

        const QString ital = QStringLiteral(" #008000 bg#eeeeee I");
        // White space takes over the background of the context around it, but neither its text
        // colour nor its italics.
        const QString wsInComment = QStringLiteral(" bg#eeeeee");
        QTest::newRow("only constructed") << "plain" << "a b\r" << ""
            << QStringList{"0+1 text", "1+1 space", "2+1 text", "3+1 end"} << "" << false;
        // CR and LF together are a single line end, of length 2.
        QTest::newRow("tab and CR LF") << "plain" << "a\tb\r\n" << ""
            << QStringList{"0+1 text", "1+1 tab", "2+1 text", "3+2 end"} << "" << false;
        // The comment is still open when the line ends, so the line end at 6 has the comment's
        // background too, and the context is returned.
        QTest::newRow("comment opens")
            << "comment" << "x /* y\r" << ""
            << QStringList{"0+1 text #111111", "1+1 space", "2+2 text" + ital, "4+1 space" + wsInComment,
                           "5+1 text" + ital, "6+1 end" + wsInComment}
            << "comment" << false;
        QTest::newRow("comment continues and closes")
            << "comment" << "z */ w\r" << "comment"
            << QStringList{"0+1 text" + ital, "1+1 space" + wsInComment, "2+2 text" + ital, "4+1 space",
                           "5+1 text #111111", "6+1 end"}
            << "" << false;
        QTest::newRow("comment covers a whole line")
            << "comment" << "still\tin\r" << "comment"
            << QStringList{"0+5 text" + ital, "5+1 tab" + wsInComment, "6+2 text" + ital, "8+1 end" + wsInComment}
            << "comment" << false;
        QTest::newRow("comment on one line")
            << "comment" << "a/*b*/c\r" << ""
            << QStringList{"0+1 text #111111", "1+5 text" + ital, "6+1 text #111111", "7+1 end"} << "" << false;
        // The match "{{id}}" covers 2 to 7, and its group, the "id", begins at 4 with length 2.
        QTest::newRow("placeholder with a label group")
            << "placeholder" << "x {{id}} y\r" << ""
            << QStringList{"0+1 text #111111", "1+1 space", "2+6 ph #0000ff B label 4+2", "8+1 space",
                           "9+1 text #111111", "10+1 end"}
            << "" << false;
        QTest::newRow("placeholder without a group: the label is all of it")
            << "placeholder plain" << "x {{id}} y\r" << ""
            << QStringList{"0+1 text #111111", "1+1 space", "2+6 ph #0000ff B label 2+6", "8+1 space",
                           "9+1 text #111111", "10+1 end"}
            << "" << false;
        // With a placeholder context given (every context then scans for placeholders), white
        // space inside a context keeps its kind: a tab is measured as a tab, a line end is one.
        QTest::newRow("placeholder inside a comment")
            << "placeholder" << "/*a {{id}}*/\r" << ""
            << QStringList{"0+3 text" + ital, "3+1 space" + wsInComment, "4+6 ph #0000ff B label 6+2",
                           "10+2 text" + ital, "12+1 end"}
            << "" << true;
        // The expression matches empty text in front of the "a" at 0. No segment comes from that,
        // and the "a" stays ordinary text.
        QTest::newRow("an empty placeholder match makes no placeholder")
            << "placeholder optional" << "a {{id}}\r" << ""
            << QStringList{"0+1 text #111111", "1+1 space", "2+6 ph #0000ff B label 2+6", "8+1 end"} << "" << true;
        QTest::newRow("white space in an open comment with placeholders")
            << "placeholder" << "/*a\tb {{id}}\r\n" << ""
            << QStringList{"0+3 text" + ital, "3+1 tab" + wsInComment, "4+1 text" + ital,
                           "5+1 space" + wsInComment, "6+6 ph #0000ff B label 8+2", "12+2 end" + wsInComment}
            << "comment" << true;
        // The block covers "[x 'y z' w]", from 3 to 13, and the quoted part "'y z'", from 6 to 10,
        // lies within it. Behind the closing quote the text has the block's colour again, and
        // behind the bracket the default one.
        QTest::newRow("nested multi-line context inside a line")
            << "nested" << "ab [x 'y z' w] q\r" << ""
            << QStringList{"0+2 text #111111", "2+1 space", "3+2 text #0000aa", "5+1 space",
                           "6+2 text #aa0000", "8+1 space", "9+2 text #aa0000", "11+1 space",
                           "12+2 text #0000aa", "14+1 space", "15+1 text #111111", "16+1 end"}
            << "" << false;
        // The block is matched as "[x 'y]". The quote in it finds no end there and runs on to the
        // block's last character, so the bracket at 5 has the quote's colour. As the block itself
        // was closed, no context is left open.
        QTest::newRow("nested context left open ends with its enclosing text")
            << "nested" << "[x 'y] z\r" << ""
            << QStringList{"0+2 text #0000aa", "2+1 space", "3+3 text #aa0000", "6+1 space",
                           "7+1 text #111111", "8+1 end"}
            << "" << true;
        // a* matches empty text in front of the "b" at 0, and x* in front of the "y" at 7. Both
        // places are stepped over, and these characters keep the colour of what surrounds them.
        QTest::newRow("empty matches are passed over")
            << "empty matches" << "baab <xyx>\r" << ""
            << QStringList{"0+1 text #111111", "1+2 text #aaaaaa", "3+1 text #111111", "4+1 space",
                           "5+1 text #00aaaa", "6+1 text #bbbbbb", "7+1 text #00aaaa", "8+1 text #bbbbbb",
                           "9+1 text #00aaaa", "10+1 end"}
            << "" << true;
        // The "if" at 2 is found, but none of the recorded groups took part in the match. The scan
        // stops there, and the rest of the line, 5 characters with its blank and line end, becomes
        // one text segment.
        QTest::newRow("miscounted group ends the scan")
            << "miscounted" << "x if y\r" << ""
            << QStringList{"0+1 text #111111", "1+1 space", "2+5 text #111111"} << "" << false;
        QTest::newRow("case-sensitive definition")
            << "case sensitive" << "IF if\r" << ""
            << QStringList{"0+2 text #111111", "2+1 space", "3+2 text #0000aa", "5+1 end"} << "" << false;
    }
    void segments()
    {
        QFETCH(QString, definition);
        QFETCH(QString, text);
        QFETCH(QString, open);
        QFETCH(QStringList, segments);
        QFETCH(QString, result);
        QFETCH(bool, astralAlone);
        auto d = makeDefinition(definition);
        const Result plain = highlight(*d, text, open);
        QCOMPARE(plain.segments, segments);
        QCOMPARE(plain.open, result);

        // The shifting below needs a line that begins with text, because a character added in
        // front joins such a segment or becomes a text segment before it.
        QVERIFY(segments.first().contains(QLatin1String(" text")));
        QStringList shifted;
        if (astralAlone)
            shifted << QStringLiteral("0+1 text #111111");
        static const QRegularExpression numbers(QStringLiteral("(\\d+)\\+(\\d+)"));
        for (int i = 0; i < segments.size(); ++i) {
            QString s = segments[i];
            QString out;
            int at = 0;
            // Moves every "offset+length" pair in the description. A placeholder has two of them,
            // its own range and that of its label.
            for (auto it = numbers.globalMatch(s); it.hasNext();) {
                const auto m = it.next();
                int offset = m.captured(1).toInt();
                int length = m.captured(2).toInt();
                // The first segment grows where the others move: "0+1 text" becomes "0+2 text",
                // while "1+1 space" becomes "2+1 space". When the added character stands alone,
                // the first segment moves as well.
                if (i == 0 && m.capturedStart() == 0 && !astralAlone)
                    ++length;
                else
                    ++offset;
                out += s.mid(at, m.capturedStart() - at) + QStringLiteral("%1+%2").arg(offset).arg(length);
                at = m.capturedEnd();
            }
            shifted << out + s.mid(at);
        }
        // This character is one code point but two UTF-16 units, so an offset counted in units
        // would be one too high here.
        const Result astral = highlight(*d, QStringLiteral("\U0001F600") + text, open);
        QCOMPARE(astral.segments, shifted);
        QCOMPARE(astral.open, result);
    }

    void markers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("markers"); // expression=indent
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("start matches") << "start" << QStringList{"\\{=1"} << false << "if (x) {\n" << 1;
        QTest::newRow("start does not match") << "start" << QStringList{"\\{=1"} << false << "x\n" << 0;
        QTest::newRow("start with indent 0") << "start" << QStringList{"\\{=0"} << false << "{\n" << 0;
        // An indent of 1.6 is rounded to 2; cutting off the fraction would give 1.
        QTest::newRow("fractional indent rounds") << "start" << QStringList{"\\{=1.6"} << false << "{" << 2;
        QTest::newRow("only the first start marker")
            << "start" << QStringList{"\\{=1", "begin=2"} << false << "begin\n" << 0;
        QTest::newRow("case ignored although the definition is case-sensitive")
            << "start" << QStringList{"begin=2"} << true << "BEGIN\n" << 2;
        QTest::newRow("no start marker") << "start" << QStringList{} << false << "{\n" << 0;
        QTest::newRow("end matches") << "end" << QStringList{"\\}", "end"} << false << "  }\n" << 1;
        QTest::newRow("only the first end marker") << "end" << QStringList{"\\}", "end"} << false << "end\n" << 0;
        QTest::newRow("end ignores case") << "end" << QStringList{"^end"} << true << "END if\n" << 1;
        QTest::newRow("no end marker") << "end" << QStringList{} << false << "}\n" << 0;
        QTest::newRow("continuation before the line end")
            << "continuation" << QStringList{"\\\\$=4"} << false << "a \\\r\n" << 4;
        QTest::newRow("no continuation") << "continuation" << QStringList{"\\\\$=4"} << false << "a\n" << 0;
        // Long lines, which are asked at their start first: the answer is the whole line's.
        const QString filler = QString(9000, QChar(0x00fc));
        QTest::newRow("long, end at the start") << "end" << QStringList{"^\\s*\\}"} << false << "\t} " + filler + "\r\n" << 1;
        QTest::newRow("long, no end at the start") << "end" << QStringList{"^\\s*\\}"} << false << "x" + filler + "}\r\n" << 0;
        // This line and the next row's begin with the same 9000 letters, and their last character
        // alone separates a match from none. A look at the beginning cannot settle either of them.
        QTest::newRow("long, end that needs the line's end")
            << "end" << QStringList{"^\\w+$"} << false << QString(9000, QLatin1Char('a')) << 1;
        QTest::newRow("long, end undone after the start")
            << "end" << QStringList{"^\\w+$"} << false << QString(9000, QLatin1Char('a')) + "-" << 0;
        // The possessive *+ takes everything up to the next closing brace or the end of the text
        // and gives nothing back. The $ therefore holds just when no closing brace follows the
        // opening one, which can be known at the line's end alone.
        QTest::newRow("long, start after the start") << "start" << QStringList{"\\{[^}]*+$=1"} << false << filler + "{ \u00e4\r\n" << 1;
        QTest::newRow("long, start closed at the end")
            << "start" << QStringList{"\\{[^}]*+$=1"} << false << "{" + filler + "}\r\n" << 0;
    }
    void markers()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, markers);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, line);
        HighlightDefinition d;
        d.setCaseSensitive(caseSensitive);
        fw::Dictionary &dictionary = kind == QLatin1String("start") ? d.blockStartDef
            : kind == QLatin1String("end")                          ? d.blockEndDef
                                                                    : d.lineContinuationDef;
        // The parts are separated by "=", so an expression in the table must not contain that
        // character. A marker given without an indent is stored with an empty value.
        for (const QString &m : markers) {
            const QStringList parts = m.split(QLatin1Char('='));
            // Indents are stored as the reader stores them: floating-point numbers.
            dictionary.setValue(parts[0], parts.size() > 1 ? fw::Variant(parts[1].toDouble()) : fw::Variant());
        }
        const std::u32string text = u32(line);
        const int answer = kind == QLatin1String("start") ? d.IsBlockStart(text)
            : kind == QLatin1String("end")                 ? int(d.IsBlockEnd(text))
                                                           : d.IsLineContinuation(text);
        QTEST(answer, "expected");
    }

    // The markers are worked out once and kept: a change made after the first questions must
    // reach every later one, the same as for a definition that never asked before.
    void markersChangedAfterQuestions_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("untouched") << "none" << "x = 7;" << 1;
        QTest::newRow("indent changed") << "indent" << "x = 7;" << 4;
        // Keys are compared without regard to case, so setting "\D" finds the entry "\d" and
        // changes its value. The key keeps its old spelling, and the marker goes on matching a
        // digit.
        QTest::newRow("same key in other case keeps the marker") << "same key" << "x = 7;" << 1;
        QTest::newRow("first removed: the next one") << "remove" << "begin" << 2;
        QTest::newRow("first removed: the old one no more") << "remove" << "x = 7;" << 0;
        // Equal as keys (case ignored), but another expression.
        QTest::newRow("removed and added in other case: a digit") << "other case" << "7" << 0;
        QTest::newRow("removed and added in other case: no digit") << "other case" << "x" << 1;
        QTest::newRow("cleared") << "clear" << "x = 7;" << 0;
        QTest::newRow("assigned") << "assign" << "{" << 3;
        QTest::newRow("assigned: the old one no more") << "assign" << "x = 7;" << 0;
        QTest::newRow("moved in") << "move in" << "{" << 3;
        QTest::newRow("moved away") << "move away" << "x = 7;" << 0;
        // A marker with a character every match needs, then one without.
        QTest::newRow("needed character gone") << "brace then word" << "begin" << 2;
        QTest::newRow("needed character came") << "word then brace" << "begin" << 0;
    }
    void markersChangedAfterQuestions()
    {
        QFETCH(QString, change);
        QFETCH(QString, line);
        HighlightDefinition d;
        fw::Dictionary taken;
        // Start and end markers get the same contents and the same changes, so that one expected
        // value can serve for both questions.
        for (fw::Dictionary *markers : {&d.blockStartDef, &d.blockEndDef}) {
            if (change == QLatin1String("word then brace"))
                markers->setValue("begin", 2.0);
            else if (change == QLatin1String("brace then word"))
                markers->setValue("\\{", 3.0);
            else {
                markers->setValue("\\d", 1.0);
                markers->setValue("begin", 2.0);
            }
        }
        // Asked first, of lines with and without what the markers need.
        const QStringList earlier{line, "x = 7;", "begin", "{", "x", QString(9000, QLatin1Char('7'))};
        // The answers are thrown away: these calls are made so that the definition works out its
        // markers before they change.
        for (const QString &l : earlier) {
            d.IsBlockStart(u32(l));
            d.IsBlockEnd(u32(l));
            d.IsBlockEndAtStart(u32(l));
        }
        for (fw::Dictionary *markers : {&d.blockStartDef, &d.blockEndDef}) {
            fw::Dictionary other;
            other.setValue("\\{", 3.0);
            if (change == QLatin1String("indent"))
                markers->setValue("\\d", 4.0);
            else if (change == QLatin1String("same key"))
                markers->setValue("\\D", 1.0);
            else if (change == QLatin1String("remove"))
                markers->remove("\\d");
            else if (change == QLatin1String("other case")) {
                // With the old key gone, setValue stores the new spelling. "begin" has to go as
                // well, since it would otherwise be the first marker and "\D" would not be asked.
                markers->remove("\\d");
                markers->remove("begin");
                markers->setValue("\\D", 1.0);
            } else if (change == QLatin1String("clear"))
                markers->clear();
            else if (change == QLatin1String("assign"))
                *markers = other;
            else if (change == QLatin1String("move in"))
                *markers = std::move(other);
            else if (change == QLatin1String("move away"))
                taken = std::move(*markers);
            else if (change == QLatin1String("brace then word")) {
                markers->remove("\\{");
                markers->setValue("begin", 2.0);
            } else if (change == QLatin1String("word then brace")) {
                markers->remove("begin");
                markers->setValue("\\{", 3.0);
            }
        }
        // Gets the markers in their changed state and has never been asked before, so it cannot
        // hold anything out of date; its answers are the reference for d.
        HighlightDefinition fresh;
        fresh.blockStartDef = d.blockStartDef;
        fresh.blockEndDef = d.blockEndDef;
        const std::u32string text = u32(line);
        QTEST(d.IsBlockStart(text), "expected");
        QCOMPARE(d.IsBlockStart(text), fresh.IsBlockStart(text));
        QCOMPARE(d.IsBlockEnd(text), fresh.IsBlockEnd(text));
        // The indents used here are not zero, so the start question answers 0 exactly when its
        // marker does not match, and the end question must agree.
        QCOMPARE(d.IsBlockEnd(text), d.IsBlockStart(text) != 0);
        QCOMPARE(d.IsBlockEndAtStart(text), fresh.IsBlockEndAtStart(text));
        // The long-line form too.
        const std::u32string longText = text + std::u32string(9000, U' ');
        BlockMarkerResume after, freshAfter;
        int start = -1, freshStart = -1;
        // The two begin with opposite values, so the comparison below fails if neither call sets
        // them.
        bool end = false, freshEnd = true;
        d.BlockMarkersResuming(longText, nullptr, 0, after, 1024, start, end);
        fresh.BlockMarkersResuming(longText, nullptr, 0, freshAfter, 1024, freshStart, freshEnd);
        QCOMPARE(start, freshStart);
        QCOMPARE(end, freshEnd);
    }

    void definitionQuestions()
    {
        HighlightDefinition d;
        QVERIFY(!d.SupportsCodeBlocks());
        QCOMPARE(d.LineContinuationIndent(), 0);
        d.blockStartDef.setValue("\\{", 1.0);
        // A start marker alone is not enough: code blocks need an end marker too.
        QVERIFY(!d.SupportsCodeBlocks());
        QCOMPARE(d.LineContinuationIndent(), 0);
        d.blockEndDef.setValue("\\}", fw::Variant());
        QVERIFY(d.SupportsCodeBlocks());
        d.lineContinuationDef.setValue("\\\\$", 3.0);
        d.lineContinuationDef.setValue("_$", 5.0);
        // The first continuation marker gives the indent, so the 5 of the second one does not
        // count.
        QCOMPARE(d.LineContinuationIndent(), 3);

        // Contexts: in the order added, the placeholder context where it was added, never the
        // whitespace context.
        auto placeholder = placeholderContext(U"<\\w+>");
        d.setPlaceholderContextDef(placeholder);
        d.addContext(placeholder);
        auto comment = blockComment();
        d.addContext(comment);
        d.addContext(nullptr);
        const auto contexts = d.Contexts();
        QCOMPARE(contexts.size(), size_t(2));
        QCOMPARE(contexts[0], placeholder);
        QCOMPARE(contexts[1], comment);
        const QString ws = QStringLiteral("([ ]|\\t|\\x0A|(?:\\x0D\\x0A?))");
        QCOMPARE(q(d.searchPattern()), "(" + ws + ")|(<\\w+>)|(/\\*)");
        // Group 1 wraps the white space with 2 inside it, 3 wraps the placeholder expression and 4
        // the comment's start.
        QCOMPARE(QList<int>(d.subExpressionIndex().begin(), d.subExpressionIndex().end()), (QList<int>{1, 3, 4}));
        // Joins the same expressions in the same order, but without a wrapping group around each.
        QCOMPARE(q(d.syntaxRegEx()), "(" + ws + "|<\\w+>|/\\*)");
    }

    void badExpressionsRaise_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("context") << "context";
        QTest::newRow("nested context") << "nested";
        QTest::newRow("end expression") << "end";
        QTest::newRow("marker") << "marker";
        QTest::newRow("symbol kind") << "symbol";
    }
    void badExpressionsRaise()
    {
        QFETCH(QString, where);
        // The group is never closed, so the expression cannot compile. Adding it raises nothing;
        // the exception comes from the first call that needs the expression.
        const std::u32string bad = U"ab(c";
        HighlightDefinition d;
        auto c = fileContext(U"c", 0);
        if (where == QLatin1String("context")) {
            c->EntryRegEx = bad;
        } else if (where == QLatin1String("nested")) {
            // The highlighted text "a x b" contains an "x", so this context is found and its
            // nested expression is needed to cover it.
            c->EntryRegEx = U"x";
            auto nested = std::make_shared<HighlightContext>();
            nested->EntryRegEx = bad;
            c->addSubContext(nested);
        } else {
            // The start expression has to be one that matches the text, because the end expression
            // is looked for once the context has been opened.
            c->StartRegEx = U"x";
            c->EndRegEx = bad;
        }
        d.addContext(c);
        d.blockStartDef.setValue(QString::fromStdU32String(bad), 1.0);
        auto kind = std::make_shared<SymbolsDefinition>();
        kind->EntryRegex = bad;
        d.addSymbol(kind);

        HighlightContext::Segments s;
        if (where == QLatin1String("marker"))
            QVERIFY_THROWS_EXCEPTION(fw::RegExException, d.IsBlockStart(U"x"));
        else if (where == QLatin1String("symbol"))
            QVERIFY_THROWS_EXCEPTION(fw::RegExException, d.ScanSymbols(U"x"));
        else
            QVERIFY_THROWS_EXCEPTION(fw::RegExException, d.Highlight(U"a x b\r", s, nullptr));
    }

    // A pattern that backtracks wildly at every run of a's not followed by the line's end: one
    // line's searches stop when its budget is spent. What was highlighted stays, the rest is
    // split plainly (the later keyword uncoloured, the comment opener opening nothing), and the
    // definition's problem is told once in a plain message naming it, however often it happens;
    // it is no error of the program.
    void budgetEndsARunawayLine_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("38 KB") << 38'000;
        QTest::newRow("400 KB") << 400'000;
    }
    void budgetEndsARunawayLine()
    {
        QFETCH(int, length);
        QStringList reports;
        // Collects the class names of exceptions that nobody caught. The list has to stay empty to
        // the end.
        fw::CooperativeThread::unhandledExceptionHandler = [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const fw::Exception &e) {
                reports << e.className();
            }
        };
        fw::FakeDialogs dialogs;
        auto d = makeDefinition(QStringLiteral("comment"));
        d->Name = U"Runaway ü";
        auto keyword = fileContext(U"keyword", 0x0000AA);
        // Stands at the very beginning of the line and again behind the runs of a's, so one
        // occurrence is reached before the budget is spent and the other is not.
        keyword->addKeyword(U"kw");
        d->addContext(keyword);
        auto runaway = fileContext(U"runaway", 0xAA0000);
        // A run of n letters can be divided between the two repetitions in 2^(n-1) ways, which
        // makes 131072 for the 18 letters used below. The blank behind each run lets every one of
        // them fail.
        runaway->EntryRegEx = U"(a+)+$";
        d->addContext(runaway);

        QString line = QStringLiteral("kw ");
        while (line.size() < length)
            line += QString(18, QLatin1Char('a')) + QLatin1Char(' ');
        line += QStringLiteral("kw /* x\r");
        // The second pass shows that the line ends the same way again, and that this does not lead
        // to a second message.
        for (int pass = 0; pass < 2; ++pass) {
            const Result r = highlight(*d, line, QString());
            QCOMPARE(r.open, QString());
            QCOMPARE(r.segments.first(), QStringLiteral("0+2 text #0000aa"));
            QVERIFY2(!r.segments.join(QLatin1Char(',')).contains(QLatin1Char('!')), "gaps");
            const qsizetype kw = line.lastIndexOf(QLatin1String("kw"));
            const QStringList tail = r.segments.mid(r.segments.size() - 6);
            QCOMPARE(tail, (QStringList{QStringLiteral("%1+2 text #111111").arg(kw), QStringLiteral("%1+1 space").arg(kw + 2),
                                        QStringLiteral("%1+2 text #111111").arg(kw + 3), QStringLiteral("%1+1 space").arg(kw + 5),
                                        QStringLiteral("%1+1 text #111111").arg(kw + 6), QStringLiteral("%1+1 end").arg(kw + 7)}));
        }
        // The message is shown from the event loop and not from within Highlight, so it has to be
        // waited for.
        QTRY_COMPARE(dialogs.shown.size(), 1);
        // Leaves time for a second message, which must not come, before the count is checked
        // again.
        QTest::qWait(20);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.first().message,
                 QStringLiteral("The syntax definition \"Runaway ü\" takes too much work to highlight some lines: the "
                                "rest of each such line is shown without colours."));
        QVERIFY(reports.isEmpty());

        // Lines of an ordinary length are not touched by it.
        QCOMPARE(highlight(*d, QStringLiteral("kw /* x\r"), QString()).open, QStringLiteral("comment"));
        // The handler outlives this slot but refers to the local list of reports, so it must be
        // taken away before that list is destroyed.
        fw::CooperativeThread::unhandledExceptionHandler = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestHighlightDefinition)
#include "tst_highlightdefinition.moc"
