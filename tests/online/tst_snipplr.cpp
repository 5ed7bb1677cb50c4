// The Snipplr requests against a loopback server playing the service, and what its answers
// become.

#include "../support/EventLoop.h"
#include "../support/LoopbackHttpServer.h"

#include "app/EasyPrefs.h"
#include "app/SnippetList.h"
#include "app/mSnippet.h"
#include "app/modSetari.h"
#include "framework/Exception.h"
#include "online/Client.h"
#include "online/Snipplr.h"

#include <QtTest>

#include <optional>

using namespace mSnippet;

namespace {

// A list held in memory, so the filling code can be tested without a window. Reading a cell
// outside the rows gives an empty string instead of failing, which lets a test poll a row that is
// not there yet.
class Rows : public SnippetList {
public:
    QList<QStringList> rows;
    void clear() override { rows.clear(); }
    void addRow(const QString &a, const QString &b, const QString &c) override { rows << QStringList{a, b, c}; }
    int rowCount() const override { return int(rows.size()); }
    QString cell(int row, int column) const override { return rows.value(row).value(column); }
};

// The value goes in as it is, so the caller supplies its type tags and does its own escaping.
QByteArray answer(const QByteArray &value)
{
    return "<?xml version=\"1.0\"?><methodResponse><params><param><value>" + value
        + "</value></param></params></methodResponse>";
}

QByteArray member(const QByteArray &name, const QByteArray &value)
{
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}

// A null language leaves the key out of the struct, which is how the rows ask for the fallback
// "Snipplr Fav". An empty string that is not null would still be inserted.
QVariantMap favourite(const QVariant &id, const QString &title, const QString &language)
{
    QVariantMap m{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
    if (!language.isNull())
        m.insert(QStringLiteral("language"), language);
    return m;
}

} // namespace

class TestSnipplr : public QObject {
    Q_OBJECT

    std::optional<testsupport::LoopbackHttpServer> server;
    // Declared after the server, so it is also destroyed first, in the order cleanup uses.
    std::optional<XMLRPC::Client> client;

private slots:
    // The server has to exist before its address is written to the preferences, where the requests
    // find it. SnipplrSnipet is shared by the whole program, so it is emptied here to keep one
    // test's snippet from another.
    void init()
    {
        server.emplace();
        client.emplace();
        EasyPrefs::SetPrefString(QStringLiteral("snipplrServer"), server->url(QStringLiteral("/xml-rpc.php")));
        modSetari::Setari.setSnipplrApi(QStringLiteral("K"));
        SnipplrSnipet = strucSnipplr();
        installSnipplrSender();
    }
    // The sender is taken out first, then the client goes, and the server last, so the client
    // never outlives the endpoint it talks to.
    void cleanup()
    {
        setSnipplrSender({});
        client.reset();
        server.reset();
    }

    // The rows fix the order of the replacements. Quotes come before ampersands, so &amp;quot;
    // stops at &quot;. Ampersands come before lt, so &amp;lt; goes all the way to <. Each is a
    // single pass: &amp;amp; loses only one level.
    void cleanSnipplrContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("one step each") << "&amp;amp;" << "&amp;";
        QTest::newRow("markup") << "&lt;b&gt;" << "<b>";
        QTest::newRow("amp then lt") << "&amp;lt;" << "<";
        QTest::newRow("quot before amp") << "&amp;quot;" << "&quot;";
        QTest::newRow("quotes") << "say &quot;hi&quot;" << "say \"hi\"";
        QTest::newRow("other entities stay") << "&#39;&apos;&nbsp;" << "&#39;&apos;&nbsp;";
        QTest::newRow("plain text") << "a < b && c\u00e9" << "a < b && c\u00e9";
    }
    void cleanSnipplrContent()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(CleanSnipplrContent(text), clean);
    }

    // Each kind posts one call with one string parameter to the configured endpoint.
    void requests()
    {
        // Kind 1 does not send its text argument: the body checked below carries the API key K set
        // in init. Waiting for each request before the next call keeps their order in the server's
        // list certain.
        mSnipplr(1, QStringLiteral("ignored"), &*client);
        QVERIFY(testsupport::spinUntil([&] { return server->requests.size() == 1; }));
        mSnipplr(2, QStringLiteral("42"), &*client);
        QVERIFY(testsupport::spinUntil([&] { return server->requests.size() == 2; }));
        // Kind 3 sends nothing. The 50 ms give an unwanted request time to arrive before the count
        // is checked.
        mSnipplr(3, QStringLiteral("7"), &*client);
        testsupport::spinFor(50);
        QCOMPARE(server->requests.size(), 2);

        const auto &list = server->requests[0];
        QCOMPARE(list.method, QByteArray("POST"));
        QCOMPARE(list.target, QByteArray("/xml-rpc.php"));
        QCOMPARE(list.header("Content-Type"), QByteArray("text/xml"));
        QVERIFY2(list.body.contains("<methodName>snippet.list</methodName><params><param><value><string>K</string></value>"
                                    "</param></params>"),
                 list.body.constData());
        QVERIFY(server->requests[1].body.contains(
            "<methodName>snippet.get</methodName><params><param><value><string>42</string></value></param></params>"));
        // The test never sets this address on the client, so it must have come from the
        // preference.
        QCOMPARE(client->RPCServer, server->url(QStringLiteral("/xml-rpc.php")));

        // A missing client is reported by an exception, even for a kind whose text argument is not
        // used.
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, mSnipplr(1, QString(), nullptr));
    }

    // The taken column is whether the answer was accepted. An accepted one replaces the rows, even
    // by none for an empty array; any other leaves the "before" row standing.
    void listAnswer_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QList<QStringList>>("rows");
        const QList<QStringList> before{{"9", "old", "C"}};
        // Ids arrive as floating point and must read as whole numbers, 123.0 as "123". The title
        // loses one level of escaping.
        QTest::newRow("favourites")
            << QVariant(QVariantList{favourite(123.0, "a &amp;amp; b", "C++"), favourite(5.0, "x", QString())})
            << true << QList<QStringList>{{"123", "a &amp; b", "C++"}, {"5", "x", "Snipplr Fav"}};
        // Missing fields read "<nothing>", and the language is unescaped as well.
        QTest::newRow("missing id and title")
            << QVariant(QVariantList{QVariantMap{{QStringLiteral("language"), QStringLiteral("&lt;PHP&gt;")}}}) << true
            << QList<QStringList>{{"<nothing>", "<nothing>", "<PHP>"}};
        // 1e20 is beyond a 64-bit integer, yet it has to be written out in full, without an
        // exponent. An id that is already text stays as it is.
        QTest::newRow("large and text ids")
            << QVariant(QVariantList{favourite(1e20, "t", "l"), favourite(QStringLiteral("77"), "u", "m")}) << true
            << QList<QStringList>{{"100000000000000000000", "t", "l"}, {"77", "u", "m"}};
        QTest::newRow("empty array") << QVariant(QVariantList()) << true << QList<QStringList>();
        QTest::newRow("not an array") << QVariant(QStringLiteral("no")) << false << before;
        QTest::newRow("a struct") << QVariant(favourite(1.0, "t", "l")) << false << before;
    }
    void listAnswer()
    {
        QFETCH(QVariant, result);
        QFETCH(bool, taken);
        QFETCH(QList<QStringList>, rows);
        Rows list;
        list.addRow("9", "old", "C");
        QCOMPARE(fillSnipplrList(result, &list), taken);
        QCOMPARE(list.rows, rows);
    }

    // The list is emptied and filled as the elements are read, so a stray one stops it half way:
    // the old row is gone, the first favourite is in and the third is never reached.
    void listElementNotAStruct()
    {
        Rows list;
        list.addRow("9", "old", "C");
        const QVariant result(QVariantList{favourite(1.0, "first", "C"), QStringLiteral("stray"), favourite(2.0, "b", "C")});
        QVERIFY_THROWS_EXCEPTION(fw::IllegalCastException, fillSnipplrList(result, &list));
        QCOMPARE(list.rows, (QList<QStringList>{{"1", "first", "C"}}));
    }

    void getAnswer()
    {
        // Long enough to show that the source is not cut, with the escaped part at the very end so
        // that its unescaping is checked there too.
        const QString longCode = QString(20000, QLatin1Char('x')) + QStringLiteral("&lt;end&gt;");
        const QVariantMap snippet{
            {QStringLiteral("id"), 42.0},
            {QStringLiteral("user_id"), QStringLiteral("&amp;7")},
            {QStringLiteral("username"), QStringLiteral("ann &amp; bob")},
            {QStringLiteral("title"), QStringLiteral("Mixed Case &quot;Title&quot;")},
            {QStringLiteral("language"), QStringLiteral("Objective C")},
            {QStringLiteral("comment"), QStringLiteral("notes")},
            {QStringLiteral("created"), QStringLiteral("2014-05-06 07:08:09")},
            {QStringLiteral("source"), longCode},
            {QStringLiteral("tags"), QString(80, QLatin1Char('t'))},
            {QStringLiteral("snipplr_url"), QStringLiteral("http://snipplr.com/view/42/")},
        };
        QVERIFY(fillSnipplrSnipet(snippet));
        const strucSnipplr &s = SnipplrSnipet;
        QCOMPARE(s.id, QStringLiteral("42"));
        QCOMPARE(s.user_id, QStringLiteral("&amp;7")); // as sent
        QCOMPARE(s.username, QStringLiteral("ann & bob"));
        QCOMPARE(s.title, QStringLiteral("Mixed Case \"Title\""));
        QCOMPARE(s.language, QStringLiteral("Objective C"));
        QCOMPARE(s.created, QStringLiteral("2014-05-06 07:08:09"));
        // The struct has no "updated" member, so the field gets the same placeholder as in the
        // list.
        QCOMPARE(s.updated, QStringLiteral("<nothing>"));
        QCOMPARE(s.source, QString(20000, QLatin1Char('x')) + QStringLiteral("<end>")); // whole
        QCOMPARE(s.tags.size(), 80);
        QCOMPARE(s.snipplr_url, QStringLiteral("http://snipplr.com/view/42/"));

        // Only the struct itself is accepted, not an array around it. A refused answer leaves the
        // earlier snippet in place, which the id check confirms.
        QVERIFY(!fillSnipplrSnipet(QVariant(QVariantList{snippet})));
        QVERIFY(!fillSnipplrSnipet(QVariant(QStringLiteral("x"))));
        QCOMPARE(SnipplrSnipet.id, QStringLiteral("42"));
    }

    // Names match as a whole and without regard to case, and unknown ones come back unchanged. C++
    // ends as C and C stays C: a result is not looked up again.
    void syntaxName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("syntax");
        QTest::newRow("lower-case c++") << "c++" << "C";
        QTest::newRow("Objective C") << "Objective C" << "Objective-C";
        QTest::newRow("iPhone") << "IPHONE" << "Objective-C";
        QTest::newRow("ActionScript 3") << "ActionScript 3" << "ActionScript";
        QTest::newRow("DOS Batch") << "dos batch" << "Bash";
        QTest::newRow("JQuery") << "jQuery" << "JavaScript";
        QTest::newRow("MySQL") << "MySQL" << "SQL";
        QTest::newRow("VB.NET") << "VB.NET" << "Visual Basic";
        QTest::newRow("Visual Basic") << "visual basic" << "Visual Basic";
        QTest::newRow("PowerShell") << "Windows PowerShell" << "Bash";
        QTest::newRow("XHTML") << "XHTML" << "HTML";
        QTest::newRow("no chaining") << "C" << "C";
        QTest::newRow("other") << "Haskell" << "Haskell";
    }
    void syntaxName()
    {
        QFETCH(QString, language);
        QFETCH(QString, syntax);
        QCOMPARE(snipplrSyntaxName(language), syntax);
    }

    // The service's own XML, through the client: integer ids read back as whole numbers.
    void answersThroughTheClient()
    {
        Rows list;
        list.addRow("9", "old", "C");
        int errors = 0;
        // This handler and the one connected below refer to locals of the test, so the client must
        // not deliver anything once it returns; cleanup destroys it.
        client->Error = [&](qint32, const QString &) {
            ++errors;
            return false;
        };
        connect(&*client, &XMLRPC::Client::ResponseReceived, this, [&](const QString &method, const QVariant &result) {
            if (method.compare(QLatin1String("snippet.list"), Qt::CaseInsensitive) == 0)
                fillSnipplrList(result, &list);
        });
        // Queued before the call, so the answer is ready when the request arrives. The title is
        // unescaped twice: the XML reader turns T &amp;amp; into T &amp;, and the list's own
        // cleaning turns that into T &.
        server->queue(testsupport::HttpResponse::xml(
            answer("<array><data><value><struct>" + member("id", "<int>123</int>") + member("title", "<string>T &amp;amp;</string>")
                   + member("language", "<string>PHP</string>") + "</struct></value></data></array>")));
        mSnipplr(1, QString(), &*client);
        // The old row has id 9, so the wait ends only when the new rows are in.
        QVERIFY(testsupport::spinUntil([&] { return list.rows.value(0).value(0) == QLatin1String("123"); }));
        QCOMPARE(list.rows, (QList<QStringList>{{"123", "T &", "PHP"}}));

        // A fault (a wrong key): an error, the rows as they were.
        server->queue(testsupport::HttpResponse::xml(
            "<methodResponse><fault><value><struct>" + member("faultCode", "<int>4</int>")
            + member("faultString", "<string>Invalid API key</string>") + "</struct></value></fault></methodResponse>"));
        // The fault reaches the Error handler and not the list: the rows must still be those of
        // the first answer.
        mSnipplr(1, QString(), &*client);
        QVERIFY(testsupport::spinUntil([&] { return errors == 1; }));
        QCOMPARE(list.rows, (QList<QStringList>{{"123", "T &", "PHP"}}));
    }
};

QTEST_MAIN(TestSnipplr)
#include "tst_snipplr.moc"
