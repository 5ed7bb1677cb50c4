#pragma once
// Test helper: the Python peers of web_peers.py (beside this file) on 127.0.0.1: an XML-RPC
// server that also serves the web site's pages, the same over TLS with a good certificate of a
// test authority, a self-signed one, one for another name and one of an unknown authority, and
// a forwarding proxy that logs what it was asked. The test authority's file is given to the
// requests (WebRequest's test seam) while the peers run.
//
//     testsupport::WebPeers peers;
//     if (!peers.skipReason.isEmpty()) QSKIP(qPrintable(peers.skipReason));
//     client.RPCServer = peers.url("good", "/RPC2");

#include "online/WebRequest.h"
#include "tests/support/EventLoop.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class WebPeers {
public:
    WebPeers()
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("python3"),
                       {QStringLiteral(KOLVANE_SOURCE_DIR "/tests/support/web_peers.py"), folder_.path()});
        if (!process_.waitForStarted(30000)) {
            skipReason = QStringLiteral("python3 is needed (scripts/setup installs it)");
            return;
        }
        if (!spinUntil([&] { return process_.canReadLine(); }, 60000)) {
            skipReason = QStringLiteral("the Python peers did not start");
            return;
        }
        const QByteArray first = process_.readLine().trimmed();
        if (first.startsWith("SKIP ")) {
            skipReason = QString::fromUtf8(first.mid(5));
            return;
        }
        ports_ = QJsonDocument::fromJson(first).object();
        authorities = ports_.value(QStringLiteral("ca")).toString();
        WebRequest::setCertificateAuthoritiesForTests(authorities);
    }
    ~WebPeers()
    {
        WebRequest::setCertificateAuthoritiesForTests({});
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    WebPeers(const WebPeers &) = delete;
    WebPeers &operator=(const WebPeers &) = delete;

    // Not empty when the peers cannot run here.
    QString skipReason;
    // The test authority's certificate (PEM).
    QString authorities;

    int port(const QString &peer) const { return ports_.value(peer).toInt(); }
    // "https://127.0.0.1:<port><path>", http for the plain server and the proxy.
    QString url(const QString &peer, const QString &path = QStringLiteral("/")) const
    {
        const bool plain = peer == QLatin1String("plain") || peer == QLatin1String("proxy");
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(plain ? QStringLiteral("http") : QStringLiteral("https")).arg(port(peer)).arg(path);
    }

    // The request lines the proxy was given so far.
    QStringList proxyLog()
    {
        process_.waitForReadyRead(100);
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("PROXY "))
                proxied_ << QString::fromUtf8(line.mid(6));
        }
        return proxied_;
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    QJsonObject ports_;
    QStringList proxied_;
};

} // namespace testsupport
