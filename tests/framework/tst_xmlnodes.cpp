#include "framework/Exception.h"
#include "framework/XmlNodes.h"

#include <QtTest>

namespace {

// name(child, child) for an element, name"value" for the others; attributes as [k=v].
QString describe(const fw::XmlNode &node)
{
    QString out = node.name;
    if (!node.isElement() && node.type != fw::XmlNode::Type::Document)
        return out + QLatin1Char('"') + node.value + QLatin1Char('"');
    for (const auto &[key, value] : node.attributes)
        out += QStringLiteral("[%1=%2]").arg(key, value);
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
        QTest::newRow("indentation is no node")
            << "<a>\n\t<b>x</b>\n\t<c/>\n</a>" << "#document(a(b(#text\"x\"), c))";
        QTest::newRow("whitespace as whole content") << "<a> </a>" << "#document(a(#text\" \"))";
        QTest::newRow("whitespace beside a comment")
            << "<a>\n\t<!--c-->\n</a>" << "#document(a(#comment\"c\"))";
        QTest::newRow("text kept untrimmed") << "<a>  x\t</a>" << "#document(a(#text\"  x\t\"))";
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
        const fw::XmlNode root = fw::parseXml(QStringLiteral("<a Name=\"x\" empty=\"\"/>")).children.first();
        QCOMPARE(root.attribute(QStringLiteral("Name")), QStringLiteral("x"));
        QVERIFY(!root.hasAttribute(QStringLiteral("name")));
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
};

QTEST_GUILESS_MAIN(TestXmlNodes)
#include "tst_xmlnodes.moc"
