/*
 * Drives the XML-RPC client against small HTTP servers on the loopback interface and checks which
 * events it raises, in what order and with what text. A typical test scripts a server, gives its
 * address to a Recorder, sends a call and turns the event loop until enough entries are logged. A
 * successful call logs SendBegin, SendComplete and ResponseReceived; a failed one ends in Error,
 * with or without SendComplete. Exceptions that escape an event are caught by the application
 * object and collected in one shared list. That list, the client's limits and the current version
 * are global, so cleanup() resets them after every test.
 */
#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/modSetari.h"
#include "framework/Exception.h"
#include "online/Client.h"
#include "tests/support/EventLoop.h"
#include "tests/support/HostileHttpServer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/ProxyEnvironment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

using testsupport::HttpResponse;

// Lets an HttpResponse travel as a column of a test table, which stores its cells by meta type.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(testsupport::HttpResponse)

namespace {

// What escapes an event handler, as the application's notify catches it.
QStringList unhandled;

// Takes the place of the plain application object so that a test can see exceptions thrown while
// the event loop delivers an event. Without it such an exception would leave the event loop
// instead of becoming something to compare.
class CatchingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            // The class name is enough for the tests, which compare it with texts such as
            // "NilObjectException".
            unhandled << fw::exceptionClassName(e);
            // Reports the event as handled, so the loop goes on and later calls in the same test
            // still work.
            return true;
        }
    }
};

// Writes a decoded value as text, each leaf with its type name in front, so that 12 as a double
// (double:12) and 12 as an int look different. It calls itself for lists and maps; a list holding
// one struct becomes [{id=double:12}].
QString describe(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << describe(item);
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (value.metaType().id() == QMetaType::QVariantMap) {
        QStringList members;
        // The map is iterated in key order, which keeps the text the same whatever order the
        // answer had.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            members << it.key() + QLatin1Char('=') + describe(it.value());
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return QString::fromLatin1(value.metaType().name()) + QLatin1Char(':') + value.toString();
}

// A client whose events are written down as a short log.
struct Recorder {
    XMLRPC::Client client;
    QStringList log;
    // Kept apart from the log, so that progress reports do not upset the entry counts that
    // waitFor() and the comparisons rely on.
    QList<std::shared_ptr<XMLRPC::Message>> progressMessages;

    // The handlers capture this, so a Recorder must stay where it was built; its client, a
    // QObject, already rules out copying. Error is an assignable function that returns a value,
    // the other events are signals.
    Recorder()
    {
        client.Error = [this](qint32 code, const QString &text) {
            log << QStringLiteral("Error %1 '%2'").arg(code).arg(text);
            return false;
        };
        QObject::connect(&client, &XMLRPC::Client::SendBegin, [this](const auto &m) { log << "SendBegin " + m->MethodName; });
        QObject::connect(&client, &XMLRPC::Client::SendComplete, [this](const auto &m) { log << "SendComplete " + m->MethodName; });
        QObject::connect(&client, &XMLRPC::Client::ResponseReceived, [this](const QString &method, const QVariant &value) {
            log << "ResponseReceived " + method + ' ' + describe(value);
        });
        QObject::connect(&client, &XMLRPC::Client::ResponseReceiveProgress,
                         [this](const auto &m, double, double) { progressMessages << m; });
    }

    // Starts a call and returns at once; the answer arrives only while the event loop turns.
    // RPCServer must be set beforehand. The message is returned so that a test can compare it with
    // what the server received.
    std::shared_ptr<XMLRPC::Message> send(const QString &method, const QString &param = QStringLiteral("42"))
    {
        auto message = std::make_shared<XMLRPC::Message>();
        message->MethodName = method;
        message->AddParam(param);
        client.SendMessage(message);
        return message;
    }

    // Waits until the log holds entries ending the call (or the time is up).
    bool waitFor(int entries) { return testsupport::spinUntil([&] { return log.size() >= entries; }); }
};

// Wraps markup in the root element of an answer. The line breaks around the content are part of
// the test: the client has to skip such layout.
QByteArray response(const QByteArray &inside)
{
    return "<?xml version=\"1.0\"?>\n<methodResponse>\n" + inside + "\n</methodResponse>\n";
}

// Builds a fault whose members are simply called a and b. The client still finds the code in the
// first and the text in the second, which shows that it reads them by position and not by name.
QByteArray fault(const QByteArray &first, const QByteArray &second)
{
    return response("<fault><value><struct><member><name>a</name><value>" + first + "</value></member>"
                    "<member><name>b</name><value>" + second + "</value></member></struct></value></fault>");
}

// An answer whose value nests values levels deep: arrays (or structs) around a string.
QByteArray nested(int values, bool structs = false)
{
    // Each repetition adds one container, and the string at the bottom is a value too, hence
    // values - 1. With values = 3 this gives two arrays around a string, three levels in all.
    const QByteArray open = structs ? "<value><struct><member><name>k</name>" : "<value><array><data>";
    const QByteArray close = structs ? "</member></struct></value>" : "</data></array></value>";
    return response("<params><param>" + open.repeated(values - 1) + "<value><string>bottom</string></value>"
                    + close.repeated(values - 1) + "</param></params>");
}

// The text describe() gives for the answer that nested() builds with the same arguments: three
// values deep it is [[QString:bottom]], or {k={k=QString:bottom}} for structs.
QString nestedDescription(int values, bool structs = false)
{
    return QString(structs ? QStringLiteral("{k=") : QStringLiteral("[")).repeated(values - 1) + QStringLiteral("QString:bottom")
        + QString(structs ? u'}' : u']').repeated(values - 1);
}

// Whether text is the whole of pattern, where "*" in pattern stands for any text.
bool matches(const QString &pattern, const QString &text)
{
    QString expression = QRegularExpression::escape(pattern);
    // Escaping has turned each "*" into "\*", and this turns those into ".*". Brackets and dots in
    // the messages stay escaped and match only themselves.
    expression.replace(QLatin1String("\\*"), QLatin1String(".*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(text).hasMatch();
}

quint16 closedPort()
{
    // Listening without a port number lets the system pick a free one, so the number returned
    // belongs to no listener of the test once probe is destroyed.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

} // namespace

class TestXmlRpcClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A proxy named in the environment would otherwise receive the requests meant for the
        // loopback servers.
        testsupport::clearProxyEnvironment();
    }
    void cleanup()
    {
        AppVersion::resetCurrent();
        // The limits are static and outlive each client. Assigning an empty value puts the
        // defaults back, on which defaultCapIsSixteenMiB depends after tests that lowered them.
        XMLRPC::Client::limits() = {};
        unhandled.clear();
    }

    void postCarriesTypeAgentAndBody()
    {
        // The third number ends up in brackets in the agent text, not as the third part of the
        // version: 2, 1, 15 is sent as "2.1.0 (15)".
        AppVersion::setCurrent({2, 1, 15, AppVersion::Development, 0});
        testsupport::LoopbackHttpServer server;
        server.queue(HttpResponse::xml(response("<params><param><value><string>x</string></value></param></params>")));
        Recorder r;
        r.client.RPCServer = server.url(QStringLiteral("/xml-rpc.php"));
        const auto message = r.send(QStringLiteral("snippet.get"));
        // Three entries make a successful call: SendBegin, SendComplete and ResponseReceived.
        QVERIFY(r.waitFor(3));
        QCOMPARE(server.requests.size(), 1);
        const testsupport::HttpRequest &request = server.requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/xml-rpc.php"));
        QCOMPARE(request.header("Content-Type"), QByteArray("text/xml"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Kolvane 2.1.0 (15)"));
        // Counts the header whatever its capitals, so that an agent added beside a default one,
        // instead of replacing it, would be noticed.
        QCOMPARE(int(std::count_if(request.headers.cbegin(), request.headers.cend(),
                               [](const auto &h) { return h.first.compare("user-agent", Qt::CaseInsensitive) == 0; })),
                 1);
        QCOMPARE(request.body, message->Serialize().toUtf8());
        QVERIFY(!r.progressMessages.isEmpty());
        // Compares pointers: progress must be reported with the very message object that was sent.
        QCOMPARE(r.progressMessages.last(), message);
    }

    void userAgentHandlerWins()
    {
        testsupport::LoopbackHttpServer server;
        Recorder r;
        // A handler set on the client replaces the text otherwise built from the application's
        // version.
        r.client.UserAgent = [] { return QStringLiteral("Custom/1"); };
        r.client.RPCServer = server.url();
        r.send(QStringLiteral("m"));
        QVERIFY(r.waitFor(3));
        QCOMPARE(server.requests.first().header("user-agent"), QByteArray("Custom/1"));
    }

    void answers_data()
    {
        const QString kTooDeep = QStringLiteral("Error 500 'The answer's values are nested deeper than 256 levels.'");
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<QStringList>("events"); // after SendBegin
        // SendComplete is logged for an HTTP error status or an unreadable body too; it says that
        // an answer came in, not that it was good.
        const QString complete = QStringLiteral("SendComplete snippet.get");
        QTest::newRow("string, second param ignored")
            << HttpResponse::xml(response("<params><param><value><string>x</string></value></param>"
                                          "<param><value><string>y</string></value></param></params>"))
            << QStringList{complete, "ResponseReceived snippet.get QString:x"};
        QTest::newRow("capitals")
            << HttpResponse::xml("<METHODRESPONSE><PARAMS><param><value><I4>7</I4></value></param></PARAMS></METHODRESPONSE>")
            << QStringList{complete, "ResponseReceived snippet.get double:7"};
        QTest::newRow("array of structs")
            << HttpResponse::xml(response("<params><param><value><array><data><value><struct><member><name>id</name>"
                                          "<value><int>12</int></value></member></struct></value></data></array>"
                                          "</value></param></params>"))
            << QStringList{complete, "ResponseReceived snippet.get [{id=double:12}]"};
        QTest::newRow("empty value is the empty string")
            << HttpResponse::xml(response("<params><param><value/></param></params>"))
            << QStringList{complete, "ResponseReceived snippet.get QString:"};
        // Bare text decodes to an invalid value, for which the client raises neither
        // ResponseReceived nor Error, so the call ends with SendComplete.
        QTest::newRow("bare text decodes to nothing")
            << HttpResponse::xml(response("<params><param><value>abc</value></param></params>")) << QStringList{complete};
        QTest::newRow("empty page") << HttpResponse::xml("") << QStringList{complete, "Error 501 'The server's answer is empty.'"};
        QTest::newRow("404") << HttpResponse::plain(404, "<html/>")
                             << QStringList{complete, "Error 502 'Connection did not complete due to HTTP error #404'"};
        // The status decides before the body is looked at: content is ignored once the server
        // reports an error.
        QTest::newRow("500 whatever the body") << HttpResponse::xml(response("<params/>"), 500)
                                               << QStringList{complete, "Error 502 'Connection did not complete due to HTTP error #500'"};
        QTest::newRow("methodCall root") << HttpResponse::xml("<methodCall><params/></methodCall>")
                                         << QStringList{complete, "Error 500 'The server's answer is not an XML-RPC answer.'"};
        QTest::newRow("not XML") << HttpResponse::xml("<html><body>oops")
                                 << QStringList{complete, "Error 500 'The server's answer is not XML.'"};
        QTest::newRow("fault") << HttpResponse::xml(fault("<int>4</int>", "<string>Too many parameters.</string>"))
                               << QStringList{complete, "Error 4 'Too many parameters.'"};
        // With the members swapped, the string is read as the code, giving 0, and the number 4 is
        // read as the text.
        QTest::newRow("fault, members swapped") << HttpResponse::xml(fault("<string>Too many parameters.</string>", "<int>4</int>"))
                                                << QStringList{complete, "Error 0 '4'"};
        // The replacement changes both the opening and the closing tag, as each contains "fault>".
        // The renamed element is still treated as a fault, so the client does not look for that
        // name.
        QTest::newRow("any other first child is a fault")
            << HttpResponse::xml(fault("<i4>-3</i4>", "<string>bad</string>").replace("fault>", "oops>"))
            << QStringList{complete, "Error -3 'bad'"};
        QTest::newRow("301 without Location") << HttpResponse::redirect(301, QByteArray()) << QStringList{complete};
        QTest::newRow("303 is not followed") << HttpResponse::redirect(303, "/other")
                                             << QStringList{complete, "Error 502 'Connection did not complete due to HTTP error #303'"};
        // No SendComplete here, because the connection ended before any answer arrived.
        QTest::newRow("dropped connection") << HttpResponse::dropped()
                                            << QStringList{"Error 504 'The server closed the connection without an answer (Empty reply from server).'"};
        {
            // Not asked for, and its decoded size could not be bounded.
            HttpResponse gzip = HttpResponse::xml(QByteArray::fromHex("1f8b0800000000000003f3c8e40200ee0f9d6e03000000"));
            // The header alone names the encoding that the expected error repeats. The call ends
            // without SendComplete, so the body is never handed on as an answer.
            gzip.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
            QTest::newRow("compressed") << gzip
                                        << QStringList{"Error 505 'The server sent a compressed answer (gzip), which was not asked for.'"};
        }
        // As a standard server writes them: layout between the elements, an encoding named.
        QTest::newRow("empty array with layout")
            << HttpResponse::xml("<?xml version='1.0'?>\n<methodResponse>\n<params>\n<param>\n"
                                 "<value><array><data>\n</data></array></value>\n</param>\n</params>\n</methodResponse>\n")
            << QStringList{complete, "ResponseReceived snippet.get []"};
        QTest::newRow("empty struct with layout")
            << HttpResponse::xml(response("<params>\n<param>\n<value><struct>\n</struct></value>\n</param>\n</params>"))
            << QStringList{complete, "ResponseReceived snippet.get {}"};
        // The byte E9 is é only in the declared encoding, while the numeric reference stands for
        // U+2713 in any encoding. Both must come out right in the same string.
        QTest::newRow("ISO-8859-1 declared")
            << HttpResponse::xml("<?xml version='1.0' encoding='iso-8859-1'?>\n<methodResponse><params><param>"
                                 "<value><string>caf\xe9 &#10003;</string></value></param></params></methodResponse>")
            << QStringList{complete, QStringLiteral("ResponseReceived snippet.get QString:caf\u00e9 \u2713")};
        // An empty fault text would leave the user with nothing to read, so a sentence with the
        // code takes its place.
        QTest::newRow("fault with an empty text")
            << HttpResponse::xml(fault("<int>4</int>", "<string></string>")) << QStringList{complete, "Error 4 'The service reported error 4.'"};
        // Depth this large has to end in an ordinary error; walking it with one nested call per
        // level could exhaust the stack.
        QTest::newRow("answer nested 100,000 deep")
            << HttpResponse::xml(response("<params><param><value>" + QByteArray("<array><data><value>").repeated(100'000)
                                          + QByteArray("</value></data></array>").repeated(100'000) + "</value></param></params>"))
            << QStringList{complete, kTooDeep};
        // Values are counted, not the elements that carry them.
        QTest::newRow("values nested 256 deep") << HttpResponse::xml(nested(256))
                                                << QStringList{complete, "ResponseReceived snippet.get " + nestedDescription(256)};
        QTest::newRow("structs nested 256 deep")
            << HttpResponse::xml(nested(256, true)) << QStringList{complete, "ResponseReceived snippet.get " + nestedDescription(256, true)};
        // One level more than the rows above, for arrays and for structs: 256 is the last depth
        // accepted and 257 the first refused.
        QTest::newRow("values nested 257 deep") << HttpResponse::xml(nested(257)) << QStringList{complete, kTooDeep};
        QTest::newRow("structs nested 257 deep") << HttpResponse::xml(nested(257, true)) << QStringList{complete, kTooDeep};
    }
    void answers()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(QStringList, events);
        testsupport::LoopbackHttpServer server;
        // Every request: Qt posts once more on a connection dropped before any answer.
        server.handler = [answer](const testsupport::HttpRequest &) { return answer; };
        Recorder r;
        r.client.RPCServer = server.url(QStringLiteral("/xml-rpc.php"));
        r.send(QStringLiteral("snippet.get"));
        // One entry for SendBegin and one for each expected event; the short spin afterwards gives
        // an unexpected extra event time to show up.
        QVERIFY(r.waitFor(1 + events.size()));
        testsupport::spinFor(50); // nothing more follows
        QCOMPARE(r.log, QStringList{"SendBegin snippet.get"} + events);
        QVERIFY(unhandled.isEmpty());
    }

    // Hostile servers: every call ends with one error that says what went wrong, and an
    // answer that is not whole is never taken for one; the endless ones end at their cap, the
    // process growing by no more than twice the cap.
    void hostileServers_data()
    {
        using M = testsupport::HostileHttpServer;
        // The mode is stored as an int so that the enumeration needs no meta type of its own;
        // hostileServers() converts it back.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("declared"); // Body: with a Content-Length
        QTest::addColumn<QString>("events"); // after SendBegin, joined by "|"; "*" any text
        // The size in the message comes from the cap that hostileServers() sets, so changing one
        // means changing the other.
        const QString larger = QStringLiteral("Error 500 'The answer is larger than 1 MiB.'");
        const QString head = QStringLiteral("Error 505 'The server's answer has a head larger than 64 KiB.'");
        const QByteArray whole = response("<params><param><value><string>x</string></value></param></params>");
        QTest::newRow("huge, length declared") << int(M::Body) << QByteArray(1024 * 1024 + 1, 'x') << true << larger;
        // Without a declared length the excess can be found only by counting bytes as they arrive,
        // so both ways must give the same error.
        QTest::newRow("huge, no length") << int(M::Body) << QByteArray(1024 * 1024 + 1, 'x') << false << larger;
        // Exactly 1 MiB is still accepted. The call therefore gets as far as SendComplete and
        // fails only in the parser, since a run of "<" is not XML.
        QTest::newRow("at the cap") << int(M::Body) << QByteArray(1024 * 1024, '<') << false
                                    << "SendComplete snippet.list|Error 500 'The server's answer is not XML.'";
        QTest::newRow("endless body") << int(M::Endless) << QByteArray() << false << larger;
        QTest::newRow("endless head") << int(M::EndlessHead) << QByteArray() << false << head;
        QTest::newRow("endless 1xx heads") << int(M::EndlessInterim) << QByteArray() << false << head;
        QTest::newRow("endless header line") << int(M::EndlessLine) << QByteArray() << false << head;
        // The body is complete and valid here, yet it must not be delivered while the trailers go
        // on without end. They are counted against the limit for heads.
        QTest::newRow("endless trailers after a whole answer") << int(M::EndlessTrailer) << whole << false << head;
        QTest::newRow("chunked broken after a whole answer")
            << int(M::BrokenChunked) << whole << false
            << "Error 504 'The answer could not be read (Illegal or missing hexadecimal sequence in chunked-encoding).'";
        QTest::newRow("bad length") << int(M::BadLength) << whole << false
                                    << "Error 505 'The server's answer is not valid HTTP (Invalid Content-Length: value).'";
        // The part that arrived is a well-formed answer, but the server promised more bytes, so it
        // is reported as cut short and not decoded.
        QTest::newRow("closed mid-body") << int(M::ClosedMidBody) << whole << false
                                         << "Error 504 'The answer was cut short (transfer closed with 1000 bytes remaining to read).'";
        QTest::newRow("silent") << int(M::Silent) << QByteArray() << false << "Error 504 'The server sent nothing for 2 s.'";
        QTest::newRow("a byte every 5 s") << int(M::Trickle) << QByteArray() << false
                                          << "Error 504 'The server's answer took longer than 2 s.'";
    }
    void hostileServers()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, body);
        QFETCH(bool, declared);
        QFETCH(QString, events);
        using M = testsupport::HostileHttpServer;
        constexpr qint64 cap = 1024 * 1024;
        // Silent: only the idle time can end the call. A byte every 5 s keeps it from idling, so
        // its time in all ends it.
        const bool trickle = mode == M::Trickle;
        // The values are the size cap in bytes, then the idle time and the time in all in
        // milliseconds. A silent server meets the 2000 ms idle limit. With a byte every 5000 ms
        // the idle limit of 10000 ms is not reached, so the total of 2000 ms ends the call.
        XMLRPC::Client::limits() = {cap, trickle ? 10000 : 2000, trickle ? 2000 : 600000};
        M server{M::Mode(mode)};
        server.body = body;
        server.declareLength = declared;
        server.intervalMs = 5000;
        Recorder r;
        r.client.RPCServer = server.url(QStringLiteral("/xml-rpc.php"));
        // Taken after the server's body is set up, so that only the growth during the call is
        // measured.
        const testsupport::MemoryGrowth growth;
        r.send(QStringLiteral("snippet.list"));
        // An entry other than SendComplete marks the end. Waiting for two entries alone could stop
        // between SendComplete and the error that follows it.
        QVERIFY(testsupport::spinUntil([&] { return r.log.size() >= 2 && !r.log.last().startsWith("SendComplete"); }, 30000));
        testsupport::spinFor(300); // nothing more follows
        QCOMPARE(r.log.first(), QStringLiteral("SendBegin snippet.list"));
        const QString seen = r.log.mid(1).join(QLatin1Char('|'));
        QVERIFY2(matches(events, seen), qPrintable(seen));
        if (mode == M::Endless || mode == M::EndlessHead || mode == M::EndlessInterim || mode == M::EndlessLine
            || mode == M::EndlessTrailer) {
            qInfo("process grew %.1f MiB", double(growth.bytes()) / (1 << 20));
#if !defined(__SANITIZE_ADDRESS__)
            // (The sanitizer keeps freed blocks aside: its figure is not the program's.)
            if (growth.measurable())
                QVERIFY2(growth.bytes() <= 2 * cap, qPrintable(QString::number(growth.bytes())));
#endif
            // The error alone is not enough: the client must also close the connection, or the
            // server would go on sending. The server notices this a little later, hence the wait.
            QTRY_VERIFY_WITH_TIMEOUT(server.closed >= 1, 10000);
        }
        QVERIFY(unhandled.isEmpty());
    }

    // The bounds a call starts with, as the error names them.
    void defaultCapIsSixteenMiB()
    {
        testsupport::HostileHttpServer server{testsupport::HostileHttpServer::Body};
        // One byte over the default cap. No limits are set in this test, so the 16 MiB in the
        // error text shows the value a client starts with.
        server.body = QByteArray(16 * 1024 * 1024 + 1, '<');
        Recorder r;
        r.client.RPCServer = server.url();
        r.send(QStringLiteral("m"));
        QVERIFY(testsupport::spinUntil([&] { return r.log.size() >= 2; }, 30000));
        QCOMPARE(r.log, (QStringList{"SendBegin m", "Error 500 'The answer is larger than 16 MiB.'"}));
    }

    // A server that sends without end as fast as the client takes it: the call ends with the
    // cap's error, having let in no more than the cap and one read buffer, and the process
    // grows by no more than twice the cap.
    void endlessAnswerAtFullSpeedStopsAtTheCap()
    {
        constexpr qint64 cap = 16 * 1024 * 1024;
        // The idle and total times are far longer than the transfer should need, so the size cap
        // is what has to end the call.
        XMLRPC::Client::limits() = {cap, 10000, 120000};
        testsupport::HostileHttpServer server{testsupport::HostileHttpServer::Endless};
        // Asks the server to note the time when it has sent this many bytes, which the report
        // below compares with the end of the call.
        server.mark = cap;
        Recorder r;
        qint64 received = 0;
        connect(&r.client, &XMLRPC::Client::ResponseReceiveProgress, [&](const auto &, double bytes, double) {
            // Keeps the largest byte count ever reported, so a single progress report above the
            // cap would fail the check after the call.
            received = qMax(received, qint64(bytes));
        });
        r.client.RPCServer = server.url(QStringLiteral("/xml-rpc.php"));
        const testsupport::MemoryGrowth growth;
        // Measures the longest stretch between turns of the event loop while the answer pours in.
        // The figure is only printed; no check depends on it.
        testsupport::TurnGaps turns;
        r.send(QStringLiteral("snippet.list"));
        QVERIFY(testsupport::spinUntil([&] { return r.log.size() >= 2; }, 60000));
        // Read straight after the wait and from the same clock as the server's mark, so that the
        // two times can be subtracted.
        const qint64 endedNs = testsupport::HostileHttpServer::nowNs();
        QCOMPARE(r.log.join(QLatin1Char('|')), QStringLiteral("SendBegin snippet.list|Error 500 'The answer is larger than 16 MiB.'"));
        QVERIFY2(received <= cap, qPrintable(QString::number(received)));
        qInfo("cap passed by the sender %.0f ms before the call ended; process grew %.1f MiB; longest turn %.0f ms",
              server.markPassedNs ? double(endedNs - server.markPassedNs) / 1e6 : -1.0, double(growth.bytes()) / (1 << 20),
              turns.longestMs());
#if !defined(__SANITIZE_ADDRESS__)
        // (The sanitizer keeps freed blocks aside: its figure is not the program's.)
        if (growth.measurable())
            QVERIFY2(growth.bytes() <= 2 * cap, qPrintable(QString::number(growth.bytes())));
#endif
        // The client stops taking: the sender is cut off.
        QTRY_VERIFY_WITH_TIMEOUT(server.closed >= 1, 10000);
        QVERIFY(unhandled.isEmpty());
    }

    // 301 and 302 are included because many HTTP clients turn a POST into a GET for them, whereas
    // this client has to repeat the POST for all four codes.
    void sameHostRedirectPostsAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("absolute");
        QTest::newRow("302 relative") << 302 << false;
        QTest::newRow("301 absolute") << 301 << true;
        // The same POST again is what these two ask for.
        QTest::newRow("307 relative") << 307 << false;
        QTest::newRow("308 absolute") << 308 << true;
    }
    void sameHostRedirectPostsAgain()
    {
        QFETCH(int, status);
        QFETCH(bool, absolute);
        testsupport::LoopbackHttpServer server;
        // The absolute form names the same host and port as the first request, so it counts as the
        // same host just like the relative path.
        const QByteArray location = absolute ? server.url(QStringLiteral("/moved")).toUtf8() : QByteArray("/moved");
        server.queue(HttpResponse::redirect(status, location));
        server.queue(HttpResponse::xml(response("<params><param><value><string>x</string></value></param></params>")));
        Recorder r;
        r.client.RPCServer = server.url(QStringLiteral("/xml-rpc.php"));
        r.send(QStringLiteral("snippet.get"));
        // Four entries, because each HTTP answer brings its own SendComplete: one for the redirect
        // and one for the final answer. SendBegin is logged only once.
        QVERIFY(r.waitFor(4));
        QCOMPARE(r.log, (QStringList{"SendBegin snippet.get", "SendComplete snippet.get", "SendComplete snippet.get",
                                     "ResponseReceived snippet.get QString:x"}));
        QCOMPARE(server.requests.size(), 2);
        const testsupport::HttpRequest &first = server.requests.at(0), &second = server.requests.at(1);
        QCOMPARE(second.method, QByteArray("POST"));
        QCOMPARE(second.target, QByteArray("/moved"));
        // An XML-RPC call without its body means nothing, so the second request must carry the
        // same bytes as well as the same headers.
        QCOMPARE(second.body, first.body);
        QCOMPARE(second.header("Content-Type"), first.header("Content-Type"));
        QCOMPARE(second.header("User-Agent"), first.header("User-Agent"));
    }

    void foreignHostRedirectNotFollowed()
    {
        testsupport::LoopbackHttpServer server;
        server.queue(HttpResponse::redirect(302, QStringLiteral("http://localhost:%1/moved").arg(server.port()).toUtf8()));
        Recorder r;
        r.client.RPCServer = server.url();
        r.send(QStringLiteral("snippet.list"));
        QVERIFY(r.waitFor(3));
        testsupport::spinFor(50);
        QCOMPARE(r.log, (QStringList{"SendBegin snippet.list", "SendComplete snippet.list",
                                     "Error 502 'Connection did not complete due to HTTP error #302'"}));
        QCOMPARE(server.requests.size(), 1);
    }

    void redirectChainEndsAfterFive()
    {
        testsupport::LoopbackHttpServer server;
        // Redirects every request to the same host, so only the limit on the number of redirects
        // can end the call.
        server.handler = [](const testsupport::HttpRequest &) { return HttpResponse::redirect(302, "/again"); };
        Recorder r;
        r.client.RPCServer = server.url();
        r.send(QStringLiteral("m"));
        // Eight entries: SendBegin, six SendComplete and the error. The six requests are the
        // original one and the five redirects followed; the sixth redirect is refused and reported
        // by its status.
        QVERIFY(r.waitFor(8));
        QCOMPARE(server.requests.size(), 6);
        QCOMPARE(r.log.last(), QStringLiteral("Error 502 'Connection did not complete due to HTTP error #302'"));
        QCOMPARE(r.log.count(QStringLiteral("SendComplete m")), 6);
    }

    void redirectRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // How many redirects the call has followed already. With 4 the next one is the fifth and
        // still allowed; with 5 it is refused.
        QTest::addColumn<int>("followed");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same host") << "https://a.org/x" << "https://a.org/y" << 0 << true;
        QTest::newRow("host in capitals") << "https://a.org/x" << "https://A.ORG/y" << 0 << true;
        // Moving from http to https on the same host is allowed; the opposite direction, three
        // rows below, is not, as it would give up the encryption.
        QTest::newRow("to https") << "http://a.org/x" << "https://a.org/x" << 0 << true;
        QTest::newRow("fourth followed") << "https://a.org/x" << "https://a.org/y" << 4 << true;
        QTest::newRow("sixth in a row") << "https://a.org/x" << "https://a.org/y" << 5 << false;
        QTest::newRow("https to http") << "https://a.org/x" << "http://a.org/x" << 0 << false;
        QTest::newRow("other host") << "https://a.org/x" << "https://b.org/x" << 0 << false;
        // The host must be equal as a whole; sharing the end of the name is not enough.
        QTest::newRow("sub-domain") << "https://a.org/x" << "https://evil.a.org/x" << 0 << false;
        QTest::newRow("other scheme") << "http://a.org/x" << "ftp://a.org/x" << 0 << false;
    }
    void redirectRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, followed);
        QFETCH(bool, allowed);
        QCOMPARE(XMLRPC::Client::redirectAllowed(QUrl(from), QUrl(to), followed), allowed);
    }

    void closedPortGivesError()
    {
        Recorder r;
        r.client.RPCServer = QStringLiteral("http://127.0.0.1:%1/xml-rpc.php").arg(closedPort());
        r.send(QStringLiteral("snippet.list"));
        // Two entries are all there can be: with no connection there is no answer, and so no
        // SendComplete.
        QVERIFY(r.waitFor(2));
        testsupport::spinFor(50);
        QCOMPARE(r.log.size(), 2);
        QVERIFY2(matches(QStringLiteral("Error 504 'Could not connect to the server (Failed to connect to 127.0.0.1 port * after * ms: *).'"),
                         r.log.last()),
                 qPrintable(r.log.last()));
    }

    // The scheme decides the secure flag in any case; a secure call to a plain server fails
    // its handshake instead of talking in the clear.
    void secureFlagAndPort_data()
    {
        QTest::addColumn<QString>("scheme");
        // The port the scheme stands for, not the one the test server listens on. It also tells
        // the test below which outcome to expect.
        QTest::addColumn<int>("port");
        QTest::newRow("https in capitals") << "HTTPS" << 443;
        QTest::newRow("https") << "https" << 443;
        QTest::newRow("http") << "http" << 80;
    }
    void secureFlagAndPort()
    {
        QFETCH(QString, scheme);
        QFETCH(int, port);
        testsupport::LoopbackHttpServer server;
        server.queue(HttpResponse::xml(response("<params><param><value><string>x</string></value></param></params>")));
        Recorder r;
        // The address carries the server's real port, and the request goes there, while RPCPort()
        // still reports 443 or 80 according to the scheme.
        r.client.RPCServer = scheme + QStringLiteral("://127.0.0.1:%1/").arg(server.port());
        r.send(QStringLiteral("m"));
        QCOMPARE(r.client.RPCPort(), port);
        QVERIFY(r.waitFor(port == 443 ? 2 : 3));
        if (port == 443) {
            // Only the start of the code is fixed, as the wording of a failed handshake depends on
            // the TLS library.
            QVERIFY2(r.log.last().startsWith(QLatin1String("Error 50")), qPrintable(r.log.join('|')));
            // The server must not have read any request, which shows that the client did not fall
            // back to plain http.
            QVERIFY(server.requests.isEmpty());
        } else {
            QCOMPARE(r.log.last(), QStringLiteral("ResponseReceived m QString:x"));
        }
    }

    void answersBelongToTheirCall()
    {
        testsupport::LoopbackHttpServer server;
        // Answers with the method name the request carried.
        server.handler = [](const testsupport::HttpRequest &request) {
            const QByteArray body = request.body;
            // The 12 is the length of "<methodName>", so start points at the first character of
            // the name.
            const qsizetype start = body.indexOf("<methodName>") + 12;
            const QByteArray name = body.mid(start, body.indexOf("</methodName>") - start);
            return HttpResponse::xml(response("<params><param><value><string>" + name + "</string></value></param></params>"));
        };
        Recorder r;
        r.client.RPCServer = server.url();
        // The second call is sent without waiting for the first, so both are under way together.
        // Six entries, three for each, mean that both are done.
        r.send(QStringLiteral("snippet.list"));
        r.send(QStringLiteral("snippet.get"));
        QVERIFY(r.waitFor(6));
        const QStringList received = r.log.filter(QStringLiteral("ResponseReceived"));
        QCOMPARE(received.size(), 2);
        for (const QString &entry : received) {
            const QStringList parts = entry.split(' ');
            // An entry reads "ResponseReceived method QString:text". The method comes from the
            // client and the text from the server, so they agree only if the answer was matched to
            // its own call. Which call finishes first does not matter.
            QCOMPARE(parts.at(2), QStringLiteral("QString:") + parts.at(1));
        }
    }

    // These answers are well-formed XML with an acceptable root but lack a node the client steps
    // into. They end in an exception and not in the Error handler, unlike the bad answers in
    // answers_data().
    void malformedAnswerReachesUnhandledStep_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("params without param") << response("<params/>");
        QTest::newRow("param without value") << response("<params><param/></params>");
        QTest::newRow("root without children") << QByteArray("<methodResponse/>");
        QTest::newRow("fault with one member")
            << response("<fault><value><struct><member><name>a</name><value><int>4</int></value></member></struct></value></fault>");
        // No element at all inside the value raises, whereas an empty string element, tested in
        // answers_data(), gives a generic error text.
        QTest::newRow("member value without type element") << fault("<int>4</int>", "");
        QTest::newRow("type element without text") << fault("<int/>", "<string>x</string>");
    }
    void malformedAnswerReachesUnhandledStep()
    {
        QFETCH(QByteArray, body);
        testsupport::LoopbackHttpServer server;
        server.queue(HttpResponse::xml(body));
        // Queued for the second call below, which checks that the client can still be used after
        // the exception.
        server.queue(HttpResponse::xml(response("<params><param><value><string>x</string></value></param></params>")));
        Recorder r;
        r.client.RPCServer = server.url();
        r.send(QStringLiteral("m"));
        QVERIFY(testsupport::spinUntil([] { return !unhandled.isEmpty(); }));
        QCOMPARE(unhandled, QStringList{"NilObjectException"});
        // After the exception the call ends without Error or ResponseReceived, so code waiting for
        // one of them gets no signal.
        QCOMPARE(r.log, (QStringList{"SendBegin m", "SendComplete m"}));
        // The client goes on.
        r.send(QStringLiteral("m"));
        // Two entries from the failed call and three from the good one.
        QVERIFY(r.waitFor(5));
        QCOMPARE(r.log.last(), QStringLiteral("ResponseReceived m QString:x"));
    }

    void handlerExceptionReachesUnhandledStep()
    {
        testsupport::LoopbackHttpServer server;
        Recorder r;
        // Replaces the handler the Recorder installed. The return type is written out because a
        // body that only throws would otherwise be deduced as void.
        r.client.Error = [](qint32, const QString &) -> bool { throw fw::OutOfBoundsException(); };
        r.client.RPCServer = server.url();
        r.send(QStringLiteral("m"));
        QVERIFY(testsupport::spinUntil([] { return !unhandled.isEmpty(); }));
        QCOMPARE(unhandled, QStringList{"OutOfBoundsException"});
    }

    void openRaisedOnceFromTheEventLoop()
    {
        XMLRPC::Client client;
        int opened = 0;
        // The connection is made after the client is constructed and still sees the signal, so
        // Open must be raised later, from the event loop, and not in the constructor.
        connect(&client, &XMLRPC::Client::Open, [&] { ++opened; });
        QVERIFY(testsupport::spinUntil([&] { return opened > 0; }));
        // Gives a second, unwanted signal time to arrive before the count is checked.
        testsupport::spinFor(20);
        QCOMPARE(opened, 1);
    }

    void serviceAddressSetting()
    {
        // Names and values are kept in two lists, so both are emptied together. With no preference
        // stored, the built-in address applies, and it must use https.
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        QVERIFY(modSetari::SnipplrServer().startsWith(QLatin1String("https://")));
        EasyPrefs::SetPrefString(QStringLiteral("snipplrServer"), QStringLiteral("http://127.0.0.1:8080/x"));
        // A stored address is returned exactly as written, plain http and port included.
        QCOMPARE(modSetari::SnipplrServer(), QStringLiteral("http://127.0.0.1:8080/x"));
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
    }
};

int main(int argc, char **argv)
{
    // The application object is created by hand because the usual Qt Test main macros would create
    // a plain one, and the tests that wait for entries in unhandled need the catching kind.
    CatchingApplication app(argc, argv);
    TestXmlRpcClient test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xmlrpcclient.moc"
