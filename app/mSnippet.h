#pragma once
// The snippet record, the current selection of the category tree, and the listing and
// search that fill the main window's snippet list.

#include "app/Database.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <optional>

class SnippetList;
namespace XMLRPC {
class Client;
}

// One snippet as the windows pass it around. Texts are held whole, but for Content when
// CodeInViewer is set.
struct strucSnippet {
    qint32 SnipID = 0;
    qint32 CatID = 0;
    QString Name;
    QString Content;
    QString Notes;
    QString Syntax;
    QString Tags;
    QString URL;
    QString ShellCommand;
    QString AttachedFileName;
    QString DateCreated;
    QString DateLastAccess;
    // Set when the main window read every field above, and AttachedFileContent, whole from
    // the row SnipID: the change mark of the database's connection (Database::changeMark)
    // at that read.
    std::optional<Database::ChangeMark> ReadFromRow;
    // Set when the main window put the code straight from the row into its viewer and left
    // Content empty, so that a large code is not held twice: the viewer's text generation
    // (CustomEditField::TextGeneration) then. While the viewer's is still this, its text is
    // the code; otherwise the row holds it.
    quint64 CodeInViewer = 0;
};

namespace mSnippet {

// The snippet the main window has selected.
extern strucSnippet Snippet;
// The bytes of Snippet's attached file (null while the row held NULL).
extern QByteArray AttachedFileContent;
// Text of the selected category row in the token form of modBazaDeDate::metSaveSAFESQL:
// a category name, "All Categories" or "Snipplr Favorites".
extern QString pCategorieSelectata;
// CatID of the selected category.
extern qint32 pIDCategorieSelectata;
// The next snippet editor opens to edit Snippet (true) or to add a new snippet (false).
extern bool pSnippetEditMode;

// Fills list with the snippets of the selected category (only the category itself, not its
// sub-categories) or of all of them, newest access first when modSetari::Setari.SortType
// is on, else by title; titles and syntax names in display form. "Snipplr Favorites" hands
// the request to mSnipplr with the main window's client and leaves the list alone; a key
// still in the credential store is read first without waiting (modSetari::whenSnipplrKeyKnown),
// and a key that cannot be read is told in a message. A failed
// connect shows a message and quits the program.
void LoadSnippets(SnippetList *list);

// Fills list with the snippets whose title, tags or code contain the text (mode 0, letters
// compared without regard to case in the ASCII range, "%" and "_" as wildcards) or equal it
// (mode 1); other modes list nothing. A quote in the text matches both stored forms of a
// quote. Titles and syntax names are shown in display form. A failed connect shows a
// message and leaves the list empty. byName orders the rows by stored title; otherwise they
// come in the database's order.
void searchSnippet(qint32 mode, const QString &text, SnippetList *list, bool byName = false);
// The select of searchSnippet (mode 0 or 1), its values in params: SnipID, Name and Syntax.
QString searchStatement(qint32 mode, const QString &text, bool byName, QVariantList &params);

// Sends a Snipplr request through client: kind 1 lists the user's favourites, kind 2 gets
// the snippet id. The online layer installs the sender; until then this does nothing.
void mSnipplr(qint32 kind, const QString &id, XMLRPC::Client *client);
using SnipplrSender = std::function<void(qint32 kind, const QString &id, XMLRPC::Client *client)>;
// Installs the sender; an empty one restores doing nothing.
void setSnipplrSender(SnipplrSender sender);

} // namespace mSnippet
