#pragma once
// Reading an HTTP answer under a size cap, shared by every request the program reads (the
// XML-RPC client, the update list, the release notes).
//
// Qt's network thread reads a socket as fast as it delivers and keeps what the program has not
// read yet; without a limit a server that sends without end fills memory there long before the
// program sees the bytes. So every reply gets a read buffer of kReadBufferBytes (the thread stops
// reading the socket while it is full), is read as data arrives, and is stopped as soon as what
// has been read and what waits would pass the cap.
//
//     QNetworkReply *reply = bounded::siteNetwork().get(request);
//     bounded::limitReadBuffer(reply);
//     ... on readyRead: if (!bounded::readWithin(reply, body, cap)) stop with the cap's error
//     ... when done with it: bounded::discard(reply, this)

#include <QByteArray>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace bounded {

// The most of an answer that waits in Qt's buffers for the program to read it.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Gives reply the read-buffer limit; call it right after the request is made.
void limitReadBuffer(QNetworkReply *reply);

// Appends what has arrived to body, unless the answer's declared length or body with what has
// arrived would pass cap: then nothing is read and the answer is false.
bool readWithin(QNetworkReply *reply, QByteArray &body, qint64 cap);

// Lets a reply go without waiting for the network thread: receiver's connections to it are cut,
// it is aborted when still running, and it is deleted from the event loop. Null is ignored.
void discard(QNetworkReply *reply, const QObject *receiver);

// The access manager of the web site's pages, one for the program. Its thread lives as long as
// the application object: a page that is let go never waits for the thread to end.
QNetworkAccessManager &siteNetwork();

} // namespace bounded
