// The syntax-definition file: reading, writing, and the two round trips.

#include "editor/syntax/HighlightDefinition.h"
#include "framework/CooperativeThread.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The definition keeps its names, expressions and keywords as UTF-32 strings, while the tests and
// the XML use QString. u32 and q convert between the two, so expected values can be written as
// QString and failures print readably.
std::u32string u32(const QString &s) { return s.toStdU32String(); }
QString q(const std::u32string &s) { return QString::fromStdU32String(s); }

// A file around body, with the root's attributes.
QString file(const QString &body, const QString &rootAttributes = QStringLiteral(" version=\"1.2\""))
{
    // The two-argument arg fills both places in one pass, so a body that itself contains %1 stays
    // as it is. The name "Test" comes before the body, so a body with its own name element gives
    // the root two of them.
    return QStringLiteral("<highlightDefinition%1><name>Test</name>%2</highlightDefinition>").arg(rootAttributes, body);
}

std::shared_ptr<HighlightDefinition> load(const QString &text, bool *ok = nullptr)
{
    // The definition is returned even when loading failed, so a caller has to pass ok to learn the
    // outcome. Callers without ok use the result directly.
    auto d = std::make_shared<HighlightDefinition>();
    const bool loaded = d->LoadFromXml(text);
    if (ok)
        *ok = loaded;
    return d;
}

// Searches one level only and returns the first match, or nullptr when there is none. A nested
// context is reached by a second call on the Contexts() of the one found, as readsBackEqual does
// for "Inner".
std::shared_ptr<HighlightContext> named(const std::vector<std::shared_ptr<HighlightContext>> &contexts,
                                        const QString &name)
{
    for (const auto &c : contexts)
        if (q(c->Name) == name)
            return c;
    return nullptr;
}

QStringList texts(const std::vector<std::u32string> &list)
{
    QStringList out;
    for (const auto &s : list)
        out << q(s);
    return out;
}

// Gives each entry as "key=value" in the dictionary's own order, so a comparison checks the order
// as well as the contents. An empty Variant leaves nothing after the sign: an end marker reads
// "\}=", while an indent of zero reads "begin=0".
QStringList keys(const fw::Dictionary &d)
{
    QStringList out;
    for (const auto &e : d)
        out << e.key.toString() + QLatin1Char('=') + e.value.toString();
    return out;
}

// A small definition holding every kind of element, built as the reader would.
std::shared_ptr<HighlightDefinition> miniDefinition()
{
    auto d = std::make_shared<HighlightDefinition>();
    d->Name = U"Mini";
    d->blockStartDef.setValue(fw::Variant(U"\\{"), fw::Variant(1.0));
    // The end marker has an empty value in place of an indent, and it is written without an indent
    // attribute.
    d->blockEndDef.setValue(fw::Variant(U"\\}"), fw::Variant());
    // ToXML rounds indents to whole numbers, so 2.4 stands as indent="2" in kMiniXml and comes
    // back as 2. The texts of the two round trips agree although this number does not.
    d->lineContinuationDef.setValue(fw::Variant(U"\\\\$"), fw::Variant(2.4));
    auto symbol = std::make_shared<SymbolsDefinition>();
    symbol->Type = U"Function";
    symbol->EntryRegex = U"def \\w+";
    d->addSymbol(symbol);

    auto placeholders = std::make_shared<HighlightContext>(false, false);
    placeholders->EntryRegEx = U"\\{\\{(\\w+)\\}\\}";
    placeholders->isPlaceholder = true;
    placeholders->Name = U"Placeholders";
    placeholders->HighlightColor = 0x0000FF;
    placeholders->Bold = true;
    // The placeholder context is registered twice: as the definition's placeholder and as the
    // first of its contexts. It is still written once, as the placeholders element, and does not
    // appear again inside contexts. A file with placeholders ahead of contexts gives the same list
    // order when read.
    d->setPlaceholderContextDef(placeholders);
    d->addContext(placeholders);

    // Comes after the placeholders and before the other contexts, the order in which the elements
    // stand in kMiniXml. readsBackEqual compares the combined expressions of this definition with
    // those of the loaded one, so a change to the order here can make the two differ.
    d->setCaseSensitive(true);
    auto comment = std::make_shared<HighlightContext>(true, true);
    comment->Name = U"Comment";
    comment->HighlightColor = 0x008000;
    comment->Italic = true;
    comment->EntryRegEx = U"#.*";
    d->addContext(comment);

    auto keyword = std::make_shared<HighlightContext>(true, true);
    keyword->Name = U"Keyword";
    keyword->HighlightColor = 0xFF0000;
    keyword->setBackgroundColor(0xEEEEEE);
    keyword->Underline = true;
    keyword->addKeyword(U"if");
    // The spaces belong to the keyword. They must survive writing and reading, which is why
    // indentation may surround a string element but never enter it.
    keyword->addKeyword(U" else ");
    auto inner = std::make_shared<HighlightContext>(true, true);
    inner->Name = U"Inner";
    inner->HighlightColor = 0x0000FF;
    inner->StartRegEx = U"<";
    inner->EndRegEx = U">";
    // The ampersand, like the angle brackets of the start and end expressions, has to be escaped
    // on writing: a&b becomes a&amp;b in kMiniXml and is a&b again after loading.
    inner->addRegEx(U"a&b");
    keyword->addSubContext(inner);
    d->addContext(keyword);
    return d;
}

// The exact output of ToXML for miniDefinition, compared character by character. It begins with a
// newline and ends without one. Colours are hexadecimal without leading zeros, so 0x008000 is
// #8000 and 0x0000FF is #FF. Styles that are off and a background that is not set have no
// attribute. A change to the writer's layout must be made here too.
const QString kMiniXml = QStringLiteral(
    "\n<highlightDefinition version=\"1.2\">"
    "\n\t<name>Mini</name>"
    "\n\t<blockStartMarker indent=\"1\">\\{</blockStartMarker>"
    "\n\t<blockEndMarker>\\}</blockEndMarker>"
    "\n\t<lineContinuationMarker indent=\"2\">\\\\$</lineContinuationMarker>"
    "\n\t<symbols>"
    "\n\t\t<symbol type=\"Function\">"
    "\n\t\t\t<entryRegEx>def \\w+</entryRegEx>"
    "\n\t\t</symbol>"
    "\n\t</symbols>"
    "\n\t<placeholders highlightColor=\"#FF\" bold=\"true\">\\{\\{(\\w+)\\}\\}</placeholders>"
    "\n\t<contexts defaultColor=\"#0\" caseSensitive=\"yes\">"
    "\n\t\t<highlightContext name=\"Comment\" highlightColor=\"#8000\" italic=\"true\">"
    "\n\t\t\t<entryRegEx>#.*</entryRegEx>"
    "\n\t\t</highlightContext>"
    "\n\t\t<highlightContext name=\"Keyword\" highlightColor=\"#FF0000\" backgroundColor=\"#EEEEEE\" underline=\"true\">"
    "\n\t\t\t<keywords>"
    "\n\t\t\t\t<string>if</string>"
    "\n\t\t\t\t<string> else </string>"
    "\n\t\t\t</keywords>"
    "\n\t\t\t<highlightContext name=\"Inner\" highlightColor=\"#FF\">"
    "\n\t\t\t\t<startRegEx>&lt;</startRegEx>"
    "\n\t\t\t\t<endRegEx>&gt;</endRegEx>"
    "\n\t\t\t\t<regExes>"
    "\n\t\t\t\t\t<string>a&amp;b</string>"
    "\n\t\t\t\t</regExes>"
    "\n\t\t\t</highlightContext>"
    "\n\t\t</highlightContext>"
    "\n\t</contexts>"
    "\n</highlightDefinition>");

// Text colour of the segment at offset when the line (plus the CR the line model adds) is
// highlighted with no open context.
Color colourAt(HighlightDefinition &d, const QString &line, int offset)
{
    HighlightContext::Segments s;
    d.Highlight(u32(line + QLatin1Char('\r')), s, nullptr);
    // A segment covers its Offset but not its EndOffset, so adjoining segments never both claim a
    // character. The first one that covers the offset decides.
    for (const auto &segment : s)
        if (segment->Offset <= offset && offset < segment->EndOffset())
            return segment->TextColor;
    // No segment covers the offset. The value has to differ from every colour the tests expect,
    // and 0 would not do: caseSensitive expects 0 for text that no context matched.
    return 0xDEAD;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name, which then runs once per row. Because Q_OBJECT stands in a .cpp file, the
// generated .moc has to be included at the end of it.
class TestSyntaxFile : public QObject {
    Q_OBJECT
private slots:
    void version_data()
    {
        // The version counts as a decimal number and not as major and minor parts: 1.21 is above
        // 1.2 and refused. Only the leading number matters, so "1.1beta" passes as 1.1 and "1.3.0"
        // fails as 1.3. A version that is absent, empty or has no number is accepted.
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1.2") << " version=\"1.2\"" << true;
        QTest::newRow("1.0") << " version=\"1.0\"" << true;
        QTest::newRow("absent") << "" << true;
        QTest::newRow("empty") << " version=\"\"" << true;
        QTest::newRow("not a number") << " version=\"abc\"" << true;
        QTest::newRow("leading number passes") << " version=\"1.1beta\"" << true;
        QTest::newRow("1.21") << " version=\"1.21\"" << false;
        QTest::newRow("2") << " version=\"2\"" << false;
        QTest::newRow("leading number refused") << " version=\"1.3.0\"" << false;
        // With a capital V the attribute is not recognised, so the 9 has no effect and the file
        // loads as if it had no version. Element names behave differently: the document test loads
        // a root in capitals.
        QTest::newRow("attribute name is exact") << " Version=\"9\"" << true;
    }
    void version()
    {
        QFETCH(QString, attributes);
        QFETCH(bool, accepted);
        bool ok = false;
        // The body is empty, so the attributes alone decide the result. It also shows that a root
        // with nothing but a name is a complete file.
        load(file(QString(), attributes), &ok);
        QCOMPARE(ok, accepted);
    }

    void document_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("root in capitals") << "<HIGHLIGHTDEFINITION><NAME>x</NAME></HIGHLIGHTDEFINITION>" << true;
        QTest::newRow("XML declaration")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + file(QString()) << true;
        // Only the XML declaration and white space may come before the root. A comment or a
        // processing instruction there refuses the file, although both are well-formed XML, while
        // a comment after the root does no harm.
        QTest::newRow("comment before the root") << "<!-- mine -->" + file(QString()) << false;
        QTest::newRow("instruction before the root") << "<?style x?>" + file(QString()) << false;
        QTest::newRow("comment after the root") << file(QString()) + "<!-- end -->" << true;
        QTest::newRow("other root") << "<definition><name>x</name></definition>" << false;
        // The contexts element is never closed, so the root's end tag does not match the element
        // that is open.
        QTest::newRow("not well-formed") << file("<contexts>") << false;
        QTest::newRow("empty text") << "" << false;
        // Unknown names are passed over wherever they stand: an element under the root, an
        // attribute of contexts, an attribute of a context and an element inside a context.
        QTest::newRow("unknown elements and attributes")
            << file("<author x=\"1\">me</author><contexts odd=\"1\"><highlightContext name=\"a\" colour=\"#F\">"
                    "<entryRegEx>a</entryRegEx><note>n</note></highlightContext></contexts>")
            << true;
    }
    void document()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        bool ok = false;
        load(text, &ok);
        QCOMPARE(ok, accepted);
    }

    // Each names the element left without text.
    void elementWithoutTextRefuses_data()
    {
        QTest::addColumn<QString>("body");
        // file() has already written a name with text, so this one is the second. An empty element
        // refuses the file even when an earlier one of the same kind was good.
        QTest::newRow("name") << "<name></name>";
        QTest::newRow("name, self-closing") << "<name/>";
        QTest::newRow("block-start marker") << "<blockStartMarker indent=\"1\"/>";
        QTest::newRow("placeholders") << "<placeholders highlightColor=\"#F\"></placeholders>";
        QTest::newRow("symbol's entryRegEx") << "<symbols><symbol type=\"f\"><entryRegEx/></symbol></symbols>";
        QTest::newRow("startRegEx")
            << "<contexts><highlightContext name=\"a\"><startRegEx></startRegEx></highlightContext></contexts>";
        // The first keyword is valid and the second is empty: one bad item refuses the whole file
        // and is not merely dropped from the list.
        QTest::newRow("keyword item")
            << "<contexts><highlightContext name=\"a\"><keywords><string>if</string><string/></keywords>"
               "</highlightContext></contexts>";
        QTest::newRow("nested context")
            << "<contexts><highlightContext name=\"a\"><highlightContext name=\"b\"><entryRegEx/>"
               "</highlightContext></highlightContext></contexts>";
        // List entries have to be elements. The text a+ directly inside regExes is not taken as an
        // expression and refuses the file, whereas white space and comments between items are
        // allowed, as listItems shows.
        QTest::newRow("text standing in a list")
            << "<contexts><highlightContext name=\"a\"><regExes>a+</regExes></highlightContext></contexts>";
    }
    void elementWithoutTextRefuses()
    {
        QFETCH(QString, body);
        bool ok = true;
        load(file(body), &ok);
        QVERIFY(!ok);
    }

    // Contexts nested inside each other, each opened by "(" and closed by ")", the innermost
    // one matching x; or elements of an unknown kind nested inside the contexts.
    void nesting_data()
    {
        // Two limits apply. One level past MaxNesting is reported as nested contexts, while much
        // deeper files meet a limit on the depth of elements of whatever kind. The last row has a
        // single context, so only the element limit can refuse it, even though unknown elements
        // are otherwise ignored.
        QTest::addColumn<int>("contexts");
        QTest::addColumn<int>("unknownElements");
        QTest::addColumn<QString>("error"); // the start of loadError, empty when accepted
        QTest::newRow("at the limit") << HighlightContext::MaxNesting << 0 << "";
        QTest::newRow("one level more") << HighlightContext::MaxNesting + 1 << 0 << "Highlight contexts are nested";
        QTest::newRow("1500 levels") << 1500 << 0 << "Elements are nested";
        QTest::newRow("200000 unknown elements") << 1 << 200000 << "Elements are nested";
    }
    void nesting()
    {
        QFETCH(int, contexts);
        QFETCH(int, unknownElements);
        QFETCH(QString, error);
        QString body = QStringLiteral("<contexts>");
        // Opens the contexts - 1 outer contexts and leaves them open. The context for x follows,
        // and the repeated end tag then closes all of them. With contexts = 3 the order is level1,
        // level2, x and three end tags; with 1 the loop adds nothing.
        for (int i = 1; i < contexts; ++i)
            body += QStringLiteral("<highlightContext name=\"level%1\" highlightColor=\"#%1\">"
                                   "<startRegEx>\\(</startRegEx><endRegEx>\\)</endRegEx>").arg(i);
        body += QStringLiteral("<highlightContext name=\"x\" highlightColor=\"#ABCDEF\"><entryRegEx>x</entryRegEx>");
        body += QStringLiteral("<unknown>").repeated(unknownElements) + QStringLiteral("</unknown>").repeated(unknownElements);
        body += QStringLiteral("</highlightContext>").repeated(contexts);
        body += QStringLiteral("</contexts>");

        HighlightDefinition d;
        QCOMPARE(d.LoadFromXml(file(body)), error.isEmpty());
        // loadError has to be empty after a successful load. After a refusal only its start is
        // compared, so the rest of the message may change freely.
        QVERIFY2(error.isEmpty() ? d.loadError().isEmpty() : d.loadError().startsWith(error),
                 qPrintable(d.loadError()));
        if (!error.isEmpty())
            return;

        // The deepest context highlights on a cooperative thread's stack, as the background
        // highlighter runs it.
        struct Body : fw::CooperativeThread {
            // Set after construction and before Run(), since Event_Run calls it without checking
            // that it holds a function.
            std::function<void()> work;
            void Event_Run() override { work(); }
        } thread;
        Color colour = 0;
        // One opening bracket per outer context, so each enters one level, then x, then the
        // closing brackets. For contexts = 3 the line is "((x))" and x stands at offset 2, which
        // is contexts - 1. The expected colour belongs to the innermost context alone, so it
        // appears only if every level was entered.
        const QString line = QStringLiteral("(").repeated(contexts - 1) + QLatin1Char('x')
                             + QStringLiteral(")").repeated(contexts - 1);
        // The lambda captures by reference, so d, line and colour must outlive the thread's work.
        // colour is read only after the wait below has seen the thread reach NotRunning.
        thread.work = [&] { colour = colourAt(d, line, contexts - 1); };
        thread.Run();
        QTRY_COMPARE(thread.State(), fw::CooperativeThread::NotRunning);
        QCOMPARE(colour, Color(0xABCDEF));
        // Written out, it reads back the same.
        HighlightDefinition back;
        // Writing and reading must cope with the same depth as loading, so a file at the limit can
        // be saved and opened again.
        QVERIFY(back.LoadFromXml(d.ToXML()));
        QCOMPARE(back.ToXML(), d.ToXML());
    }

    // Each search of a line costs the engine work that grows with the capture groups of its
    // expression, and compiling it grows with its length: a file whose expressions at one level
    // (top-level contexts, the contexts nested in one, the symbol kinds), an end expression or a
    // marker pass the limits is refused, saying where; one at the limits loads and highlights.
    void expressionSizes_data()
    {
        // The text in "where" selects the branch of expressionSizes that builds the body, so the
        // names here and there must match exactly.
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("beyond"); // how far past the limit; 0: at it
        QTest::addColumn<QString>("error");
        const int g = HighlightContext::MaxGroups;
        const QString groups = QStringLiteral("More than %1 capture groups in ").arg(g);
        const QString length = QStringLiteral("More than %1 characters of expressions in ").arg(HighlightContext::MaxExpressionLength);
        // Each kind gives two rows, one exactly at the limit with an empty error and one a single
        // step past it. Together they pin the limit from both sides, so a check that is off by one
        // fails in one of them.
        for (int beyond : {0, 1}) {
            const auto error = [beyond](const QString &text) { return beyond ? text : QString(); };
            const char *tail = beyond ? " over" : " at the limit";
            QTest::addRow("top-level groups%s", tail) << "top groups" << beyond << error(groups + "the top-level contexts");
            QTest::addRow("nested groups%s", tail) << "nested groups" << beyond << error(groups + "the contexts nested in \"outer\"");
            QTest::addRow("symbol groups%s", tail) << "symbol groups" << beyond << error(groups + "the symbol kinds");
            QTest::addRow("end expression groups%s", tail) << "end groups" << beyond << error(groups + "the end expression of \"outer\"");
            QTest::addRow("top-level length%s", tail) << "top length" << beyond << error(length + "the top-level contexts");
            QTest::addRow("keyword list length%s", tail) << "keyword length" << beyond << error(length + "the top-level contexts");
            QTest::addRow("marker length%s", tail) << "marker length" << beyond << error(length + "the first block-start marker");
        }
    }
    void expressionSizes()
    {
        QFETCH(QString, where);
        QFETCH(int, beyond);
        QFETCH(QString, error);
        const int maxGroups = HighlightContext::MaxGroups;
        const int maxLength = int(HighlightContext::MaxExpressionLength);
        // Builds n contexts that each add one group to the combined expression of their level. The
        // word boundary keeps c1 from matching the start of c12.
        const auto contexts = [](int n, int from = 0) {
            QString out;
            for (int i = from; i < from + n; ++i)
                out += QStringLiteral("<highlightContext name=\"c%1\" highlightColor=\"#FF\"><entryRegEx>c%1\\b</entryRegEx>"
                                      "</highlightContext>").arg(i);
            return out;
        };
        // A context that every accepted body holds at top level. The closing check colours it in
        // "a word" at offset 2, proving that a definition at its limit not only loads but still
        // highlights.
        const QString word = QStringLiteral("<highlightContext name=\"word\" highlightColor=\"#ABCDEF\">"
                                            "<entryRegEx>word</entryRegEx></highlightContext>");
        // The whitespace context takes two groups at every level (its own and the wrapping one).
        QString body;
        if (where == "top groups") {
            // The sum is two groups for white space, one for word and maxGroups - 3 for the rest,
            // which makes maxGroups exactly. In the nested case word sits a level higher and does
            // not count, hence maxGroups - 2 there.
            body = "<contexts caseSensitive=\"yes\">" + word + contexts(maxGroups - 3 + beyond) + "</contexts>";
        } else if (where == "nested groups") {
            body = "<contexts caseSensitive=\"yes\">" + word + "<highlightContext name=\"outer\" highlightColor=\"#1\">"
                   "<startRegEx>\\{</startRegEx><endRegEx>\\}</endRegEx>" + contexts(maxGroups - 2 + beyond)
                   + "</highlightContext></contexts>";
        } else if (where == "symbol groups") {
            QString kinds;
            // The white space context has no share in the symbol expression, so the full maxGroups
            // kinds fit, one group for each.
            for (int i = 0; i < maxGroups + beyond; ++i)
                kinds += QStringLiteral("<symbol type=\"t%1\"><entryRegEx>s%1</entryRegEx></symbol>").arg(i);
            body = "<symbols>" + kinds + "</symbols><contexts caseSensitive=\"yes\">" + word + "</contexts>";
        } else if (where == "end groups") {
            // The groups are all in the end expression of "outer", which is counted apart from the
            // level's own expressions. The line highlighted later has no opening brace, so the
            // context is never entered.
            body = "<contexts caseSensitive=\"yes\">" + word + "<highlightContext name=\"outer\" highlightColor=\"#1\">"
                   "<startRegEx>\\{</startRegEx><endRegEx>" + QStringLiteral("(\\})").repeated(maxGroups + beyond)
                   + "</endRegEx></highlightContext></contexts>";
        } else if (where == "top length" || where == "keyword length") {
            // The part of the combined expression around the long one, found from a short one.
            const auto withLong = [&](int n) {
                const QString filler = where == "top length"
                    ? "<highlightContext name=\"long\" highlightColor=\"#1\"><entryRegEx>" + QString(n, QLatin1Char('z'))
                          + "</entryRegEx></highlightContext>"
                    : "<highlightContext name=\"long\" highlightColor=\"#1\"><keywords><string>" + QString(n, QLatin1Char('z'))
                          + "</string></keywords></highlightContext>";
                return "<contexts caseSensitive=\"yes\">" + word + filler + "</contexts>";
            };
            // Loads the same definition with a long part of one character, to measure the combined
            // expression that the loader really builds.
            auto probe = load(file(withLong(1)));
            // The larger of the two forms is the one that reaches the limit first. Taking off the
            // single z leaves the length of everything around it. If the probe measured 60, around
            // would be 59, and a long part of maxLength - 59 would bring the total to exactly
            // maxLength. No fixed number needs changing when the surrounding expression does.
            const int around = int(std::max(probe->searchPattern().size(), probe->searchForm().size())) - 1;
            body = withLong(maxLength - around + beyond);
        } else if (where == "marker length") {
            // A marker is measured by itself, with nothing added around it, so its own length is
            // the limit.
            body = "<blockStartMarker indent=\"1\">" + QString(maxLength + beyond, QLatin1Char('{'))
                   + "</blockStartMarker><contexts caseSensitive=\"yes\">" + word + "</contexts>";
        }

        HighlightDefinition d;
        QCOMPARE(d.LoadFromXml(file(body)), error.isEmpty());
        QVERIFY2(error.isEmpty() ? d.loadError().isEmpty() : d.loadError().startsWith(error), qPrintable(d.loadError()));
        if (error.isEmpty())
            QCOMPARE(colourAt(d, QStringLiteral("a word"), 2), Color(0xABCDEF));
    }

    // A file of 32,000 contexts at one level (3 MB, under the size cap) is refused after about
    // as many contexts as the limit allows, not after reading all of them: each context added
    // makes the combined expression anew, so reading them all took most of a minute.
    void manyContextsAreRefusedSoon()
    {
        // The contexts are all valid and small, so only their number can cause the refusal.
        QString body = QStringLiteral("<contexts caseSensitive=\"yes\">");
        for (int i = 0; i < 32'000; ++i)
            body += QStringLiteral("<highlightContext name=\"c%1\" highlightColor=\"#FF\"><entryRegEx>c%1\\b</entryRegEx>"
                                   "</highlightContext>").arg(i);
        body += QStringLiteral("</contexts>");
        HighlightDefinition d;
        QVERIFY(!d.LoadFromXml(file(body)));
        QVERIFY2(d.loadError().startsWith(QStringLiteral("More than %1 capture groups in the top-level contexts")
                                              .arg(HighlightContext::MaxGroups)),
                 qPrintable(d.loadError()));
        // What was read before the refusal stays: the contexts read.
        QCOMPARE(int(d.Contexts().size()), HighlightContext::MaxGroups - 1);
    }

    void caseSensitive_data()
    {
        // Only "yes" turns case sensitivity on, in capitals or not. The style attributes follow
        // another rule: there only "true" counts, and "yes" means off.
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("on");
        QTest::newRow("YES") << " caseSensitive=\"YES\"" << true;
        QTest::newRow("yes") << " caseSensitive=\"yes\"" << true;
        QTest::newRow("true") << " caseSensitive=\"true\"" << false;
        QTest::newRow("1") << " caseSensitive=\"1\"" << false;
        QTest::newRow("absent") << "" << false;
    }
    void caseSensitive()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, on);
        bool ok = false;
        auto d = load(file("<contexts" + attribute + ">"
                           "<highlightContext name=\"k\" highlightColor=\"#AA\"><keywords><string>if</string></keywords>"
                           "</highlightContext>"
                           "<highlightContext name=\"angle\" highlightColor=\"#BB\"><startRegEx>&lt;</startRegEx>"
                           "<endRegEx>&gt;</endRegEx><highlightContext name=\"n\" highlightColor=\"#CC\">"
                           "<keywords><string>do</string></keywords></highlightContext></highlightContext>"
                           "</contexts>"),
                      &ok);
        QVERIFY(ok);
        QCOMPARE(d->CaseSensitive(), on);
        // Top-level and nested contexts match with that case sensitivity.
        QCOMPARE(colourAt(*d, "IF <DO>", 0), on ? Color(0) : Color(0xAA));
        QCOMPARE(colourAt(*d, "IF <DO>", 4), on ? Color(0xBB) : Color(0xCC));
    }

    void styles_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("empty") << "" << false;
    }
    void styles()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        const QString a = QStringLiteral(" bold=\"%1\" italic=\"%1\" underline=\"%1\"").arg(value);
        bool ok = false;
        auto d = load(file("<placeholders" + a + ">\\{\\{\\w+\\}\\}</placeholders><contexts><highlightContext name=\"c\""
                           + a + "><entryRegEx>c</entryRegEx></highlightContext></contexts>"),
                      &ok);
        QVERIFY(ok);
        // The placeholders element and an ordinary context must read the style attributes by the
        // same rule, so both are held against the same expectation.
        for (const auto &c : {d->PlaceholderContextDef(), named(d->Contexts(), "c")}) {
            QCOMPARE(c->Bold, on);
            QCOMPARE(c->Italic, on);
            QCOMPARE(c->Underline, on);
        }
    }

    void colours_data()
    {
        // Colours are read as hexadecimal, with or without the # and in either case. Reading stops
        // at the first character that is no hex digit, so "#12G4" gives 0x12, and no digits at all
        // give 0. Of a longer number only the low 24 bits remain: 12345678 becomes 345678.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("colour");
        QTest::newRow("#FF0000") << "#FF0000" << 0xFF0000;
        QTest::newRow("FF0000") << "FF0000" << 0xFF0000;
        QTest::newRow("#ff0000") << "#ff0000" << 0xFF0000;
        QTest::newRow("#FF is blue") << "#FF" << 0x0000FF;
        QTest::newRow("#0") << "#0" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("stops at another character") << "#12G4" << 0x12;
        QTest::newRow("low 24 bits") << "#12345678" << 0x345678;
    }
    void colours()
    {
        QFETCH(QString, value);
        QFETCH(int, colour);
        bool ok = false;
        // The same value goes into the three attributes that hold a colour, as arg replaces every
        // %1, so the three must agree on how it is read.
        auto d = load(file(QStringLiteral("<placeholders highlightColor=\"%1\">x</placeholders>"
                                          "<contexts defaultColor=\"%1\"><highlightContext name=\"c\" highlightColor=\"%1\">"
                                          "<entryRegEx>c</entryRegEx></highlightContext></contexts>")
                               .arg(value)),
                      &ok);
        QVERIFY(ok);
        QCOMPARE(int(d->DefaultColor), colour);
        QCOMPARE(int(d->PlaceholderContextDef()->HighlightColor), colour);
        QCOMPARE(int(named(d->Contexts(), "c")->HighlightColor), colour);
    }

    void blackBackgroundIsNone()
    {
        bool ok = false;
        auto d = load(file("<contexts><highlightContext name=\"c\" highlightColor=\"#1\" backgroundColor=\"#000000\">"
                           "<entryRegEx>c</entryRegEx></highlightContext>"
                           "<highlightContext name=\"d\" backgroundColor=\"#EEEEEE\"><entryRegEx>d</entryRegEx>"
                           "</highlightContext></contexts>"),
                      &ok);
        QVERIFY(ok);
        // A black background counts as no background, so ToXML leaves the attribute out and a
        // black one in a file does not survive a round trip. The text colour has no such rule: the
        // missing highlightColor of "d" is written as #0.
        QVERIFY(!named(d->Contexts(), "c")->HasBackgroundColor());
        QVERIFY(named(d->Contexts(), "d")->HasBackgroundColor());
        const QString xml = d->ToXML();
        QVERIFY(xml.contains("<highlightContext name=\"c\" highlightColor=\"#1\">"));
        QVERIFY(xml.contains("<highlightContext name=\"d\" highlightColor=\"#0\" backgroundColor=\"#EEEEEE\">"));
    }

    void textIsTakenUnchanged()
    {
        bool ok = false;
        // Neither expressions nor keywords are trimmed, and a keyword of one space counts as text,
        // unlike the empty string element that refuses a file. The CDATA section gives its
        // characters as they stand, so the keyword is <x> and not an element.
        auto d = load(file("<contexts><highlightContext name=\"c\"><startRegEx> a </startRegEx><endRegEx>\tb</endRegEx>"
                           "<keywords><string> if </string><string> </string><string><![CDATA[<x>]]></string></keywords>"
                           "</highlightContext></contexts>"),
                      &ok);
        QVERIFY(ok);
        const auto c = named(d->Contexts(), "c");
        QCOMPARE(q(c->StartRegEx), QStringLiteral(" a "));
        QCOMPARE(q(c->EndRegEx), QStringLiteral("\tb"));
        QCOMPARE(texts(c->keywords()), (QStringList{" if ", " ", "<x>"}));
    }

    void listItems()
    {
        bool ok = false;
        // The element's name does not matter for a list item, so word counts as well as string.
        // Several keywords lists in one context are joined in file order, and a list holding only
        // white space or a comment adds nothing and is no error.
        auto d = load(file("<contexts><highlightContext name=\"c\">"
                           "<keywords>\n\t<!-- first -->\n\t<string>if</string><!-- x --><word>else</word>\n</keywords>"
                           "<keywords>\n</keywords>"
                           "<keywords><string>do</string></keywords>"
                           "<regExes><!-- only --></regExes>"
                           "</highlightContext></contexts>"),
                      &ok);
        QVERIFY(ok);
        const auto c = named(d->Contexts(), "c");
        QCOMPARE(texts(c->keywords()), (QStringList{"if", "else", "do"}));
        QVERIFY(c->regexes().empty());
    }

    void nonElementsInSymbolsAndContextsAreSkipped()
    {
        bool ok = false;
        auto d = load(file("<symbols><!-- none --></symbols><contexts>\n<!-- c -->\n"
                           "<highlightContext name=\"c\"><entryRegEx>c</entryRegEx></highlightContext></contexts>"),
                      &ok);
        QVERIFY(ok);
        QVERIFY(d->Symbols().empty());
        QCOMPARE(d->Contexts().size(), size_t(1));
    }

    void markers()
    {
        bool ok = false;
        // Markers are keyed by their text. The third element has the same text as the first, so it
        // replaces the indent 2.6 with 0 (its "x" is no number) while the entry keeps its place
        // before begin. Negative indents are accepted, and end markers carry no value.
        auto d = load(file("<blockStartMarker indent=\"2.6\">\\{</blockStartMarker>"
                           "<blockStartMarker>begin</blockStartMarker>"
                           "<blockStartMarker indent=\"x\">\\{</blockStartMarker>"
                           "<blockEndMarker>\\}</blockEndMarker><blockEndMarker>end</blockEndMarker>"
                           "<lineContinuationMarker indent=\"-1\">\\\\$</lineContinuationMarker>"),
                      &ok);
        QVERIFY(ok);
        // The same text again replaces the indent in place; absent or not a number is 0.
        QCOMPARE(keys(d->blockStartDef), (QStringList{"\\{=0", "begin=0"}));
        QCOMPARE(keys(d->blockEndDef), (QStringList{"\\}=", "end="}));
        QCOMPARE(keys(d->lineContinuationDef), (QStringList{"\\\\$=-1"}));

        auto first = load(file("<blockStartMarker indent=\"2.6\">\\{</blockStartMarker>"
                               "<blockStartMarker indent=\"1\">begin</blockStartMarker>"));
        // The fraction is kept in memory, and only writing rounds it, here from 2.6 to 3.
        QCOMPARE(first->blockStartDef.value(fw::Variant(U"\\{")).toDouble(), 2.6);
        // Only the first of each kind is written, its indent rounded.
        const QString xml = first->ToXML();
        QVERIFY(xml.contains("<blockStartMarker indent=\"3\">\\{</blockStartMarker>"));
        QVERIFY(!xml.contains("begin"));
    }

    void blockStartWithoutEndWritesNoEnd()
    {
        auto d = load(file("<blockStartMarker indent=\"1\">\\{</blockStartMarker>"));
        QString xml;
        xml = d->ToXML();
        QVERIFY(xml.contains("<blockStartMarker indent=\"1\">\\{</blockStartMarker>"));
        QVERIFY(!xml.contains("blockEndMarker"));
        // And an end marker alone is not written.
        QVERIFY(!load(file("<blockEndMarker>x</blockEndMarker>"))->ToXML().contains("blockEndMarker"));
    }

    void placeholdersBeforeContexts_data()
    {
        QTest::addColumn<bool>("placeholdersFirst");
        QTest::newRow("placeholders first") << true;
        QTest::newRow("contexts first") << false;
    }
    void placeholdersBeforeContexts()
    {
        QFETCH(bool, placeholdersFirst);
        // The line has one placeholder inside the quoted string and one after it. With the
        // contexts first, the string context is made without knowledge of placeholders and covers
        // {{b}} whole, leaving only {{c}} to be found. The order of the elements in a file
        // therefore changes what is highlighted.
        const QString placeholders = "<placeholders highlightColor=\"#FF\">\\{\\{(\\w+)\\}\\}</placeholders>";
        const QString contexts = "<contexts><highlightContext name=\"str\" highlightColor=\"#A\">"
                                 "<entryRegEx>\"[^\"]*\"</entryRegEx></highlightContext></contexts>";
        bool ok = false;
        auto d = load(file(placeholdersFirst ? placeholders + contexts : contexts + placeholders), &ok);
        QVERIFY(ok);
        QCOMPARE(q(d->Contexts().front()->Name), placeholdersFirst ? QStringLiteral("Placeholders") : QStringLiteral("str"));
        QVERIFY(d->PlaceholderContextDef()->isPlaceholder);
        HighlightContext::Segments s;
        d->Highlight(U"\"a {{b}}\" {{c}}\r", s, nullptr);
        // Top level always knows placeholders; inside the string only when they came first.
        QCOMPARE(int(s.placeholders().size()), placeholdersFirst ? 2 : 1);
    }

    void writesTheLayout()
    {
        QCOMPARE(miniDefinition()->ToXML(), kMiniXml);
    }

    void readsBackEqual()
    {
        bool ok = false;
        // Comparing the text proves that nothing the writer puts out was lost in reading. The
        // checks that follow look at the loaded values themselves, so a failure names the part
        // concerned.
        auto d = load(kMiniXml, &ok);
        QVERIFY(ok);
        QCOMPARE(d->ToXML(), kMiniXml);
        // And the parts, one by one.
        QCOMPARE(q(d->Name), QStringLiteral("Mini"));
        QVERIFY(d->CaseSensitive());
        QCOMPARE(keys(d->lineContinuationDef), (QStringList{"\\\\$=2"}));
        QCOMPARE(d->Symbols().size(), size_t(1));
        QCOMPARE(q(d->Symbols().front()->Type), QStringLiteral("Function"));
        QCOMPARE(q(d->Symbols().front()->EntryRegex), QStringLiteral("def \\w+"));
        const auto placeholders = d->PlaceholderContextDef();
        QCOMPARE(q(placeholders->EntryRegEx), QStringLiteral("\\{\\{(\\w+)\\}\\}"));
        QCOMPARE(placeholders->HighlightColor, Color(0xFF));
        QVERIFY(placeholders->Bold && !placeholders->Italic);
        const auto keyword = named(d->Contexts(), "Keyword");
        // The pointer is tested first, so a missing context fails the check here before the lines
        // below use it.
        QVERIFY(keyword && keyword->HasBackgroundColor() && keyword->Underline);
        QCOMPARE(keyword->BackgroundColor(), Color(0xEEEEEE));
        QCOMPARE(texts(keyword->keywords()), (QStringList{"if", " else "}));
        const auto inner = named(keyword->Contexts(), "Inner");
        QVERIFY(inner);
        QCOMPARE(q(inner->StartRegEx) + q(inner->EndRegEx), QStringLiteral("<>"));
        QCOMPARE(texts(inner->regexes()), (QStringList{"a&b"}));
        // The same combined expressions as the definition that was written.
        const auto original = miniDefinition();
        // Equal expressions mean that the loaded definition matches text as the built one does,
        // including the order in which its contexts are tried.
        QCOMPARE(q(d->searchPattern()), q(original->searchPattern()));
        QCOMPARE(q(keyword->searchPattern()), q(named(original->Contexts(), "Keyword")->searchPattern()));
        QCOMPARE(q(d->symbolPattern()), q(original->symbolPattern()));
    }

    void emptyNameDoesNotReadBack()
    {
        auto d = miniDefinition();
        // The writer puts out an empty name without complaint, but the reader refuses an element
        // without text. A definition therefore needs a name before its XML can be loaded again.
        d->Name.clear();
        const QString xml = d->ToXML();
        QVERIFY(xml.contains("\n\t<name></name>"));
        bool ok = true;
        load(xml, &ok);
        QVERIFY(!ok);
    }

    void alwaysWritesSymbols()
    {
        // The symbols and contexts elements are written even when they have no entries, while
        // markers and placeholders are left out if there are none. The written lists hold only
        // white space, which the reader accepts as empty.
        HighlightDefinition d;
        d.Name = U"Bare";
        QCOMPARE(d.ToXML(), QStringLiteral("\n<highlightDefinition version=\"1.2\">\n\t<name>Bare</name>"
                                           "\n\t<symbols>\n\t</symbols>"
                                           "\n\t<contexts defaultColor=\"#0\" caseSensitive=\"no\">\n\t</contexts>"
                                           "\n</highlightDefinition>"));
        bool ok = false;
        auto back = load(d.ToXML(), &ok);
        QVERIFY(ok);
        QVERIFY(back->Symbols().empty());
        QVERIFY(back->Contexts().empty());
    }

    void indentationDoesNotMatter()
    {
        QString flat = kMiniXml;
        // Removes each newline together with the tabs after it. None of the texts in kMiniXml
        // contains a newline, so only the layout goes, and the spaces of " else " stay.
        flat.remove(QRegularExpression(QStringLiteral("\n\t*")));
        QVERIFY(!flat.contains('\n'));
        QString wide = kMiniXml;
        wide.replace(QLatin1String("\t"), QLatin1String("    "));
        // Every line break becomes a Windows one followed by a line with a single space. The text
        // then also begins with white space before the root, which is accepted there although a
        // comment would not be.
        wide.replace(QLatin1String("\n"), QLatin1String("\r\n \n"));
        for (const QString &text : {flat, wide}) {
            bool ok = false;
            auto d = load(text, &ok);
            QVERIFY(ok);
            QCOMPARE(d->ToXML(), kMiniXml);
        }
    }

    void loadsFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Mini.lst");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + kMiniXml.toUtf8()); // with a byte-order mark
        f.close();
        HighlightDefinition d;
        QVERIFY(d.LoadFromXml(QFileInfo(path)));
        QCOMPARE(d.ToXML(), kMiniXml);

        // A path without a file and a QFileInfo that names no file both have to return false.
        HighlightDefinition missing, none;
        QVERIFY(!missing.LoadFromXml(QFileInfo(dir.filePath("missing.lst"))));
        QVERIFY(!none.LoadFromXml(QFileInfo()));
    }

    void savesAtomically()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Mini.lst");
        auto d = miniDefinition();
        QVERIFY(d->SaveAsXml(QFileInfo(path)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), kMiniXml);
        // Closed before the next save replaces the file at this path, and opened again afterwards,
        // so that the following read sees what is on disk then.
        f.close();

        // A definition that cannot be written leaves the old file as it was.
        auto bad = miniDefinition();
        // XML 1.0 cannot hold the control character U+0001, not even escaped, so the definition
        // has no valid written form and the save must fail.
        bad->Name = U"bad\x01";
        QVERIFY(!bad->SaveAsXml(QFileInfo(path)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), kMiniXml);
        // The directory must contain the one file only: a failed save may not leave a temporary
        // file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Mini.lst"});

        // Saving does not create missing folders, and an empty QFileInfo gives no place to write
        // to.
        QVERIFY(!d->SaveAsXml(QFileInfo(dir.filePath("no/such/folder/x.lst"))));
        QVERIFY(!d->SaveAsXml(QFileInfo()));

        // A full disk (here: a file size limit below the text's size): the write is buffered
        // and fails only when flushed, and the old file still stays.
        f.close();
        // Another name makes the new text differ from the old, so the comparison with kMiniXml
        // below would notice if the file had been replaced.
        auto other = miniDefinition();
        other->Name = U"Other";
        {
            // The limit lasts only for this block, so just the save runs under it and the checks
            // after it work normally again.
            testsupport::ScopedFileSizeLimit full(256);
            QVERIFY(!other->SaveAsXml(QFileInfo(path)));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), kMiniXml);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Mini.lst"});
    }
};

// The tests need an application object but no GUI, so this main creates a QCoreApplication and the
// suite runs without a display.
QTEST_GUILESS_MAIN(TestSyntaxFile)
#include "tst_syntaxfile.moc"
