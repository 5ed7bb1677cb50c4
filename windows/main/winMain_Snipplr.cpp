// The Snipplr service's answers: the favourites list, a fetched snippet, and the errors.

#include "windows/main/winMain.h"

#include "app/mSnippet.h"
#include "app/modSetari.h"
#include "controls/IntelliLinkLabel.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "framework/Dialogs.h"
#include "online/Client.h"
#include "online/Snipplr.h"
#include "windows/main/ccSnipDetails.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool snipplrSelected()
{
    return mSnippet::pCategorieSelectata.compare(QLatin1String("Snipplr Favorites"), Qt::CaseInsensitive) == 0;
}

// The panel's controls are reached by their names in its registry. Service data is shown as
// plain text, never as markup.
void setPanelText(ccSnipDetails *panel, const QString &name, const QString &text)
{
    QObject *control = panel ? panel->controls().controlNamed(name) : nullptr;
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else if (auto *area = qobject_cast<QPlainTextEdit *>(control)) {
        area->setPlainText(text);
    } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
        rich->setPlainText(text);
    }
}

} // namespace

void winMain::connectSnipplrEvents()
{
    connect(Snipplr_, &XMLRPC::Client::ResponseReceived, this, &winMain::Snipplr_ResponseReceived);
    connect(Snipplr_, &XMLRPC::Client::ResponseReceiveProgress, this, &winMain::Snipplr_ResponseReceiveProgress);
    connect(Snipplr_, &XMLRPC::Client::SendBegin, this, &winMain::Snipplr_SendBegin);
    Snipplr_->Error = [this](qint32 code, const QString &text) { return Snipplr_Error(code, text); };
}

void winMain::Snipplr_ResponseReceived(const QString &methodName, const QVariant &result)
{
    // An answer that arrives after the user left the favourites belongs to nothing on screen:
    // its ids would be taken for local snippets.
    if (snipplrSelected()) {
        if (methodName.compare(QLatin1String("snippet.list"), Qt::CaseInsensitive) == 0) {
            mSnippet::fillSnipplrList(result, lstContinutFolder_);
        } else if (methodName.compare(QLatin1String("snippet.get"), Qt::CaseInsensitive) == 0
                   && mSnippet::fillSnipplrSnipet(result)) {
            const strucSnipplr &s = mSnippet::SnipplrSnipet;
            cK_->setText(s.source.toStdU32String());
            setPanelText(SnippetDetails_, QStringLiteral("lblTitle"), s.title);
            setPanelText(SnippetDetails_, QStringLiteral("txtNotes"), s.comment);
            setPanelText(SnippetDetails_, QStringLiteral("lblLink"), s.snipplr_url);
            if (auto *link = SnippetDetails_->controls().controlNamed<IntelliLinkLabel>(QStringLiteral("lblLink")))
                link->Link = s.snipplr_url;
            setPanelText(SnippetDetails_, QStringLiteral("lblDate"), s.created);
            setPanelText(SnippetDetails_, QStringLiteral("lblTags"), s.tags);
            if (modSetari::Setari.AutoClipboard) {
                QString code = s.source;
                code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                code.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                QGuiApplication::clipboard()->setText(code);
            }
        }
    }
    RefreshSyntaxe();
}

// The user is told why the favourites or the snippet did not come, as the update check tells
// why it failed; only while the favourites are shown (an error of a call the user has left
// belongs to nothing on screen), and one message at a time. The message waits for the user:
// it is shown from the event loop, once the client's network code is out of the way.
bool winMain::Snipplr_Error(qint32 code, const QString &text)
{
    if (!snipplrSelected() || snipplrErrorShown_)
        return true;
    snipplrErrorShown_ = true;
    fw::MessageDialog message;
    message.icon = 1;
    message.title = QStringLiteral("Snipplr");
    message.message = QStringLiteral("Kolvane could not get the answer from Snipplr.");
    message.explanation = text.isEmpty() ? QStringLiteral("Error %1.").arg(code) : text;
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            fw::dialogs().showMessage(message);
            snipplrErrorShown_ = false;
        },
        Qt::QueuedConnection);
    return true;
}

void winMain::Snipplr_ResponseReceiveProgress(const std::shared_ptr<XMLRPC::Message> &, double, double)
{
}

void winMain::Snipplr_SendBegin(const std::shared_ptr<XMLRPC::Message> &)
{
}
