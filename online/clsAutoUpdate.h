#pragma once
// The update check: fetches the product's update list, reads the version it names and, when
// that version is newer than the running one, offers to open the download page (and quit) or
// to read the release notes (winUpdate). The program downloads and runs nothing itself.
//
// The request is a GET of at most 8 s that lets the event loop run while it waits, so timers,
// painting and input go on. Versions compare part by part, as numbers, from the left
// (1.7.0 is newer than 1.6.10). Every address is the web site setting
// (modSetari::WebSite) followed by a fixed path and query.

#include <QByteArray>
#include <QString>

class QNetworkRequest;
class QUrl;

class clsAutoUpdate {
public:
    // "major.minor.nonrelease" of the running program, set by CheckVersion.
    QString AppVersion;
    // The version text the update list names; empty when it names none.
    QString UpdateVersion;

    // Runs one check; returns when the user has answered, or at once when nothing is shown.
    // A list without a newer version (or no list at all) is answered with "You already have
    // the latest version of Kolvane" only while modSetari::Setari.SilentUpdate is off.
    // "Update" asks the program to quit through quitHook: the quit is queued, so a caller
    // that changed SilentUpdate puts it back on return, before the quit step stores it.
    void CheckVersion();

    // True when candidate names a later version than current: dot-separated parts compared as
    // whole numbers from the left (the leading digits of each part; none reads as 0; missing
    // parts are 0), with no limit on their size.
    static bool IsNewer(const QString &candidate, const QString &current);

    // The addresses on the web site. The update list depends on the build stage: final
    // builds (3) read their own.
    static QString UpdateListAddress(int buildStage);
    static QString DownloadAddress();
    static QString ReleaseNotesAddress();

    // A request for a page of the web site: redirects followed only to the same scheme, host
    // and port, at most 5; certificates checked.
    static QNetworkRequest siteRequest(const QUrl &url);
    // GETs url and returns the body received, whatever the status; empty when nothing came
    // within timeoutMs or the connection failed. Events run while it waits.
    static QByteArray getPage(const QUrl &url, int timeoutMs);
};

namespace modExtra {
// Runs a check when modSetari::Setari.SilentUpdate is on; otherwise nothing.
void CheckForUpdates();
// The text between the first "<key>" and the first "</key>" of text, both found from the
// start without regard to letter case; empty when either is missing or the closing tag comes
// before the end of the opening one.
QString ParseKey(const QString &key, const QString &text);
} // namespace modExtra
