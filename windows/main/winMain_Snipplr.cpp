// The Snipplr service's answers: the favourites list and a fetched snippet.

#include "windows/main/winMain.h"

#include "app/mSnippet.h"
#include "app/modSetari.h"
#include "controls/IntelliLinkLabel.h"
#include "controls/editor_container/CustomScrollableEditField.h"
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

bool winMain::Snipplr_Error(qint32, const QString &)
{
    return false; // not dealt with, and nothing shown
}

void winMain::Snipplr_ResponseReceiveProgress(const std::shared_ptr<XMLRPC::Message> &, double, double)
{
}

void winMain::Snipplr_SendBegin(const std::shared_ptr<XMLRPC::Message> &)
{
}
