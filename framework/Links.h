#pragma once
// Links that come with the program's data (a snippet's URL, a link label's target) are
// opened only as web or mail links: http, https, ftp and mailto. A host name without a
// scheme ("example.org", "localhost:8080/x") is taken as http. Anything else, a local path
// or a file: link or another scheme among them, could start a local program through the
// desktop's URL handler, so it is refused.

#include <QString>
#include <QUrl>

namespace fw {

// The link text as a URL to open; an empty (invalid) QUrl when it is refused.
QUrl webLink(const QString &text);

// Opens url with the desktop's URL handler. Where nothing takes it (no web browser found), a
// message says so and names the address, so the user can open it another way. True when it
// was opened.
bool openOrTell(const QUrl &url);

} // namespace fw
