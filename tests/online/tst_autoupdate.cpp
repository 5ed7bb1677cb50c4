/*
 * Runs the update check end to end against local servers: a case points the web-site preference at
 * a loopback server, starts a check or opens the notes window, then inspects what the fake
 * dialogs, the fake desktop and the server recorded. Preferences, settings, limits, the version
 * and the quit handler are process-wide, so they are set up before each case and put back or set
 * anew before the next. Checks finish from the event loop, so cases start one and spin until
 * Checking() turns false or a server counter moves. Dialog answers must therefore be queued before
 * the check runs. Ordinary pages come from a handler on LoopbackHttpServer; endless, malformed or
 * mute answers come from HostileHttpServer or a bare QTcpServer.
 */
#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/QuitHook.h"
#include "app/modSetari.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "online/WebRequest.h"
#include "online/clsAutoUpdate.h"
#include "online/winUpdate.h"
#include "tests/support/EventLoop.h"
#include "tests/support/HostileHttpServer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/ProxyEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QPushButton>
#include <QTcpServer>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

using testsupport::HttpResponse;

namespace {

// Compared byte for byte with the request target the server recorded, so it has no scheme or host
// and begins with a slash.
const QByteArray kBetaList = "/updates/updatesv2-beta.txt";
// %2B is a percent-encoded plus sign. Cases compare this address in its fully encoded form or as a
// strictly parsed QUrl, so a changed escape shows up as a difference.
const QString kDownload = QStringLiteral(
    "/download.aspx?utm_source=Update%2BWindow&utm_medium=Update%2BButton&utm_campaign=Kolvane");
const QString kNotes = QStringLiteral(
    "/version.html?utm_source=Update%2BWindow&utm_medium=Release%2BNotes&utm_campaign=Kolvane");
const QString kLatest = QStringLiteral("You already have the latest version of Kolvane");
const QString kFailed = QStringLiteral("Kolvane could not check for updates. Please try again later.");

// Runs action once, from the event loop, as soon as ready() holds; never nests a loop, so a
// modal window's own loop stays the innermost.
void whenReady(std::function<bool()> ready, std::function<void()> action)
{
    // The timer lives on the heap because this function returns long before ready() holds. Both
    // callables are copied into the slot, but whatever they capture by reference must stay alive
    // until the action has run.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready, action] {
        if (!ready())
            return;
        // Stopping comes first because action() may run event loops of its own, in which a live
        // timer would fire again and repeat the action. deleteLater() is needed because the timer
        // is still emitting the signal that runs this lambda, and the captured action is yet to be
        // called.
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(5);
}

// Whether text is the whole of pattern, where "*" in pattern stands for any text.
bool matches(const QString &pattern, const QString &text)
{
    // Escaping first makes dots and brackets literal, but it also turns "*" into "\*", which is
    // what the replacement then looks for. For example "a.*" becomes "a\.\*" and then "a\..*".
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QLatin1String("\\*"), QLatin1String(".*"));
    // Anchoring demands the whole text. Without the dot-matches-everything option ".*" stops at a
    // line break, so a "*" covers text within one line.
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(text).hasMatch();
}

} // namespace

// Qt Test runs the private slots as cases, apart from the set-up and clean-up slots and those
// ending in _data, which supply rows to the case of the same name. init() and cleanup() surround
// every row, so rows pass nothing to each other through the members.
class TestAutoUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::LoopbackHttpServer> server;
    // Answers queued in messageAnswers name the button to press by its caption; shown keeps each
    // message for the case to inspect afterwards.
    std::unique_ptr<fw::FakeDialogs> dialogs;
    std::unique_ptr<fw::FakeDesktop> desktop;
    // Counts calls of the quit handler that init() installs, so a case can see that the program
    // wanted to quit while the test process keeps running.
    int quits = 0;

    // Leaves webSite as the sole stored preference. Cases call it again to move from one server to
    // another in the middle of a run.
    void pointAt(const QString &site)
    {
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        EasyPrefs::SetPrefString(QStringLiteral("webSite"), site);
    }
    void serveList(const QByteArray &body, int status = 200)
    {
        // The body and status are captured by value because the handler runs from the event loop
        // after this call has returned. It answers every path alike, so a case that cares which
        // page was asked for must look at server->requests.
        server->handler = [body, status](const testsupport::HttpRequest &) { return HttpResponse::plain(status, body); };
    }
    // One check on request, run to its end: it asks and returns at once, and its answer is
    // dealt with from the event loop.
    static void runCheck()
    {
        // The temporary object is destroyed at the end of this statement while the check is still
        // under way. The running check therefore cannot depend on it, and its state is asked for
        // through the static Checking().
        clsAutoUpdate().CheckVersion();
        QVERIFY(clsAutoUpdate::Checking());
        // The wait spins the event loop, which is also where dialogs are shown and answered. 30 s
        // leaves room for the default limit of 8 s. A failure here returns from this helper alone,
        // and the calling case goes on to its own verifications.
        QTRY_VERIFY_WITH_TIMEOUT(!clsAutoUpdate::Checking(), 30000);
    }

private slots:
    void initTestCase()
    {
        // A case's quit must not leave a quit behind for the next case's loops.
        QApplication::setQuitOnLastWindowClosed(false);
        // Proxy settings taken from the environment could steer requests away from the loopback
        // servers, so they go before the first case makes a request.
        testsupport::clearProxyEnvironment();
    }

    void init()
    {
        server = std::make_unique<testsupport::LoopbackHttpServer>();
        QVERIFY(server->listening());
        pointAt(server->url(QString()));
        // Nothing passes the fakes on to the program: constructing them is enough to put them in
        // place, so they must exist before a check starts.
        dialogs = std::make_unique<fw::FakeDialogs>();
        desktop = std::make_unique<fw::FakeDesktop>();
        // The baseline for the version numbers in the cases: against 1.6.10, 1.6.9 is older while
        // 1.6.11 and 1.7.0 are newer. The Beta stage decides which list is requested.
        AppVersion::setCurrent({1, 6, 10, AppVersion::Beta, 0});
        // cleanup() does not restore this setting, so it has to be set here or a silent case would
        // mute the next one.
        modSetari::Setari.SilentUpdate = false;
        quits = 0;
        quitHook::setQuitHandler([this] { ++quits; });
    }

    void cleanup()
    {
        // Brings back the default limits, which
        // silentServerGivesUpAfterEightSecondsWhileEventsRun() depends on. Qt Test calls cleanup()
        // after a failed case too, so a case may change limits without restoring them.
        clsAutoUpdate::limits() = {};
        // The installed handler captures this object, so it is taken out rather than left behind
        // after the case.
        quitHook::setQuitHandler({});
        AppVersion::resetCurrent();
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        desktop.reset();
        dialogs.reset();
        server.reset();
    }

    // Tags match in either case and the first element wins. A missing element and an empty one
    // both give an empty string, so a caller cannot tell them apart by the value;
    // failedCheck_data() expects the same explanation for both.
    void parseKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "<version>1.7.0</version>" << "1.7.0";
        QTest::newRow("capitals") << "x<VERSION>1.7.0</Version>y" << "1.7.0";
        QTest::newRow("first of two") << "<version>1.7</version><version>2.0</version>" << "1.7";
        QTest::newRow("empty") << "<version></version>" << "";
        QTest::newRow("no close tag") << "<version>1.7" << "";
        QTest::newRow("no open tag") << "1.7</version>" << "";
        // A stray close tag ahead of the first open tag gives an empty value, even though a
        // complete element follows it.
        QTest::newRow("close before open") << "</version><version>1.7</version>" << "";
        QTest::newRow("other elements ignored")
            << "<update><urldownload>http://x/y</urldownload><version>3.1</version></update>" << "3.1";
    }
    void parseKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(modExtra::ParseKey(QStringLiteral("version"), text), value);
    }

    void versionsComparePartByPart_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("last part") << "1.6.11" << "1.6.10" << true;
        QTest::newRow("shorter newer") << "1.7.0" << "1.6.10" << true;
        QTest::newRow("two parts") << "2.0" << "1.6.10" << true;
        QTest::newRow("same") << "1.6.10" << "1.6.10" << false;
        QTest::newRow("older") << "1.6.9" << "1.6.10" << false;
        QTest::newRow("leading zero") << "1.6.010" << "1.6.10" << false;
        QTest::newRow("extra part") << "1.6.10.1" << "1.6.10" << true;
        QTest::newRow("extra zero part") << "1.6.10.0" << "1.6.10" << false;
        QTest::newRow("suffix") << "1.7.0 beta" << "1.6.10" << true;
        QTest::newRow("nothing") << "" << "1.6.10" << false;
        QTest::newRow("no digits") << "soon" << "0.0.0" << false;
        // The second part does not fit a 64-bit integer. If a failed conversion counted as 0, the
        // comparison would be 0 against 6 and the newer version would be missed.
        QTest::newRow("beyond 64 bits") << "1.99999999999999999999999" << "1.6.10" << true;
        // The mirror image: here the oversized part belongs to the current version. Taken as 0 it
        // would make 9 look larger and offer an older version.
        QTest::newRow("beyond 64 bits, older") << "1.6.9" << "1.6.99999999999999999999999" << false;
    }
    void versionsComparePartByPart()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(clsAutoUpdate::IsNewer(candidate, current), newer);
    }

    void listOfTheBuildStage_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("development") << int(AppVersion::Development) << kBetaList;
        QTest::newRow("beta") << int(AppVersion::Beta) << kBetaList;
        QTest::newRow("final") << int(AppVersion::Final) << QByteArray("/updates/updmac.txt");
    }
    void listOfTheBuildStage()
    {
        QFETCH(int, stage);
        QFETCH(QByteArray, list);
        AppVersion::setCurrent({1, 6, 10, stage, 0});
        serveList("<version>1.6.10</version>");
        // The served version equals the current one, which a check on request would report in a
        // message. Silence keeps the dialogs out of it, so the request itself is what the case
        // examines.
        modSetari::Setari.SilentUpdate = true;
        runCheck();
        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(server->requests[0].method, QByteArray("GET"));
        QCOMPARE(server->requests[0].target, list);
        QVERIFY(dialogs->shown.isEmpty());
        // Hands the list over directly, without a request, to read the two versions it records.
        // AppVersion is plain 1.6.10 for all three rows: the stage chooses the list but does not
        // appear in the version text.
        clsAutoUpdate check;
        check.VersionReceived(QByteArray("<version>1.6.10</version>"), false);
        QCOMPARE(check.AppVersion, QStringLiteral("1.6.10"));
        QCOMPARE(check.UpdateVersion, QStringLiteral("1.6.10"));
    }

    void newerVersionIsOffered()
    {
        // The suffix plays no part in deciding that 1.7.0 is newer than 1.6.10, yet the offer must
        // show the version as the list wrote it.
        serveList("<version>1.7.0 beta</version>");
        // Queued before the check because the dialog opens inside the event loop that runCheck()
        // spins, where the case has no chance to step in.
        dialogs->messageAnswers << QStringLiteral("Cancel");
        runCheck();
        QCOMPARE(dialogs->shown.size(), 1);
        const fw::MessageDialog &offer = dialogs->shown[0];
        QCOMPARE(offer.icon, 3);
        QCOMPARE(offer.title, QStringLiteral("Update Available"));
        QCOMPARE(offer.message, QStringLiteral("Kolvane 1.7.0 beta is available."));
        QCOMPARE(offer.explanation, QStringLiteral("You have version 1.6.10. Do you want to update?\n"
                                                   "Kolvane will be closed if you proceed."));
        QCOMPARE(offer.actionCaption, QStringLiteral("Update"));
        QVERIFY(offer.cancelVisible);
        QCOMPARE(offer.cancelCaption, QStringLiteral("Cancel"));
        QVERIFY(offer.alternateVisible);
        QCOMPARE(offer.alternateCaption, QStringLiteral("Update Notes"));
        QVERIFY(desktop->openedUrls.isEmpty());
        QCOMPARE(quits, 0);
        // One request means that the release notes are not fetched just because an update is
        // offered.
        QCOMPARE(server->requests.size(), 1);
    }

    void updateOpensTheDownloadPageAndQuits()
    {
        serveList("<version>1.6.11</version>");
        dialogs->messageAnswers << QStringLiteral("Update");
        runCheck();
        QCOMPARE(desktop->openedUrls.size(), 1);
        // The fully encoded form compares the address as it would be sent, with its percent
        // escapes intact.
        QCOMPARE(desktop->openedUrls[0].toString(QUrl::FullyEncoded), server->url(kDownload));
        QCOMPARE(quits, 1);
    }

    void noNewerVersion_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("status");
        QTest::newRow("same version") << QByteArray("<version>1.6.10</version>") << 200;
        // Part by part 9 is below 10, and with the dots removed 169 is below 1610. Compared as
        // text, 1.6.9 would sort after 1.6.10 and be offered.
        QTest::newRow("older by its dotless number") << QByteArray("<version>1.6.9</version>") << 200;
        // The element holds text but no digits. That counts as an answer with nothing newer,
        // unlike an empty element, which failedCheck_data() treats as a failed check.
        QTest::newRow("version without digits") << QByteArray("<version>.x</version>") << 200;
    }
    void noNewerVersion()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, status);
        serveList(list, status);
        // The silent check goes first, so an empty list of dialogs can be verified before the
        // check on request adds its message.
        modSetari::Setari.SilentUpdate = true;
        runCheck();
        QVERIFY(dialogs->shown.isEmpty());

        modSetari::Setari.SilentUpdate = false;
        runCheck();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, kLatest);
        QVERIFY(dialogs->shown[0].explanation.isEmpty());
        QVERIFY(!dialogs->shown[0].cancelVisible);
        QVERIFY(!dialogs->shown[0].alternateVisible);
        // Two requests prove that the silent check really asked and found nothing, rather than
        // being quiet because it never ran.
        QCOMPARE(server->requests.size(), 2);
    }

    // A check that could not be made is never taken for "no newer version": on request it says
    // it failed; at start it says nothing.
    void failedCheck_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location"); // a redirect's target; "" none
        QTest::addColumn<QString>("why"); // the message's explanation; "*" any text
        // The page contains a well-formed newer version, so this row fails if the body is read
        // before the status is considered.
        QTest::newRow("error page, even one naming a version")
            << QByteArray("<p>moved</p><version>1.7.0</version>") << 404 << QByteArray()
            << "The web site answered with HTTP error 404.";
        QTest::newRow("server error") << QByteArray("<version>1.6.10</version>") << 500 << QByteArray()
                                      << "The web site answered with HTTP error 500.";
        QTest::newRow("no version element") << QByteArray("<h1>Welcome</h1>") << 200 << QByteArray()
                                            << "The update list names no version.";
        QTest::newRow("empty version") << QByteArray("<version></version>") << 200 << QByteArray()
                                       << "The update list names no version.";
        // "1." and 64 further digits make 66 characters, two over the limit.
        QTest::newRow("version longer than 64 characters")
            << "<version>1." + QByteArray(64, '1') + "</version>" << 200 << QByteArray()
            << "The version the update list names is too long to be one.";
        // The version element stands complete at the front and 70 KiB of spaces follow, which
        // passes the 64 KiB cap set in failedCheck(). The row shows that the readable beginning of
        // an oversized answer is not used.
        QTest::newRow("list over its cap") << "<version>1.7.0</version>" + QByteArray(70 * 1024, ' ') << 200 << QByteArray()
                                           << "The answer is larger than 64 KiB.";
        // failedCheck() replaces %1 with the server's own port, so the host name is what sets the
        // target apart from the site.
        QTest::newRow("redirect to another host")
            << QByteArray() << 302 << QByteArray("http://localhost:%1/updates/x")
            << "The web site sent the request elsewhere (http://localhost:*/updates/x), which is not followed.";
        // Status 0 is no HTTP status: it tells failedCheck() to point the site at a port where
        // nothing listens.
        QTest::newRow("no connection") << QByteArray() << 0 << QByteArray()
                                       << "Could not connect to the server (Failed to connect to 127.0.0.1 port * after * ms: *).";
    }
    void failedCheck()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(QString, why);
        clsAutoUpdate::limits().maxListBytes = 64 * 1024;
        if (status == 0) {
            // Listening without a port number lets the system pick a free one. Once probe is
            // destroyed at the end of this block, connecting there is refused at once instead of
            // waiting for the time-out.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            pointAt(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort())); // closed when probe goes
        }
        // Capturing by reference works because both checks finish inside this function, while the
        // row's values are still alive.
        server->handler = [&](const testsupport::HttpRequest &) {
            if (!location.isEmpty())
                return HttpResponse::redirect(status, QString::fromLatin1(location).arg(server->port()).toUtf8());
            return HttpResponse::plain(status, list);
        };
        // The same failure is run twice, first silently and then on request. The dialogs are
        // cleared each time so that the count of one belongs to the second run alone.
        for (const bool silent : {true, false}) {
            dialogs->shown.clear();
            modSetari::Setari.SilentUpdate = silent;
            runCheck();
            if (silent) {
                QVERIFY(dialogs->shown.isEmpty());
                continue;
            }
            QCOMPARE(dialogs->shown.size(), 1);
            QCOMPARE(dialogs->shown[0].message, kFailed);
            QVERIFY2(matches(why, dialogs->shown[0].explanation), qPrintable(dialogs->shown[0].explanation));
            QVERIFY(!dialogs->shown[0].cancelVisible && !dialogs->shown[0].alternateVisible);
        }
        QVERIFY(desktop->openedUrls.isEmpty());
        QCOMPARE(quits, 0);
    }

    // Redirects are followed within the site (the same scheme, host and port), five at most.
    void redirectsWithinTheSite_data()
    {
        QTest::addColumn<int>("redirects");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << kLatest;
        QTest::newRow("five") << 5 << kLatest;
        QTest::newRow("six") << 6 << kFailed;
    }
    void redirectsWithinTheSite()
    {
        QFETCH(int, redirects);
        QFETCH(QString, message);
        server->handler = [redirects](const testsupport::HttpRequest &request) {
            // The path carries the count: the list request is hop 0 and "/hop/3" yields 3 from its
            // sixth character on. Each hop below the wanted number redirects to the next,
            // alternating between 301 and 302, and the last one serves the list.
            const int hop = request.target.startsWith("/hop/") ? request.target.mid(5).toInt() : 0;
            if (hop < redirects)
                return HttpResponse::redirect(hop % 2 ? 302 : 301, "/hop/" + QByteArray::number(hop + 1));
            return HttpResponse::plain(200, "<version>1.6.10</version>");
        };
        runCheck();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, message);
        // The first request adds one to the redirects followed. Five redirects make 6 requests,
        // and so do six, because the sixth redirect is received but its target is never requested.
        QCOMPARE(server->requests.size(), qMin(redirects, 5) + 1);
    }

    // Hostile sites: the check on request fails and says why; an answer that is not whole is
    // never read as a list.
    void hostileSite_data()
    {
        using M = testsupport::HostileHttpServer;
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("why"); // "*" any text
        // The limit on heads is separate from maxListBytes: hostileSite() sets that to 256 KiB,
        // yet the message names 64 KiB. A single long line, repeated interim heads and trailers
        // after the body all run into it.
        const QString head = QStringLiteral("The server's answer has a head larger than 64 KiB.");
        QTest::newRow("endless body") << int(M::Endless) << "The answer is larger than 256 KiB.";
        QTest::newRow("endless head") << int(M::EndlessHead) << head;
        QTest::newRow("endless 1xx heads") << int(M::EndlessInterim) << head;
        QTest::newRow("endless header line") << int(M::EndlessLine) << head;
        // The list has already arrived whole at this point, but the answer has not ended, so the
        // check must still fail.
        QTest::newRow("endless trailers after a whole list") << int(M::EndlessTrailer) << head;
        QTest::newRow("chunked broken after a whole list")
            << int(M::BrokenChunked) << "The answer could not be read (Illegal or missing hexadecimal sequence in chunked-encoding).";
        QTest::newRow("bad length") << int(M::BadLength) << "The server's answer is not valid HTTP (Invalid Content-Length: value).";
        QTest::newRow("closed mid-body") << int(M::ClosedMidBody)
                                         << "The answer was cut short (transfer closed with 1000 bytes remaining to read).";
        QTest::newRow("a byte every 5 s") << int(M::Trickle) << "The web site did not answer within 2 s.";
    }
    void hostileSite()
    {
        QFETCH(int, mode);
        QFETCH(QString, why);
        clsAutoUpdate::limits().maxListBytes = 256 * 1024;
        clsAutoUpdate::limits().timeoutMs = 2000;
        testsupport::HostileHttpServer site{testsupport::HostileHttpServer::Mode(mode)};
        // Names a newer version on purpose: if a broken answer were read as a list, an offer would
        // appear in place of the failure message.
        site.body = "<version>1.7.0</version>";
        // At 5 s a byte, 1000 bytes would take well over an hour, whereas the limit set above is 2
        // s.
        site.intervalMs = 5000;
        site.bodyLength = 1000; // within the cap: only the time limit can end it
        pointAt(site.url(QString()));
        runCheck();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, kFailed);
        QVERIFY2(matches(why, dialogs->shown[0].explanation), qPrintable(dialogs->shown[0].explanation));
    }

    // An endless list ends at the cap, long before the time-out.
    void endlessListEndsAtItsCap()
    {
        clsAutoUpdate::limits().maxListBytes = 256 * 1024;
        // Longer than the 30 s runCheck() waits, so a check that ended by its time-out instead of
        // its cap would fail there.
        clsAutoUpdate::limits().timeoutMs = 60000;
        testsupport::HostileHttpServer endless(testsupport::HostileHttpServer::Endless);
        pointAt(endless.url(QString()));
        runCheck();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, kFailed);
    }

    // Every page the program reads, against an answer that never ends, sent as fast as the
    // program takes it: the request ends at its cap, and the process grows by no more than
    // twice the cap.
    void endlessAnswerAtFullSpeed_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::newRow("release notes") << "release notes";
        QTest::newRow("update list") << "update list";
        QTest::newRow("check at start") << "check at start";
    }
    void endlessAnswerAtFullSpeed()
    {
        QFETCH(QString, caller);
        constexpr qint64 cap = 16 * 1024 * 1024;
        clsAutoUpdate::limits().maxListBytes = cap;
        clsAutoUpdate::limits().maxNotesBytes = cap;
        clsAutoUpdate::limits().timeoutMs = 60000;
        testsupport::HostileHttpServer endless(testsupport::HostileHttpServer::Endless);
        // Has the sender note the moment it has sent this many bytes. markPassedNs stays usable as
        // proof that the cap was really reached.
        endless.mark = cap;
        pointAt(endless.url(QString()));
        // Created after the server is set up and just before the request starts, so that the
        // growth covers the exchange and little else.
        const testsupport::MemoryGrowth growth;
        testsupport::TurnGaps turns;
        if (caller == QLatin1String("update list")) {
            runCheck();
            QCOMPARE(dialogs->shown.size(), 1);
            QCOMPARE(dialogs->shown[0].message, kFailed);
        } else if (caller == QLatin1String("check at start")) {
            modSetari::Setari.SilentUpdate = true;
            modExtra::CheckForUpdates();
            // Its end shows nothing: the connection it drops is the sign.
            QTRY_VERIFY_WITH_TIMEOUT(endless.closed >= 1, 60000);
            QVERIFY(dialogs->shown.isEmpty());
        } else {
            QPointer<winUpdate> w = winUpdate::instance();
            // The spy is attached before the event loop runs again, so the signal cannot slip by
            // before wait() begins.
            QSignalSpy loaded(w.data(), &winUpdate::notesLoaded);
            QVERIFY(loaded.wait(60000));
            QCOMPARE(w->ReleaseNotesField->toPlainText(),
                     QStringLiteral("The release notes could not be loaded.\nThe answer is larger than 16 MiB."));
            // Closing the window leads to its deletion from the event loop. Waiting for that keeps
            // a later case from meeting this window again.
            w->close();
            QTRY_VERIFY(w.isNull());
        }
        const qint64 endedNs = testsupport::HostileHttpServer::nowNs();
        QVERIFY(endless.markPassedNs > 0);
        // These figures are logged for a reader and not judged, apart from the growth, which is
        // checked below against 2 * 16 = 32 MiB where it can be measured.
        qInfo("%s: cap passed by the sender %.0f ms before the request ended; process grew %.1f MiB; longest turn %.0f ms",
              qPrintable(caller), double(endedNs - endless.markPassedNs) / 1e6, double(growth.bytes()) / (1 << 20),
              turns.longestMs());
#if !defined(__SANITIZE_ADDRESS__)
        // (The sanitizer keeps freed blocks aside: its figure is not the program's.)
        if (growth.measurable())
            QVERIFY2(growth.bytes() <= 2 * cap, qPrintable(QString::number(growth.bytes())));
#endif
        QTRY_VERIFY_WITH_TIMEOUT(endless.closed >= 1, 10000);
    }

    // A page let go while its answer still streams is stopped at once and deleted from the
    // event loop: its owner's end waits for nothing.
    void pageLetGoWhileItStreamsWaitsForNothing()
    {
        testsupport::HostileHttpServer endless(testsupport::HostileHttpServer::Endless);
        bool called = false;
        // A cap of 2^40 bytes, which is 1 TiB, and a limit of 60 s keep the request from ending by
        // itself, so deleting the page is what stops it.
        auto *page = new SitePage(QUrl(endless.url(QStringLiteral("/version.html"))), qint64(1) << 40, 60000,
                                  [&](std::optional<QByteArray>, const QString &) { called = true; });
        // Waits until 4 MiB have gone out, so the page is deleted in the thick of the transfer and
        // not while it is still connecting.
        QTRY_VERIFY_WITH_TIMEOUT(endless.bytesSent > 4 * 1024 * 1024, 10000);
        QPointer<WebRequest> exchange = page->findChild<WebRequest *>();
        QVERIFY(exchange && !exchange->isFinished());
        delete page;
        // The request is gone as soon as delete returns, with no turn of the event loop in
        // between. The server notices the closed connection later, which is why that check waits.
        QVERIFY(exchange.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(endless.closed >= 1, 10000);
        QVERIFY(!called);

        // The release notes closed as they stream: the figure is the longest turn.
        clsAutoUpdate::limits().maxNotesBytes = qint64(1) << 40;
        clsAutoUpdate::limits().timeoutMs = 60000;
        pointAt(endless.url(QString()));
        QPointer<winUpdate> w = winUpdate::instance();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The server's count runs on across connections and still includes the first page's bytes,
        // so progress is measured from here.
        const qint64 before = endless.bytesSent;
        QTRY_VERIFY_WITH_TIMEOUT(endless.bytesSent > before + 4 * 1024 * 1024, 10000);
        QPointer<WebRequest> notes = w->findChild<WebRequest *>();
        QVERIFY(notes && !notes->isFinished());
        // Started after streaming is confirmed, so the longest turn describes the closing and not
        // the opening of the window.
        testsupport::TurnGaps turns;
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(notes.isNull(), 10000);
        // Two closed connections: the first belongs to the deleted page, the second to the notes
        // window.
        QTRY_VERIFY_WITH_TIMEOUT(endless.closed >= 2, 10000);
        testsupport::spinFor(100);
        qInfo("closing the streaming release notes: longest turn %.0f ms", turns.longestMs());
    }

    // At start nothing waits: the check asks and returns, and its answer comes later.
    void checkAtStartDoesNotWait()
    {
        serveList("<version>1.6.10</version>");
        modSetari::Setari.SilentUpdate = false;
        modExtra::CheckForUpdates();
        // An absent request cannot be waited for, so the loop runs for 200 ms to give one time to
        // appear. With SilentUpdate off, the check at start asks nothing.
        testsupport::spinFor(200);
        QVERIFY(server->requests.isEmpty());
        QVERIFY(dialogs->shown.isEmpty());

        testsupport::HostileHttpServer silent(testsupport::HostileHttpServer::Silent);
        pointAt(silent.url(QString()));
        modSetari::Setari.SilentUpdate = true;
        modExtra::CheckForUpdates();
        // Nothing is asked before the event loop runs again: the call itself cannot wait.
        QCOMPARE(silent.requests, 0);
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests, 1, 10000);

        // A newer version is offered once its list arrives; an older one, or none, says nothing.
        pointAt(server->url(QString()));
        serveList("<version>1.7.0</version>");
        dialogs->messageAnswers << QStringLiteral("Cancel");
        modExtra::CheckForUpdates();
        // The event loop has not run since the call, so no answer can have been handled yet.
        QVERIFY(dialogs->shown.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->shown.size(), 1, 10000);
        QCOMPARE(dialogs->shown[0].title, QStringLiteral("Update Available"));
        for (const QByteArray &list : {QByteArray("<version>1.6.10</version>"), QByteArray("<h1>gone</h1>")}) {
            // Both lists are sent with status 404, so this also covers the silence of a check at
            // start whose page is an error.
            serveList(list, 404);
            const qsizetype before = server->requests.size();
            modExtra::CheckForUpdates();
            QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), before + 1, 10000);
            // The wait above ends when the request arrives, which is before its answer is dealt
            // with. This gives a wrongly shown message time to appear.
            testsupport::spinFor(200);
        }
        // The one dialog is still the offer of 1.7.0, so neither of the two later checks added a
        // message.
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(modSetari::Setari.SilentUpdate);
    }

    void silentServerGivesUpAfterEightSecondsWhileEventsRun()
    {
        QTcpServer silent; // takes connections and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        pointAt(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        int ticks = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
        ticking.start(50);
        clsAutoUpdate().CheckVersion();
        QVERIFY(dialogs->shown.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!clsAutoUpdate::Checking(), 20000);
        // It is the check's own limit that ends it (the server never answers), and events went
        // on meanwhile.
        QCOMPARE(clsAutoUpdate::limits().timeoutMs, 8000);
        // A 50 ms timer could tick about 160 times in 8 s. Asking for 10 leaves room for a slow
        // machine and still fails if the loop is blocked for the whole wait.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, kFailed);
    }

    void releaseNotesWindow()
    {
        server->handler = [](const testsupport::HttpRequest &request) {
            if (request.target.startsWith("/updates/"))
                return HttpResponse::plain(200, "<version>1.7.0</version>");
            if (request.target.startsWith("/version.html"))
                return HttpResponse::plain(
                    200, "<html><head><link rel=\"stylesheet\" href=\"/style.css\"></head><body>"
                         "<h1>What is new</h1><p>Faster lists.</p><img src=\"/picture.png\">"
                         "<script>document.write('scripted')</script>"
                         "<a href=\"https://www.kolvane.org/more\">more</a></body></html>");
            return HttpResponse::plain(404);
        };
        dialogs->messageAnswers << QStringLiteral("Update Notes");
        QString shown;
        QList<QUrl> openedByWindow;
        // Set inside the action and verified after the check, so the case also fails if the window
        // never became ready. A failed QVERIFY inside the lambda would leave just the lambda.
        bool checked = false;
        // Registered before runCheck(), because the window opens and must be closed within the
        // loop that call spins. The action closes it itself, otherwise the check would have nobody
        // to end its window.
        whenReady(
            [] {
                winUpdate *w = winUpdate::existing();
                return w && w->isVisible() && !w->ReleaseNotesField->toPlainText().isEmpty();
            },
            [&] {
                winUpdate *w = winUpdate::existing();
                checked = w->windowTitle() == QLatin1String("Update Notes") && w->size() == QSize(516, 373)
                    && w->btnUpdate->text() == QLatin1String("&Update") && w->btnCancel->text() == QLatin1String("Close");
                shown = w->ReleaseNotesField->toPlainText();
                // Four links are clicked: the web address opens as it is, the javascript: and
                // file: ones are dropped, and the relative one is resolved against the site. With
                // the Update button that makes three opened addresses, in this order.
                emit w->ReleaseNotesField->anchorClicked(QUrl(QStringLiteral("https://www.kolvane.org/more")));
                emit w->ReleaseNotesField->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
                emit w->ReleaseNotesField->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
                emit w->ReleaseNotesField->anchorClicked(QUrl(QStringLiteral("/notes/older.html")));
                QTest::mouseClick(w->btnUpdate, Qt::LeftButton);
                // Copied before the window closes, so the list holds what the links and the Update
                // button opened.
                openedByWindow = desktop->openedUrls;
                // Update in this window opens the download page but leaves the window up and does
                // not quit, unlike Update in the offer dialog.
                QVERIFY(w->isVisible());
                QTest::mouseClick(w->btnCancel, Qt::LeftButton);
            });
        runCheck();

        QVERIFY(checked);
        QVERIFY2(shown.contains(QLatin1String("What is new")) && shown.contains(QLatin1String("Faster lists.")),
                 qPrintable(shown));
        QVERIFY(!shown.contains(QLatin1String("scripted")));
        QCOMPARE(openedByWindow,
                 (QList<QUrl>{QUrl(QStringLiteral("https://www.kolvane.org/more")),
                              QUrl(server->url(QStringLiteral("/notes/older.html"))),
                              QUrl(server->url(kDownload), QUrl::StrictMode)}));
        QCOMPARE(quits, 0);
        QStringList targets;
        for (const auto &request : server->requests)
            targets << QString::fromUtf8(request.target);
        // The complete list of requests: the stylesheet and the picture named in the notes are
        // never fetched.
        QCOMPARE(targets, (QStringList{QString::fromUtf8(kBetaList), kNotes}));
        QVERIFY(testsupport::spinUntil([] { return !winUpdate::existing(); }));
    }

    // Notes past their cap are not read on: the viewer says so and the window works.
    void releaseNotesOverTheirCapShowNothing()
    {
        clsAutoUpdate::limits().maxNotesBytes = 64 * 1024;
        server->handler = [](const testsupport::HttpRequest &) {
            return HttpResponse::plain(200, "<h1>Notes</h1>" + QByteArray(70 * 1024, 'n'));
        };
        QPointer<winUpdate> w = winUpdate::instance();
        QSignalSpy loaded(w.data(), &winUpdate::notesLoaded);
        QVERIFY(loaded.wait(10000));
        // The whole text is compared, so no part of the notes that arrived before the cap may be
        // shown.
        QCOMPARE(w->ReleaseNotesField->toPlainText(),
                 QStringLiteral("The release notes could not be loaded.\nThe answer is larger than 64 KiB."));
        w->close();
        QTRY_VERIFY(w.isNull());
    }

    // A check on request asks and returns; asked for again while it waits, nothing more is
    // asked; a quit cancels it (the request is dropped) and nothing is said afterwards.
    void checkOnRequestOneAtATimeUntilQuit()
    {
        // Kept short so that the wait of 2.5 s at the end outlasts it and would reveal a late
        // time-out message.
        clsAutoUpdate::limits().timeoutMs = 2000;
        testsupport::HostileHttpServer silent(testsupport::HostileHttpServer::Silent);
        pointAt(silent.url(QString()));
        clsAutoUpdate().CheckVersion();
        QVERIFY(clsAutoUpdate::Checking());
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests, 1, 10000);
        clsAutoUpdate().CheckVersion();
        testsupport::spinFor(300);
        QCOMPARE(silent.requests, 1);

        // quit() has no effect before exec() has started, so it is posted to run as the loop's
        // first work. This is a real end of the application's loop, not the counted quit handler.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(!clsAutoUpdate::Checking());
        QTRY_COMPARE_WITH_TIMEOUT(silent.closed, 1, 10000);
        testsupport::spinFor(2500); // past the time-out
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(silent.requests, 1);
    }

    void webSiteDefaultsToHttps()
    {
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        QVERIFY(modSetari::WebSite().startsWith(QLatin1String("https://")));
        QVERIFY(clsAutoUpdate::DownloadAddress().startsWith(QLatin1String("https://")));
        // A site address ending in a slash joined to a path starting with one would give
        // "//download".
        QVERIFY(!clsAutoUpdate::DownloadAddress().contains(QLatin1String("//download")));
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before the cases create windows, timers or sockets.
    // qExec() returns the number of failed cases, which makes 0 the exit code of a passing run.
    QApplication app(argc, argv);
    TestAutoUpdate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autoupdate.moc"
