#include "app/mSnippet.h"

#include "app/MainWindowHost.h"
#include "app/QuitHook.h"
#include "app/SnippetList.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"

#include <QCoreApplication>

namespace mSnippet {

strucSnippet Snippet;
QByteArray AttachedFileContent;
QString pCategorieSelectata;
qint32 pIDCategorieSelectata = 0;
bool pSnippetEditMode = false;

namespace {

const QString kTitle = QStringLiteral("Houston we have a problem...");

SnipplrSender &sender()
{
    static SnipplrSender s;
    return s;
}

bool showsSnipplrFavorites()
{
    return pCategorieSelectata.compare(QLatin1String("Snipplr Favorites"), Qt::CaseInsensitive) == 0;
}

SnippetList &required(SnippetList *list)
{
    if (!list)
        throw fw::NilObjectException(QStringLiteral("No snippet list is given."));
    return *list;
}

using modBazaDeDate::connection;

// Connects again before reading; on failure shows the standard message with icon, unless
// the program is already quitting over a database failure it has reported (a locked file).
bool connectOrReport(Database &db, int icon)
{
    if (db.connect())
        return true;
    if (quitHook::quitRequested())
        return false;
    modExtra::MsgBoxExtra(db.errorMessage() + QStringLiteral(" (") + QString::number(db.errorCode())
                              + QStringLiteral(")"),
                          QString(), icon, kTitle);
    return false;
}

// Runs modBazaDeDate::sql; a select that gives no record set is the nil-object error the
// program relies on, raised here rather than left to crash on use.
void runSelect(Database &db, const QVariantList &params)
{
    modBazaDeDate::rs = db.select(modBazaDeDate::sql, params);
    if (!modBazaDeDate::rs)
        throw fw::NilObjectException(QStringLiteral("The select gave no record set: ") + db.errorMessage());
}

// One row per record, title and syntax in display form, handed to the list at once. (Rows
// are added on the main thread outside any cooperative thread, where yielding between rows
// does nothing.)
void fillFromRecordSet(SnippetList &list)
{
    RecordSet &r = *modBazaDeDate::rs;
    // A field reads the current row: the columns are found once, not for every row.
    const RecordSet::Field id = r.field(QStringLiteral("SnipID"));
    const RecordSet::Field name = r.field(QStringLiteral("Name"));
    const RecordSet::Field syntax = r.field(QStringLiteral("Syntax"));
    // Each row goes from the record set straight into the list.
    list.addRows(r.recordCount(), [&](SnippetList::Row &row) {
        row.snipID = QString::number(id.integerValue());
        row.title = modBazaDeDate::metLoadSAFESQL(name.stringValue());
        row.syntax = modBazaDeDate::metLoadSAFESQL(syntax.stringValue());
        r.moveNext();
    });
}

} // namespace

void LoadSnippets(SnippetList *list)
{
    if (showsSnipplrFavorites()) {
        // The key may first have to come from the keyring, which can wait on its unlock
        // prompt: the request goes when it is there, to the main window of that moment.
        QObject *window = MainWindowHost::instance().widget();
        modSetari::whenSnipplrKeyKnown(window ? window : QCoreApplication::instance(),
                                       [](bool known, const QString &failure) {
                                           MainWindowHost *main = MainWindowHost::existing();
                                           // Another category may have been chosen meanwhile.
                                           if (!main || !showsSnipplrFavorites())
                                               return;
                                           if (known) {
                                               mSnipplr(1, QString(), main->Snipplr());
                                               return;
                                           }
                                           fw::MessageDialog d;
                                           d.icon = 1;
                                           d.message = QStringLiteral("The Snipplr favourites cannot be listed: "
                                                                      "the Snipplr API key could not be read.");
                                           d.explanation = failure;
                                           fw::dialogs().showMessage(d);
                                       });
        return;
    }
    SnippetList &rows = required(list);
    Database &db = connection();
    if (!connectOrReport(db, 2)) {
        quitHook::quitProgram();
        return;
    }
    rows.clear();

    const bool all = pCategorieSelectata.compare(QLatin1String("All Categories"), Qt::CaseInsensitive) == 0;
    const bool byAccess = modSetari::Setari.SortType;
    QVariantList params;
    if (all) {
        modBazaDeDate::sql = byAccess
            ? QStringLiteral("SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax "
                             "FROM tblSnippets ORDER BY tblSnippets.DateLastAccess DESC")
            : QStringLiteral("SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax "
                             "FROM tblSnippets ORDER BY tblSnippets.Name ASC");
    } else {
        modBazaDeDate::sql = byAccess
            ? QStringLiteral("SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax "
                             "FROM tblSnippets WHERE tblSnippets.CatID = ? ORDER BY tblSnippets.DateLastAccess DESC")
            : QStringLiteral("SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax "
                             "FROM tblSnippets WHERE tblSnippets.CatID = ? ORDER BY tblSnippets.Name ASC");
        params << QVariant(qint64(pIDCategorieSelectata));
    }
    runSelect(db, params);
    fillFromRecordSet(rows);
}

QString searchStatement(qint32 mode, const QString &text, bool byName, QVariantList &params)
{
    // A quote is stored doubled or as the token; look for the text in both forms.
    QStringList forms{modBazaDeDate::mSanitizeSql(text)};
    if (text.contains(QLatin1Char('\'')))
        forms << modBazaDeDate::metSaveSAFESQL(text);

    const QString test = mode == 0 ? QStringLiteral("tblSnippets.%1 LIKE ?") : QStringLiteral("tblSnippets.%1 = ?");
    QStringList conditions;
    params.clear();
    for (const QString &form : forms) {
        const QString value = mode == 0 ? QStringLiteral("%") + form + QStringLiteral("%") : form;
        for (const char *column : {"Name", "Tags", "Content"}) {
            conditions << test.arg(QLatin1String(column));
            params << value;
        }
    }
    QString statement = QStringLiteral("SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax FROM tblSnippets WHERE ")
        + conditions.join(QStringLiteral(" OR "));
    if (byName)
        statement += QStringLiteral(" ORDER BY tblSnippets.Name ASC");
    return statement;
}

void searchSnippet(qint32 mode, const QString &text, SnippetList *list, bool byName)
{
    SnippetList &rows = required(list);
    rows.clear();
    Database &db = connection();
    if (!connectOrReport(db, 1))
        return;
    if (mode != 0 && mode != 1)
        return;

    QVariantList params;
    modBazaDeDate::sql = searchStatement(mode, text, byName, params);
    runSelect(db, params);
    fillFromRecordSet(rows);
}

void mSnipplr(qint32 kind, const QString &id, XMLRPC::Client *client)
{
    if (sender())
        sender()(kind, id, client);
}

void setSnipplrSender(SnipplrSender s)
{
    sender() = std::move(s);
}

} // namespace mSnippet
