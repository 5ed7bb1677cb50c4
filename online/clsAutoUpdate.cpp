/*
 * Fetches a small text page from the web site, reads the version it names and lets the user act on
 * it. SitePage does the transfer: it follows permitted redirects, applies one time limit and hands
 * over a body or a reason in words. UpdateCheck owns a SitePage and queues its result, then passes
 * it to VersionReceived, which compares versions and shows the dialogs. A check on request is
 * remembered in a static pointer so that a second one cannot start beside it; the check at start
 * is not recorded there.
 */
#include "online/clsAutoUpdate.h"

#include "app/AppVersion.h"
#include "app/MainWindowHost.h"
#include "app/QuitHook.h"
#include "app/modSetari.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Links.h"
#include "framework/Window.h"
#include "online/WebRequest.h"
#include "online/winUpdate.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <tuple>
#include <utility>

namespace {

constexpr int kMaxRedirects = 5;

QString onSite(const QString &pathAndQuery)
{
    QString site = modSetari::WebSite();
    // Every path passed in starts with a slash, so all trailing slashes of the setting go first
    // and the join has exactly one.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + pathAndQuery;
}

// The leading decimal digits of part, without leading zeros ("" for zero or none).
QString numberOf(const QString &part)
{
    // Reading stops at the first character that is no digit: "10b2" gives "10", "007" gives "7",
    // and "0" or "beta" gives the empty text.
    qsizetype end = 0;
    while (end < part.size() && part.at(end) >= QLatin1Char('0') && part.at(end) <= QLatin1Char('9'))
        ++end;
    qsizetype start = 0;
    while (start < end && part.at(start) == QLatin1Char('0'))
        ++start;
    return part.mid(start, end - start);
}

// Compares two numbers given as digit texts without leading zeros.
int compareNumbers(const QString &a, const QString &b)
{
    // Without leading zeros the longer text is the larger number, so "10" beats "9" although it
    // sorts before it as text. Equal lengths compare correctly digit by digit, and no conversion
    // can overflow.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

} // namespace

bool clsAutoUpdate::IsNewer(const QString &candidate, const QString &current)
{
    const QStringList a = candidate.trimmed().split(QLatin1Char('.'));
    const QStringList b = current.trimmed().split(QLatin1Char('.'));
    // The loop runs to the longer list, and value(i) gives an empty text past the end, which
    // counts as zero. So 1.7 and 1.7.0 are equal, while 1.7.0 against 1.6.10 is decided at the
    // second part, 7 over 6.
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const int order = compareNumbers(numberOf(a.value(i)), numberOf(b.value(i)));
        if (order != 0)
            return order > 0;
    }
    return false;
}

QString clsAutoUpdate::UpdateListAddress(int buildStage)
{
    return onSite(buildStage == ::AppVersion::Final ? QStringLiteral("/updates/updmac.txt")
                                                    : QStringLiteral("/updates/updatesv2-beta.txt"));
}

QString clsAutoUpdate::DownloadAddress()
{
    // The text is joined with plus, not QString::arg, which would take the %2 in %2B for a place
    // marker.
    return onSite(QStringLiteral(
        "/download.aspx?utm_source=Update%2BWindow&utm_medium=Update%2BButton&utm_campaign=Kolvane"));
}

QString clsAutoUpdate::ReleaseNotesAddress()
{
    return onSite(QStringLiteral(
        "/version.html?utm_source=Update%2BWindow&utm_medium=Release%2BNotes&utm_campaign=Kolvane"));
}

bool clsAutoUpdate::siteRedirectAllowed(const QUrl &from, const QUrl &to, int followed)
{
    const auto origin = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        // The default port is filled in, so an https address without a port matches the same one
        // with port 443. Scheme and host are lowered because their case carries no meaning.
        return std::make_tuple(scheme, url.host().toLower(), url.port(scheme == QLatin1String("https") ? 443 : 80));
    };
    return followed < kMaxRedirects && to.isValid() && !to.host().isEmpty() && origin(from) == origin(to);
}

clsAutoUpdate::Limits &clsAutoUpdate::limits()
{
    static Limits bounds;
    return bounds;
}

SitePage::SitePage(const QUrl &url, qint64 maxBytes, int timeoutMs, Done done, QObject *parent)
    : QObject(parent), timeoutMs_(timeoutMs), maxBytes_(maxBytes), done_(std::move(done))
{
    get(url);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        end(std::nullopt, QStringLiteral("The web site did not answer within %1 s.").arg(double(timeoutMs_) / 1000));
    });
    // Started once and not restarted by get, so the limit covers the first request and all its
    // redirects together: with 8000 ms, a redirect that arrives after 6 s leaves 2 s for the next
    // page.
    timer_.start(timeoutMs);
}

// The request, a child, ends at once with this object.
SitePage::~SitePage() = default;

void SitePage::get(const QUrl &url)
{
    reply_ = new WebRequest({QByteArrayLiteral("GET"), url, {}, {}, maxBytes_}, this);
    connect(reply_, &WebRequest::finished, this, &SitePage::finished);
}

void SitePage::finished()
{
    // Once end has run, done_ is empty, and a late signal must not report a second result.
    if (!done_ || !reply_)
        return;
    WebRequest *reply = reply_;
    // On a redirect, get puts the next request into reply_ and end is not reached, so the old
    // request has to be released here. It stays readable through the local pointer for the rest of
    // this call.
    reply->deleteLater();
    if (reply->failure() != WebRequest::Failure::None) {
        end(std::nullopt, reply->failureText());
        return;
    }
    const int status = reply->status();
    const QUrl from = reply->url();
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        // Location may be a relative reference, so it is resolved against the address that
        // answered before the origins are compared.
        const QUrl to = from.resolved(QUrl(QString::fromUtf8(reply->header(QByteArrayLiteral("Location")))));
        if (clsAutoUpdate::siteRedirectAllowed(from, to, redirects_)) {
            // Counts the redirects already followed: values 0 to 4 pass the check, so a sixth
            // redirect ends the request with a failure.
            ++redirects_;
            get(to);
            return;
        }
        end(std::nullopt, QStringLiteral("The web site sent the request elsewhere (%1), which is not followed.")
                              .arg(to.toDisplayString()));
        return;
    }
    // Only a whole 200 is a page.
    if (status == 200)
        end(reply->takeBody());
    else
        end(std::nullopt, QStringLiteral("The web site answered with HTTP error %1.").arg(status));
}

void SitePage::end(std::optional<QByteArray> page, QString failure)
{
    if (!done_)
        return;
    timer_.stop();
    // After a time-out the request is still running; deleting it stops it.
    delete reply_.data();
    // The callback is moved out before it is called. That makes any later call of end return at
    // once, and nothing of this object is touched after the call.
    const Done done = std::exchange(done_, Done());
    done(std::move(page), failure);
}

namespace {

// One check, from its request until its answer has been dealt with. The answer is acted on
// from the event loop, once the request's network objects are done with, since its dialogs
// wait for the user. Closing or losing the main window it was asked from, and quitting,
// cancel it: deleting it cancels what is left, the request or an answer not yet acted on.
class UpdateCheck : public QObject {
public:
    explicit UpdateCheck(bool report) : QObject(qApp), report_(report)
    {
        const ::AppVersion::Numbers &version = ::AppVersion::current();
        const clsAutoUpdate::Limits &bounds = clsAutoUpdate::limits();
        request_ = new SitePage(
            QUrl(clsAutoUpdate::UpdateListAddress(version.stage)), bounds.maxListBytes, bounds.timeoutMs,
            [this](std::optional<QByteArray> list, const QString &failure) {
                // Queued because answer deletes the SitePage, which is still inside its own
                // callback here. With this object as context, the queued call is dropped if the
                // check is deleted first.
                QMetaObject::invokeMethod(
                    this, [this, list = std::move(list), failure] { answer(list, failure); }, Qt::QueuedConnection);
            },
            this);
        if (MainWindowHost *main = MainWindowHost::existing()) {
            QWidget *window = main->widget();
            if (auto *framed = qobject_cast<fw::Window *>(window))
                connect(framed, &fw::Window::Closed, this, &UpdateCheck::cancel);
            // Covers a window that is destroyed without Closed, or that is no fw::Window. If
            // Closed came first, this connection went with the deleted check, so cancel does not
            // run twice.
            connect(window, &QObject::destroyed, this, &UpdateCheck::cancel);
        }
        connect(qApp, &QCoreApplication::aboutToQuit, this, &UpdateCheck::cancel);
    }

private:
    // No member may be used after this call.
    void cancel() { delete this; }

    void answer(const std::optional<QByteArray> &list, const QString &failure)
    {
        delete request_.data();
        // Over once the answer has been dealt with; a cancel while its dialogs wait has
        // ended it already.
        const QPointer<UpdateCheck> self(this);
        // The dialogs run inside VersionReceived, and a cancel may delete this check meanwhile.
        // The guard therefore deletes through the QPointer, which is null by then, and not through
        // this.
        const auto over = qScopeGuard([&self] { delete self.data(); });
        clsAutoUpdate().VersionReceived(list, report_, failure);
    }

    bool report_;
    QPointer<SitePage> request_;
};

QPointer<UpdateCheck> &checkOnRequest()
{
    // The QPointer becomes null by itself when the check is deleted, whether answered or
    // cancelled, so nothing has to reset it.
    static QPointer<UpdateCheck> check;
    return check;
}

} // namespace

bool clsAutoUpdate::Checking()
{
    return !checkOnRequest().isNull();
}

void clsAutoUpdate::CheckVersion()
{
    if (Checking())
        return;
    checkOnRequest() = new UpdateCheck(!modSetari::Setari.SilentUpdate);
}

void clsAutoUpdate::VersionReceived(const std::optional<QByteArray> &list, bool report, const QString &failure)
{
    const ::AppVersion::Numbers &version = ::AppVersion::current();
    AppVersion = QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.nonRelease);
    UpdateVersion = list ? modExtra::ParseKey(QStringLiteral("version"), QString::fromUtf8(*list)) : QString();

    // No list, no version in it, or one too long to be a version: nothing is known.
    const bool unnamed = UpdateVersion.trimmed().isEmpty();
    // The length is that of the text as found, surrounding spaces included: with the default limit
    // 64 characters pass and 65 fail.
    const bool failed = unnamed || UpdateVersion.size() > limits().maxVersionChars;
    if (failed)
        UpdateVersion.clear();
    // An equal or older version lands here too, and without report the method ends silently.
    if (failed || !IsNewer(UpdateVersion, AppVersion)) {
        if (report) {
            fw::MessageDialog answer;
            answer.title = QStringLiteral("Kolvane");
            if (failed) {
                answer.icon = 1;
                answer.message = QStringLiteral("Kolvane could not check for updates. Please try again later.");
                if (!list)
                    answer.explanation = failure.isEmpty() ? QStringLiteral("The update list could not be read.") : failure;
                else if (unnamed)
                    answer.explanation = QStringLiteral("The update list names no version.");
                else
                    answer.explanation = QStringLiteral("The version the update list names is too long to be one.");
            } else {
                answer.message = QStringLiteral("You already have the latest version of Kolvane");
            }
            fw::dialogs().showMessage(answer);
        }
        return;
    }

    // Reached whatever report says, so a silent check still offers a newer version.
    fw::MessageDialog offer;
    offer.icon = 3;
    offer.title = QStringLiteral("Update Available");
    offer.message = QStringLiteral("Kolvane ") + UpdateVersion + QStringLiteral(" is available.");
    offer.explanation = QStringLiteral("You have version ") + AppVersion
        + QStringLiteral(". Do you want to update?\nKolvane will be closed if you proceed.");
    offer.actionCaption = QStringLiteral("Update");
    offer.cancelCaption = QStringLiteral("Cancel");
    offer.cancelVisible = true;
    offer.alternateCaption = QStringLiteral("Update Notes");
    offer.alternateVisible = true;
    const QString answer = fw::dialogs().showMessage(offer);
    // showMessage returns the caption of the chosen button. Comparing with the dialog's own fields
    // keeps this right when a caption changes; Cancel matches neither branch and does nothing.
    if (answer == offer.actionCaption) {
        // Closed only for an update that is on its way: with nothing opened the user is told.
        if (fw::openOrTell(QUrl(DownloadAddress(), QUrl::StrictMode)))
            quitHook::quitProgram();
    } else if (answer == offer.alternateCaption) {
        // In front of the main window, when there is one, and modal within it.
        MainWindowHost *main = MainWindowHost::existing();
        winUpdate::instance()->ShowModalWithin(main ? main->widget() : nullptr);
    }
}

namespace modExtra {

void CheckForUpdates()
{
    // The same setting has two effects: when on, it enables this check at start and silences the
    // negative answers of a check on request.
    if (!modSetari::Setari.SilentUpdate)
        return;
    // Asked for from the event loop, once the opening window is on screen.
    QTimer::singleShot(0, qApp, [] { new UpdateCheck(false); });
}

QString ParseKey(const QString &key, const QString &text)
{
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const QString close = QStringLiteral("</") + key + QLatin1Char('>');
    const qsizetype start = text.indexOf(open, 0, Qt::CaseInsensitive);
    const qsizetype end = text.indexOf(close, 0, Qt::CaseInsensitive);
    // A closing tag directly after the opening one passes and gives an empty text, which
    // VersionReceived treats as no version.
    if (start < 0 || end < 0 || end < start + open.size())
        return QString();
    // For the key "version" the opening tag has 9 characters. With it at 0 and the closing tag at
    // 14, this takes 14 - 0 - 9 = 5 characters from position 9, such as 1.7.0.
    return text.mid(start + open.size(), end - start - open.size());
}

} // namespace modExtra
