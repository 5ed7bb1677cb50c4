#include "online/BoundedReply.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace bounded {

void limitReadBuffer(QNetworkReply *reply)
{
    reply->setReadBufferSize(kReadBufferBytes);
}

bool readWithin(QNetworkReply *reply, QByteArray &body, qint64 cap)
{
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > cap)
        return false;
    if (body.size() + reply->bytesAvailable() > cap)
        return false;
    body += reply->readAll();
    return true;
}

void discard(QNetworkReply *reply, const QObject *receiver)
{
    if (!reply)
        return;
    if (receiver)
        reply->disconnect(receiver);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

QNetworkAccessManager &siteNetwork()
{
    // Made again should the application object be made again (tests do).
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

} // namespace bounded
