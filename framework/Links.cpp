/*
 * Turns link text into a URL of an accepted scheme and opens URLs through the desktop. webLink
 * sorts the text by its prefix, parses it, then checks the parsed result again. openOrTell tests
 * no scheme itself, so callers need to pass it a URL that webLink returned, after checking that it
 * is not empty.
 */
#include "framework/Links.h"

#include "framework/Desktop.h"
#include "framework/Dialogs.h"

#include <QRegularExpression>

namespace fw {

namespace {

// Compares exactly, so the scheme has to come in lower case.
bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

} // namespace

QUrl webLink(const QString &text)
{
    const QString s = text.trimmed();
    // Paths: absolute, home-relative or relative to the working folder.
    if (s.isEmpty() || s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1Char('\\')) ||
        s.startsWith(QLatin1Char('~')) || s.startsWith(QLatin1Char('.')))
        return {};

    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    // A host name followed by a port: "localhost:8080", "example.org:80/page".
    static const QRegularExpression hostAndPort(QStringLiteral("^[A-Za-z0-9.-]+:[0-9]+([/?#].*)?$"));
    const QRegularExpressionMatch prefix = schemePrefix.match(s);
    const QString scheme = prefix.hasMatch() ? prefix.captured(1).toLower() : QString();

    QUrl url;
    if (isWebScheme(scheme) || scheme == QLatin1String("mailto"))
        url = QUrl(s, QUrl::TolerantMode);
    else if (!prefix.hasMatch() || hostAndPort.match(s).hasMatch())
        url = QUrl(QStringLiteral("http://") + s, QUrl::TolerantMode);
    else
        return {};

    if (!url.isValid())
        return {};
    // The parsed URL can still lack its target: "http:" has no host and "mailto:" no path, so both
    // end up refused.
    const QString finalScheme = url.scheme().toLower();
    if (isWebScheme(finalScheme) && !url.host().isEmpty())
        return url;
    if (finalScheme == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    return {};
}

bool openOrTell(const QUrl &url)
{
    if (desktop().openUrl(url))
        return true;
    MessageDialog d;
    d.message = QStringLiteral("The address \"%1\" could not be opened.").arg(url.toString());
    d.explanation = QStringLiteral("No web browser was found on this desktop. Copy the address into a browser to "
                                   "visit the page.");
    dialogs().showMessage(d);
    return false;
}

} // namespace fw
