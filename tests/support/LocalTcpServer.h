#pragma once
// Test helper: the listening part of the local servers in this folder. It listens on
// 127.0.0.1 at a free port and hands every connection to serve().

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

class LocalTcpServer {
public:
    LocalTcpServer()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
        server_.listen(QHostAddress::LocalHost);
    }
    virtual ~LocalTcpServer() = default;
    LocalTcpServer(const LocalTcpServer &) = delete;
    LocalTcpServer &operator=(const LocalTcpServer &) = delete;

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port><path>"
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

protected:
    // A new connection; the socket is a child of the listening server.
    virtual void serve(QTcpSocket *socket) = 0;
    // Closes every connection while the serving object is whole: a closing socket still
    // signals, and the handlers serve() connected reach into it. Every subclass's destructor
    // calls this.
    void stopServing()
    {
        server_.close();
        qDeleteAll(server_.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
    }

private:
    QTcpServer server_;
};

} // namespace testsupport
