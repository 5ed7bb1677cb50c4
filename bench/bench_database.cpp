// Times the snippet list's statements on a database of 100,000 snippets, once through our
// Database layer (select into a record set, then read the fields by name as the listing
// does) and once through the bare SQLCipher API (step and read the columns), on the same
// file in the same run, and prints both figures and their ratio.

#include "CheckedRun.h"

#include "app/Database.h"

// SQLCipher's header declares sqlite3_key only under this macro, so the definition has to stand
// before the include.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <random>

namespace {

// The layer writes the file with this key and the bare connection opens it with the same one; were
// they to differ, the bare side could not read a page.
const QByteArray kKey = "bench-key";
const int kSnippets = 100000;
const int kCategories = 50;
// None of the word, tag or syntax lists below holds this word, so a row matches the search only if
// fill() put the word into its Content. That makes the count of matches exact.
const QString kRareWord = QStringLiteral("zephyrine"); // in about 1% of the snippets

// runBare reads columns 0 to 2 by position while runLayer reads SnipID, Name and Syntax by name,
// so these three must stay first and in this order in each statement. paramsFor and expectedRows
// recognise a statement by comparing its text.
const QString kAllCategories = QStringLiteral(
    "SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax, tblSnippets.DateLastAccess FROM tblSnippets "
    "ORDER BY tblSnippets.DateLastAccess DESC");
const QString kOneCategory = QStringLiteral(
    "SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax, tblSnippets.DateLastAccess FROM tblSnippets "
    "WHERE tblSnippets.CatID = ? ORDER BY tblSnippets.DateLastAccess DESC");
// A pattern that starts with % cannot seek in an index, so this statement has to look through the
// whole table.
const QString kSearch = QStringLiteral(
    "SELECT tblSnippets.SnipID, tblSnippets.Name, tblSnippets.Syntax FROM tblSnippets "
    "WHERE tblSnippets.Name LIKE ? OR tblSnippets.Tags LIKE ? OR tblSnippets.Content LIKE ?");

// One encrypted file with two connections to it: the layer creates and fills it, then the bare
// handle opens it. The directory is declared first so that it is destroyed last: the destructor
// closes the bare handle, then the layer goes, and only then is the directory with the file
// removed.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    Database layer;
    sqlite3 *bare = nullptr;
    // Both counts are taken while filling and serve as the row counts that expectedRows demands of
    // the search and of the category statement.
    int matches = 0;
    int inCategory17 = 0;

    Fixture()
    {
        file = dir.filePath(QStringLiteral("kv2.db"));
        layer.databaseFile = file;
        layer.encryptionKey = kKey;
        if (!layer.createDatabaseFile())
            qFatal("create: %s", qPrintable(layer.errorMessage()));
        fill();
        // Opened only after fill() has committed, so this connection sees all the rows.
        sqlite3_open_v2(file.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr);
        // The key must be given before anything reads the file, and the page size after the key
        // but still before the first read; it has to be the size the file was written with.
        // sqlite3_key does not itself test the key, so a mismatch shows only when the count below
        // reads the schema.
        sqlite3_key(bare, kKey.constData(), int(kKey.size()));
        sqlite3_exec(bare, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
        if (sqlite3_exec(bare, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("bare connect: %s", sqlite3_errmsg(bare));
    }
    ~Fixture() { sqlite3_close_v2(bare); }

    void fill()
    {
        layer.execute(QStringLiteral(
            "CREATE TABLE tblSnippets (SnipID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, CatID INTEGER NOT NULL, "
            "Name TEXT(150) NOT NULL, Content TEXT NOT NULL, Notes TEXT(500), Syntax TEXT(20) NOT NULL DEFAULT None, "
            "Tags TEXT(100), Url TEXT(150), ShellAppContent TEXT, AttachedFileName TEXT(25), AttachedFileContent BINARY, "
            "DateCreated TIMESTAMP NOT NULL, DateLastAccess TIMESTAMP NOT NULL);"));
        layer.execute(QStringLiteral("CREATE INDEX snip_idx ON tblSnippets (Name ASC, Tags ASC);"));

        const QStringList words = {
            "int", "return", "for", "while", "if", "else", "const", "auto", "value", "count", "index", "buffer",
            "std::vector", "push_back", "size()", "string", "print", "def", "self", "lambda", "{", "}", "(", ")",
            "=", "+=", "->", "nullptr", "true", "false", "switch", "case", "break", "class", "struct", "public:",
            "template", "typename", "namespace", "using", "static", "void", "char", "double", "float", "new",
        };
        const QStringList tags = {"sql", "network", "ui", "parser", "io", "math", "thread", "test", "build", "util"};
        const QStringList syntaxes = {"C", "C++", "C#", "Java", "JavaScript", "Python", "PHP", "Ruby",
                                      "Perl", "SQL", "Shell", "HTML", "XML", "CSS", "None"};
        // The fixed seed gives each run of the same build the same snippets, so figures from
        // different runs can be compared.
        std::mt19937 rng(20240611);
        // The list must not be empty, as its size is the divisor.
        auto pick = [&](const QStringList &list) { return list[int(rng() % unsigned(list.size()))]; };
        const QDateTime base(QDate(2022, 1, 1), QTime(0, 0));

        // One transaction around all the inserts; otherwise SQLite would commit each of the
        // 100,000 rows separately.
        layer.execute(QStringLiteral("begin transaction"));
        for (int i = 0; i < kSnippets; ++i) {
            // True for one draw in a hundred on average, so about 1,000 snippets; the bool adds 0
            // or 1 to the count.
            const bool rare = rng() % 100 == 0;
            matches += rare;
            QString code;
            code.reserve(1100);
            // At most 899, which leaves room for the word before the text is full. The longest
            // piece is "std::vector" and a blank, 12 characters, so the text passes 899 at 910 or
            // less, still under 1000, and the next turn of the loop adds the word. A snippet
            // counted as rare therefore holds it.
            const int rarePos = int(rng() % 900);
            while (code.size() < 1000) {
                if (rare && code.size() >= rarePos && !code.contains(kRareWord))
                    code += kRareWord + QLatin1Char(' ');
                // One separator in eight is a line end, the others are spaces.
                code += pick(words) + ((rng() % 8) ? QLatin1Char(' ') : QLatin1Char('\n'));
            }
            DatabaseRecord r;
            const int category = 1 + int(rng() % kCategories);
            // About 2,000 of the 100,000 rows; the number must be the one paramsFor binds.
            inCategory17 += category == 17;
            r.setInteger(QStringLiteral("CatID"), category);
            r.setText(QStringLiteral("Name"), QStringLiteral("Snippet %1 %2 %3").arg(i).arg(pick(words), pick(words)));
            r.setText(QStringLiteral("Content"), code);
            r.setText(QStringLiteral("Syntax"), pick(syntaxes));
            r.setText(QStringLiteral("Tags"), pick(tags) + QLatin1Char(' ') + pick(tags));
            r.setDate(QStringLiteral("DateCreated"), base);
            // The range is 63,072,000 seconds, or 730 days, so the dates fall in 2022 and 2023.
            // They are in random order and have no index, so ORDER BY has a real sort to do.
            r.setDate(QStringLiteral("DateLastAccess"), base.addSecs(qint64(rng() % (2u * 365 * 24 * 3600))));
            if (!layer.insertRecord(QStringLiteral("tblSnippets"), r))
                qFatal("insert: %s", qPrintable(layer.errorMessage()));
        }
        layer.commit();
    }
};

Fixture &fixture()
{
    // Built at the first call, which main makes before it starts the benchmarks, so no timing
    // includes the filling.
    static Fixture f;
    return f;
}

QVariantList paramsFor(const QString &sql)
{
    // An int, which runBare recognises by its type and binds as an integer.
    if (sql == kOneCategory)
        return {17};
    if (sql == kSearch) {
        const QString pattern = QLatin1Char('%') + kRareWord + QLatin1Char('%');
        return {pattern, pattern, pattern};
    }
    return {};
}

// Both sides must find exactly the rows the fill put there, or their times mean nothing.
int expectedRows(const QString &sql)
{
    if (sql == kOneCategory)
        return fixture().inCategory17;
    if (sql == kSearch)
        return fixture().matches;
    return kSnippets;
}

void checkRows(benchmark::State &state, const QString &sql, int rows)
{
    if (rows != expectedRows(sql))
        state.SkipWithError(QStringLiteral("%1 rows instead of %2").arg(rows).arg(expectedRows(sql)).toStdString().c_str());
}

// What the list needs of each row, through the layer: fields read by name.
void runLayer(benchmark::State &state, const QString &sql)
{
    Fixture &f = fixture();
    const QVariantList params = paramsFor(sql);
    for (auto _ : state) {
        // The select is repeated in each iteration, so its cost is timed along with the reading,
        // as prepare and bind are in runBare.
        auto rs = f.layer.select(sql, params);
        if (!rs) {
            state.SkipWithError("select failed");
            return;
        }
        // Adding up the lengths and handing the sum to DoNotOptimize keeps the compiler from
        // dropping the reads.
        qint64 sum = 0;
        for (; !rs->eof(); rs->moveNext()) {
            sum += rs->field(QStringLiteral("SnipID")).stringValue().size();
            sum += rs->field(QStringLiteral("Name")).stringValue().size();
            sum += rs->field(QStringLiteral("Syntax")).stringValue().size();
        }
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = rs->recordCount();
        checkRows(state, sql, rs->recordCount());
    }
}

// The same, straight on the SQLCipher API.
void runBare(benchmark::State &state, const QString &sql)
{
    Fixture &f = fixture();
    const QVariantList params = paramsFor(sql);
    const QByteArray utf8 = sql.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(f.bare, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        // SQLite numbers parameters from 1, the list from 0.
        for (int i = 0; i < params.size(); ++i) {
            if (params[i].typeId() == QMetaType::Int) {
                sqlite3_bind_int64(stmt, i + 1, params[i].toInt());
            } else {
                const QByteArray text = params[i].toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone by the
                // time the statement is stepped.
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        qint64 sum = 0;
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The number is turned into a string because runLayer also reads it as one; both sides
            // then pay for a conversion.
            sum += QString::number(sqlite3_column_int64(stmt, 0)).size();
            for (int c = 1; c <= 2; ++c) {
                // The text is fetched before its byte count, so that the count is that of the
                // UTF-8 form. The pointer holds only until the next step, and fromUtf8 copies from
                // it before then.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                sum += QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)).size();
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = rows;
        checkRows(state, sql, rows);
    }
}

// Keeps each benchmark's median time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by function and statement, such as "runLayer/search", the form in which main looks the
    // medians up. The values are milliseconds because KOLVANE_BENCH sets that unit.
    std::map<std::string, double> millis;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The base class still prints the usual table; the loop only picks values out of it.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            // "runLayer/search/min_time:2.000" -> "runLayer/search"
            std::string name = run.benchmark_name();
            // For "runLayer/search/min_time:2.000" the first slash is at 8 and the search from 9
            // finds the second at 15, so 15 characters are kept. With no second slash the whole
            // name stays.
            const auto second = name.find('/', name.find('/') + 1);
            millis[name.substr(0, second)] = run.GetAdjustedRealTime();
        }
    }
};

} // namespace

// Medians of repetitions, interleaved at random (see main), so a busy machine weighs on
// both sides alike.
#define KOLVANE_BENCH(fn, name, sql) \
    BENCHMARK_CAPTURE(fn, name, sql)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9)->ReportAggregatesOnly(true)
// The function and case names given here make up the keys main builds for its closing table, so a
// renamed or added case must be changed there too.
KOLVANE_BENCH(runLayer, allCategories, kAllCategories);
KOLVANE_BENCH(runBare, allCategories, kAllCategories);
KOLVANE_BENCH(runLayer, oneCategory, kOneCategory);
KOLVANE_BENCH(runBare, oneCategory, kOneCategory);
KOLVANE_BENCH(runLayer, search, kSearch);
KOLVANE_BENCH(runBare, search, kSearch);

int main(int argc, char **argv)
{
    // Interleaving is on unless the command line says otherwise (later flags win).
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = int(args.size());
    argv = args.data();
    // Initialize takes the flags it knows out of argv and lowers argc; what remains is reported as
    // unrecognized, and the program ends before the costly filling.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("Building %d snippets in %d categories...\n", kSnippets, kCategories);
    std::printf("Search word in %d snippets.\n", fixture().matches);
    RatioReporter reporter;
    const int status = bench::runBenchmarks(&reporter);
    std::printf("\n%-16s %12s %12s %8s\n", "statement", "layer (ms)", "bare (ms)", "ratio");
    for (const char *name : {"allCategories", "oneCategory", "search"}) {
        const auto layer = reporter.millis.find(std::string("runLayer/") + name);
        const auto bare = reporter.millis.find(std::string("runBare/") + name);
        // A filter on the command line can leave out one side, and without both medians there is
        // no ratio to print.
        if (layer == reporter.millis.end() || bare == reporter.millis.end())
            continue;
        // A ratio above 1 means the layer is slower: 120 ms against 100 ms prints 1.200.
        std::printf("%-16s %12.2f %12.2f %8.3f\n", name, layer->second, bare->second, layer->second / bare->second);
    }
    benchmark::Shutdown();
    return status;
}
