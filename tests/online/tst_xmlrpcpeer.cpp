// The XML-RPC client against a real peer: Python's standard xmlrpc.server on 127.0.0.1
// (xmlrpc_peer.py), answering in UTF-8 and in ISO-8859-1. Every value type, empty arrays and
// structs, nested values and faults come back as the codec gives them (int as double, base64
// as bytes), a call with every type makes the round trip, and values nested as deep as the
// client accepts do too.

#include "online/Client.h"
#include "online/XMLRPC.h"
#include "tests/support/EventLoop.h"

#include "tests/support/ProxyEnvironment.h"
#include <QProcess>
#include <QtTest>

namespace {

// Puts the type in front of each scalar, so a comparison checks both: 42 decoded as a double reads
// "double:42", while an int would read "int:42". Lists and maps call back into it for each item,
// so nesting shows as brackets.
QString describe(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << describe(item);
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        QStringList members;
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in key order, so the text doesn't depend on the order in which
        // members were sent or added.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            members << it.key() + QLatin1Char('=') + describe(it.value());
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case QMetaType::QByteArray:
        // Hex keeps zero and unprintable bytes visible: 00 01 fe ff reads "0001feff".
        return QStringLiteral("QByteArray:") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QDateTime:
        return QStringLiteral("QDateTime:") + value.toDateTime().toString(Qt::ISODate);
    default:
        return QString::fromLatin1(value.metaType().name()) + QLatin1Char(':') + value.toString();
    }
}

// One call through a client, and its one outcome as text.
QString call(const QString &endpoint, const std::shared_ptr<XMLRPC::Message> &message)
{
    XMLRPC::Client client;
    QStringList outcome;
    client.Error = [&](qint32 code, const QString &text) {
        // The code is filled in first, so a "%1" inside the text is not taken for a placeholder.
        outcome << QStringLiteral("Error %1 '%2'").arg(code).arg(text);
        return false;
    };
    QObject::connect(&client, &XMLRPC::Client::ResponseReceived,
                     [&](const QString &, const QVariant &value) { outcome << describe(value); });
    client.RPCServer = endpoint;
    client.SendMessage(message);
    // This text matches no expected value, so a peer that stays silent shows up as a failed
    // comparison in the calling test.
    if (!testsupport::spinUntil([&] { return !outcome.isEmpty(); }, 30000))
        return QStringLiteral("<no answer>");
    // The wait goes on a little after the first outcome. A second report, such as an error after a
    // response, then joins the list and gives "a|b", which fails the comparison.
    testsupport::spinFor(20);
    return outcome.join(QLatin1Char('|'));
}

std::shared_ptr<XMLRPC::Message> message(const QString &method)
{
    auto m = std::make_shared<XMLRPC::Message>();
    m->MethodName = method;
    return m;
}

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, so one peer process serves all the
// tests. The order of the endpoints matters: tests that use only endpoints.first() talk to the
// UTF-8 server.
class TestXmlRpcPeer : public QObject {
    Q_OBJECT

    QProcess peer;
    QStringList endpoints; // UTF-8, then ISO-8859-1

private slots:
    void initTestCase()
    {
        testsupport::clearProxyEnvironment();
        // The peer's error output goes straight to the test's own, so a Python traceback lands in
        // the log, while standard output stays readable here for the ports.
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QStringLiteral("python3"), {QStringLiteral(KOLVANE_TEST_DATA "/xmlrpc_peer.py")});
        QVERIFY2(peer.waitForStarted(30000), "python3 is needed (scripts/setup installs it)");
        // canReadLine turns true only when a whole line has arrived, so a port number can't be
        // read half written.
        QVERIFY(testsupport::spinUntil([&] { return peer.canReadLine(); }, 60000));
        // A line "5001 5002\n" gives "5001" and "5002\n"; the newline is trimmed below. Text that
        // is no number would become port 0.
        const QStringList ports = QString::fromLatin1(peer.readLine()).split(QLatin1Char(' '));
        QCOMPARE(ports.size(), 2);
        for (const QString &port : ports)
            endpoints << QStringLiteral("http://127.0.0.1:%1/RPC2").arg(port.trimmed().toInt());
    }
    void cleanupTestCase()
    {
        // The peer sees end of file on its standard input. If it is still running ten seconds
        // later it is killed, and the second wait lets it end before the QProcess is destroyed.
        peer.closeWriteChannel();
        if (!peer.waitForFinished(10000)) {
            peer.kill();
            peer.waitForFinished();
        }
    }

    // The kind is sent as the call's one parameter and selects the peer's answer; decoded is that
    // answer as describe() writes it.
    void everyValueDecodes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("int") << "int" << "double:42";
        QTest::newRow("negative int") << "negative int" << "double:-7";
        QTest::newRow("double") << "double" << "double:2.5";
        QTest::newRow("true") << "true" << "bool:true";
        QTest::newRow("false") << "false" << "bool:false";
        // U+2713 has no code in ISO-8859-1, so that server can send it only as a character
        // reference.
        QTest::newRow("string") << "string" << QStringLiteral("QString:caf\u00e9 \u2713 <&> \"quoted\"");
        // XML reads every line end in text as LF.
        QTest::newRow("CR LF string") << "crlf string" << "QString:one\ntwo\nthree";
        QTest::newRow("empty string") << "empty string" << "QString:";
        // Both spaces must survive; a parser that dropped blank text would give "QString:".
        QTest::newRow("blank string") << "blank string" << "QString:  ";
        QTest::newRow("base64") << "base64" << "QByteArray:0001feff";
        // Qt::ISODate adds a "Z" to a UTC time, so this row also requires that the decoded time is
        // not marked as UTC.
        QTest::newRow("date") << "date" << "QDateTime:2014-05-06T07:08:09";
        QTest::newRow("empty array") << "empty array" << "[]";
        QTest::newRow("empty struct") << "empty struct" << "{}";
        QTest::newRow("array") << "array" << "[double:1,QString:two,double:3.5]";
        QTest::newRow("nested")
            << "nested" << "{deep=[[[QString:bottom]]],list=[double:1,{inner=[],name=QString:x},[]],map={}}";
    }
    void everyValueDecodes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, decoded);
        for (const QString &endpoint : std::as_const(endpoints)) {
            auto m = message(QStringLiteral("value"));
            m->AddParam_String(kind);
            QCOMPARE(call(endpoint, m), decoded);
        }
    }

    void faults_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // the error's text
        QTest::newRow("plain") << 4 << "Too many parameters." << "Too many parameters.";
        QTest::newRow("negative code, text beyond ASCII") << -32000 << QStringLiteral("caf\u00e9 \u2713 <&>")
                                                          << QStringLiteral("caf\u00e9 \u2713 <&>");
        // A fault without text still gets a message, built from its code.
        QTest::newRow("empty text") << 7 << "" << "The service reported error 7.";
    }
    void faults()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        for (const QString &endpoint : std::as_const(endpoints)) {
            auto m = message(QStringLiteral("fail"));
            m->AddParam_Integer(code);
            m->AddParam_String(text);
            QCOMPARE(call(endpoint, m), QStringLiteral("Error %1 '%2'").arg(code).arg(shown));
        }
    }

    void unknownMethodIsAFault()
    {
        const QString outcome = call(endpoints.first(), message(QStringLiteral("nope")));
        // Python's server reports an exception in dispatch as fault 1 with the exception's text.
        // Only the code and the method name are checked, not Python's wording.
        QVERIFY2(outcome.startsWith(QLatin1String("Error 1 '")) && outcome.contains(QLatin1String("nope")),
                 qPrintable(outcome));
    }

    // The peer gets exactly what was sent: CR LF, letters beyond ASCII, markup, numbers whole.
    void peerReadsTheCall()
    {
        auto m = message(QStringLiteral("received"));
        m->AddParam_String(QStringLiteral("caf\u00e9 \u2713\r\n<&>\t"));
        // 2147483648 doesn't fit an int, so the lowest value is written as a subtraction.
        m->AddParam_Integer(-2147483647 - 1);
        m->AddParam_Double(0.1);
        m->AddParam_Double(1e21);
        // The answer is one string holding the arguments as Python prints them, with escapes. The
        // CR therefore comes back as a visible \r instead of being folded into LF on the way.
        QCOMPARE(call(endpoints.first(), m),
                 QStringLiteral("QString:('caf\\xe9 \\u2713\\r\\n<&>\\t', -2147483648, 0.1, 1e+21)"));
    }

    // Python nests as deep as it likes; the client takes 256 levels of values and refuses more,
    // saying why.
    void nestedValuesRoundTrip_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("100") << 100 << true;
        QTest::newRow("256") << 256 << true;
        QTest::newRow("257") << 257 << false;
    }
    void nestedValuesRoundTrip()
    {
        QFETCH(int, levels);
        QFETCH(bool, accepted);
        QVariant value = QStringLiteral("caf\u00e9");
        // The string itself counts as a level, so 256 levels are 255 lists around it, and 3 levels
        // read "[[QString:café]]".
        for (int i = 1; i < levels; ++i)
            value = QVariantList{value};
        auto m = message(QStringLiteral("first"));
        m->AddParam(value);
        const QString expected = accepted
            ? QString(levels - 1, u'[') + QStringLiteral("QString:caf\u00e9") + QString(levels - 1, u']')
            : QStringLiteral("Error 500 'The answer's values are nested deeper than 256 levels.'");
        QCOMPARE(call(endpoints.first(), m), expected);
    }

    // Every type the client writes, echoed back by the peer.
    void everyTypeRoundTrips()
    {
        const QDateTime may6(QDate(2014, 5, 6), QTime(7, 8, 9));
        auto m = message(QStringLiteral("echo"));
        m->AddParam_Integer(-15);
        m->AddParam_Double(-0.125);
        m->AddParam_Double(0.1);
        m->AddParam_Boolean(true);
        m->AddParam_Boolean(false);
        m->AddParam_String(QStringLiteral("caf\u00e9 \u2713 <&> \"q\" line\r\nnext"));
        m->AddParam_String(QString());
        m->AddParam_Date(may6);
        // The pair names the wire type and gives text already in base64: "QUJD" comes back as the
        // bytes 414243, "ABC".
        m->AddParam_Array({1, QStringLiteral("two"), QVariant::fromValue(XMLRPC::Pair(QStringLiteral("base64"), QStringLiteral("QUJD"))),
                           QVariantList(), QVariantMap()});
        m->AddParam_Dictionary({{QStringLiteral("list"), QVariantList{QVariantList{true}}},
                                {QStringLiteral("map"), QVariantMap{{QStringLiteral("d"), may6}}},
                                {QStringLiteral("empty"), QVariantMap()}});
        m->AddParam_Array({});
        m->AddParam_Dictionary({});
        // The outer brackets are the parameter list itself, in the order added. The null string
        // returns as an empty one, CR LF as LF, and the dictionary's keys come sorted.
        const QString expected = QStringLiteral(
            "[double:-15,double:-0.125,double:0.1,bool:true,bool:false,"
            "QString:caf\u00e9 \u2713 <&> \"q\" line\nnext,QString:,QDateTime:2014-05-06T07:08:09,"
            "[double:1,QString:two,QByteArray:414243,[],{}],"
            "{empty={},list=[[bool:true]],map={d=QDateTime:2014-05-06T07:08:09}},[],{}]");
        // The same message goes to both servers, so sending it must leave its parameters in place.
        for (const QString &endpoint : std::as_const(endpoints))
            QCOMPARE(call(endpoint, m), expected);
    }
};

// Sets up a QCoreApplication, whose event loop the network and process classes need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestXmlRpcPeer)
#include "tst_xmlrpcpeer.moc"
