#include "app/WebSite.h"

#include "app/EasyPrefs.h"

namespace webSite {

QString address()
{
    return QStringLiteral("https://www.kolvane.org/");
}

namespace {
// The stored address, else the default; a trailing "/" is dropped so that paths join cleanly.
QString page(const char *key, const char *fallback)
{
    QString address = EasyPrefs::GetPrefString(QString::fromLatin1(key), QString());
    if (address.isEmpty())
        address = QString::fromLatin1(fallback);
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}
} // namespace

QString facebookAddress()
{
    return page("facebookAddress", "https://www.facebook.com");
}

QString twitterAddress()
{
    return page("twitterAddress", "https://twitter.com");
}

QString feedbackSite()
{
    return page("feedbackSite", "https://kolvane.uservoice.com");
}

QString blogAddress()
{
    return page("blogAddress", "http://blog.kolvane.org");
}

} // namespace webSite
