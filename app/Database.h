#pragma once
// The program's database layer over the SQLCipher C API: an encrypted SQLite connection,
// record sets read by field name, and typed records for inserts.
//
// - The key is given before anything else touches the file, together with every cipher
//   parameter of the file format (cipherSettings), and checked at once with a read: a wrong
//   key only shows at the first read.
// - A new file is created readable by its owner only (0600), and so are its journal and its
//   write-ahead log; an existing file keeps its mode. A new file stays empty (0 bytes) until
//   its first commit.
// - Every operation resets the error state first and sets flag, code and message when the
//   database reports a failure; a later operation replaces them.
// - Every value reaches SQLite as a bound parameter (QVariant): an invalid or null QVariant
//   is NULL; bool and integers are INTEGER; floating point is REAL; QString is TEXT (an
//   empty or null QString is the empty text, never NULL); Utf8Text is TEXT given as its
//   UTF-8 bytes; QByteArray is a BLOB (an empty one stays an empty blob); QDateTime and
//   QDate are TEXT "yyyy-MM-dd HH:mm:ss", which sorts in time order (an invalid date is
//   NULL). A value's bytes are read where they are, not copied, while its statement runs.
// - One connection belongs to one thread. A connection switched to the write-ahead log
//   (useWriteAheadLog) reads while another connection writes, without waiting for it.
// - One statement per call: text after the first statement is refused.
// - A lock held by another connection (another process) is waited for up to 5 s before a
//   statement, the key check included, fails with "database is locked". After a connect
//   that failed so, the next connects try once without waiting, until one succeeds.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A TEXT value given as UTF-8 bytes, bound as they are: a large text needs no QString on its
// way to the database. Carried in a QVariant (QVariant::fromValue).
struct Utf8Text {
    QByteArray bytes;
};
Q_DECLARE_METATYPE(Utf8Text)

namespace databaseDetail {
struct Connection;

// One value as SQLite holds it.
struct Value {
    enum Type { Null, Integer, Real, Text, Blob } type = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // TEXT as UTF-8, or the blob's bytes
};

// Memory for the rows of record sets: fixed-size blocks that never move, recycled through a
// small per-thread pool so that repeated selects do not give memory back to the system and
// fault it in again; a value larger than a block gets a block of its own.
class Blocks {
public:
    static constexpr size_t kSize = 65536;
    Blocks() = default;
    ~Blocks() { clear(); }
    Blocks(const Blocks &) = delete;
    Blocks &operator=(const Blocks &) = delete;

    char *add();                  // a new block of kSize bytes
    char *addLarge(size_t size);  // a block of its own for one value
    char *operator[](size_t i) const { return blocks_[i]; }
    void clear();

private:
    std::vector<char *> blocks_;
    std::vector<char *> large_;
};
} // namespace databaseDetail

class Database;

// The rows of one select, read into memory when the select ran. Reading needs no open
// statement, so a record set stays readable after its connection closed.
class RecordSet {
public:
    RecordSet() = default; // empty: no rows, no connection

    // One field of the current row, found by name.
    class Field {
    public:
        QString name() const;
        bool isNull() const;
        QString stringValue() const;   // NULL gives a null QString, empty text an empty one
        qint64 integerValue() const;   // NULL gives 0
        QDateTime dateValue() const;   // stored text read back; NULL or other text: invalid
        QVariant value() const;        // NULL invalid, INTEGER qlonglong, REAL double, TEXT QString, BLOB QByteArray
        // The bytes of a TEXT (UTF-8) or BLOB value where the record set keeps them, valid
        // while it holds its rows; std::nullopt for any other value.
        std::optional<QByteArrayView> bytesInPlace() const;

        // Change the value in the current row. Changes made after edit() are written by
        // update(); others stay in memory only.
        void setStringValue(const QString &text);
        void setIntegerValue(qint64 number);
        void setDateValue(const QDateTime &date);
        void setValue(const QVariant &value);

    private:
        friend class RecordSet;
        Field(RecordSet *set, int column) : set_(set), column_(column) {}
        RecordSet *set_;
        int column_;
    };

    int recordCount() const;
    bool eof() const;
    void moveNext(); // drops an edit that was not written back

    // Field by column name, without regard to case; the first column of that name wins.
    // An unknown name throws fw::NilObjectException. Past the last row every field reads
    // as NULL and cannot be changed.
    Field field(const QString &name);

    // Begins editing the current row. The row can be written back when the record set
    // holds the integer primary key of the table its columns come from; otherwise, or with
    // no current row, the connection reports an error and False comes back.
    bool edit();
    // Writes the fields changed since edit() back to the row; errors go to the connection.
    bool update();

    void close(); // drops the rows

private:
    friend class Database;
    friend class Field;

    // Row values are plain data kept in blocks that never move, so a growing result is
    // never copied; text and blob cells point into byte blocks of the same kind.
    // Trivial, so a new block is not written before the rows fill it.
    struct Cell {
        union {
            qint64 integer;
            double real;
            const char *data;
        };
        qint32 size;
        databaseDetail::Value::Type type;
    };
    static constexpr size_t kCellsPerBlock = databaseDetail::Blocks::kSize / sizeof(Cell);
    struct Column {
        QString name;
        QByteArray database, table, origin; // where SQLite says the column comes from
    };

    const Cell *currentCell(int column) const;
    void appendCell(const Cell &cell);
    const char *storeBytes(const char *data, qint32 size);
    Cell makeCell(const databaseDetail::Value &value);
    void setCell(int column, const QVariant &value);
    bool fail(const char *message);

    std::weak_ptr<databaseDetail::Connection> connection_;
    std::vector<Column> columns_;
    databaseDetail::Blocks cellBlocks_; // row-major
    size_t cellCount_ = 0;
    databaseDetail::Blocks byteBlocks_;
    char *bytePos_ = nullptr;
    size_t bytesFree_ = 0;
    int rows_ = 0;
    int current_ = 0;
    bool editing_ = false;
    int keyColumn_ = -1;          // the integer primary key while editing
    qint64 editedRowId_ = 0;
    std::vector<int> changed_;    // columns set since edit(), in order
};

// A row being built for Database::insertRecord. Setting a column twice keeps the last value.
class DatabaseRecord {
public:
    void setText(const QString &column, const QString &text);
    void setUtf8Text(const QString &column, const QByteArray &utf8);
    void setInteger(const QString &column, qint64 number);
    void setDate(const QString &column, const QDateTime &date);
    void setBinary(const QString &column, const QByteArray &bytes);

    const QList<std::pair<QString, QVariant>> &columns() const { return columns_; }

private:
    void set(const QString &column, QVariant value);
    QList<std::pair<QString, QVariant>> columns_;
};

// One connection to an encrypted database file.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The file and the key used by the next connect or create. An empty key means an
    // unencrypted file.
    QString databaseFile;
    QByteArray encryptionKey;

    // Opens the existing file and checks the key with a read. Already connected: True.
    // Never creates the file.
    bool connect();
    // Creates the file (mode 0600, empty) and connects to it; connects when it already
    // exists. What is written to it is encrypted.
    bool createDatabaseFile();
    void close();
    bool isConnected() const;

    // What has been written through this connection: two equal marks mean that no row was
    // inserted, changed or deleted through it in between, by any statement or trigger (a
    // reconnect gives marks that match no earlier one). Other connections are not seen.
    // Not connected: none.
    struct ChangeMark {
        quint64 connection = 0;
        qint64 changes = 0;
        bool operator==(const ChangeMark &) const = default;
    };
    std::optional<ChangeMark> changeMark() const;
    // How many connects waited the whole time for a lock and failed.
    int lockWaits() const;

    // Runs one statement, stepping over any rows it returns.
    bool execute(const QString &sql, const QVariantList &params = {});
    // Runs one statement and returns its rows; nullptr when it fails.
    std::shared_ptr<RecordSet> select(const QString &sql, const QVariantList &params = {});
    // INSERT INTO table with the record's columns, as bound values.
    bool insertRecord(const QString &table, const DatabaseRecord &record);

    // Without an open transaction both are successes that do nothing.
    bool commit();
    bool rollback();

    // How many rows the last INSERT, UPDATE or DELETE of this connection changed (not those
    // its triggers changed); 0 when not connected.
    qint64 rowsChanged() const;

    // Switches the file to the write-ahead log (on; the log and its index "-wal" and "-shm"
    // beside the file, with the file's mode) or back to the rollback journal (off). The log is
    // a property of the file: every connection to it uses it from then on. Going back needs
    // the only connection to the file, and is given up at once when another one has it open.
    // True when the file now uses what was asked for; a folder where the log's files cannot
    // be made (read only) keeps the rollback journal.
    bool useWriteAheadLog(bool on);

    bool error() const;
    int errorCode() const;
    QString errorMessage() const;

    // Text form in which dates are stored.
    static QString dateText(const QDateTime &date);

    // The statements, run right after the key, that fix page size, key derivation
    // (iterations and algorithm) and page HMAC to those the files are written with, for the
    // SQLCipher version that "PRAGMA cipher_version" reported ("3.4.1", "4.5.6 community").
    // Empty for a text that names no version: the library cannot encrypt.
    static QStringList cipherSettings(const QString &cipherVersion);

private:
    bool open(bool create);
    bool endTransaction(const QString &statement);
    std::shared_ptr<databaseDetail::Connection> connection_;
};
