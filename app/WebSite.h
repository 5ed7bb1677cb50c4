#pragma once
// The product's web site and the other pages the program opens: the one place that names
// their addresses. The About window links to
// its root page; the update check and the help pages live under it.

#include <QString>

namespace webSite {

// The root page, ending with "/".
QString address();

// The other pages the program opens, each a setting (its preference key in brackets) with a
// built-in default; none ends with "/".
// Facebook's address ("facebookAddress").
QString facebookAddress();
// Twitter's address ("twitterAddress").
QString twitterAddress();
// The product's feedback site, which holds the knowledge base and the forum ("feedbackSite").
QString feedbackSite();
// The product's blog, kept on http ("blogAddress").
QString blogAddress();

} // namespace webSite
