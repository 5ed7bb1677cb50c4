// The Snipplr service's answers: the favourites list and a fetched snippet.

#include "windows/main/winMain.h"

#include "online/Client.h"

void winMain::connectSnipplrEvents()
{
    connect(Snipplr_, &XMLRPC::Client::ResponseReceived, this, &winMain::Snipplr_ResponseReceived);
    connect(Snipplr_, &XMLRPC::Client::ResponseReceiveProgress, this, &winMain::Snipplr_ResponseReceiveProgress);
    connect(Snipplr_, &XMLRPC::Client::SendBegin, this, &winMain::Snipplr_SendBegin);
    Snipplr_->Error = [this](qint32 code, const QString &text) { return Snipplr_Error(code, text); };
}

void winMain::Snipplr_ResponseReceived(const QString &, const QVariant &)
{
}

bool winMain::Snipplr_Error(qint32, const QString &)
{
    return false;
}

void winMain::Snipplr_ResponseReceiveProgress(const std::shared_ptr<XMLRPC::Message> &, double, double)
{
}

void winMain::Snipplr_SendBegin(const std::shared_ptr<XMLRPC::Message> &)
{
}
