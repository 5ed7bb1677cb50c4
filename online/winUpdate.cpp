/*
 * Shows the release notes in a single window that is made on demand and deletes itself on closing.
 * As its notes field opens, it fetches the page through a SitePage owned by the window and puts
 * the decoded page, or the reason for a failure, into a viewer that loads nothing further. Clicked
 * links and the Update button go to the desktop's browser.
 */
#include "online/winUpdate.h"

#include "framework/Desktop.h"
#include "framework/DialogButtons.h"
#include "framework/Links.h"
#include "online/clsAutoUpdate.h"

#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextBrowser>

#include <memory>

namespace {

QPointer<winUpdate> &current()
{
    // Becomes null when the closed window is deleted, so the next call of instance builds a new
    // one and loads the notes again.
    static QPointer<winUpdate> window;
    return window;
}

// Shows a page without fetching anything it names: no picture, style sheet or other file,
// remote or local.
class NotesViewer : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    // The base class would read local files named by the page; an invalid QVariant leaves such
    // resources out.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

winUpdate *winUpdate::instance()
{
    if (!current()) {
        current() = new winUpdate;
        // The pointer is set before Open, so a call of instance or existing made while Open runs
        // finds this window and does not build a second.
        current()->Open();
    }
    return current();
}

winUpdate *winUpdate::existing()
{
    return current();
}

winUpdate::winUpdate()
    : fw::Window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ReleaseNotesField(new NotesViewer(this)),
      btnUpdate(new QPushButton(QStringLiteral("&Update"), this)),
      btnCancel(new QPushButton(QStringLiteral("Close"), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Update Notes"));
    setFixedSize(516, 373);

    controls().add(ReleaseNotesField, QStringLiteral("ReleaseNotesField"), {20, 14, 476, 305},
                   fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);
    controls().add(btnUpdate, QStringLiteral("btnUpdate"), {324, 331, 80, 22}, fw::LockBottom);
    controls().add(btnCancel, QStringLiteral("btnCancel"), {416, 331, 80, 22}, fw::LockBottom);
    fw::setDefaultButton(btnUpdate, true);
    fw::setCancelButton(btnCancel, true);
    setTabOrder(btnUpdate, btnCancel);
    setTabOrder(btnCancel, ReleaseNotesField);

    // Otherwise a click would make the viewer replace the notes with the link's target.
    // anchorClicked is still emitted and leads to ReleaseNotesField_LinkClicked.
    ReleaseNotesField->setOpenLinks(false);
    ReleaseNotesField->setOpenExternalLinks(false);
    controls().setOpen(ReleaseNotesField, [this] { ReleaseNotesField_Open(); });
    connect(ReleaseNotesField, &QTextBrowser::anchorClicked, this, &winUpdate::ReleaseNotesField_LinkClicked);
    connect(btnUpdate, &QPushButton::clicked, this, &winUpdate::btnUpdate_Action);
    connect(btnCancel, &QPushButton::clicked, this, &winUpdate::btnCancel_Action);
}

winUpdate::~winUpdate() = default;

void winUpdate::ReleaseNotesField_Open()
{
    const QUrl address(clsAutoUpdate::ReleaseNotesAddress());
    const clsAutoUpdate::Limits &bounds = clsAutoUpdate::limits();
    // A child of the window: closing the window first cancels the request.
    auto request = std::make_shared<QPointer<SitePage>>();
    *request = new SitePage(
        address, bounds.maxNotesBytes, bounds.timeoutMs,
        [this, request, address](std::optional<QByteArray> page, const QString &failure) {
            // The callback is made before the SitePage exists, so it shares a holder that is
            // filled afterwards. Deletion is deferred because the SitePage is still running this
            // callback.
            if (*request)
                (*request)->deleteLater();
            if (page && !page->isEmpty()) {
                // The encoding the page itself declares is used, with UTF-8 when none is
                // recognised.
                const auto encoding = QStringConverter::encodingForHtml(*page).value_or(QStringConverter::Utf8);
                QStringDecoder decode(encoding);
                ReleaseNotesField->document()->setBaseUrl(address);
                ReleaseNotesField->setHtml(decode(*page));
            } else if (!page) {
                ReleaseNotesField->setPlainText(QStringLiteral("The release notes could not be loaded.\n") + failure);
            }
            // Emitted for a failure and for an empty page too; the latter leaves the field as it
            // was.
            emit notesLoaded();
        },
        this);
}

void winUpdate::ReleaseNotesField_LinkClicked(const QUrl &link)
{
    // A bare fragment such as #fixes scrolls within the notes and opens no browser.
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        ReleaseNotesField->scrollToAnchor(link.fragment());
        return;
    }
    const QUrl target = QUrl(clsAutoUpdate::ReleaseNotesAddress()).resolved(link);
    const QString scheme = target.scheme().toLower();
    // Relative links have been resolved against the notes' address by now. Targets with another
    // scheme, such as file or mailto, are ignored without a message.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        fw::openOrTell(target);
}

void winUpdate::btnUpdate_Action()
{
    // Unlike the Update choice in VersionReceived, this leaves the program and this window open.
    fw::openOrTell(QUrl(clsAutoUpdate::DownloadAddress(), QUrl::StrictMode));
}

void winUpdate::btnCancel_Action()
{
    // Closing also deletes the window, and with it a request still under way.
    close();
}
