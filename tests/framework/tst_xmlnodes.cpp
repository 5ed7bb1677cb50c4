/*
 * Checks reading XML text or bytes into a tree of value nodes, and writing such a tree back. Most
 * reading tests flatten the parsed tree into one line with a helper and compare that with an
 * expected string. Others cover malformed input, the nesting limit, encodings and the destruction
 * of very deep trees. The writing tests check the exact output, then parse it again, so that
 * escaping and name checks are judged by what a reader gets back.
 */
#include "framework/Exception.h"
#include "framework/XmlNodes.h"

#include <QtTest>

#include <memory>

namespace {

// name(child, child) for an element, name"value" for the others; attributes as [k=v].
QString describe(const fw::XmlNode &node)
{
    // The name comes first for every kind of node, which is why expected strings contain
    // #document, #text or #comment.
    QString out = node.name;
    if (!node.isElement() && node.type != fw::XmlNode::Type::Document)
        return out + QLatin1Char('"') + node.value + QLatin1Char('"');
    for (const auto &[key, value] : node.attributes)
        out += QStringLiteral("[%1=%2]").arg(key, value);
    // A node without children gets no parentheses, so an empty element prints as its name and
    // attributes alone.
    if (node.children.isEmpty())
        return out;
    QStringList parts;
    for (const fw::XmlNode &child : node.children)
        parts << describe(child);
    return out + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

class TestXmlNodes : public QObject {
    Q_OBJECT
private slots:
    void tree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");
        QTest::newRow("declaration is no node") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>" << "#document(a)";
        QTest::newRow("comment before the root") << "<!-- c --><a/>" << "#document(#comment\" c \", a)";
        QTest::newRow("instruction before the root") << "<?do it?>\n<a/>" << "#document(do\"it\", a)";
        // Whitespace between elements is dropped, but the next row shows that it stays when it is
        // all an element contains.
        QTest::newRow("indentation is no node")
            << "<a>\n\t<b>x</b>\n\t<c/>\n</a>" << "#document(a(b(#text\"x\"), c))";
        QTest::newRow("whitespace as whole content") << "<a> </a>" << "#document(a(#text\" \"))";
        // The comment counts as content, so the whitespace around it is treated as indentation and
        // dropped.
        QTest::newRow("whitespace beside a comment")
            << "<a>\n\t<!--c-->\n</a>" << "#document(a(#comment\"c\"))";
        QTest::newRow("text kept untrimmed") << "<a>  x\t</a>" << "#document(a(#text\"  x\t\"))";
        // Text and resolved entities join into one node, while CDATA becomes a node of its own and
        // keeps its blanks.
        QTest::newRow("entities and CDATA")
            << "<a>x &amp; &lt;y&gt;<![CDATA[ <z> ]]></a>" << "#document(a(#text\"x & <y>\", #cdata-section\" <z> \"))";
        QTest::newRow("attributes in order, names as written")
            << "<A z=\"1\" Y='&quot;'/>" << "#document(A[z=1][Y=\"])";
    }
    void tree()
    {
        QFETCH(QString, text);
        QFETCH(QString, tree);
        QCOMPARE(describe(fw::parseXml(text)), tree);
    }

    void attributeLookupIsExact()
    {
        // Parsing returns the document node, so the root element is its first child.
        const fw::XmlNode root = fw::parseXml(QStringLiteral("<a Name=\"x\" empty=\"\"/>")).children.first();
        QCOMPARE(root.attribute(QStringLiteral("Name")), QStringLiteral("x"));
        QVERIFY(!root.hasAttribute(QStringLiteral("name")));
        // QString compares null and empty as equal, so this result looks like that of an empty
        // attribute; hasAttribute tells the two apart.
        QCOMPARE(root.attribute(QStringLiteral("name")), QString());
        QVERIFY(root.hasAttribute(QStringLiteral("empty")));
    }

    void notWellFormed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("unclosed") << "<a>";
        QTest::newRow("mismatched") << "<a></b>";
        QTest::newRow("two roots") << "<a/><b/>";
        QTest::newRow("unknown entity") << "<a>&nope;</a>";
        QTest::newRow("plain text") << "not xml";
    }
    void notWellFormed()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(fw::UnsupportedFormatException, fw::parseXml(text));
    }

    // Deeper than the limit is refused while reading, far deeper too (no stack is spent on it).
    void depthLimit_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the limit") << fw::kMaxXmlDepth << true;
        QTest::newRow("one deeper") << fw::kMaxXmlDepth + 1 << false;
        QTest::newRow("a million deep") << 1'000'000 << false;
    }
    void depthLimit()
    {
        QFETCH(int, depth);
        QFETCH(bool, read);
        const QByteArray open = "<a>", close = "</a>";
        // Depth 2 gives <a><a></a></a>. The text is well formed at any depth, so a refusal can
        // only come from the nesting limit.
        const QByteArray text = open.repeated(depth) + close.repeated(depth);
        if (read) {
            const fw::XmlNode document = fw::parseXml(text);
            int levels = 0;
            // Counting starts at the document node, which adds one step for the outermost element:
            // for a single element the loop runs once, matching depth 1.
            for (const fw::XmlNode *n = &document; !n->children.isEmpty(); n = &n->children.first())
                ++levels;
            QCOMPARE(levels, depth);
        } else {
            QVERIFY_THROWS_EXCEPTION(fw::UnsupportedFormatException, fw::parseXml(text));
            // The limit has to hold for both overloads, bytes and string.
            QVERIFY_THROWS_EXCEPTION(fw::UnsupportedFormatException, fw::parseXml(QString::fromLatin1(text)));
        }
    }

    // A tree made in code may be of any depth; it goes, with its copies, without recursion.
    void deepTreeIsDestroyed()
    {
        // Heap ownership lets the test choose when each destructor runs.
        auto root = std::make_unique<fw::XmlNode>(fw::XmlNode::element(QStringLiteral("a")));
        fw::XmlNode *leaf = root.get();
        for (int i = 0; i < 300'000; ++i) { // far deeper than a recursion could go
            leaf->children.append(fw::XmlNode::element(QStringLiteral("a")));
            // The pointer is taken after the append, which may move the list's storage. It stays
            // valid because nothing more is added to that list.
            leaf = &leaf->children.last();
        }
        leaf->children.append(fw::XmlNode::text(QStringLiteral("bottom")));
        auto copy = std::make_unique<fw::XmlNode>(*root); // shares its children
        // The original goes first, while the copy still needs the shared children; the walk below
        // shows that they survived.
        root.reset();
        const fw::XmlNode *n = copy.get();
        int levels = 0;
        while (n->isElement()) {
            n = &n->children.first();
            ++levels;
        }
        // The root and the 300,000 elements below it each take one step before the text node ends
        // the loop.
        QCOMPARE(levels, 300'001);
        QCOMPARE(n->value, QStringLiteral("bottom"));
        // Now the copy is the last owner, so this is where the whole chain is really freed.
        copy.reset();
    }

    // Bytes are read in the encoding their declaration names.
    void bytesInTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The single byte E9 is not valid UTF-8 here, so the row passes only if the declaration is
        // followed.
        QTest::newRow("ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>");
        QTest::newRow("UTF-8 named") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>caf\xc3\xa9</a>");
        QTest::newRow("no declaration") << QByteArray("<a>caf\xc3\xa9</a>");
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end. It is 2 bytes for the mark plus 11 characters of 2 bytes each, 24 in all.
        QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe<\0a\0>\0c\0a\0f\0\xe9\0<\0/\0a\0>\0", 24);
    }
    void bytesInTheirEncoding()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(describe(fw::parseXml(bytes)), QStringLiteral("#document(a(#text\"caf\u00e9\"))"));
    }

    void writesExactlyTheTreeAndReadsBack()
    {
        fw::XmlNode document;
        document.children.append(fw::XmlNode::text(QStringLiteral("\n")));
        fw::XmlNode root = fw::XmlNode::element(QStringLiteral("r"));
        // Tab, carriage return and line feed must be written as character references, since a
        // parser turns them into blanks when they stand literally in an attribute.
        root.setAttribute(QStringLiteral("z"), QStringLiteral("a\"<&>\t\r\nb"));
        root.setAttribute(QStringLiteral("a"), QStringLiteral("1"));
        root.setAttribute(QStringLiteral("z"), QStringLiteral("a\"<&>\t\r\nb")); // keeps its place
        fw::XmlNode item = fw::XmlNode::element(QStringLiteral("i"));
        // In text only the carriage return needs a reference, because a parser reads a literal
        // \r\n as \n. The > is escaped too, as ]]> may not appear in text.
        item.children.append(fw::XmlNode::text(QStringLiteral(" x<y & ]]> \r\n\t\U0001F600")));
        root.children.append(fw::XmlNode::text(QStringLiteral("\n\t")));
        root.children.append(item);
        root.children.append(fw::XmlNode::element(QStringLiteral("e")));
        root.children.append(fw::XmlNode::text(QStringLiteral("\n")));
        document.children.append(root);

        const QString written = fw::writeXml(document);
        // No indentation or declaration is added: the line breaks and tabs are the text nodes put
        // in above.
        QCOMPARE(written, QStringLiteral("\n<r z=\"a&quot;&lt;&amp;&gt;&#9;&#13;&#10;b\" a=\"1\">\n\t"
                                         "<i> x&lt;y &amp; ]]&gt; &#13;\n\t\U0001F600</i><e/>\n</r>"));
        const fw::XmlNode back = fw::parseXml(written).children.first();
        QCOMPARE(back.attribute(QStringLiteral("z")), QStringLiteral("a\"<&>\t\r\nb"));
        // The first child of the root is now <i>, not the "\n\t" text, because reading drops
        // indentation.
        QCOMPARE(back.children.first().children.first().value, QStringLiteral(" x<y & ]]> \r\n\t\U0001F600"));
    }

    void unwritableCharacterRaises_data()
    {
        // XML 1.0 allows none of these characters, not even as a reference, so escaping cannot
        // help and writing has to fail.
        QTest::addColumn<QString>("value");
        QTest::newRow("control") << QStringLiteral("a\x01");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800));
        QTest::newRow("FFFE") << QString(QChar(0xFFFE));
    }
    void unwritableCharacterRaises()
    {
        QFETCH(QString, value);
        fw::XmlNode root = fw::XmlNode::element(QStringLiteral("r"));
        root.children.append(fw::XmlNode::text(value));
        QVERIFY_THROWS_EXCEPTION(fw::UnsupportedFormatException, fw::writeXml(root));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("writable");
        QTest::newRow("plain") << QStringLiteral("dateTime.iso8601") << true;
        QTest::newRow("prefix, dash, digits") << QStringLiteral("x:a-1_b") << true;
        QTest::newRow("non-ASCII letters") << QStringLiteral("\u00e9t\u00e9") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("starts with a digit") << QStringLiteral("1a") << false;
        QTest::newRow("blank inside") << QStringLiteral("a b") << false;
        QTest::newRow("markup inside") << QStringLiteral("a<b") << false;
    }
    // A name the text could not be read back with is refused, for elements and attributes.
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, writable);
        // The name is tried in both places, since a writer could check element names and let
        // attribute names through.
        const fw::XmlNode element = fw::XmlNode::element(name);
        fw::XmlNode withAttribute = fw::XmlNode::element(QStringLiteral("r"));
        withAttribute.setAttribute(name, QStringLiteral("v"));
        // A bare element is written without a document node around it; parsing the result adds
        // one, hence the step to the first child.
        for (const fw::XmlNode &node : {element, withAttribute}) {
            if (writable)
                QCOMPARE(fw::parseXml(fw::writeXml(node)).children.first().isElement(), true);
            else
                QVERIFY_THROWS_EXCEPTION(fw::UnsupportedFormatException, fw::writeXml(node));
        }
    }
};

QTEST_GUILESS_MAIN(TestXmlNodes)
#include "tst_xmlnodes.moc"
