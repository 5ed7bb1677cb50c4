// The callers that go online (the XML-RPC client, the update check) against real Python peers
// on 127.0.0.1 (tests/support/web_peers.py): TLS servers whose certificates are good,
// self-signed, for another name or of an unknown authority, and a forwarding proxy that the
// environment's variables name, as curl reads them.

#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/modSetari.h"
#include "framework/Dialogs.h"
#include "online/Client.h"
#include "online/clsAutoUpdate.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProxyEnvironment.h"
#include "tests/support/WebPeers.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

namespace {

const QString kLatest = QStringLiteral("You already have the latest version of Kolvane");
const QString kFailed = QStringLiteral("Kolvane could not check for updates. Please try again later.");

// Whether text is the whole of pattern, where "*" in pattern stands for any text.
bool matches(const QString &pattern, const QString &text)
{
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QLatin1String("\\*"), QLatin1String(".*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(text).hasMatch();
}

// One "snippet.list" call and its one outcome as text.
QString call(const QString &endpoint)
{
    XMLRPC::Client client;
    QStringList outcome;
    client.Error = [&](qint32 code, const QString &text) {
        outcome << QStringLiteral("Error %1 '%2'").arg(code).arg(text);
        return false;
    };
    QObject::connect(&client, &XMLRPC::Client::ResponseReceived, [&](const QString &method, const QVariant &value) {
        const QVariantMap favourite = value.toList().value(0).toMap();
        outcome << method + QLatin1Char(' ') + favourite.value(QStringLiteral("title")).toString();
    });
    client.RPCServer = endpoint;
    auto message = std::make_shared<XMLRPC::Message>();
    message->MethodName = QStringLiteral("snippet.list");
    message->AddParam(QStringLiteral("key"));
    client.SendMessage(message);
    if (!testsupport::spinUntil([&] { return !outcome.isEmpty(); }, 30000))
        return QStringLiteral("<no answer>");
    testsupport::spinFor(20);
    return outcome.join(QLatin1Char('|'));
}

} // namespace

class TestWebPeers : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::WebPeers> peers;
    std::unique_ptr<fw::FakeDialogs> dialogs;

    // One check on request of the list at site, run to its end; its message and explanation.
    QString check(const QString &site)
    {
        EasyPrefs::SetPrefString(QStringLiteral("webSite"), site);
        dialogs->shown.clear();
        clsAutoUpdate().CheckVersion();
        if (!testsupport::spinUntil([] { return !clsAutoUpdate::Checking(); }, 30000) || dialogs->shown.size() != 1)
            return QStringLiteral("<no answer>");
        const fw::MessageDialog &shown = dialogs->shown.first();
        return shown.explanation.isEmpty() ? shown.message : shown.message + QLatin1Char('|') + shown.explanation;
    }

private slots:
    void initTestCase()
    {
        testsupport::clearProxyEnvironment();
        peers = std::make_unique<testsupport::WebPeers>();
        if (!peers->skipReason.isEmpty())
            QSKIP(qPrintable(peers->skipReason));
    }
    void init()
    {
        dialogs = std::make_unique<fw::FakeDialogs>();
        AppVersion::setCurrent({1, 6, 10, AppVersion::Beta, 0});
        modSetari::Setari.SilentUpdate = false;
    }
    void cleanup()
    {
        testsupport::clearProxyEnvironment();
        AppVersion::resetCurrent();
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        dialogs.reset();
    }
    void cleanupTestCase() { peers.reset(); }

    // Certificates are always checked; each refusal says why.
    void certificates_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("why"); // "" accepted
        QTest::newRow("of the test authority") << "good" << "";
        QTest::newRow("self-signed") << "selfsigned"
                                     << "The server's certificate was refused (SSL certificate problem: self-signed certificate).";
        QTest::newRow("for another name")
            << "wrongname"
            << "The server's certificate was refused (SSL: no alternative certificate subject name matches target host name '127.0.0.1').";
        QTest::newRow("of an unknown authority")
            << "unknownca" << "The server's certificate was refused (SSL certificate problem: unable to get local issuer certificate).";
    }
    void certificates()
    {
        QFETCH(QString, peer);
        QFETCH(QString, why);
        QCOMPARE(call(peers->url(peer, QStringLiteral("/RPC2"))),
                 why.isEmpty() ? QStringLiteral("snippet.list Sort") : QStringLiteral("Error 505 '%1'").arg(why));
        QCOMPARE(check(peers->url(peer, QString())), why.isEmpty() ? kLatest : kFailed + QLatin1Char('|') + why);
    }

    // The proxy variables as curl reads them: http_proxy (only in small letters) for http,
    // https_proxy or HTTPS_PROXY for https, all_proxy or ALL_PROXY for both, no_proxy or
    // NO_PROXY to go around them. Plain http goes through the proxy in absolute form, https
    // through a CONNECT tunnel.
    void proxies_data()
    {
        QTest::addColumn<QStringList>("variables"); // name=value; {proxy} the proxy's address
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("proxied");
        const QString proxy = QStringLiteral("{proxy}");
        QTest::newRow("http_proxy, http") << QStringList{"http_proxy=" + proxy} << "plain" << true;
        QTest::newRow("HTTP_PROXY is not read") << QStringList{"HTTP_PROXY=" + proxy} << "plain" << false;
        QTest::newRow("http_proxy, https") << QStringList{"http_proxy=" + proxy} << "good" << false;
        QTest::newRow("https_proxy, https") << QStringList{"https_proxy=" + proxy} << "good" << true;
        QTest::newRow("HTTPS_PROXY, https") << QStringList{"HTTPS_PROXY=" + proxy} << "good" << true;
        QTest::newRow("all_proxy, http") << QStringList{"all_proxy=" + proxy} << "plain" << true;
        QTest::newRow("ALL_PROXY, https") << QStringList{"ALL_PROXY=" + proxy} << "good" << true;
        QTest::newRow("no_proxy goes around it") << QStringList{"http_proxy=" + proxy, "no_proxy=127.0.0.1"} << "plain" << false;
        QTest::newRow("NO_PROXY goes around it") << QStringList{"all_proxy=" + proxy, "NO_PROXY=127.0.0.1"} << "good" << false;
    }
    void proxies()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, peer);
        QFETCH(bool, proxied);
        for (const QString &variable : variables) {
            const QString value = variable.section(QLatin1Char('='), 1).replace(QLatin1String("{proxy}"), peers->url(QStringLiteral("proxy")));
            qputenv(variable.section(QLatin1Char('='), 0, 0).toLatin1().constData(), value.toUtf8());
        }
        const int port = peers->port(peer);
        const qsizetype before = peers->proxyLog().size();
        QCOMPARE(call(peers->url(peer, QStringLiteral("/RPC2"))), QStringLiteral("snippet.list Sort"));
        QCOMPARE(check(peers->url(peer, QString())), kLatest);
        QStringList expected;
        if (proxied && peer == QLatin1String("plain"))
            expected << QStringLiteral("POST http://127.0.0.1:%1/RPC2 HTTP/1.1").arg(port)
                     << QStringLiteral("GET http://127.0.0.1:%1/updates/updatesv2-beta.txt HTTP/1.1").arg(port);
        else if (proxied)
            expected << QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1").arg(port) << QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1").arg(port);
        QCOMPARE(peers->proxyLog().mid(before), expected);
    }

    // A proxy that is not there: the request says so, it does not go around it.
    void proxyDown()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        qputenv("all_proxy", QStringLiteral("http://127.0.0.1:%1").arg(closed).toUtf8());
        const QString why = QStringLiteral("Could not connect to the server (Failed to connect to 127.0.0.1 port %1 after * ms: *).").arg(closed);
        const QString called = call(peers->url(QStringLiteral("plain"), QStringLiteral("/RPC2")));
        QVERIFY2(matches(QStringLiteral("Error 504 '") + why + QLatin1Char('\''), called), qPrintable(called));
        const QString checked = check(peers->url(QStringLiteral("good"), QString()));
        QVERIFY2(matches(kFailed + QLatin1Char('|') + why, checked), qPrintable(checked));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestWebPeers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webpeers.moc"
