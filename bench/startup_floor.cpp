// The floor that bench_startup measures the program's start against: the least a Qt program
// does to show what the program's main window shows at start. A main window with a tree of the
// categories and a list of every snippet, read from the same encrypted file with the same
// cipher settings and statements as the program's database module, then the event loop.
// It links only Qt Widgets and SQLCipher; the watch plugin reports its first paint.
//
// startup_floor <database file>, with the key in KOLVANE_DB_KEY.

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QTreeWidget>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    std::printf("%s: %s\n", what, db ? sqlite3_errmsg(db) : "no handle");
    std::fflush(stdout);
    std::exit(3);
}

void exec(sqlite3 *db, const char *statement)
{
    if (sqlite3_exec(db, statement, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, statement);
}

QString text(sqlite3_stmt *st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

// The rows of a statement, one item per row, with every column as text.
QList<QTreeWidgetItem *> rows(sqlite3 *db, const char *statement)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, statement, -1, &st, nullptr) != SQLITE_OK)
        fail(db, statement);
    QList<QTreeWidgetItem *> items;
    const int columns = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << text(st, c);
        items << new QTreeWidgetItem(cells);
    }
    if (rc != SQLITE_DONE)
        fail(db, statement);
    sqlite3_finalize(st);
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::printf("usage: startup_floor <database file>\n");
        return 3;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(db, "open");
    sqlite3_busy_timeout(db, 5000);
    const QByteArray key = qgetenv("KOLVANE_DB_KEY");
    if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
        fail(db, "key");
    // The program's settings for its files, SQLCipher 4's algorithm pragmas included.
    const auto version = rows(db, "PRAGMA cipher_version");
    exec(db, "PRAGMA cipher_page_size = 4096");
    exec(db, "PRAGMA kdf_iter = 64000");
    exec(db, "PRAGMA fast_kdf_iter = 2");
    exec(db, "PRAGMA cipher_use_hmac = ON");
    if (!version.isEmpty() && version.first()->text(0).section(QLatin1Char('.'), 0, 0).toInt() >= 4) {
        exec(db, "PRAGMA cipher_hmac_algorithm = HMAC_SHA1");
        exec(db, "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1");
    }
    qDeleteAll(version);
    exec(db, "SELECT count(*) FROM sqlite_master");

    QMainWindow window;
    auto *central = new QWidget;
    auto *layout = new QHBoxLayout(central);
    auto *categories = new QTreeWidget;
    categories->setHeaderHidden(true);
    categories->addTopLevelItems(rows(db, "SELECT CatID, Name FROM tblCategories WHERE sID IS NULL"));
    categories->setColumnHidden(0, true);
    auto *snippets = new QTreeWidget;
    snippets->setObjectName(QStringLiteral("snippetList"));
    snippets->setColumnCount(3);
    snippets->setRootIsDecorated(false);
    // The program's listing at start: every snippet, most recently shown first (the sort
    // preference's default, which the bench leaves as it is).
    snippets->addTopLevelItems(rows(db, "SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax "
                                        "FROM tblSnippets ORDER BY tblSnippets.DateLastAccess DESC"));
    snippets->setColumnHidden(0, true);
    layout->addWidget(categories, 1);
    layout->addWidget(snippets, 4);
    window.setCentralWidget(central);
    window.resize(900, 768);
    window.show();
    const int status = app.exec();
    sqlite3_close_v2(db);
    return status;
}
