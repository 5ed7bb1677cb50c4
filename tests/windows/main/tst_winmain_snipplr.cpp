// The main window's Snipplr favourites against a loopback server playing the service: the
// list asked for and shown, a snippet fetched into the record, the viewer, the details panel
// and the clipboard, and the service's errors told to the user.

#include "../../support/EventLoop.h"
#include "../../support/HostileHttpServer.h"
#include "../../support/LoopbackHttpServer.h"
#include "../../support/ProxyEnvironment.h"
#include "../../support/WebPeers.h"

#include "WinMainFixture.h"

#include "app/modErr.h"
#include "controls/IntelliLinkLabel.h"
#include "controls/editor_container/CustomScrollableEditField.h"

#include <QComboBox>
#include "online/Client.h"
#include "online/ErrWin.h"
#include "online/Snipplr.h"
#include "windows/main/ccSnipDetails.h"

#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

using testsupport::HttpResponse;

QByteArray member(const QByteArray &name, const QByteArray &value)
{
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}

HttpResponse answer(const QByteArray &value)
{
    return HttpResponse::xml("<?xml version=\"1.0\"?><methodResponse><params><param><value>" + value
                             + "</value></param></params></methodResponse>");
}

HttpResponse fault()
{
    return HttpResponse::xml("<methodResponse><fault><value><struct>" + member("faultCode", "<int>4</int>")
                             + member("faultString", "<string>Invalid API key</string>")
                             + "</struct></value></fault></methodResponse>");
}

const QByteArray kFavourites = "<array><data>"
                               "<value><struct>"
    + member("id", "<int>123</int>") + member("title", "<string>Sort &amp;amp;amp; merge</string>")
    + member("language", "<string>c++</string>")
    + "</struct></value>"
      "<value><struct>"
    + member("title", "<string>No id</string>")
    + "</struct></value>"
      "</data></array>";

const QByteArray kSnippet = "<struct>" + member("id", "<int>123</int>") + member("user_id", "<int>7</int>")
    + member("username", "<string>ann</string>") + member("title", "<string>Sort &amp;amp; Merge</string>")
    + member("language", "<string>Objective C</string>") + member("comment", "<string>&lt;b&gt;notes&lt;/b&gt;</string>")
    + member("created", "<string>2014-05-06 07:08:09</string>")
    + member("source", "<string>int a;\r\nint b;&#13;\n</string>") + member("tags", "<string>sort, c</string>")
    + member("snipplr_url", "<string>https://snipplr.com/view/123/</string>") + "</struct>";

QList<QStringList> rowsOf(SnippetList *list)
{
    QList<QStringList> rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows << QStringList{list->cell(r, 0), list->cell(r, 1), list->cell(r, 2)};
    return rows;
}

} // namespace

class TestWinMainSnipplr : public QObject {
    Q_OBJECT

    WinMainFixture f;
    std::optional<testsupport::LoopbackHttpServer> server;
    winMain *w = nullptr;

    SnippetList *list() { return w->lstContinutFolder(); }
    QString viewer() { return QString::fromStdU32String(w->cK()->Text()); }

    // Selecting the favourites, as the category tree does.
    void selectFavourites()
    {
        mSnippet::pCategorieSelectata = QStringLiteral("Snipplr Favorites");
        mSnippet::LoadSnippets(list());
    }
    // One call answered, and the event loop run until its answer was handled.
    void answered(const std::function<void()> &send)
    {
        const auto before = server->requests.size();
        send();
        QVERIFY(testsupport::spinUntil([&] { return server->requests.size() >= before + 1; }));
        testsupport::spinFor(50);
    }
    QString panelText(const QString &name)
    {
        QObject *c = w->SnippetDetails()->controls().controlNamed(name);
        if (auto *l = qobject_cast<QLabel *>(c))
            return l->text();
        if (auto *a = qobject_cast<QPlainTextEdit *>(c))
            return a->toPlainText();
        return QStringLiteral("<no control %1>").arg(name);
    }

private slots:
    void initTestCase()
    {
        // A case's quit must not leave a quit behind for the next case's loops.
        QApplication::setQuitOnLastWindowClosed(false);
        testsupport::clearProxyEnvironment();
    }
    void init()
    {
        f.setUp({.snipplrKey = QStringLiteral("K"), .database = false, .bundledResources = true});
        server.emplace();
        EasyPrefs::SetPrefString(QStringLiteral("snipplrServer"), server->url(QStringLiteral("/xml-rpc.php")));
        mSnippet::SnipplrSnipet = strucSnipplr();
        mSnippet::installSnipplrSender();
        ErrWin::install();
        mSnippet::pCategorieSelectata = QStringLiteral("All Categories"); // opens on the local list
        w = winMain::instance();
    }
    void cleanup()
    {
        XMLRPC::Client::limits() = {};
        delete winMain::existing();
        delete ErrWin::existing();
        modErr::setReportWindow({});
        mSnippet::setSnipplrSender({});
        EasyPrefs::DeletePref(QStringLiteral("snipplrServer"));
        f.tearDown();
        server.reset();
        modSetari::snipplrKeyTimeoutMs = 30000;
    }

    // A stored key is not asked of the credential store while the window opens and the local
    // snippets are used; choosing the favourites asks for it, once.
    void storedKeyAskedForOnlyBySnipplr()
    {
        delete winMain::existing();
        f.credentials->secrets.insert(QStringLiteral("snipplrApiKey"), QStringLiteral("cheie-ș"));
        modSetari::Setari.setSnipplrApiStored();
        f.credentials->calls.clear();
        w = f.open();
        QVERIFY(w);
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, DefSyntax, sID) VALUES (1, 'Één', 'None', NULL)"));
        QVERIFY(f.exec("INSERT INTO tblSnippets (SnipID, CatID, Name, Content, Syntax, DateCreated, DateLastAccess) "
                       "VALUES (1, 1, 'ț', 'a\r\nb', 'None', '2024-01-01 00:00:00', '2024-01-01 00:00:00')"));
        w->RefreshCategorii();
        KListbox *tree = w->lstCategorii();
        const auto click = [](KListbox *list, int row) {
            QTreeWidgetItem *item = list->rowItem(row);
            QVERIFY(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        };
        QCOMPARE(tree->ListCount(), 3);
        QCOMPARE(tree->rowItem(2)->text(0), QStringLiteral("Snipplr Favorites"));
        click(tree, 1);
        QTRY_COMPARE_WITH_TIMEOUT(list()->rowCount(), 1, 10000);
        click(w->lstContinutFolder(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(viewer(), QStringLiteral("a\r\nb"), 10000);
        QVERIFY(f.credentials->calls.isEmpty());

        server->queue(answer(kFavourites));
        click(tree, 2);
        QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), qsizetype(1), 10000);
        QVERIFY(server->requests[0].body.contains("cheie-\xc8\x99"));
        QCOMPARE(f.credentials->calls, QStringList{QStringLiteral("read later snipplrApiKey")});
        QCOMPARE(modSetari::Setari.SnipplrApi(), QStringLiteral("cheie-ș"));
        QCOMPARE(f.credentials->calls.size(), 1);
    }

    // The keyring may never answer (its unlock prompt left open): choosing the favourites
    // returns at once, closing the main window meanwhile drops the answer, a store that does
    // not answer in time is told in a message, and the key is sent once it comes.
    void keyTheStoreDoesNotGive()
    {
        delete winMain::existing();
        f.credentials->secrets.insert(QStringLiteral("snipplrApiKey"), QStringLiteral("cheie"));
        modSetari::Setari.setSnipplrApiStored();
        f.credentials->silent = true;
        f.credentials->calls.clear();
        modSetari::snipplrKeyTimeoutMs = 300;
        w = f.open();
        QVERIFY(w);
        selectFavourites();
        QCOMPARE(f.credentials->calls, QStringList{QStringLiteral("read later snipplrApiKey")});
        delete winMain::existing();
        w = nullptr;
        QTest::qWait(600);
        QVERIFY(f.dialogs->shown.isEmpty());
        QVERIFY(server->requests.isEmpty());

        w = f.open();
        selectFavourites();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->shown.size(), 1, 10000);
        QCOMPARE(f.dialogs->shown[0].message,
                 QStringLiteral("The Snipplr favourites cannot be listed: the Snipplr API key could not be read."));
        QCOMPARE(f.dialogs->shown[0].explanation, QStringLiteral("The Secret Service did not answer within 1 second."));
        QVERIFY(server->requests.isEmpty());

        f.credentials->silent = false;
        server->queue(answer(kFavourites));
        selectFavourites();
        QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), qsizetype(1), 10000);
        QVERIFY(server->requests[0].body.contains("<string>cheie</string>"));
        QTRY_COMPARE_WITH_TIMEOUT(list()->rowCount(), 2, 10000);
    }

    void favouritesListed()
    {
        list()->addRow(QStringLiteral("9"), QStringLiteral("local"), QStringLiteral("C"));
        server->queue(answer(kFavourites));
        selectFavourites();
        // The rows shown before stay until the answer.
        QCOMPARE(rowsOf(list()), (QList<QStringList>{{"9", "local", "C"}}));
        QVERIFY(testsupport::spinUntil([&] { return list()->cell(0, 0) != QLatin1String("9"); }));
        QCOMPARE(rowsOf(list()), (QList<QStringList>{{"123", "Sort &amp; merge", "c++"}, {"<nothing>", "No id", "Snipplr Fav"}}));
        QCOMPARE(server->requests.size(), 1);
        QVERIFY(server->requests[0].body.contains(
            "<methodName>snippet.list</methodName><params><param><value><string>K</string></value></param></params>"));

        // An answer that is no array changes nothing; an empty array empties the list.
        server->queue(answer("<string>nothing here</string>"));
        answered([&] { selectFavourites(); });
        QCOMPARE(list()->rowCount(), 2);
        server->queue(answer("<array><data></data></array>"));
        answered([&] { selectFavourites(); });
        QCOMPARE(list()->rowCount(), 0);
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    // A standard server writes an empty array with a line end inside <data>: the list empties,
    // and no error window opens.
    void emptyFavouritesFromAStandardServer()
    {
        list()->addRow(QStringLiteral("9"), QStringLiteral("local"), QStringLiteral("C"));
        server->queue(HttpResponse::xml("<?xml version='1.0'?>\n<methodResponse>\n<params>\n<param>\n"
                                        "<value><array><data>\n</data></array></value>\n</param>\n</params>\n"
                                        "</methodResponse>\n"));
        answered([&] { selectFavourites(); });
        QTRY_COMPARE(list()->rowCount(), 0);
        testsupport::spinFor(100);
        QVERIFY(!ErrWin::existing());
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    void snippetFetched_data()
    {
        QTest::addColumn<bool>("autoClipboard");
        QTest::newRow("copied") << true;
        QTest::newRow("clipboard untouched") << false;
    }
    void snippetFetched()
    {
        QFETCH(bool, autoClipboard);
        modSetari::Setari.AutoClipboard = autoClipboard;
        mSnippet::pCategorieSelectata = QStringLiteral("Snipplr Favorites");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        server->queue(answer(kSnippet));
        answered([&] { mSnippet::mSnipplr(2, QStringLiteral("123"), w->Snipplr()); });
        QVERIFY(server->requests.last().body.contains("<methodName>snippet.get</methodName><params><param><value><string>123</string>"));

        const strucSnipplr &s = mSnippet::SnipplrSnipet;
        QCOMPARE(s.id, QStringLiteral("123"));
        QCOMPARE(s.user_id, QStringLiteral("7"));
        QCOMPARE(s.title, QStringLiteral("Sort & Merge"));
        QCOMPARE(s.comment, QStringLiteral("<b>notes</b>"));
        QCOMPARE(s.updated, QStringLiteral("<nothing>"));
        QCOMPARE(viewer(), s.source);
        QCOMPARE(s.source, QStringLiteral("int a;\nint b;\r\n")); // a CR the service escaped stays in the record
        QCOMPARE(QGuiApplication::clipboard()->text(), autoClipboard ? QStringLiteral("int a;\nint b;\n") : QStringLiteral("before"));

        // The service's "Objective C" is the program's "Objective-C", in the record and in the
        // syntax pop-up.
        QCOMPARE(s.language, QStringLiteral("Objective-C"));
        QCOMPARE(w->cmbSyntaxHighlight()->currentText(), QStringLiteral("Objective-C"));

        // The details panel: service texts as plain text, the title in its own case.
        QCOMPARE(panelText(QStringLiteral("lblTitle")), QStringLiteral("Sort & Merge"));
        QCOMPARE(panelText(QStringLiteral("txtNotes")), QStringLiteral("<b>notes</b>"));
        QCOMPARE(panelText(QStringLiteral("lblDate")), QStringLiteral("2014-05-06 07:08:09"));
        QCOMPARE(panelText(QStringLiteral("lblTags")), QStringLiteral("sort, c"));
        QCOMPARE(panelText(QStringLiteral("lblLink")), QStringLiteral("https://snipplr.com/view/123/"));
        auto *link = w->SnippetDetails()->controls().controlNamed<IntelliLinkLabel>(QStringLiteral("lblLink"));
        QVERIFY(link);
        QCOMPARE(link->Link, QStringLiteral("https://snipplr.com/view/123/"));
        QCOMPARE(qobject_cast<QLabel *>(w->SnippetDetails()->controls().controlNamed(QStringLiteral("lblTitle")))->textFormat(),
                 Qt::PlainText);
    }

    // A wrong key, an HTTP error, a dead server: nothing changes, and the user is told why in
    // one message, as the update check does.
    void errorsShown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<QString>("why");
        QTest::newRow("fault to the list") << 1 << fault() << "Invalid API key";
        QTest::newRow("fault to a get") << 2 << fault() << "Invalid API key";
        QTest::newRow("HTTP error") << 2 << HttpResponse::plain(500, "down") << "Connection did not complete due to HTTP error #500";
        QTest::newRow("no XML") << 1 << HttpResponse::xml("<html>") << "The server's answer is not XML.";
        QTest::newRow("connection dropped") << 1 << HttpResponse::dropped()
                                            << "The server closed the connection without an answer (Empty reply from server).";
        QTest::newRow("fault with an empty text")
            << 1
            << HttpResponse::xml("<methodResponse><fault><value><struct>" + member("faultCode", "<int>4</int>")
                                 + member("faultString", "<string></string>") + "</struct></value></fault></methodResponse>")
            << "The service reported error 4.";
    }
    void errorsShown()
    {
        QFETCH(int, kind);
        QFETCH(HttpResponse, response);
        QFETCH(QString, why);
        mSnippet::pCategorieSelectata = QStringLiteral("Snipplr Favorites");
        list()->addRow(QStringLiteral("5"), QStringLiteral("kept"), QStringLiteral("C"));
        mSnippet::SnipplrSnipet.source = QStringLiteral("kept code");
        w->cK()->setText(U"kept code");
        server->queue(response);
        answered([&] { mSnippet::mSnipplr(kind, QStringLiteral("5"), w->Snipplr()); });
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->shown.size(), 1, 10000);
        testsupport::spinFor(100);
        QCOMPARE(f.dialogs->shown.size(), 1);
        QCOMPARE(f.dialogs->shown[0].title, QStringLiteral("Snipplr"));
        QCOMPARE(f.dialogs->shown[0].message, QStringLiteral("Kolvane could not get the answer from Snipplr."));
        QCOMPARE(f.dialogs->shown[0].explanation, why);
        QCOMPARE(rowsOf(list()), (QList<QStringList>{{"5", "kept", "C"}}));
        QCOMPARE(mSnippet::SnipplrSnipet.source, QStringLiteral("kept code"));
        QCOMPARE(viewer(), QStringLiteral("kept code"));
        QVERIFY(!ErrWin::existing());
    }

    // A service whose certificate is refused: the favourites say so and why; with a
    // certificate of an authority the program trusts, they come.
    void certificateRefusedIsShown()
    {
        testsupport::WebPeers peers;
        if (!peers.skipReason.isEmpty())
            QSKIP(qPrintable(peers.skipReason));
        EasyPrefs::SetPrefString(QStringLiteral("snipplrServer"), peers.url(QStringLiteral("selfsigned"), QStringLiteral("/xml-rpc.php")));
        selectFavourites();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->shown.size(), 1, 20000);
        QCOMPARE(f.dialogs->shown[0].explanation,
                 QStringLiteral("The server's certificate was refused (SSL certificate problem: self-signed certificate)."));

        EasyPrefs::SetPrefString(QStringLiteral("snipplrServer"), peers.url(QStringLiteral("good"), QStringLiteral("/xml-rpc.php")));
        selectFavourites();
        QTRY_COMPARE_WITH_TIMEOUT(rowsOf(list()), (QList<QStringList>{{"123", "Sort", "C"}}), 20000);
        QCOMPARE(f.dialogs->shown.size(), 1);
    }

    // An error of a call the user has left shows nothing.
    void errorAfterLeavingShowsNothing()
    {
        server->queue(fault());
        selectFavourites();
        mSnippet::pCategorieSelectata = QStringLiteral("All Categories");
        QVERIFY(testsupport::spinUntil([&] { return server->requests.size() == 1; }));
        testsupport::spinFor(200);
        QVERIFY(f.dialogs->shown.isEmpty());
    }

    // An answer that arrives after the user went to a local category changes nothing there.
    void lateAnswerAfterLeaving()
    {
        server->queue(answer(kFavourites));
        selectFavourites();
        mSnippet::pCategorieSelectata = QStringLiteral("All Categories");
        list()->clear();
        list()->addRow(QStringLiteral("1"), QStringLiteral("local"), QStringLiteral("C"));
        QVERIFY(testsupport::spinUntil([&] { return server->requests.size() == 1; }));
        testsupport::spinFor(100);
        QCOMPARE(rowsOf(list()), (QList<QStringList>{{"1", "local", "C"}}));
    }

    // The favourites asked for while the program quits: the call is dropped at quit (the
    // service sees the connection end) instead of waiting on to its time-out, and nothing
    // of it shows.
    void callPendingAtQuitIsCancelled()
    {
        XMLRPC::Client::limits().idleMs = 120 * 1000;
        testsupport::HostileHttpServer silent(testsupport::HostileHttpServer::Silent);
        EasyPrefs::SetPrefString(QStringLiteral("snipplrServer"), silent.url(QStringLiteral("/xml-rpc.php")));
        int errors = 0;
        w->Snipplr()->Error = [&](qint32, const QString &) {
            ++errors;
            return true;
        };
        selectFavourites();
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests, 1, 10000);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QTRY_COMPARE_WITH_TIMEOUT(silent.closed, 1, 10000);
        testsupport::spinFor(100);
        QCOMPARE(errors, 0);
        QVERIFY(f.dialogs->shown.isEmpty());
        QVERIFY(!ErrWin::existing());
    }
};

QTEST_MAIN(TestWinMainSnipplr)
#include "tst_winmain_snipplr.moc"
