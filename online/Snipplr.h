#pragma once
// The Snipplr favourites: the requests to the snippet-sharing service and what its answers
// become. The main window's client control carries the calls; its answer handlers use the
// fill functions here and then show the record.
//
// Requests: kind 1 "snippet.list" with the user's key, kind 2 "snippet.get" with the id, each
// one string parameter, posted to modSetari::SnipplrServer(). installSnipplrSender() makes
// mSnippet::mSnipplr send them.
//
// Texts from the service are kept whole (a long code stays whole when saved locally) and have
// the HTML entities the service leaves in them decoded (CleanSnipplrContent). A member missing
// from an answer reads "<nothing>". Numbers arrive as doubles; whole ones read as integers
// ("123").

#include <QString>
#include <QVariant>
#include <QtGlobal>

class SnippetList;
namespace XMLRPC {
class Client;
}

// One snippet as the service returns it; the field names are the members of its struct.
struct strucSnipplr {
    QString id;
    QString user_id;
    QString username;
    QString title;
    QString language; // the service's language, later its syntax name (snipplrSyntaxName)
    QString comment;
    QString created; // the service's text, shown as it is
    QString updated;
    QString source;
    QString tags;
    QString snipplr_url;
};

namespace mSnippet {

// The snippet of the last "snippet.get" answer; empty at start.
extern strucSnipplr SnipplrSnipet;

// Decodes, in this order, "&quot;", "&amp;", "&lt;" and "&gt;", each over the whole text the
// step before left ("&amp;lt;" ends as "<", "&amp;quot;" as "&quot;"); no other entity.
QString CleanSnipplrContent(const QString &text);

// Sends one request through client: kind 1 lists the favourites of the key
// modSetari::Setari.SnipplrApi(), kind 2 gets the snippet id; other kinds send nothing. Raises
// fw::NilObjectException without a client.
void sendSnipplrRequest(qint32 kind, const QString &id, XMLRPC::Client *client);
// Makes mSnippet::mSnipplr send through sendSnipplrRequest.
void installSnipplrSender();

// A "snippet.list" answer: when result is an array, list gets one row per element (id,
// cleaned title, cleaned language; missing ones "<nothing>", "<nothing>", "Snipplr Fav") in
// place of its rows, and the answer is true. Anything else changes nothing and answers false.
// An element that is no struct raises fw::IllegalCastException; the rows made before it stay.
bool fillSnipplrList(const QVariant &result, SnippetList *list);
// A "snippet.get" answer: when result is a struct, SnipplrSnipet takes its members (id and
// user_id as they are, the others cleaned) and the answer is true; anything else changes
// nothing and answers false.
bool fillSnipplrSnipet(const QVariant &result);

// The syntax name for a language the service gives ("C++" gives "C", "Objective C"
// "Objective-C", ...), letters compared without regard to case; other languages unchanged.
QString snipplrSyntaxName(const QString &language);

} // namespace mSnippet
