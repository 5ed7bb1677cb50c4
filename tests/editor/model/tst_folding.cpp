#include "tests/support/FoldRules.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/MessageReceiver.h"
#include "framework/CooperativeThread.h"

#include <QRandomGenerator>
#include <QtTest>

#include <chrono>
#include <map>

namespace {

// Keeps the line-count messages (code 1) as "1(Count)".
struct CountRecorder : MessageReceiver {
    QStringList log;
    void receiveMessage(const std::shared_ptr<Message> &msg) override
    {
        if (msg->Info(1).toInteger() == 1)
            log << QStringLiteral("1(%1)").arg(msg->Info(2).toInteger());
    }
};

// A table of lines "ab" (each 3 characters with its LF, so line i starts at 3 * i) whose
// block marks are given as a string, one character a line: S start, E end, B both, . none.
struct Folding {
    std::shared_ptr<GapBuffer> buffer = std::make_shared<GapBuffer>();
    LineManager table{buffer, 4};
    CountRecorder recorder;

    explicit Folding(const QString &marks)
    {
        MessageCenter::registerForMessage(&recorder, fw::Variant(&table));
        std::u32string text;
        for (qsizetype i = 0; i < marks.size(); ++i)
            text += i + 1 < marks.size() ? U"ab\n" : U"ab";
        buffer->setText(text);
        table.setText(buffer->Length());
        setMarks(marks);
        recorder.log.clear();
    }
    ~Folding() { MessageCenter::unregisterForMessage(&recorder, fw::Variant(&table)); }

    void setMarks(const QString &marks)
    {
        for (int i = 0; i < table.Count(); ++i) {
            const QChar m = marks.at(i);
            table.getLine(i)->isBlockStart = m == u'S' || m == u'B';
            table.getLine(i)->isBlockEnd = m == u'E' || m == u'B';
        }
    }
    void edit(int offset, int length, const std::u32string &text)
    {
        buffer->replace(offset, length, text);
        table.replace(offset, length, text);
    }
};

// One character a line: F folded and shown, f folded and hidden, . shown, - hidden.
QString shown(const LineManager &table)
{
    QString out;
    for (int i = 0; i < table.Count(); ++i) {
        const auto l = table.getLine(i);
        out += l->folded ? (l->visible ? u'F' : u'f') : (l->visible ? u'.' : u'-');
    }
    return out;
}

// The hidden-line count, both row mappings and the visible neighbours, against a plain count
// over the visible flags. Empty when all agree, else the first difference.
QString checkRows(const LineManager &table)
{
    std::vector<int> rows; // row -> line
    std::vector<int> rowOf; // line -> row (of the nearest visible line above for hidden ones)
    for (int i = 0; i < table.Count(); ++i) {
        if (table.getLine(i)->visible)
            rows.push_back(i);
        rowOf.push_back(int(rows.size()) - 1);
    }
    const int hidden = table.Count() - int(rows.size());
    if (table.invisibleLines() != hidden)
        return QStringLiteral("invisibleLines %1, expected %2").arg(table.invisibleLines()).arg(hidden);
    for (int row = 0; row < int(rows.size()) + 2; ++row) {
        // Past the last visible line: Count - 1, or the row itself while nothing is hidden.
        const int expected = row < int(rows.size()) ? rows[row] : hidden == 0 ? row : table.Count() - 1;
        if (table.getNumberOfLinesNeededToView(row) != expected)
            return QStringLiteral("getNumberOfLinesNeededToView(%1) = %2, expected %3")
                .arg(row).arg(table.getNumberOfLinesNeededToView(row)).arg(expected);
    }
    for (int line = 0; line < table.Count(); ++line) {
        if (table.getNumberOfVisibleLinesUpToLine(line) != rowOf[line])
            return QStringLiteral("getNumberOfVisibleLinesUpToLine(%1) = %2, expected %3")
                .arg(line).arg(table.getNumberOfVisibleLinesUpToLine(line)).arg(rowOf[line]);
        int previous = line;
        while (previous >= 0 && !table.getLine(previous)->visible)
            --previous;
        int next = line;
        while (next < table.Count() && !table.getLine(next)->visible)
            ++next;
        if (next == table.Count())
            next = previous;
        if (table.previousVisibleLine(line) != previous || table.nextVisibleLine(line) != next)
            return QStringLiteral("visible neighbours of %1: %2 and %3, expected %4 and %5")
                .arg(line).arg(table.previousVisibleLine(line)).arg(table.nextVisibleLine(line))
                .arg(previous).arg(next);
    }
    return {};
}

// The rules of folding (see FoldRules.h), with the table's shape when one is broken.
QString checkFolds(const LineManager &table)
{
    const QString breach = testsupport::foldRuleBreach(table);
    return breach.isEmpty() ? breach : breach + QStringLiteral(" in ") + shown(table);
}

// A block structure made by construction, so the matching of its marks is known: blocks
// nest, siblings may share a line (the end of one is the start of the next), and an
// unmatched end may open the text and an unmatched start close it.
struct Structure {
    QString marks;
    std::map<int, int> endOf;   // start line -> end line
    std::map<int, int> startOf; // end line -> start line

    void sequence(QRandomGenerator &rng, int depth)
    {
        bool afterBlock = false;
        const int items = int(rng.bounded(4));
        for (int k = 0; k < items; ++k) {
            if (depth < 4 && rng.bounded(10) < 5) {
                int start;
                if (afterBlock && rng.bounded(3) == 0) {
                    start = int(marks.size()) - 1;
                    marks[start] = u'B';
                } else {
                    start = int(marks.size());
                    marks += u'S';
                }
                sequence(rng, depth + 1);
                const int end = int(marks.size());
                marks += u'E';
                endOf[start] = end;
                startOf[end] = start;
                afterBlock = true;
            } else {
                marks += u'.';
                afterBlock = false;
            }
        }
    }

    static Structure random(QRandomGenerator &rng)
    {
        Structure s;
        if (rng.bounded(4) == 0)
            s.marks += u'E';
        s.sequence(rng, 0);
        if (rng.bounded(4) == 0)
            s.marks += u'S';
        if (s.marks.isEmpty())
            s.marks += u'.';
        return s;
    }

    // The innermost block around line (start < line < end); -1 when none.
    int enclosing(int line) const
    {
        int best = -1;
        for (const auto &[s, e] : endOf) {
            if (s < line && line < e && s > best)
                best = s;
        }
        return best;
    }
};

// Folding state kept the plain way: flags per line, each operation recomputed from the known
// blocks of a Structure.
struct Model {
    Structure blocks;
    std::vector<bool> folded, visible;

    explicit Model(const Structure &s)
        : blocks(s), folded(std::size_t(s.marks.size()), false), visible(std::size_t(s.marks.size()), true)
    {
    }
    int count() const { return int(folded.size()); }

    // A folded block nested in the block s .. e covers line i.
    bool coveredInside(int s, int e, int i) const
    {
        for (const auto &[fs, fe] : blocks.endOf) {
            if (s < fs && fs < i && i <= fe && fe <= e && folded[std::size_t(fs)])
                return true;
        }
        return false;
    }
    int toggle(int line)
    {
        const QChar m = blocks.marks.at(line);
        int start;
        if (m == u'S' || m == u'B') {
            if (!blocks.endOf.count(line)) {
                blocks.marks[line] = m == u'B' ? u'E' : u'.';
                return -1;
            }
            start = line;
        } else if (m == u'E') {
            if (!blocks.startOf.count(line)) {
                blocks.marks[line] = u'.';
                return -1;
            }
            start = blocks.startOf.at(line);
        } else {
            return -1;
        }
        const int end = blocks.endOf.at(start);
        folded[std::size_t(start)] = !folded[std::size_t(start)];
        for (int i = start + 1; i <= end; ++i)
            visible[std::size_t(i)] = !folded[std::size_t(start)] && !coveredInside(start, end, i);
        return start;
    }
    void reveal(int line)
    {
        for (int n = line; n >= 0; --n) {
            if (folded[std::size_t(n)])
                toggle(n);
            if (visible[std::size_t(n)])
                return;
        }
    }
    // A plain line put before line k, as typing a line end at its start does.
    void insertPlainLine(int k)
    {
        Structure moved;
        const auto shift = [k](int i) { return i >= k ? i + 1 : i; };
        for (const auto &[s, e] : blocks.endOf) {
            moved.endOf[shift(s)] = shift(e);
            moved.startOf[shift(e)] = shift(s);
        }
        moved.marks = blocks.marks;
        moved.marks.insert(k, u'.');
        blocks = moved;
        folded.insert(folded.begin() + k, false);
        visible.insert(visible.begin() + k, true);
    }
};

// Folds the block of line 0 on a cooperative thread, after spending its first time slice.
struct FoldingThread : fw::CooperativeThread {
    LineManager *table = nullptr;
    int result = -2;
    ~FoldingThread() override { Kill(); }

protected:
    void Event_Run() override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
        while (std::chrono::steady_clock::now() < end) {
        }
        result = table->toggleLineFolding(0);
    }
};

} // namespace

class TestFolding : public QObject {
    Q_OBJECT
private slots:
    void aBlockFoldsAndUnfolds()
    {
        Folding f(QStringLiteral("S.E."));
        QCOMPARE(f.table.invisibleLines(), 0);
        QCOMPARE(f.table.getNumberOfLinesNeededToView(2), 2);

        QCOMPARE(f.table.toggleLineFolding(0), 0);
        QCOMPARE(shown(f.table), QStringLiteral("F--."));
        QCOMPARE(f.table.invisibleLines(), 2);
        QCOMPARE(f.recorder.log, QStringList{QStringLiteral("1(4)")});
        QCOMPARE(f.table.getNumberOfLinesNeededToView(0), 0);
        QCOMPARE(f.table.getNumberOfLinesNeededToView(1), 3);
        QCOMPARE(f.table.getNumberOfLinesNeededToView(5), 3); // past the last visible line
        QCOMPARE(f.table.getNumberOfVisibleLinesUpToLine(2), 0);
        QCOMPARE(f.table.getNumberOfVisibleLinesUpToLine(3), 1);
        QCOMPARE(f.table.nextVisibleLine(1), 3);
        QCOMPARE(f.table.previousVisibleLine(2), 0);
        QCOMPARE(f.table.previousVisibleLine(-1), -1);
        QCOMPARE(f.table.toggleLineFolding(1), -1); // neither start nor end

        // From the end line: the same block opens, and the answers above are not kept.
        QCOMPARE(f.table.toggleLineFolding(2), 0);
        QCOMPARE(shown(f.table), QStringLiteral("...."));
        QCOMPARE(f.recorder.log, QStringList({QStringLiteral("1(4)"), QStringLiteral("1(4)")}));
        QCOMPARE(f.table.invisibleLines(), 0);
        QCOMPARE(f.table.getNumberOfLinesNeededToView(1), 1);
        QCOMPARE(f.table.getNumberOfVisibleLinesUpToLine(3), 3);

        // Fold again with the memos filled, then check every mapping against a plain count.
        QCOMPARE(f.table.toggleLineFolding(0), 0);
        QCOMPARE(checkRows(f.table), QString());
    }

    void blockMatching_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("anyLine");
        QTest::addColumn<int>("expected");
        QTest::newRow("outer start") << "SS.EE" << true << 0 << false << 4;
        QTest::newRow("inner start") << "SS.EE" << true << 1 << false << 3;
        QTest::newRow("plain line, start required") << "SS.EE" << true << 2 << false << -1;
        QTest::newRow("plain line, any") << "SS.EE" << true << 2 << true << 3;
        QTest::newRow("end line, any") << "SS.EE" << true << 3 << true << 4;
        QTest::newRow("outer end") << "SS.EE" << false << 4 << false << 0;
        QTest::newRow("inner end") << "SS.EE" << false << 3 << false << 1;
        QTest::newRow("plain line back, end required") << "SS.EE" << false << 2 << false << -1;
        QTest::newRow("plain line back, any") << "SS.EE" << false << 2 << true << 1;
        QTest::newRow("start before a both line") << "S.B.E" << true << 0 << false << 2;
        QTest::newRow("both line opens the next") << "S.B.E" << true << 2 << false << 4;
        QTest::newRow("both line closes the first") << "S.B.E" << false << 2 << false << 0;
        QTest::newRow("last end back to the both line") << "S.B.E" << false << 4 << false << 2;
        QTest::newRow("both line nested") << "SS.B.EE" << true << 0 << false << 6;
        QTest::newRow("no end") << "S.." << true << 0 << false << -1;
        QTest::newRow("outside the table") << "S.E" << true << 3 << true << -1;
        QTest::newRow("negative index") << "S.E" << false << -1 << true << -1;
    }
    void blockMatching()
    {
        QFETCH(QString, marks);
        QFETCH(bool, forward);
        QFETCH(int, line);
        QFETCH(bool, anyLine);
        QFETCH(int, expected);
        Folding f(marks);
        QCOMPARE(forward ? f.table.nextBlockEndLine(line, anyLine) : f.table.previousBlockStartLine(line, anyLine), expected);
    }

    // Toggles in order (negative: unfoldAll; 99: foldAll), then the lines shown.
    void nestedBlocks_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QList<int>>("toggles");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inner, then outer") << "SS.EE" << QList<int>{1, 0} << "Ff---";
        QTest::newRow("outer opened, inner stays folded") << "SS.EE" << QList<int>{1, 0, 0} << ".F--.";
        QTest::newRow("inner opened while hidden") << "SS.EE" << QList<int>{1, 0, 3, 0} << ".....";
        QTest::newRow("fold all, outer first") << "SS.EE" << QList<int>{99} << "Ff---";
        QTest::newRow("unfold all") << "SS.EE" << QList<int>{99, -1} << ".....";
        // A nested line with both marks: the block it opens and the one it closes keep their
        // own folds when the outer block opens.
        QTest::newRow("both line's own block folded") << "SS.B.EE" << QList<int>{3, 0, 0} << "...F--.";
        QTest::newRow("block before a both line folded") << "SS.B.EE" << QList<int>{1, 0, 0} << ".F--...";
        QTest::newRow("both blocks folded") << "SS.B.EE" << QList<int>{1, 3, 0, 0} << ".F-f--.";
    }
    void nestedBlocks()
    {
        QFETCH(QString, marks);
        QFETCH(QList<int>, toggles);
        QFETCH(QString, expected);
        Folding f(marks);
        for (int t : toggles) {
            if (t < 0)
                f.table.unfoldAll();
            else if (t == 99)
                f.table.foldAll();
            else
                QVERIFY(f.table.toggleLineFolding(t) >= 0);
        }
        QCOMPARE(shown(f.table), expected);
        QCOMPARE(checkFolds(f.table), QString());
        QCOMPARE(checkRows(f.table), QString());
    }

    void revealOpensEveryFoldAbove()
    {
        Folding f(QStringLiteral("SS.EE."));
        f.table.foldAll();
        QCOMPARE(f.recorder.log.size(), 2);
        QCOMPARE(shown(f.table), QStringLiteral("Ff---."));
        f.table.revealLine(2);
        QCOMPARE(shown(f.table), QStringLiteral("......"));
        QCOMPARE(f.table.invisibleLines(), 0);

        // A visible line: nothing to do, nothing sent.
        f.recorder.log.clear();
        f.table.revealLine(5);
        QVERIFY(f.recorder.log.isEmpty());
    }

    void unmatchedMarksAreDropped_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<int>("line");
        QTest::newRow("start without an end") << "S.." << 0;
        QTest::newRow("end without a start") << "..E" << 2;
        QTest::newRow("start after the only end") << "E.S" << 2;
    }
    void unmatchedMarksAreDropped()
    {
        QFETCH(QString, marks);
        QFETCH(int, line);
        Folding f(marks);
        QCOMPARE(f.table.toggleLineFolding(line), -1);
        const auto l = f.table.getLine(line);
        QVERIFY(!l->isBlockStart && !l->isBlockEnd);
        QCOMPARE(shown(f.table), QStringLiteral("..."));
        QVERIFY(f.recorder.log.isEmpty());
        QCOMPARE(f.table.toggleLineFolding(7), -1);
    }

    void unfoldAllReportsOnlyAChange()
    {
        Folding f(QStringLiteral("S.E"));
        f.table.unfoldAll();
        QVERIFY(f.recorder.log.isEmpty());
        f.table.toggleLineFolding(0);
        f.recorder.log.clear();
        f.table.unfoldAll();
        QCOMPARE(f.recorder.log, QStringList{QStringLiteral("1(3)")});
        QCOMPARE(shown(f.table), QStringLiteral("..."));
    }

    // Lines added or removed above a fold move the rows: the answers of before the edit must
    // not be kept.
    void rowsFollowEditsAroundAFold_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line added above") << 0 << 0 << "x\n" << "...F--.";
        QTest::newRow("line removed above") << 0 << 3 << "" << ".F--.";
        QTest::newRow("lines pasted below") << 17 << 0 << "\nx\ny" << "..F--...";
    }
    void rowsFollowEditsAroundAFold()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Folding f(QStringLiteral("..S.E."));
        f.table.toggleLineFolding(2);
        QCOMPARE(checkRows(f.table), QString()); // fills the memos
        f.edit(offset, length, text.toStdU32String());
        QCOMPARE(shown(f.table), expected);
        QCOMPARE(checkRows(f.table), QString());
    }

    // An edit that rebuilds lines through the general path while a fold holds or hides them
    // opens the fold first; the table then holds no hidden line without its fold.
    void rebuildingFoldedLinesUnfoldsThem_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QList<int>>("folds");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Lines "ab" + LF; line i starts at 3 * i.
        QTest::newRow("line end at the end of the folded line") << ".S.E." << QList<int>{1} << 5 << 0 << "\n" << "......";
        QTest::newRow("paste at the start of the folded line") << ".S.E." << QList<int>{1} << 3 << 0 << "xy" << ".....";
        QTest::newRow("folded line joined to the one above") << ".S.E." << QList<int>{1} << 1 << 3 << "" << "....";
        QTest::newRow("folded line's delimiter removed") << ".S.E." << QList<int>{1} << 5 << 1 << "" << "....";
        QTest::newRow("folded line removed with part of its body") << ".S.E." << QList<int>{1} << 0 << 6 << "" << "...";
        QTest::newRow("line end inside a hidden line") << ".S.E." << QList<int>{1} << 7 << 0 << "\n" << "......";
        QTest::newRow("hidden lines removed whole") << ".S.E." << QList<int>{1} << 6 << 6 << "" << "...";
        QTest::newRow("line end in a doubly hidden line") << "SS.EE" << QList<int>{1, 0} << 7 << 0 << "\n" << "......";
        QTest::newRow("outer fold kept when a block below it is rebuilt")
            << "S.ES.E" << QList<int>{0, 3} << 11 << 0 << "\n" << "F--....";
    }
    void rebuildingFoldedLinesUnfoldsThem()
    {
        QFETCH(QString, marks);
        QFETCH(QList<int>, folds);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Folding f(marks);
        for (int line : folds)
            QVERIFY(f.table.toggleLineFolding(line) >= 0);
        QCOMPARE(checkRows(f.table), QString());
        f.recorder.log.clear();
        f.edit(offset, length, text.toStdU32String());
        QCOMPARE(shown(f.table), expected);
        QVERIFY(!f.recorder.log.isEmpty());
        QCOMPARE(checkFolds(f.table), QString());
        QCOMPARE(checkRows(f.table), QString());
    }

    // One character typed or deleted changes no line's structure: the fold stays.
    void singleCharactersKeepTheFold_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("typed at the end of the folded line") << 5 << 0 << "x";
        QTest::newRow("typed in a hidden line") << 6 << 0 << "x";
        QTest::newRow("deleted in the folded line") << 3 << 1 << "";
        QTest::newRow("deleted in a hidden line") << 7 << 1 << "";
    }
    void singleCharactersKeepTheFold()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(QString, text);
        Folding f(QStringLiteral(".S.E."));
        f.table.toggleLineFolding(1);
        QCOMPARE(checkRows(f.table), QString());
        f.edit(offset, length, text.toStdU32String());
        QCOMPARE(shown(f.table), QStringLiteral(".F--."));
        QCOMPARE(checkRows(f.table), QString());
    }

    // The main thread removes most of the lines while a toggle on another thread waits at a
    // yield: the toggle ends cleanly and the table keeps the fold rules.
    void anEditAtAYieldOfAToggle()
    {
        const int lines = 100000;
        Folding f(QLatin1Char('S') + QString(lines - 2, u'.') + QLatin1Char('E'));
        FoldingThread thread;
        thread.table = &f.table;
        thread.Priority = 1;
        bool edited = false;
        QEventLoop loop;
        QTimer poll; // a 0 ms timer runs between two slices of the thread
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!edited && f.table.getLine(0)->folded && f.table.getLine(lines - 1)->visible) {
                f.edit(3, f.buffer->Length() - 3, U"");
                edited = true;
            }
            if (thread.State() == fw::CooperativeThread::NotRunning)
                loop.quit();
        });
        poll.start(0);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        thread.Run();
        loop.exec();
        QCOMPARE(thread.State(), fw::CooperativeThread::NotRunning);
        QVERIFY(edited);
        QCOMPARE(thread.result, 0);
        QCOMPARE(f.table.Count(), 2);
        QCOMPARE(checkFolds(f.table), QString());
        QCOMPARE(checkRows(f.table), QString());
    }

    // Random block structures and random folding operations against the plain model; after
    // each step the flags, the answers of the toggles and matchings, and every row mapping
    // must agree.
    void randomFoldingMatchesAPlainModel()
    {
        const quint32 seed = 9107;
        QRandomGenerator rng(seed);
        for (int round = 0; round < 300; ++round) {
            const Structure structure = Structure::random(rng);
            Folding f(structure.marks);
            Model model(structure);
            bool onlyVisibleToggles = true; // toggling a hidden block may show lines under a fold
            for (int step = 0; step < 40; ++step) {
                const int kind = int(rng.bounded(10));
                int line = int(rng.bounded(model.count()));
                if (kind < 4) { // mostly shown lines, as the editor toggles them
                    std::vector<int> shownLines;
                    for (int i = 0; i < model.count(); ++i) {
                        if (model.visible[std::size_t(i)])
                            shownLines.push_back(i);
                    }
                    line = shownLines[rng.bounded(int(shownLines.size()))];
                }
                QString op;
                f.recorder.log.clear();
                if (kind < 5) {
                    op = QStringLiteral("toggle(%1)").arg(line);
                    onlyVisibleToggles = onlyVisibleToggles && model.visible[std::size_t(line)];
                    const int expected = model.toggle(line);
                    const int result = f.table.toggleLineFolding(line);
                    if (result != expected)
                        QFAIL(qPrintable(QStringLiteral("seed %1 round %2 %3: %4, expected %5").arg(seed).arg(round).arg(op).arg(result).arg(expected)));
                    if (f.recorder.log.size() != (result >= 0 ? 1 : 0))
                        QFAIL(qPrintable(QStringLiteral("seed %1 round %2 %3: messages %4").arg(seed).arg(round).arg(op, f.recorder.log.join(u' '))));
                } else if (kind == 5) {
                    op = QStringLiteral("revealLine(%1)").arg(line);
                    model.reveal(line);
                    f.table.revealLine(line);
                } else if (kind == 6) {
                    op = QStringLiteral("foldAll");
                    for (int i = 0; i < model.count(); ++i) {
                        const QChar m = model.blocks.marks.at(i);
                        if ((m == u'S' || m == u'B') && !model.folded[std::size_t(i)])
                            model.toggle(i);
                    }
                    f.table.foldAll();
                } else if (kind == 7) {
                    op = QStringLiteral("unfoldAll");
                    std::fill(model.folded.begin(), model.folded.end(), false);
                    std::fill(model.visible.begin(), model.visible.end(), true);
                    onlyVisibleToggles = true;
                    f.table.unfoldAll();
                } else {
                    // A line end typed at the start of a shown, unfolded line: the rows move.
                    // (Not before an unmatched end, which would then close a block for the
                    // new line.)
                    const bool strayEnd = model.blocks.marks.at(line) == u'E' && !model.blocks.startOf.count(line);
                    if (!model.visible[std::size_t(line)] || model.folded[std::size_t(line)] || strayEnd)
                        continue;
                    op = QStringLiteral("new line at %1").arg(line);
                    model.insertPlainLine(line);
                    f.edit(f.table.getLine(line)->StartOffset(), 0, U"\n");
                    f.setMarks(model.blocks.marks); // the highlighter would mark the new lines
                }

                QString trouble;
                if (f.table.Count() != model.count())
                    trouble = QStringLiteral("Count %1, expected %2").arg(f.table.Count()).arg(model.count());
                for (int i = 0; trouble.isEmpty() && i < model.count(); ++i) {
                    const auto l = f.table.getLine(i);
                    const QChar m = model.blocks.marks.at(i);
                    if (l->folded != model.folded[std::size_t(i)] || l->visible != model.visible[std::size_t(i)]
                        || l->isBlockStart != (m == u'S' || m == u'B') || l->isBlockEnd != (m == u'E' || m == u'B')) {
                        trouble = QStringLiteral("line %1 differs").arg(i);
                        break;
                    }
                    // Matching, against the known blocks.
                    const bool isStart = m == u'S' || m == u'B';
                    const bool isEnd = m == u'E' || m == u'B';
                    const auto &endOf = model.blocks.endOf;
                    const auto &startOf = model.blocks.startOf;
                    const int outer = model.blocks.enclosing(i);
                    const int nextEnd = isStart && endOf.count(i) ? endOf.at(i) : -1;
                    const int previousStart = isEnd && startOf.count(i) ? startOf.at(i) : -1;
                    const int anyEnd = isStart ? nextEnd : outer >= 0 ? endOf.at(outer) : -1;
                    const int anyStart = isEnd && startOf.count(i) ? previousStart : outer;
                    if (f.table.nextBlockEndLine(i, false) != nextEnd || f.table.previousBlockStartLine(i, false) != previousStart
                        || f.table.nextBlockEndLine(i, true) != anyEnd || f.table.previousBlockStartLine(i, true) != anyStart)
                        trouble = QStringLiteral("matching of line %1").arg(i);
                }
                if (trouble.isEmpty())
                    trouble = checkRows(f.table);
                if (trouble.isEmpty() && onlyVisibleToggles)
                    trouble = checkFolds(f.table);
                if (!trouble.isEmpty()) {
                    QString expected;
                    for (int i = 0; i < model.count(); ++i)
                        expected += model.folded[std::size_t(i)] ? (model.visible[std::size_t(i)] ? u'F' : u'f') : (model.visible[std::size_t(i)] ? u'.' : u'-');
                    QFAIL(qPrintable(QStringLiteral("seed %1 round %2 step %3 after %4 on %5: %6\n  table %7\n  model %8")
                                         .arg(seed).arg(round).arg(step).arg(op, model.blocks.marks, trouble, shown(f.table), expected)));
                }
            }
        }
    }

    // Random edits of any kind, anywhere (hidden lines included), mixed with folding of shown
    // blocks: the fold rules, the hidden-line count and the row mappings always hold.
    void randomEditsKeepTheFoldRules()
    {
        const quint32 seed = 2107;
        QRandomGenerator rng(seed);
        const std::u32string alphabet = U"ab\n";
        for (int round = 0; round < 100; ++round) {
            Folding f(Structure::random(rng).marks);
            for (int step = 0; step < 60; ++step) {
                const int kind = int(rng.bounded(10));
                const int line = int(rng.bounded(f.table.Count()));
                const int length = f.buffer->Length();
                const int offset = int(rng.bounded(length + 1));
                QString op;
                if (kind < 3) {
                    op = QStringLiteral("toggle(%1)").arg(line);
                    if (f.table.getLine(line)->visible)
                        f.table.toggleLineFolding(line);
                } else if (kind == 3) {
                    op = QStringLiteral("revealLine(%1)").arg(line);
                    f.table.revealLine(line);
                } else if (kind == 4) {
                    op = QStringLiteral("foldAll");
                    f.table.foldAll();
                } else if (kind == 5) {
                    // Marks come and go as the highlighter sees the lines.
                    op = QStringLiteral("marks of line %1").arg(line);
                    const auto l = f.table.getLine(line);
                    if (!l->folded && l->visible) {
                        l->isBlockStart = rng.bounded(2) == 0;
                        l->isBlockEnd = rng.bounded(2) == 0;
                    }
                } else {
                    const int remove = kind == 6 ? 0 : std::min(length - offset, int(rng.bounded(8)));
                    std::u32string insert;
                    const int n = kind == 9 ? 0 : int(rng.bounded(4));
                    for (int i = 0; i < n; ++i)
                        insert += alphabet[rng.bounded(int(alphabet.size()))];
                    if (remove == 0 && insert.empty())
                        continue;
                    op = QStringLiteral("replace(%1, %2, %3 characters)").arg(offset).arg(remove).arg(insert.size());
                    f.edit(offset, remove, insert);
                }
                QString trouble = checkFolds(f.table);
                if (trouble.isEmpty())
                    trouble = checkRows(f.table);
                if (!trouble.isEmpty())
                    QFAIL(qPrintable(QStringLiteral("seed %1 round %2 step %3 after %4: %5").arg(seed).arg(round).arg(step).arg(op, trouble)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFolding)
#include "tst_folding.moc"
