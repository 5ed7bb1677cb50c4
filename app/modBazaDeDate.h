#pragma once
// The snippet database: the one connection, the file "kv2.db" and its schema, the
// operations on snippets that several windows share, and the quote conventions of the
// stored text columns.
//
// The encryption key is the setting databaseKey(): the environment variable KOLVANE_DB_KEY
// when it is set and not empty, else the built-in default. It is never written to the
// preference file, a message, a report or a log.

#include "app/Database.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace modBazaDeDate {

// The module globals shared by every part of the program that runs SQL.
extern std::shared_ptr<Database> KolvaneDB;     // the one connection; made by DBInit
extern QString dbFile;                          // path of the database file; DBInit's own
extern QString sql;                             // the statement its user is about to run
extern std::shared_ptr<RecordSet> rs;           // the last select's rows
extern std::shared_ptr<DatabaseRecord> dr;      // a record being filled for an insert

// The key the database file is encrypted with.
QByteArray databaseKey();

// The connection; raises fw::NilObjectException when DBInit has not made one.
Database &connection();
// The database error text of the messages: the error message, " (", the code, ")".
QString errorText(const Database &db);

// Takes the lock "kv2.db.lock" beside the database file in dbFolder, held until DBClose;
// the kernel frees it when the process ends, however it ends. False when another
// running copy of the program holds it, and when the lock file cannot be used (not a
// regular file, a link, not ours to open, or the file system refuses the lock). Only a
// folder the user cannot write, with no lock file in it, is opened without the lock.
bool lockDatabaseFolder(const QString &dbFolder);
// Says why the database in dbFolder was refused (another running copy holds it, or the
// lock file named in the message cannot be used): a message, and one line on the error
// stream. Marks the run as refused.
void reportDatabaseInUse(const QString &dbFolder);
// The run was refused its database: quitting then writes nothing and removes nothing.
bool databaseInUseElsewhere();

// Opens "kv2.db" in dbFolder (the database folder setting), or creates it with its schema.
// A folder whose lock another copy holds, or a locked file, shows a message and asks the
// program to quit (quitHook). A failure to
// connect or create shows nothing and leaves the connection unconnected. An empty folder
// throws fw::NilObjectException. Once connected, the file runs on the write-ahead log (files
// "kv2.db-wal" and "kv2.db-shm" beside it), so that the window's reads never wait for a
// stamp or a save written over another connection.
void DBInit(const QString &dbFolder);
// Runs the schema on the new file in one transaction. On the first error: rolls back,
// shows a message, deletes the file and asks the program to quit.
void CreateDBSchema();
// Connects the connection again; changes nothing in the schema.
void UpdateDBSchema();
// Waits for the stamps and saves under way, puts the file back on the rollback journal,
// closes the connection and lets go of the folder's lock; nothing happens when DBInit never ran.
void DBClose();

// Asks for confirmation, then deletes the snippet in a transaction. False when declined or
// when the delete or the commit failed (the transaction is then rolled back).
bool DeleteSnippet(int snipID);
// Puts the snippet's code on the clipboard in display form, every line end an LF. Nothing
// is copied when connecting fails (a message says why) or no snippet has that id.
void CopySnippetToClipboard(int snipID);
// Runs "vacuum"; True when it succeeded. A database error (a full disk) leaves its text in
// *failure when given; an exception goes to the error report.
bool Vacuum(QString *failure = nullptr);

// The whole content of the file; empty when it is missing, unreadable or no file is given.
QByteArray DataToString(const QString &file);
// Writes data to file. With no file, writes under fileName's base name into the private
// attachment folder. With noLaunch 0 the written file is then opened with its application.
// A file that could not be written shows "There was a problem saving the file to disk!",
// explained by its path and the system's reason; an existing file then stays as it was,
// and nothing is opened.
void StringToData(const QString &fileName, const QByteArray &data, const QString &file, int noLaunch);
// The folder (mode 0700) where this run writes attachments to be opened: a folder of its own,
// "run-" and six characters, inside the private per-user folder (mode 0700) "Kolvane" in the
// user's runtime folder ($XDG_RUNTIME_DIR) when there is one, else "Kolvane-<uid>" in the
// temporary folder. Made on the first call and held (a lock on it) until
// removeAttachmentCopies or the end of the process, so other copies of the program know it is
// in use. Empty when it cannot be used safely (not a folder of ours, a link, a mode we cannot
// make 0700).
QString attachmentFolder();
// Removes this run's copies and folder, and those of runs that have ended (their folder's
// lock is free), in both places; run at start and at quit. The copies of a copy of the
// program still running stay. A folder that is not ours, or a link, is left alone.
void removeAttachmentCopies();

// Write conventions: a single quote stored doubled, or as the token "safe-single_quotes".
QString mSanitizeSql(const QString &text);
QString metSaveSAFESQL(const QString &text);
// A text held as code points (in parts, one after the other) in UTF-8, with every quote
// doubled when asked: mSanitizeSql's stored form without a QString on the way. A code point
// that is no character (a lone surrogate, one past U+10FFFF) becomes U+FFFD.
QByteArray utf8Of(std::initializer_list<std::u32string_view> parts, bool doubleQuotes);
// Read convention (two names, one operation): "''", "safe-single_quotes" and
// "apostrofulaches" become a single quote, in that order, without regard to case.
QString metLoadSAFESQL(const QString &text);
QString mDeSanitizeSql(const QString &text);
// The same on a text held as code points, in place: returns how many of the length characters
// at text's start hold the result.
int32_t deSanitizeInPlace(char32_t *text, int32_t length);

} // namespace modBazaDeDate
