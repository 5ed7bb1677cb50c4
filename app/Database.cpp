/*
 * Opens an encrypted or plain SQLite file, runs one statement at a time on it and copies the rows
 * of a query into memory. Database owns the Connection that holds the handle and the last error;
 * operations clear that error at their start and report by return value, so it must be read before
 * the next call. Parameters pass through toValue and bindValue; results go through appendCell and
 * storeBytes into pooled blocks, so a RecordSet stays readable after the database closes. Writing
 * a row back takes edit, field setters and update in that order, with the connection open.
 */
#include "app/Database.h"

#include "framework/Exception.h"

#include <QFile>
#include <QFileInfo>

// sqlite3_key is only declared for builds with the codec, which SQLCipher always is.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace databaseDetail {

// Shared between a Database and the record sets it returned. The sets reach it through lock(), so
// they can outlive it and then fail instead of using a dead handle.
struct Connection {
    sqlite3 *handle = nullptr;
    // Which open of this process the handle came from: marks of two opens never match.
    quint64 serial = 0;
    // The last open waited out its time for another connection's lock: the next ones do not
    // wait again, so one held lock costs one wait, not one per try.
    bool lockedOut = false;
    // Counts the opens that ended busy with the time-out in force; a try made with no wait,
    // because lockedOut was set, is not counted.
    int lockWaits = 0;
    bool error = false;
    int code = 0;
    QString message;

    ~Connection()
    {
        if (handle)
            sqlite3_close_v2(handle);
    }
    // Leaves lockedOut and lockWaits alone: both have to last from one open to the next.
    void clear()
    {
        error = false;
        code = 0;
        message.clear();
    }
    // Returns false so that a caller can record the error and leave in one statement.
    bool fail(int errorCode, const QString &text)
    {
        error = true;
        code = errorCode;
        message = text;
        return false;
    }
    // Must run before h is closed or used again, since SQLite keeps the code and text of the
    // latest call only.
    bool failFrom(sqlite3 *h)
    {
        return fail(sqlite3_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
    }
    bool failNotConnected() { return fail(SQLITE_MISUSE, QStringLiteral("The database is not connected.")); }
};

} // namespace databaseDetail

using databaseDetail::Connection;
using databaseDetail::Value;

namespace {

// How long a statement waits for a lock another connection holds.
constexpr int kBusyTimeoutMs = 5000;

// The one pattern for writing dates and the first tried when reading them. Its text sorts in time
// order and carries neither zone nor milliseconds.
QString dateFormat()
{
    return QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

// Finalizes on every way out of a scope. Declare it after the values bound to it, so that it is
// destroyed before them; finalizing a null statement does nothing.
class Statement {
public:
    ~Statement() { sqlite3_finalize(stmt); }
    sqlite3_stmt *stmt = nullptr;
};

// Prepares exactly one statement; any further statement in the text is refused.
bool prepare(Connection &c, const QString &sql, Statement &st)
{
    const QByteArray utf8 = sql.toUtf8();
    // SQLite sets this to the first byte after the compiled statement, inside utf8, which
    // therefore has to stay alive to the end of the function.
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(c.handle, utf8.constData(), int(utf8.size()), &st.stmt, &tail) != SQLITE_OK)
        return c.failFrom(c.handle);
    // Empty text or a lone comment compiles without an error but yields no statement.
    if (!st.stmt)
        return c.fail(SQLITE_MISUSE, QStringLiteral("There is no statement to run."));
    // For "SELECT 1; " the text has 10 bytes and the tail starts at offset 9, so rest is 1.
    const int rest = int(utf8.constData() + utf8.size() - tail);
    if (tail && rest > 0) {
        // The remainder is compiled, not compared with blanks: trailing spaces and comments give
        // no statement and pass, while a second statement or a syntax error is refused.
        Statement next;
        const int rc = sqlite3_prepare_v2(c.handle, tail, rest, &next.stmt, nullptr);
        if (rc != SQLITE_OK || next.stmt)
            return c.fail(SQLITE_MISUSE, QStringLiteral("Only one statement can run at a time."));
    }
    return true;
}

// Maps a variant to one of SQLite's storage types. False means that the type has no mapping; a
// null variant or an invalid date succeeds and leaves out as a default Value.
bool toValue(const QVariant &v, Value &out)
{
    out = Value();
    // A variant that holds a null QString is not itself null, so it goes on to the switch and is
    // stored as empty text.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.type = Value::Integer;
        out.integer = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out.type = Value::Integer;
        out.integer = v.toLongLong();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        out.type = Value::Real;
        out.real = v.toDouble();
        return true;
    case QMetaType::QString:
        out.type = Value::Text;
        out.bytes = v.toString().toUtf8();
        return true;
    case QMetaType::QByteArray:
        out.type = Value::Blob;
        out.bytes = v.toByteArray();
        return true;
    case QMetaType::QDateTime:
        // An invalid date leaves out untouched, so no malformed date text reaches the file.
        if (v.toDateTime().isValid()) {
            out.type = Value::Text;
            out.bytes = Database::dateText(v.toDateTime()).toUtf8();
        }
        return true;
    case QMetaType::QDate:
        // A day is stored as its first moment, usually midnight: 5 March 2024 becomes "2024-03-05
        // 00:00:00".
        if (v.toDate().isValid()) {
            out.type = Value::Text;
            out.bytes = Database::dateText(v.toDate().startOfDay()).toUtf8();
        }
        return true;
    default:
        // Utf8Text gets its type id at run time, so it cannot be a case label. Its bytes are
        // already encoded and go in without a detour through QString.
        if (v.metaType() == QMetaType::fromType<Utf8Text>()) {
            out.type = Value::Text;
            out.bytes = v.value<Utf8Text>().bytes;
            return true;
        }
        return false;
    }
}

// The bytes of a text or blob are SQLite's to read, not to copy, until the statement is done
// with them: the caller keeps v alive that long.
int bindValue(sqlite3_stmt *s, int index, const Value &v)
{
    // The index counts from 1, as SQLite numbers parameters.
    switch (v.type) {
    case Value::Null:
        return sqlite3_bind_null(s, index);
    case Value::Integer:
        return sqlite3_bind_int64(s, index, v.integer);
    case Value::Real:
        return sqlite3_bind_double(s, index, v.real);
    case Value::Text:
        // constData() is never null, so an empty text stays text, not NULL.
        return sqlite3_bind_text64(s, index, v.bytes.constData(), sqlite3_uint64(v.bytes.size()), SQLITE_STATIC,
                                   SQLITE_UTF8);
    case Value::Blob:
        // A zero-length zeroblob stores an empty blob, which SQLite keeps distinct from NULL.
        if (v.bytes.isEmpty())
            return sqlite3_bind_zeroblob(s, index, 0);
        return sqlite3_bind_blob64(s, index, v.bytes.constData(), sqlite3_uint64(v.bytes.size()), SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
}

// The values bound are kept in bound, which must outlive the statement's steps.
bool bindAll(Connection &c, sqlite3_stmt *s, const QVariantList &params, std::vector<Value> &bound)
{
    // The counts must agree exactly: SQLite would silently take a parameter left unbound as NULL.
    const int expected = sqlite3_bind_parameter_count(s);
    if (params.size() != expected)
        return c.fail(SQLITE_RANGE, QStringLiteral("The statement takes %1 values, %2 were given.")
                                        .arg(expected).arg(params.size()));
    // Sized once before the loop, so the elements stay where they are while SQLite holds pointers
    // to their bytes.
    bound.resize(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        if (!toValue(params[i], bound[size_t(i)]))
            return c.fail(SQLITE_MISMATCH, QStringLiteral("A value of type %1 cannot be stored.")
                                               .arg(QString::fromLatin1(params[i].typeName())));
        // The list counts from 0 and SQLite from 1: params[0] goes to parameter 1.
        if (bindValue(s, i + 1, bound[size_t(i)]) != SQLITE_OK)
            return c.failFrom(c.handle);
    }
    return true;
}

// Makes any name usable as an identifier, including keywords and names with spaces. Inner quotes
// are doubled: a"b becomes "a""b".
QString quoteName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// For the names SQLite reported for a column, which RecordSet keeps as UTF-8 bytes.
QString quoteName(const QByteArray &name)
{
    return quoteName(QString::fromUtf8(name));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Blocks

namespace {

// At most 16 MB of blocks wait for the next select. The pool is never destroyed, so record
// sets held by globals can still hand their blocks back while the program ends.
struct BlockPool {
    static constexpr size_t kLimit = 256;
    // The pool serves the whole process, and record sets may be filled or dropped on different
    // threads, so free is touched only under this lock.
    std::mutex lock;
    std::vector<char *> free;
};

BlockPool &blockPool()
{
    static BlockPool *pool = new BlockPool;
    return *pool;
}

} // namespace

namespace databaseDetail {

// Hands out a block of kSize bytes, reused when the pool has one. The contents are whatever was
// there before, so the caller must write before it reads.
char *Blocks::add()
{
    BlockPool &pool = blockPool();
    char *block = nullptr;
    {
        std::lock_guard guard(pool.lock);
        if (!pool.free.empty()) {
            block = pool.free.back();
            pool.free.pop_back();
        }
    }
    if (!block)
        block = static_cast<char *>(::operator new(kSize));
    blocks_.push_back(block);
    return block;
}

// For a value longer than kSize. Such blocks go into a list of their own because the pool can
// reuse only blocks of the standard size.
char *Blocks::addLarge(size_t size)
{
    char *block = static_cast<char *>(::operator new(size));
    large_.push_back(block);
    return block;
}

void Blocks::clear()
{
    BlockPool &pool = blockPool();
    {
        std::lock_guard guard(pool.lock);
        // With 250 blocks in the pool and 10 here, 6 move over before the limit of 256 is reached,
        // and the other 4 are freed below, outside the lock.
        while (!blocks_.empty() && pool.free.size() < BlockPool::kLimit) {
            pool.free.push_back(blocks_.back());
            blocks_.pop_back();
        }
    }
    for (char *block : blocks_)
        ::operator delete(block);
    for (char *block : large_)
        ::operator delete(block);
    // Emptying both lists drops the pointers just freed, so a second clear finds nothing to free.
    blocks_.clear();
    large_.clear();
}

} // namespace databaseDetail

// ---------------------------------------------------------------------------------------
// Database

Database::Database() : connection_(std::make_shared<Connection>())
{
}

Database::~Database() = default;

// Writes the fields as the date holds them, with no conversion between time zones: 14:07:09 on 5
// March 2024 gives "2024-03-05 14:07:09".
QString Database::dateText(const QDateTime &date)
{
    return date.toString(dateFormat());
}

QStringList Database::cipherSettings(const QString &cipherVersion)
{
    // The files are written with SQLCipher 3's format at a page size of 4096: PBKDF2 with
    // HMAC-SHA1 and 64000 iterations for the key, 2 for the HMAC key, an HMAC-SHA1 on every
    // page. SQLCipher 4 changed those defaults, and has the pragmas that name the algorithms.
    const QString trimmed = cipherVersion.trimmed();
    // An empty result means that the version is unknown; open then refuses to go on, so the
    // library's defaults are not used by accident.
    if (trimmed.isEmpty())
        return {};
    bool isNumber = false;
    // The part before the first dot decides: a text starting with "4." gives 4 and six statements,
    // one starting with "3." gives four.
    const int major = trimmed.section(QLatin1Char('.'), 0, 0).toInt(&isNumber);
    if (!isNumber)
        return {};
    QStringList statements{
        QStringLiteral("PRAGMA cipher_page_size = 4096"),
        QStringLiteral("PRAGMA kdf_iter = 64000"),
        QStringLiteral("PRAGMA fast_kdf_iter = 2"),
        QStringLiteral("PRAGMA cipher_use_hmac = ON"),
    };
    if (major >= 4)
        statements << QStringLiteral("PRAGMA cipher_hmac_algorithm = HMAC_SHA1")
                   << QStringLiteral("PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1");
    return statements;
}

// Both callers clear the error and make sure that no handle is open first. The handle reaches the
// connection only at the end; each failure before that closes it and removes a file made here.
bool Database::open(bool create)
{
    Connection &c = *connection_;
    if (databaseFile.isEmpty())
        return c.fail(SQLITE_CANTOPEN, QStringLiteral("No database file was given."));
    const QByteArray path = QFile::encodeName(databaseFile);
    // A new file is made here, readable by its owner only, before SQLite sees it; SQLite
    // gives its journal the mode of the file. An existing file keeps its mode.
    bool made = false;
    if (create) {
        // O_EXCL makes the check and the creation one step, so success proves that the file is
        // new. An existing path gives EEXIST and is opened below as it is.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            // Decides whether a later failure may delete the file. An existing database must
            // survive a failed open, for example one with a wrong key.
            made = true;
        } else if (errno != EEXIST) {
            return c.fail(SQLITE_CANTOPEN, QStringLiteral("The database file cannot be created: %1")
                                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    sqlite3 *h = nullptr;
    // Without the create flag a missing file is an error here, so connect cannot leave a new empty
    // database behind.
    if (sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when the open fails. It carries the error text and
        // still has to be closed; only a lack of memory leaves it null.
        if (h) {
            c.failFrom(h);
            sqlite3_close_v2(h);
        } else {
            c.fail(SQLITE_NOMEM, QStringLiteral("out of memory"));
        }
        if (made)
            QFile::remove(databaseFile);
        return false;
    }
    // Another process may hold a lock for a moment (a backup, a second copy of the program
    // saving): wait for it rather than fail at once.
    const int wait = c.lockedOut ? 0 : kBusyTimeoutMs;
    sqlite3_busy_timeout(h, wait);
    // Copies the error out of h before closing it. Used for failures that SQLite itself reports.
    auto fail = [&] {
        c.failFrom(h);
        // The low byte is the primary code, so extended busy codes match too: 261 & 0xff is 5,
        // which is SQLITE_BUSY.
        if ((c.code & 0xff) == SQLITE_BUSY) {
            c.lockedOut = true;
            if (wait > 0)
                ++c.lockWaits;
        }
        sqlite3_close_v2(h);
        // A file made here and left behind would later pass for an empty database.
        if (made)
            QFile::remove(databaseFile);
        return false;
    };
    // An empty key skips all of this and the file is read as a plain SQLite database. Otherwise
    // the key has to be set before anything reads from the file.
    if (!encryptionKey.isEmpty()) {
        if (sqlite3_key(h, encryptionKey.constData(), int(encryptionKey.size())) != SQLITE_OK)
            return fail();
        // Every parameter of the format is set, so another library version's defaults never
        // decide how the file is read.
        QString version;
        {
            // The inner block finalizes this query before the settings are applied.
            Statement st;
            if (sqlite3_prepare_v2(h, "PRAGMA cipher_version", -1, &st.stmt, nullptr) != SQLITE_OK)
                return fail();
            if (sqlite3_step(st.stmt) == SQLITE_ROW)
                version = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0)));
        }
        const QStringList settings = cipherSettings(version);
        if (settings.isEmpty()) {
            // SQLite has no error of its own at this point, so the message is set here and the
            // clean-up is done without the fail helper, which would overwrite it.
            c.fail(SQLITE_MISUSE, QStringLiteral("The database library reports no known encryption version."));
            sqlite3_close_v2(h);
            if (made)
                QFile::remove(databaseFile);
            return false;
        }
        // The settings must be in place before the first read, because that read derives the key
        // with them.
        for (const QString &statement : settings) {
            if (sqlite3_exec(h, statement.toLatin1().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail();
        }
    }
    // The key is only tried at the first read. A new file stays empty until its first
    // transaction commits, so an interrupted creation leaves an empty file, never half a one.
    if (sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();
    // Later statements wait for a lock again.
    sqlite3_busy_timeout(h, kBusyTimeoutMs);
    // One success ends the no-wait state, so a later lock gets the full time-out again.
    c.lockedOut = false;
    // Set only after the test read, so an open handle also means that the key and settings fit the
    // file.
    c.handle = h;
    // Atomic because a background write opens its own Database on another thread. Serials start at
    // 1, so 0 marks a connection that has not been opened.
    static std::atomic<quint64> opens{0};
    c.serial = ++opens;
    return true;
}

// With a handle already open this returns true at once and does not look at databaseFile or
// encryptionKey again; close first to switch files.
bool Database::connect()
{
    connection_->clear();
    if (connection_->handle)
        return true;
    return open(false);
}

// A file that already exists is opened with its contents kept, just as connect would do.
bool Database::createDatabaseFile()
{
    connection_->clear();
    if (connection_->handle)
        return true;
    return open(true);
}

// Also erases the last error, so copy it before closing. Rows already selected were copied and
// remain readable.
void Database::close()
{
    Connection &c = *connection_;
    c.clear();
    if (c.handle) {
        sqlite3_close_v2(c.handle);
        c.handle = nullptr;
    }
}

int Database::lockWaits() const
{
    return connection_->lockWaits;
}

bool Database::isConnected() const
{
    return connection_->handle != nullptr;
}

// Equal marks mean that this same open has changed no row in between. The count restarts with each
// open, so the serial is needed: (1, 12) and (2, 12) differ. Changes made through other
// connections do not show.
std::optional<Database::ChangeMark> Database::changeMark() const
{
    const Connection &c = *connection_;
    if (!c.handle)
        return std::nullopt;
    return ChangeMark{c.serial, sqlite3_total_changes(c.handle)};
}

bool Database::execute(const QString &sql, const QVariantList &params)
{
    Connection &c = *connection_;
    c.clear();
    if (!c.handle)
        return c.failNotConnected();
    std::vector<Value> bound; // outlives the statement
    Statement st;
    if (!prepare(c, sql, st) || !bindAll(c, st.stmt, params, bound))
        return false;
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    }
    // Anything but DONE is a failure, such as a constraint or a lock still held after the
    // time-out.
    if (rc != SQLITE_DONE)
        return c.failFrom(c.handle);
    return true;
}

// Returns null on failure, with the error on the connection. A query that finds nothing returns a
// set with no rows, already at eof.
std::shared_ptr<RecordSet> Database::select(const QString &sql, const QVariantList &params)
{
    Connection &c = *connection_;
    c.clear();
    if (!c.handle) {
        c.failNotConnected();
        return nullptr;
    }
    std::vector<Value> bound; // outlives the statement
    Statement st;
    if (!prepare(c, sql, st) || !bindAll(c, st.stmt, params, bound))
        return nullptr;

    std::shared_ptr<RecordSet> rs(new RecordSet);
    // Gives edit and update their way back to the connection that the rows came from.
    rs->connection_ = connection_;
    const int n = sqlite3_column_count(st.stmt);
    rs->columns_.resize(n);
    for (int i = 0; i < n; ++i) {
        RecordSet::Column &col = rs->columns_[i];
        col.name = QString::fromUtf8(sqlite3_column_name(st.stmt, i));
        // These name the real column behind an alias: for "SELECT id AS n" the name is n and the
        // origin id. For an expression SQLite returns null and they stay empty, which edit and
        // update rely on.
        col.database = sqlite3_column_database_name(st.stmt, i);
        col.table = sqlite3_column_table_name(st.stmt, i);
        col.origin = sqlite3_column_origin_name(st.stmt, i);
    }
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            RecordSet::Cell cell{};
            cell.type = Value::Null;
            // Every column call takes the connection's lock; the value calls on the cell do
            // not, and the statement is only ever stepped here, on this thread.
            sqlite3_value *v = sqlite3_column_value(st.stmt, i);
            // Read before the value calls below, since a conversion by one of them could change
            // what SQLite reports.
            const int type = sqlite3_value_type(v);
            switch (type) {
            case SQLITE_INTEGER:
                cell.type = Value::Integer;
                cell.integer = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                cell.type = Value::Real;
                cell.real = sqlite3_value_double(v);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const bool text = type == SQLITE_TEXT;
                cell.type = text ? Value::Text : Value::Blob;
                const void *data = text ? static_cast<const void *>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
                // Must follow the text or blob call, because the length is that of the form which
                // that call produced.
                cell.size = sqlite3_value_bytes(v);
                // SQLite's pointer lasts only until the next step, so the bytes are copied into
                // the set.
                cell.data = rs->storeBytes(static_cast<const char *>(data), cell.size);
                break;
            }
            default:
                break;
            }
            // Appended for NULL as well: currentCell finds a cell by its position, so each row
            // needs exactly n of them.
            rs->appendCell(cell);
        }
        ++rs->rows_;
    }
    // A failure part-way drops the rows read so far, so the caller does not take a partial result
    // for a full one.
    if (rc != SQLITE_DONE) {
        c.failFrom(c.handle);
        return nullptr;
    }
    return rs;
}

// The values are bound as parameters and only the names enter the SQL: columns a and b of table t
// give INSERT INTO "t" ("a", "b") VALUES (?, ?).
bool Database::insertRecord(const QString &table, const DatabaseRecord &record)
{
    QString sql = QStringLiteral("INSERT INTO ") + quoteName(table);
    QVariantList values;
    if (record.columns().isEmpty()) {
        // SQL has no empty column list, so a record without columns uses this form and the table's
        // defaults fill the row.
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names, marks;
        for (const auto &[name, value] : record.columns()) {
            names << quoteName(name);
            marks << QStringLiteral("?");
            values << value;
        }
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    return execute(sql, values);
}

// Most writers commit without "begin": with no transaction open there is nothing to end.
bool Database::endTransaction(const QString &statement)
{
    Connection &c = *connection_;
    c.clear();
    if (!c.handle)
        return c.failNotConnected();
    // Autocommit is on when no transaction is open. That also covers a transaction which SQLite
    // has already rolled back itself after a serious error.
    if (sqlite3_get_autocommit(c.handle))
        return true;
    return execute(statement);
}

bool Database::commit()
{
    return endTransaction(QStringLiteral("COMMIT"));
}

// Clears the recorded error, so a caller reporting a failed write copies the code and message
// first, as runHere does.
bool Database::rollback()
{
    return endTransaction(QStringLiteral("ROLLBACK"));
}

// SQLite's count for the latest INSERT, UPDATE or DELETE; other statements leave it as it was.
// Closed, it is 0, and the error state is not touched.
qint64 Database::rowsChanged() const
{
    return connection_->handle ? qint64(sqlite3_changes(connection_->handle)) : 0;
}

// Switches the journal mode and tells whether the file is really in the wanted mode afterwards.
bool Database::useWriteAheadLog(bool on)
{
    Connection &c = *connection_;
    c.clear();
    if (!c.handle)
        return c.failNotConnected();
    // Leaving the log waits for nobody: at quit, another connection still open keeps it.
    if (!on)
        sqlite3_busy_timeout(c.handle, 0);
    const char *wanted = on ? "wal" : "delete";
    QString mode;
    {
        Statement st;
        const QByteArray statement = QByteArray("PRAGMA journal_mode = ") + wanted;
        if (sqlite3_prepare_v2(c.handle, statement.constData(), -1, &st.stmt, nullptr) != SQLITE_OK)
            c.failFrom(c.handle);
        else if (const int rc = sqlite3_step(st.stmt); rc == SQLITE_ROW)
            mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0)));
        else if (rc != SQLITE_DONE)
            c.failFrom(c.handle);
    }
    // The time-out belongs to the connection, so it is put back for later statements, whether the
    // switch worked or not.
    if (!on)
        sqlite3_busy_timeout(c.handle, kBusyTimeoutMs);
    return !c.error && mode.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

bool Database::error() const
{
    return connection_->error;
}

int Database::errorCode() const
{
    return connection_->code;
}

QString Database::errorMessage() const
{
    return connection_->message;
}

// ---------------------------------------------------------------------------------------
// RecordSet

int RecordSet::recordCount() const
{
    return rows_;
}

// True at once for an empty set, where both numbers are 0.
bool RecordSet::eof() const
{
    return current_ >= rows_;
}

// Stops one past the last row: with 3 rows current_ runs 0, 1, 2, 3. Leaving a row drops its
// pending edit, so nothing set since edit reaches the file without update.
void RecordSet::moveNext()
{
    if (current_ < rows_)
        ++current_;
    editing_ = false;
    changed_.clear();
}

// The first column that matches wins when a join returns the same name twice. The Field points
// back to this set and must not outlive it.
RecordSet::Field RecordSet::field(const QString &name)
{
    for (int i = 0; i < int(columns_.size()); ++i) {
        const QString &column = columns_[i].name;
        if (column == name || column.compare(name, Qt::CaseInsensitive) == 0)
            return Field(this, i);
    }
    throw fw::NilObjectException(QStringLiteral("The record set has no field named \"%1\".").arg(name));
}

// Null past the last row; the Field readers turn that into an empty value.
const RecordSet::Cell *RecordSet::currentCell(int column) const
{
    if (eof())
        return nullptr;
    // Cells lie row after row: with 5 columns, row 2 and column 3 give index 2 * 5 + 3 = 13. The
    // quotient then picks the block and the remainder the place in it.
    const size_t index = size_t(current_) * columns_.size() + size_t(column);
    return reinterpret_cast<const Cell *>(cellBlocks_[index / kCellsPerBlock]) + index % kCellsPerBlock;
}

void RecordSet::appendCell(const Cell &cell)
{
    const size_t inBlock = cellCount_ % kCellsPerBlock;
    // The remainder is 0 for the first cell and again whenever the last block is full.
    if (inBlock == 0)
        cellBlocks_.add();
    reinterpret_cast<Cell *>(cellBlocks_[cellCount_ / kCellsPerBlock])[inBlock] = cell;
    ++cellCount_;
}

// Copies the bytes into the set's blocks, where they stay put until close. Empty input gives null,
// so readers must look at the size first.
const char *RecordSet::storeBytes(const char *data, qint32 size)
{
    if (size <= 0)
        return nullptr;
    // A long value gets its own allocation and leaves the block now being filled as it is.
    if (size_t(size) > databaseDetail::Blocks::kSize) {
        char *own = byteBlocks_.addLarge(size_t(size));
        std::memcpy(own, data, size_t(size));
        return own;
    }
    // A value is not split. With 100 bytes left, one of 300 starts a new block and those 100 stay
    // unused.
    if (size_t(size) > bytesFree_) {
        bytePos_ = byteBlocks_.add();
        bytesFree_ = databaseDetail::Blocks::kSize;
    }
    char *stored = bytePos_;
    std::memcpy(stored, data, size_t(size));
    bytePos_ += size;
    bytesFree_ -= size_t(size);
    return stored;
}

RecordSet::Cell RecordSet::makeCell(const Value &value)
{
    Cell cell{};
    cell.type = value.type;
    if (value.type == Value::Real)
        cell.real = value.real;
    else
        cell.integer = value.integer;
    if (value.type == Value::Text || value.type == Value::Blob) {
        cell.size = qint32(value.bytes.size());
        cell.data = storeBytes(value.bytes.constData(), cell.size);
    }
    return cell;
}

// Changes the cell in memory; only between edit and update is the column also noted for writing.
// Past the last row it does nothing.
void RecordSet::setCell(int column, const QVariant &value)
{
    if (eof())
        return;
    Value v;
    // Thrown before the cell is touched, so the old value stays.
    if (!toValue(value, v))
        throw fw::UnsupportedFormatException(
            QStringLiteral("A value of type %1 cannot be stored.").arg(QString::fromLatin1(value.typeName())));
    const size_t index = size_t(current_) * columns_.size() + size_t(column);
    // The bytes of the old value remain in their block until close, so a view of them taken
    // earlier stays valid.
    reinterpret_cast<Cell *>(cellBlocks_[index / kCellsPerBlock])[index % kCellsPerBlock] = makeCell(v);
    // Each column is noted once, so the UPDATE does not name it twice; update takes the latest
    // value from the cell.
    if (editing_ && std::find(changed_.begin(), changed_.end(), column) == changed_.end())
        changed_.push_back(column);
}

// Records a misuse on the connection if that still exists; without one the false return is the
// only sign.
bool RecordSet::fail(const char *message)
{
    if (auto c = connection_.lock())
        c->fail(SQLITE_MISUSE, QString::fromUtf8(message));
    return false;
}

// Finds the column that identifies the row and remembers its id. It has to succeed before the
// setters, as it also forgets changes noted earlier.
bool RecordSet::edit()
{
    auto c = connection_.lock();
    if (!c)
        return false;
    c->clear();
    editing_ = false;
    changed_.clear();
    if (eof())
        return fail("There is no current row to edit.");
    if (!c->handle)
        return c->failNotConnected();
    keyColumn_ = -1;
    for (int i = 0; i < int(columns_.size()) && keyColumn_ < 0; ++i) {
        const Column &col = columns_[i];
        // Computed columns have no table or origin and cannot be the key.
        if (col.table.isEmpty() || col.origin.isEmpty())
            continue;
        const char *type = nullptr;
        int primaryKey = 0;
        // In SQLite a sole primary key column declared INTEGER is another name for the rowid, so
        // its value can address the row in update. A type such as INT does not have this property.
        if (sqlite3_table_column_metadata(c->handle, col.database.constData(), col.table.constData(),
                                          col.origin.constData(), &type, nullptr, nullptr, &primaryKey, nullptr)
                == SQLITE_OK
            && primaryKey && type && qstricmp(type, "INTEGER") == 0)
            keyColumn_ = i;
    }
    if (keyColumn_ < 0)
        return fail("The record set holds no integer primary key, so its rows cannot be written back.");
    const Cell *key = currentCell(keyColumn_);
    // The key can be NULL, for example where an outer join found no partner row.
    if (key->type != Value::Integer)
        return fail("The current row has no row id.");
    // Kept apart from the cell: when the edit sets the key field itself, the UPDATE still looks
    // for the row under its old id.
    editedRowId_ = key->integer;
    editing_ = true;
    return true;
}

// Writes the fields noted since edit with one UPDATE. True means that the statement ran, even if
// no row has that id any more.
bool RecordSet::update()
{
    auto c = connection_.lock();
    if (!c)
        return false;
    c->clear();
    if (!editing_)
        return fail("The current row is not being edited.");
    // The edit ends here whatever follows; after a failure, edit and the setters have to be called
    // again.
    editing_ = false;
    std::vector<int> changed;
    changed.swap(changed_);
    if (changed.empty())
        return true;
    if (!c->handle)
        return c->failNotConnected();
    const Column &key = columns_[keyColumn_];
    QStringList sets;
    for (int column : changed) {
        const Column &col = columns_[column];
        // A set made by a join can hold columns of several tables, but the rowid fits only the
        // key's table.
        if (col.table != key.table || col.database != key.database || col.origin.isEmpty())
            return fail("A changed field does not come from the table of the row.");
        sets << quoteName(col.origin) + QStringLiteral(" = ?");
    }
    // Setting name in table t gives UPDATE "main"."t" SET "name" = ? WHERE rowid = ?.
    const QString sql = QStringLiteral("UPDATE ") + quoteName(key.database) + QLatin1Char('.') + quoteName(key.table)
        + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?");
    Statement st;
    if (!prepare(*c, sql, st))
        return false;
    int index = 1;
    for (int column : changed) {
        const Cell &cell = *currentCell(column);
        // Lasts for one turn of the loop only, but the raw data points into the set's blocks,
        // which stay in place until the statement has run.
        Value v;
        v.type = cell.type;
        if (cell.type == Value::Real)
            v.real = cell.real;
        else if (cell.type == Value::Integer)
            v.integer = cell.integer;
        else if (cell.type != Value::Null)
            v.bytes = QByteArray::fromRawData(cell.data, cell.size);
        if (bindValue(st.stmt, index++, v) != SQLITE_OK)
            return c->failFrom(c->handle);
    }
    // The loop leaves index one past the last value: with two changed columns they take 1 and 2,
    // and the row id takes 3.
    if (sqlite3_bind_int64(st.stmt, index, editedRowId_) != SQLITE_OK)
        return c->failFrom(c->handle);
    if (sqlite3_step(st.stmt) != SQLITE_DONE)
        return c->failFrom(c->handle);
    return true;
}

// Gives the memory back and leaves an empty set at eof. The columns stay, so field still finds
// them, but views from bytesInPlace are no longer valid.
void RecordSet::close()
{
    cellBlocks_.clear();
    cellCount_ = 0;
    byteBlocks_.clear();
    // The old block may already serve another set, so the next value must start a fresh one.
    bytePos_ = nullptr;
    bytesFree_ = 0;
    rows_ = 0;
    current_ = 0;
    editing_ = false;
    changed_.clear();
}

// ---------------------------------------------------------------------------------------
// RecordSet::Field

QString RecordSet::Field::name() const
{
    return set_->columns_[column_].name;
}

// Also true past the last row, where there is no cell.
bool RecordSet::Field::isNull() const
{
    const Cell *c = set_->currentCell(column_);
    return !c || c->type == Value::Null;
}

QString RecordSet::Field::stringValue() const
{
    const Cell *c = set_->currentCell(column_);
    if (!c)
        return {};
    switch (c->type) {
    case Value::Null:
        return {};
    case Value::Integer:
        return QString::number(c->integer);
    case Value::Real:
        // 17 significant digits bring back the same double when read again; 0.1 therefore appears
        // as 0.10000000000000001.
        return QString::number(c->real, 'g', 17);
    case Value::Text:
    case Value::Blob:
        // An empty text is still a text: keep it apart from NULL.
        return c->size == 0 ? QStringLiteral("") : QString::fromUtf8(c->data, c->size);
    }
    return {};
}

// Looks at text or blob bytes without a copy; they live until the set is closed or destroyed. NULL
// and numbers have no bytes and give nullopt, while an empty value gives an empty view.
std::optional<QByteArrayView> RecordSet::Field::bytesInPlace() const
{
    const Cell *c = set_->currentCell(column_);
    if (!c || (c->type != Value::Text && c->type != Value::Blob))
        return std::nullopt;
    return c->size == 0 ? QByteArrayView("", 0) : QByteArrayView(c->data, c->size);
}

qint64 RecordSet::Field::integerValue() const
{
    const Cell *c = set_->currentCell(column_);
    if (!c)
        return 0;
    switch (c->type) {
    case Value::Integer:
        return c->integer;
    case Value::Real:
        // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(c->real);
    case Value::Text:
    case Value::Blob:
        // The whole text must be a number: " 42 " gives 42, "42a" gives 0.
        return QByteArray::fromRawData(c->data, c->size).trimmed().toLongLong();
    default:
        return 0;
    }
}

// Reads dates stored as text; other types, and text in none of the formats, give an invalid date.
QDateTime RecordSet::Field::dateValue() const
{
    const Cell *c = set_->currentCell(column_);
    if (!c || c->type != Value::Text)
        return {};
    const QString text = stringValue().trimmed();
    QDateTime date = QDateTime::fromString(text, dateFormat());
    // Takes forms such as "2024-03-05T14:07:09", which the pattern above does not match.
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            date = day.startOfDay();
    }
    return date;
}

// Keeps the stored type, unlike stringValue. NULL and a position past the last row both give an
// invalid variant.
QVariant RecordSet::Field::value() const
{
    const Cell *c = set_->currentCell(column_);
    if (!c)
        return {};
    switch (c->type) {
    case Value::Null:
        return {};
    case Value::Integer:
        return QVariant(qlonglong(c->integer));
    case Value::Real:
        return QVariant(c->real);
    case Value::Text:
        return QVariant(stringValue());
    case Value::Blob:
        // This constructor copies the bytes, so the result outlives the set; an empty blob stays a
        // non-null array.
        return QVariant(c->size > 0 ? QByteArray(c->data, c->size) : QByteArray(""));
    }
    return {};
}

void RecordSet::Field::setStringValue(const QString &text)
{
    set_->setCell(column_, QVariant(text));
}

void RecordSet::Field::setIntegerValue(qint64 number)
{
    set_->setCell(column_, QVariant(qlonglong(number)));
}

// An invalid date is stored as NULL.
void RecordSet::Field::setDateValue(const QDateTime &date)
{
    set_->setCell(column_, QVariant(date));
}

// Takes the types that toValue knows; others make setCell throw.
void RecordSet::Field::setValue(const QVariant &value)
{
    set_->setCell(column_, value);
}

// ---------------------------------------------------------------------------------------
// DatabaseRecord

void DatabaseRecord::set(const QString &column, QVariant value)
{
    // SQLite ignores case in column names, so setting "Name" after "name" replaces the value in
    // its old place, and an INSERT does not list the column twice.
    for (auto &entry : columns_) {
        if (entry.first.compare(column, Qt::CaseInsensitive) == 0) {
            entry.second = std::move(value);
            return;
        }
    }
    columns_.append({column, std::move(value)});
}

void DatabaseRecord::setText(const QString &column, const QString &text)
{
    set(column, QVariant(text));
}

// For text that is already encoded. The bytes are bound as text unchecked, so they have to be
// valid UTF-8.
void DatabaseRecord::setUtf8Text(const QString &column, const QByteArray &utf8)
{
    set(column, QVariant::fromValue(Utf8Text{utf8}));
}

void DatabaseRecord::setInteger(const QString &column, qint64 number)
{
    set(column, QVariant(qlonglong(number)));
}

void DatabaseRecord::setDate(const QString &column, const QDateTime &date)
{
    set(column, QVariant(date));
}

// Stored as a blob even when the bytes are readable text, so SQLite does not treat it as equal to
// the same text.
void DatabaseRecord::setBinary(const QString &column, const QByteArray &bytes)
{
    set(column, QVariant(bytes));
}
