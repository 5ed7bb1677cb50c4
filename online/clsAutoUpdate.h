#pragma once
// The update check: fetches the product's update list, reads the version it names and, when
// that version is newer than the running one, offers to open the download page (and quit) or
// to read the release notes (winUpdate). The program downloads and runs nothing itself.
//
// Neither the check on request (CheckVersion) nor the check at start
// (modExtra::CheckForUpdates) waits: each asks for the list and returns, and the answer is
// handled from the event loop when it arrives (within 8 s), so no handler sits in a loop of its
// own while a window could close under it. A check is cancelled when the main window it was
// asked from closes, and at quit. Versions compare part by part, as numbers, from the left
// (1.7.0 is newer than 1.6.10). Every address is the web site setting (modSetari::WebSite)
// followed by a fixed path and query.
//
// Answers are bounded (Limits): the update list and the release notes are read up to 1 MiB,
// a version text up to 64 characters; past a cap the request is aborted and the check counts
// as failed. A check fails as well without a connection, after its time-out, on a status other
// than 200, on a redirect refused, and when the list names no version. A failed check on
// request says "Kolvane could not check for updates. Please try again later.", with the cause
// in words below it (a refused certificate and why, the cap passed, ...); at start it says
// nothing.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QUrl;
class WebRequest;

// One GET of a page of the web site, bounded in size and time. done is called once, from the
// event loop, with the body, or with nothing and the cause in words when the page could not be
// had (no connection, time-out, a status other than 200, a body over maxBytes, a redirect
// refused, a refused certificate, ...). Deleting the object first cancels the request at once:
// done is not called. The body is read as it arrives and the request stopped as soon as it
// passes maxBytes (WebRequest.h). Redirects are followed as clsAutoUpdate::siteRedirectAllowed
// says; certificates are checked.
class SitePage : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QByteArray> page, const QString &failure)>;
    SitePage(const QUrl &url, qint64 maxBytes, int timeoutMs, Done done, QObject *parent = nullptr);
    ~SitePage() override;

private:
    void get(const QUrl &url);
    void finished();
    void end(std::optional<QByteArray> page, QString failure = {});

    QPointer<WebRequest> reply_;
    int redirects_ = 0;
    QTimer timer_;
    int timeoutMs_;
    qint64 maxBytes_;
    Done done_;
};

class clsAutoUpdate {
public:
    // "major.minor.nonrelease" of the running program, set by CheckVersion.
    QString AppVersion;
    // The version text the update list names; empty when it names none.
    QString UpdateVersion;

    // The bounds of a check; tests lower them.
    struct Limits {
        qint64 maxListBytes = 1024 * 1024;
        qint64 maxNotesBytes = 1024 * 1024;
        int maxVersionChars = 64;
        int timeoutMs = 8000;
    };
    static Limits &limits();

    // Starts one check and returns at once; its answer is acted on as VersionReceived does,
    // from the event loop. A list without a newer version is answered with "You already have
    // the latest version of Kolvane", and a failed check with "Kolvane could not check for
    // updates. Please try again later.", only when modSetari::Setari.SilentUpdate was off as
    // the check was asked for. One check at a time: while one is under way (its request, or
    // the dialogs of its answer) this does nothing.
    void CheckVersion();
    // A check started by CheckVersion is under way.
    static bool Checking();
    // Acts on an update list as CheckVersion does once it has it; nothing when the list could
    // not be had, failure then saying why. report: say so when there is no newer version or the
    // check failed.
    void VersionReceived(const std::optional<QByteArray> &list, bool report, const QString &failure = {});

    // True when candidate names a later version than current: dot-separated parts compared as
    // whole numbers from the left (the leading digits of each part; none reads as 0; missing
    // parts are 0), with no limit on their size.
    static bool IsNewer(const QString &candidate, const QString &current);

    // The addresses on the web site. The update list depends on the build stage: final
    // builds (3) read their own.
    static QString UpdateListAddress(int buildStage);
    static QString DownloadAddress();
    static QString ReleaseNotesAddress();

    // Whether a page of the web site may follow a redirect from one address to another: only
    // to the same scheme, host and port, and fewer than 5 followed already.
    static bool siteRedirectAllowed(const QUrl &from, const QUrl &to, int followed);
};

namespace modExtra {
// The check at start: when modSetari::Setari.SilentUpdate is on, asks for the update list and
// returns at once; the answer is handled when it comes (an offer when a newer version is
// named, else nothing). Otherwise nothing. It is a check of its own, beside one on request.
void CheckForUpdates();
// The text between the first "<key>" and the first "</key>" of text, both found from the
// start without regard to letter case; empty when either is missing or the closing tag comes
// before the end of the opening one.
QString ParseKey(const QString &key, const QString &text);
} // namespace modExtra
