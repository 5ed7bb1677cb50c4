/*
 * Checks the conversion between Qt values and XML-RPC markup in both directions, with no network
 * involved. Many tests are table-driven: a slot whose name ends in _data fills rows, and Qt Test
 * runs the slot of the same name once per row. On the way out, a value gets a type name from
 * VariantToPair, becomes a node in Encode and then text in the XML writer, and that text is
 * compared exactly. On the way in, a fragment is wrapped in a value element, parsed and handed to
 * Decode. Whole messages are compared as complete documents or by their params part alone. The
 * tests share no state, so none depends on another having run.
 */
#include "framework/Exception.h"
#include "online/Message.h"
#include "online/XMLRPC.h"

#include <QtTest>

using XMLRPC::Pair;

namespace {

// Attaches an explicit type name to a value, so that encoding uses that name instead of guessing
// one. For example pair("i4", 3) is written as <i4>3</i4>, while a bare integer 2 becomes
// <int>2</int>.
QVariant pair(const QString &type, const QVariant &value)
{
    return QVariant::fromValue(Pair(type, value));
}

// Runs a value through the whole outgoing chain. VariantToPair comes first because Encode works on
// a type name and a value together, not on a bare value.
QString encoded(const QVariant &value)
{
    return fw::writeXml(XMLRPC::Encode(XMLRPC::VariantToPair(value)));
}

// The decoded value of the content of a <value> element.
QVariant decoded(const QString &content)
{
    // The node is copied out because the parsed document is a temporary that ends with this
    // statement, while the next line still takes a pointer to one of its children.
    const fw::XmlNode value = fw::parseXml(QStringLiteral("<value>") + content + QStringLiteral("</value>")).children.first();
    // An empty value element has no child, so Decode gets a null pointer; this is how the row with
    // empty content reaches the empty string.
    return XMLRPC::Decode(value.children.isEmpty() ? nullptr : &value.children.first());
}

// Cuts the parameter part out of a serialised message, so that a test need not repeat the XML
// declaration and the method name.
QString paramsOf(const XMLRPC::Message &message)
{
    const QString text = message.Serialize();
    // The search text has no closing bracket so that it finds both <params> and the self-closed
    // <params/> of a message without parameters.
    const qsizetype start = text.indexOf(QLatin1String("<params"));
    return text.mid(start, text.indexOf(QLatin1String("</methodCall>")) - start);
}

} // namespace

// Qt Test finds the private slots by name, so renaming a test means renaming its _data slot too,
// or its rows are no longer used.
class TestXmlRpc : public QObject {
    Q_OBJECT
private slots:
    void encode_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("xml");
        // Month, day and time parts all have one digit, so a missing leading zero would show: the
        // expected text is 20140506T07:08:09.
        const QDateTime may6(QDate(2014, 5, 6), QTime(7, 8, 9));
        QTest::newRow("date") << pair("dateTime.iso8601", may6) << "<dateTime.iso8601>20140506T07:08:09</dateTime.iso8601>";
        QTest::newRow("guessed date") << QVariant(may6) << "<dateTime.iso8601>20140506T07:08:09</dateTime.iso8601>";
        QTest::newRow("true") << pair("boolean", true) << "<boolean>1</boolean>";
        QTest::newRow("false") << QVariant(false) << "<boolean>0</boolean>";
        QTest::newRow("int") << pair("int", -15) << "<int>-15</int>";
        QTest::newRow("i4 keeps its name") << pair("i4", 3) << "<i4>3</i4>";
        QTest::newRow("name as written") << pair("STRING", QStringLiteral("x")) << "<STRING>x</STRING>";
        QTest::newRow("double") << QVariant(2.5) << "<double>2.5</double>";
        QTest::newRow("negative double") << QVariant(-0.125) << "<double>-0.125</double>";
        // Doubles are written out in full, never with an exponent, so 1e21 becomes a one followed
        // by 21 zeros.
        QTest::newRow("huge double") << QVariant(1e21) << "<double>1000000000000000000000</double>";
        QTest::newRow("whole double") << QVariant(3.0) << "<double>3</double>";
        // Negative zero loses its sign on the way out.
        QTest::newRow("zero") << QVariant(-0.0) << "<double>0</double>";
        // The double nearest to 0.1 is slightly larger than 0.1. Written to twenty decimals it
        // shows that excess, which shorter formatting would hide.
        QTest::newRow("twenty decimals") << QVariant(0.1) << "<double>0.10000000000000000555</double>";
        // 1e-21 is less than half of the twentieth decimal place, so it rounds to zero, and the
        // trailing zeros and the point are dropped.
        QTest::newRow("rounded at the twentieth") << QVariant(1e-21) << "<double>0</double>";
        QTest::newRow("array") << QVariant(QVariantList{QStringLiteral("a"), 2})
                               << "<array><data><value><string>a</string></value><value><int>2</int></value></data></array>";
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")})
                                     << "<array><data><value><string>a</string></value></data></array>";
        QTest::newRow("empty array") << QVariant(QVariantList()) << "<array><data/></array>";
        QTest::newRow("empty struct") << QVariant(QVariantMap()) << "<struct/>";
        // QVariantMap iterates in key order, so the members come out sorted by name and the
        // expected text does not depend on the order of insertion.
        QTest::newRow("struct") << QVariant(QVariantMap{{QStringLiteral("id"), 1}, {QStringLiteral("t"), QStringLiteral("x")}})
                                << "<struct><member><name>id</name><value><int>1</int></value></member>"
                                   "<member><name>t</name><value><string>x</string></value></member></struct>";
        // Text given under the name base64 is written as it stands and not encoded again: QUJD
        // goes in and QUJD comes out.
        QTest::newRow("base64 pair in an array") << QVariant(QVariantList{pair("base64", QStringLiteral("QUJD"))})
                                                 << "<array><data><value><base64>QUJD</base64></value></data></array>";
        QTest::newRow("pair in a struct") << QVariant(QVariantMap{{QStringLiteral("n"), pair("i4", 7)}})
                                          << "<struct><member><name>n</name><value><i4>7</i4></value></member></struct>";
        QTest::newRow("bytes as string") << QVariant(QByteArray("ab")) << "<string>ab</string>";
        // An unknown type name still produces an element, but its value is dropped: the 5 does not
        // appear.
        QTest::newRow("unknown name, nothing inside") << pair("nothing", 5) << "<nothing/>";
    }
    void encode()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, xml);
        QCOMPARE(encoded(value), xml);
    }

    // Covers values that do not fit their type name. Encoding must raise an exception here instead
    // of writing markup that the receiver would misread.
    void encodeRefusesUnsuitableValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("struct of a number") << pair("struct", 5);
        QTest::newRow("array of a text") << pair("array", QStringLiteral("a"));
        // The text is laid out exactly like an XML-RPC date, yet it is refused: the encoder wants
        // a QDateTime and does not parse strings.
        QTest::newRow("date of a text") << pair("dateTime.iso8601", QStringLiteral("20140506T07:08:09"));
        QTest::newRow("invalid date") << pair("dateTime.iso8601", QDateTime());
        // 30 February makes an invalid QDateTime that is still of the date type, so the type name
        // is guessed as a date and the failure comes only when the value is encoded.
        QTest::newRow("invalid date, guessed") << QVariant(QDateTime(QDate(2014, 2, 30), QTime(7, 8, 9)));
        QTest::newRow("invalid date in an array") << QVariant(QVariantList{QDateTime()});
    }
    void encodeRefusesUnsuitableValues()
    {
        QFETCH(QVariant, value);
        QVERIFY_THROWS_EXCEPTION(fw::IllegalCastException, XMLRPC::Encode(XMLRPC::VariantToPair(value)));
    }

    // Each row gives the content of a value element and the exact variant expected, type included.
    // Numbers arrive as doubles whether the element is int, i4 or double.
    void decode_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int as double") << "<int>42</int>" << QVariant(42.0);
        QTest::newRow("i4 as double") << "<i4>-7</i4>" << QVariant(-7.0);
        // The exception to numbers being doubles: an int element without text gives a 32-bit
        // integer 0. Code that reads results has to accept both types.
        QTest::newRow("empty int is the integer 0") << "<int/>" << QVariant(qint32(0));
        // The longest leading number counts and the rest is ignored, so 2.5abc gives 2.5; with no
        // leading number, as in the next row, the result is 0.
        QTest::newRow("leading number") << "<double>2.5abc</double>" << QVariant(2.5);
        QTest::newRow("no number") << "<int>abc</int>" << QVariant(0.0);
        QTest::newRow("boolean 1") << "<boolean>1</boolean>" << QVariant(true);
        // The word "true" decodes to false; of the texts tried here, "1" is the one that gives
        // true.
        QTest::newRow("boolean true") << "<boolean>true</boolean>" << QVariant(false);
        QTest::newRow("boolean 0") << "<boolean>0</boolean>" << QVariant(false);
        QTest::newRow("empty boolean") << "<boolean/>" << QVariant(false);
        QTest::newRow("string") << "<string> a &amp; b </string>" << QVariant(QStringLiteral(" a & b "));
        QTest::newRow("empty string") << "<string/>" << QVariant(QStringLiteral(""));
        // An empty base64 element gives a string, whereas one with content gives a byte array, as
        // the next row shows.
        QTest::newRow("empty base64") << "<base64/>" << QVariant(QStringLiteral(""));
        QTest::newRow("base64 bytes") << "<base64>QUJD</base64>" << QVariant(QByteArray("ABC"));
        QTest::newRow("empty value") << "" << QVariant(QStringLiteral(""));
        QTest::newRow("bare text") << "abc" << QVariant();
        QTest::newRow("unknown type") << "<nil/>" << QVariant();
        QTest::newRow("array, empty value inside")
            << "<array><data><value/><value><string>x</string></value></data></array>"
            << QVariant(QVariantList{QStringLiteral(""), QStringLiteral("x")});
        QTest::newRow("empty array") << "<array><data/></array>" << QVariant(QVariantList());
        QTest::newRow("capitals") << "<STRUCT><member><name>n</name><value><I4>1</I4></value></member></STRUCT>"
                                  << QVariant(QVariantMap{{QStringLiteral("n"), 1.0}});
        // A later member with the same name replaces the earlier one, even when its type differs:
        // id ends as the string "2", not the number 1.
        QTest::newRow("repeated member keeps the second")
            << "<struct><member><name>id</name><value><int>1</int></value></member>"
               "<member><name>id</name><value><string>2</string></value></member></struct>"
            << QVariant(QVariantMap{{QStringLiteral("id"), QStringLiteral("2")}});
        // A member's first child is taken as the name and its second as the value, whatever they
        // are called. Here the first child holds an element instead of text, so the name is empty,
        // and the second holds the bare text k, which decodes to no value.
        QTest::newRow("members read by position")
            << "<struct><m><value><string>v</string></value><name>k</name></m></struct>"
            << QVariant(QVariantMap{{QString(), QVariant()}});
        QTest::newRow("date") << "<dateTime.ISO8601>20140526T21:56:59</dateTime.ISO8601>"
                              << QVariant(QDateTime(QDate(2014, 5, 26), QTime(21, 56, 59)));
        // A standard server's layout (Python writes <data>\n</data>) is no value...
        QTest::newRow("layout in an empty array") << "<array><data>\n</data></array>" << QVariant(QVariantList());
        QTest::newRow("layout in an empty struct") << "<struct>\r\n\t</struct>" << QVariant(QVariantMap());
        QTest::newRow("layout beside the values")
            << "<array>\n<data>\n<value><int>1</int></value>\n<value><struct>\n</struct></value>\n</data>\n</array>"
            << QVariant(QVariantList{1.0, QVariantMap()});
        // ...while text inside a type element is kept, and bare blanks stay no value.
        QTest::newRow("blank string kept") << "<string>  </string>" << QVariant(QStringLiteral("  "));
        // Blanks alone count as bare text and give an invalid variant, unlike a value element with
        // no content, which gives the empty string.
        QTest::newRow("blank value is no value") << "  " << QVariant();
    }
    void decode()
    {
        QFETCH(QString, content);
        QFETCH(QVariant, value);
        const QVariant result = decoded(content);
        // The types are compared first because QVariant's equality converts between numbers: an
        // integer 0 equals a double 0.0, so the next line alone would miss a changed type.
        QCOMPARE(result.metaType(), value.metaType());
        QCOMPARE(result, value);
    }

    void decodeOfNoNodeIsEmptyText()
    {
        QCOMPARE(XMLRPC::Decode(nullptr), QVariant(QStringLiteral("")));
    }

    // These structures lack a node that the decoder has to step into, and it raises
    // NilObjectException for them. An array with an empty data element is different: it decodes to
    // an empty list.
    void malformedStructuresRaise_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("array without data") << "<array/>";
        QTest::newRow("member without children") << "<struct><member/></struct>";
        QTest::newRow("name without text") << "<struct><member><name/><value/></member></struct>";
        QTest::newRow("member without value") << "<struct><member><name>a</name></member></struct>";
        // Line breaks and blanks between elements are skipped, so this member counts as having no
        // children at all.
        QTest::newRow("member holding only layout") << "<struct><member>\n</member></struct>";
        QTest::newRow("array holding only layout") << "<array> </array>";
    }
    void malformedStructuresRaise()
    {
        QFETCH(QString, content);
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, decoded(content));
    }

    void parseISO8601_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("date"); // invalid: the current date and time
        const QDateTime may26(QDate(2014, 5, 26), QTime(21, 56, 59));
        QTest::newRow("compact") << "20140526T21:56:59" << may26;
        QTest::newRow("dashes") << "2014-05-26T21:56:59" << may26;
        QTest::newRow("zone ignored") << "2014-05-26T21:56:59Z" << may26;
        QTest::newRow("fraction and offset ignored") << "20140526T21:56:59.5+02:00" << may26;
        QTest::newRow("lower-case t") << "20140526t21:56:59" << may26;
        // Out-of-range months roll over instead of being refused: month 13 of 2014 becomes January
        // 2015.
        QTest::newRow("month 13 carries over") << "20141301T00:00:00" << QDateTime(QDate(2015, 1, 1), QTime(0, 0));
        QTest::newRow("no colons") << "20140526T215659" << QDateTime();
        QTest::newRow("leading blank") << " 20140526T21:56:59" << QDateTime();
        // Each dash is optional by itself, so a half-dashed date still matches. The digits of
        // month and day are not optional, which is why the next row falls back to the current
        // time.
        QTest::newRow("one dash only") << "2014-0526T21:56:59" << may26;
        QTest::newRow("one-digit month") << "2014-5-26T21:56:59" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void parseISO8601()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, date);
        // Text that does not match yields the current time, which cannot be predicted exactly, so
        // the result must lie in a window reaching one second to either side of the call.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QDateTime result = XMLRPC::ParseISO8601(text);
        if (date.isValid())
            QCOMPARE(result, date);
        else
            QVERIFY2(result >= before && result <= QDateTime::currentDateTime().addSecs(1), qPrintable(result.toString()));
    }

    void zeroPad_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 7 << 2 << "07";
        QTest::newRow("exact") << 2014 << 4 << "2014";
        // The width is a minimum: a longer number keeps all its digits.
        QTest::newRow("never cut") << 12345 << 4 << "12345";
        QTest::newRow("zero") << 0 << 4 << "0000";
    }
    void zeroPad()
    {
        QFETCH(int, value);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(XMLRPC::ZeroPad(value, width), text);
    }

    // An empty type name means that no type fits. The guess goes by the exact variant type, not by
    // the value, so a qint64 of 1 gets no name although it would fit an int.
    void guessType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::newRow("list") << QVariant(QVariantList()) << "array";
        QTest::newRow("string list") << QVariant(QStringList()) << "array";
        QTest::newRow("bool") << QVariant(true) << "boolean";
        QTest::newRow("date and time") << QVariant(QDateTime::currentDateTime()) << "dateTime.iso8601";
        QTest::newRow("double") << QVariant(1.0) << "double";
        QTest::newRow("int") << QVariant(1) << "int";
        QTest::newRow("map") << QVariant(QVariantMap()) << "struct";
        QTest::newRow("text") << QVariant(QStringLiteral("1")) << "string";
        QTest::newRow("bytes") << QVariant(QByteArray("1")) << "string";
        QTest::newRow("nil") << QVariant() << "";
        QTest::newRow("64-bit integer") << QVariant(qint64(1)) << "";
        QTest::newRow("float") << QVariant(1.0f) << "";
        QTest::newRow("pair") << pair("int", 1) << "";
        QTest::newRow("other object") << QVariant::fromValue(static_cast<QObject *>(this)) << "";
    }
    void guessType()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QCOMPARE(XMLRPC::GuessType(value), type);
        const Pair p = XMLRPC::VariantToPair(value);
        // A variant that already holds a Pair has no guessed type, but VariantToPair hands back
        // the name inside it, here "int". Other values come back unchanged beside their guessed
        // name, which may be empty.
        if (value.metaType() == QMetaType::fromType<Pair>()) {
            QCOMPARE(p.Left, QVariant(QStringLiteral("int")));
        } else {
            QCOMPARE(p.Left, QVariant(type));
            QCOMPARE(p.Right, value);
        }
    }

    void serializeCall()
    {
        XMLRPC::Message message;
        message.MethodName = QStringLiteral("snippet.get");
        message.AddParam(QStringLiteral("42"));
        const QString text = message.Serialize();
        QCOMPARE(text, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodCall><methodName>snippet.get</methodName>"
                                      "<params><param><value><string>42</string></value></param></params></methodCall>"));
        // Serialising must not use up or alter the message, so a second call has to give the same
        // text.
        QCOMPARE(message.Serialize(), text);
    }

    void serializeWithoutParamsOrName()
    {
        XMLRPC::Message message;
        // An empty method name is written as an opening and a closing tag, while the empty
        // parameter list is self-closed.
        QCOMPARE(message.Serialize(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                     "<methodCall><methodName></methodName><params/></methodCall>"));
    }

    void addParamByType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("params"); // "" when nothing is added
        // Wraps the markup of one typed value as a complete list with a single parameter.
        const auto one = [](const QString &type) {
            return QStringLiteral("<params><param><value>%1</value></param></params>").arg(type);
        };
        QTest::newRow("int") << QVariant(5) << one("<int>5</int>");
        QTest::newRow("double") << QVariant(2.5) << one("<double>2.5</double>");
        QTest::newRow("bool") << QVariant(true) << one("<boolean>1</boolean>");
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}})
                             << one("<struct><member><name>k</name><value><string>v</string></value></member></struct>");
        QTest::newRow("list") << QVariant(QVariantList{1}) << one("<array><data><value><int>1</int></value></data></array>");
        QTest::newRow("markup escaped, whitespace kept") << QVariant(QStringLiteral("a<b & c\n\td"))
                                                         << one("<string>a&lt;b &amp; c\n\td</string>");
        // AddParam silently leaves out values whose type it cannot name, so the message stays
        // without parameters. The same holds for a Pair, although a Pair inside an array is
        // encoded.
        QTest::newRow("qint64") << QVariant(qint64(5)) << "<params/>";
        QTest::newRow("float") << QVariant(2.5f) << "<params/>";
        QTest::newRow("invalid") << QVariant() << "<params/>";
        QTest::newRow("pair") << pair("string", QStringLiteral("x")) << "<params/>";
    }
    void addParamByType()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, params);
        XMLRPC::Message message;
        message.AddParam(value);
        QCOMPARE(paramsOf(message), params);
    }

    // Parameters are positional in XML-RPC, so the output must follow the order of the calls. This
    // also covers each typed adder once, with empty containers for the last two.
    void typedAddersInOrder()
    {
        XMLRPC::Message message;
        message.AddParam_Integer(1);
        message.AddParam_Boolean(false);
        message.AddParam_Double(0.5);
        message.AddParam_String(QStringLiteral("s"));
        message.AddParam_Date(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        message.AddParam_Array({});
        message.AddParam_Dictionary({});
        QCOMPARE(paramsOf(message), QStringLiteral(
            "<params><param><value><int>1</int></value></param><param><value><boolean>0</boolean></value></param>"
            "<param><value><double>0.5</double></value></param><param><value><string>s</string></value></param>"
            "<param><value><dateTime.iso8601>20010203T04:05:06</dateTime.iso8601></value></param>"
            "<param><value><array><data/></array></value></param><param><value><struct/></value></param></params>"));
    }

    // What the XML writer refuses gives ""; a value unsuited to its type name is the caller's.
    void serializeErrors()
    {
        XMLRPC::Message unnamed;
        unnamed.AddParam_Array({QVariant(qint64(1))}); // written under the empty type name
        QCOMPARE(unnamed.Serialize(), QString());

        // U+0001 is not a legal character in XML 1.0, not even escaped, so the writer refuses the
        // text and the caller sees an empty string.
        XMLRPC::Message control;
        control.AddParam_String(QStringLiteral("a\x01"));
        QCOMPARE(control.Serialize(), QString());

        // Here the exception passes through Serialize to the caller, even though the unsuitable
        // value is nested inside an array.
        XMLRPC::Message unsuited;
        unsuited.AddParam_Array({pair("struct", 5)});
        QVERIFY_THROWS_EXCEPTION(fw::IllegalCastException, unsuited.Serialize());
    }
};

// Supplies a main() that needs no display, since only values and text are tested.
QTEST_GUILESS_MAIN(TestXmlRpc)
#include "tst_xmlrpc.moc"
