#include "online/clsAutoUpdate.h"

#include "app/AppVersion.h"
#include "app/QuitHook.h"
#include "app/modSetari.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "online/winUpdate.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kRequestTimeoutMs = 8000;
constexpr int kMaxRedirects = 5;

QString onSite(const QString &pathAndQuery)
{
    QString site = modSetari::WebSite();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + pathAndQuery;
}

// The leading decimal digits of part, without leading zeros ("" for zero or none).
QString numberOf(const QString &part)
{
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
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

} // namespace

bool clsAutoUpdate::IsNewer(const QString &candidate, const QString &current)
{
    const QStringList a = candidate.trimmed().split(QLatin1Char('.'));
    const QStringList b = current.trimmed().split(QLatin1Char('.'));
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
    return onSite(QStringLiteral(
        "/download.aspx?utm_source=Update%2BWindow&utm_medium=Update%2BButton&utm_campaign=Kolvane"));
}

QString clsAutoUpdate::ReleaseNotesAddress()
{
    return onSite(QStringLiteral(
        "/version.html?utm_source=Update%2BWindow&utm_medium=Release%2BNotes&utm_campaign=Kolvane"));
}

QNetworkRequest clsAutoUpdate::siteRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    return request;
}

QByteArray clsAutoUpdate::getPage(const QUrl &url, int timeoutMs)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(siteRequest(url));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();

    QByteArray body;
    if (reply->isFinished())
        body = reply->readAll();
    else
        reply->abort();
    delete reply;
    return body;
}

void clsAutoUpdate::CheckVersion()
{
    const ::AppVersion::Numbers &version = ::AppVersion::current();
    AppVersion = QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.nonRelease);

    const QByteArray list = getPage(QUrl(UpdateListAddress(version.stage)), kRequestTimeoutMs);
    UpdateVersion = modExtra::ParseKey(QStringLiteral("version"), QString::fromUtf8(list));

    if (!IsNewer(UpdateVersion, AppVersion)) {
        if (!modSetari::Setari.SilentUpdate) {
            fw::MessageDialog latest;
            latest.title = QStringLiteral("Kolvane");
            latest.message = QStringLiteral("You already have the latest version of Kolvane");
            fw::dialogs().showMessage(latest);
        }
        return;
    }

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
    if (answer == offer.actionCaption) {
        fw::desktop().openUrl(QUrl(DownloadAddress(), QUrl::StrictMode));
        quitHook::quitProgram();
    } else if (answer == offer.alternateCaption) {
        winUpdate::instance()->ShowModalWithin(nullptr);
    }
}

namespace modExtra {

void CheckForUpdates()
{
    if (modSetari::Setari.SilentUpdate)
        clsAutoUpdate().CheckVersion();
}

QString ParseKey(const QString &key, const QString &text)
{
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const QString close = QStringLiteral("</") + key + QLatin1Char('>');
    const qsizetype start = text.indexOf(open, 0, Qt::CaseInsensitive);
    const qsizetype end = text.indexOf(close, 0, Qt::CaseInsensitive);
    if (start < 0 || end < 0 || end < start + open.size())
        return QString();
    return text.mid(start + open.size(), end - start - open.size());
}

} // namespace modExtra
