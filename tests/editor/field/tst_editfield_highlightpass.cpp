// Keys typed while the highlighter's first pass over a long C++ text is under way, on a shown
// control: once the highlighter is idle, every line has the segments, end context and block
// marks that a fresh highlighting of the same text gives. The modifier keys held are faked,
// as the control reads them at handling time. Keys typed into a very long line colour it from
// a resume point near the key, with the same result.

#include "editor/field/CustomEditField.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/DocumentSymbol.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Desktop.h"
#include "framework/Dictionary.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"

#include "../../support/EventLoop.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <new>

// The largest block asked of operator new while watching: a key must not move a cache that
// holds something for every segment of a long line. The sanitizer's runtime brings its own
// operator new, which this one must not stand beside.
std::atomic<bool> watchingAllocations{false};
std::atomic<std::size_t> largestAllocation{0};

#ifdef __SANITIZE_ADDRESS__
constexpr bool kAllocationsWatched = false;
#else
constexpr bool kAllocationsWatched = true;

void *operator new(std::size_t n)
{
    if (watchingAllocations.load(std::memory_order_relaxed)) {
        std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
        while (n > seen && !largestAllocation.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
        }
    }
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

using testsupport::spinUntil;

std::shared_ptr<HighlightDefinition> cppDefinition()
{
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/CPP.lst"))))
        return nullptr;
    return definition;
}

// A shown control that notes the last line its highlighter reported, and lets the test read
// its text model.
class Field : public CustomEditField {
public:
    using CustomEditField::lines;
    using CustomEditField::highLighter;

    int reached = -1;
    int keysHandled = 0;
    // The line watched, and the earliest place any of its highlightings began its walk at.
    int watched = -1;
    int walkedFrom = INT_MAX;

    // Shown at the size of a small editor window, with the focus.
    bool shown()
    {
        setTextFont(QStringLiteral("DejaVu Sans Mono"));
        setTextSize(12);
        resize(500, 300);
        show();
        activateWindow();
        setFocus();
        return QTest::qWaitForWindowExposed(this);
    }

    // One key pressed and released through the event loop: whether it was handled in time.
    bool type(const QString &text, int key = Qt::Key_unknown)
    {
        const int handled = keysHandled;
        post(text, key);
        return spinUntil([&] { return keysHandled > handled; }, 10000);
    }
    void post(const QString &text, int key)
    {
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, {}, text));
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, {}, text));
    }
    // A key posted the moment the highlighter reports this line: it comes after that slice,
    // however fast the pass runs.
    int keyAtLine = -1;
    QString keyText;
    int keyCode = Qt::Key_unknown;

    bool highLighterRunning()
    {
        LineHighlighter *h = highLighter();
        return h && h->State() != fw::CooperativeThread::NotRunning;
    }

    void receiveMessage(const std::shared_ptr<Message> &msg) override
    {
        if (msg && mHighlighterSends(*msg) && msg->Info(1).toInteger() == LineHighlighter::kLineHighlighted) {
            reached = int(msg->Info(2).toInteger());
            if (reached == keyAtLine) {
                keyAtLine = -1;
                post(keyText, keyCode);
            }
            if (reached == watched)
                walkedFrom = std::min(walkedFrom, int(lines()->getLine(watched)->highlightedFrom()));
        }
        CustomEditField::receiveMessage(msg);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        CustomEditField::keyPressEvent(event);
        ++keysHandled;
    }

private:
    bool mHighlighterSends(const Message &msg)
    {
        LineHighlighter *h = highLighter();
        return h && msg.Sender() == fw::Variant(static_cast<fw::Object *>(h));
    }
};

// Reads a line's segments, which are its own.
struct Words : TextLine {
    static const TextSegments &of(const TextLine &line) { return line.*(&Words::words); }
};

QString stateOf(const TextLine &line)
{
    QString out;
    const TextSegments &w = Words::of(line);
    for (int32_t k = 0; k < w.size(); ++k)
        out += QStringLiteral("%1+%2:%3:%4 ").arg(w.Offset(k)).arg(w.Length(k)).arg(w.Type(k)).arg(w.TextColor(k), 0, 16);
    out += QStringLiteral("| %1 %2%3 |")
               .arg(line.Context ? QString::fromStdU32String(line.Context->Name) : QStringLiteral("-"))
               .arg(int(line.isBlockStart))
               .arg(int(line.isBlockEnd));
    // The symbols, in the order the dictionary keeps them.
    if (line.LineSymbols)
        for (const auto &entry : *line.LineSymbols)
            if (const auto *symbol = entry.value.toObject<DocumentSymbol>())
                out += QStringLiteral(" %1@%2:%3").arg(QString::fromStdU32String(symbol->Name)).arg(symbol->Offset)
                           .arg(QString::fromStdU32String(symbol->Type));
    return out;
}

// The first line whose highlighting differs from a fresh one of the same text; empty when
// none does.
QString differenceFromFresh(Field &field)
{
    const std::shared_ptr<HighlightDefinition> definition = field.SyntaxDefinition();
    auto buffer = std::make_shared<GapBuffer>();
    buffer->setText(field.Text());
    LineManager fresh(buffer, 4);
    fresh.setText(buffer->Length());
    const LineManager &have = *field.lines();
    if (fresh.Count() != have.Count())
        return QStringLiteral("%1 lines, fresh %2").arg(have.Count()).arg(fresh.Count());
    std::shared_ptr<HighlightContext> open;
    for (int i = 0; i < fresh.Count(); ++i) {
        const auto line = fresh.getLine(i);
        line->Highlight(definition.get(), *buffer, open, 0);
        open = line->Context;
        const QString want = stateOf(*line);
        const QString got = stateOf(*have.getLine(i));
        if (want != got)
            return QStringLiteral("line %1 of %2 \"%3\"\n  have  %4\n  fresh %5")
                .arg(i).arg(fresh.Count())
                .arg(QString::fromStdU32String(buffer->getText(line->StartOffset(), line->Length())), got, want);
    }
    return {};
}

// 20,001 lines of C++ with comments over lines, strings and blocks, CR LF, letters beyond ASCII.
std::u32string longCpp()
{
    std::u32string text;
    for (int i = 0; i < 4000; ++i) {
        const std::u32string n = QString::number(i).toStdU32String();
        text += U"int f" + n + U"(int a) {\r\n"
                U"    /* Kommentar \u00fcber\r\n"
                U"       zwei Zeilen */\r\n"
                U"    return a + 1; // \u00e4\u00f6\u00fc \"x\"\r\n"
                U"}\r\n";
    }
    // The last line has text: a pass that misses it leaves it uncoloured.
    return text + U"int ende = 0; /* \u00fc */";
}

// A user's definition as its file holds it; null when it does not load.
std::shared_ptr<HighlightDefinition> definitionFrom(const QString &xml)
{
    auto definition = std::make_shared<HighlightDefinition>();
    return definition->LoadFromXml(xml) ? definition : nullptr;
}

// A user's definition: a name is a call only when "(" follows (a look-ahead past the name),
// comments over lines, strings.
std::shared_ptr<HighlightDefinition> ownDefinition()
{
    return definitionFrom(QStringLiteral(
        "<highlightDefinition version=\"1.2\"><name>Eigene</name>"
        "<contexts defaultColor=\"#000000\" caseSensitive=\"yes\">"
        "<highlightContext name=\"Call\" highlightColor=\"#0000FF\"><entryRegEx>\\w+(?=[ \\t]*\\()</entryRegEx>"
        "</highlightContext>"
        "<highlightContext name=\"Comment\" highlightColor=\"#008000\"><startRegEx>/\\*</startRegEx>"
        "<endRegEx>\\*/</endRegEx></highlightContext>"
        "<highlightContext name=\"String\" highlightColor=\"#FF0000\"><startRegEx>\"</startRegEx>"
        "<endRegEx>\"</endRegEx></highlightContext>"
        "</contexts></highlightDefinition>"));
}

// A user's definition whose block markers read on to the line's end: a block starts where a
// "{" is left open, and ends where the line ends in "}"; words, and "#" comments to the line's
// end.
std::shared_ptr<HighlightDefinition> markerDefinition()
{
    return definitionFrom(QStringLiteral(
        "<highlightDefinition version=\"1.2\"><name>Bl\u00f6cke</name>"
        "<blockStartMarker indent=\"1\">\\{[^}]*$</blockStartMarker>"
        "<blockEndMarker>\\}\\s*$</blockEndMarker>"
        "<contexts defaultColor=\"#000000\" caseSensitive=\"yes\">"
        "<highlightContext name=\"Comment\" highlightColor=\"#008000\"><entryRegEx>#[^\\r\\n]*</entryRegEx>"
        "</highlightContext>"
        "<highlightContext name=\"Word\" highlightColor=\"#0000FF\"><entryRegEx>\\w+</entryRegEx>"
        "</highlightContext>"
        "</contexts></highlightDefinition>"));
}

// One line of some 60,000 characters of code (tabs, letters beyond ASCII, strings, now and
// then a struct), CR LF, then a short line.
std::u32string longLine()
{
    std::u32string line;
    for (int i = 0; line.size() < 60000; ++i) {
        const std::u32string n = QString::number(i).toStdU32String();
        line += U"\tx" + n + U" = f" + n + U"(y, \"gr\u00fc\u00df " + n + U"\") + 0x1F; \u00e4\u00f6 ";
        if (i % 40 == 0) // a symbol of the C++ definition now and then
            line += U"struct S" + n + U" : B {}; ";
    }
    return line + U"ende\r\nint z = 1;";
}

} // namespace

class TestEditFieldHighlightPass : public QObject {
    Q_OBJECT

    std::unique_ptr<fw::FakeDesktop> desktop;
    std::unique_ptr<fw::FakeSystemSettings> system;

private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
        desktop = std::make_unique<fw::FakeDesktop>();
        desktop->tickCount = 5000;
        system = std::make_unique<fw::FakeSystemSettings>();
    }
    void cleanup()
    {
        system.reset();
        desktop.reset();
    }

    // One key handled while the first pass runs, well past the lines it changes; the caret or
    // selection is placed before the pass starts.
    void keyDuringTheFirstPass_data()
    {
        QTest::addColumn<int>("line");   // where the caret goes
        QTest::addColumn<int>("column"); // -1: the line's end (before its CR LF)
        QTest::addColumn<int>("selectedLines");
        QTest::addColumn<int>("key");
        QTest::newRow("Return near the top") << 3 << 4 << 0 << int(Qt::Key_Return);
        QTest::newRow("first 10 lines cut") << 0 << 0 << 10 << int(Qt::Key_Delete);
        QTest::newRow("Return inside an opened comment") << 1 << -1 << 0 << int(Qt::Key_Return);
    }
    void keyDuringTheFirstPass()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(int, selectedLines);
        QFETCH(int, key);
        Field field;
        QVERIFY(field.shown());
        const std::u32string text = longCpp();
        field.setText(text);
        QCOMPARE(field.LineCount(), 20001);
        const int32_t start = field.CharPosAtLineNum(line);
        if (selectedLines > 0) {
            field.setSelStart(start);
            field.setSelLength(field.CharPosAtLineNum(line + selectedLines) - start);
        } else {
            const int32_t end = field.CharPosAtLineNum(line + 1) - 2;
            field.setSelStart(column < 0 ? end : start + column);
        }
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        // The key comes while the pass is under way, some lines past the top.
        field.keyText = key == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\x7f");
        field.keyCode = key;
        field.keyAtLine = 200;
        field.setSyntaxDefinition(cppDefinition());
        QVERIFY(field.SyntaxDefinition());
        QVERIFY(spinUntil([&] { return field.keysHandled > 0; }, 20000));
        QVERIFY2(complete.count() == 0, "the pass ended before the key was handled");
        QVERIFY(field.Text() != text);

        QVERIFY(spinUntil([&] { return complete.count() > 0 && !field.highLighterRunning(); }, 60000));
        QCOMPARE(differenceFromFresh(field), QString());
    }

    // Keys typed into a long line, one by one through the event loop, with the highlighter
    // done before the first: the line comes out as a fresh highlighting gives it, and no
    // highlighting of it walked from before the key's place less some resume points.
    void keysInALongLine_data()
    {
        QTest::addColumn<bool>("own");      // the user's definition, else the bundled C++ one
        QTest::addColumn<double>("where");  // the caret's place in the long line, as a fraction
        QTest::addColumn<bool>("atPoint");  // ... moved to the resume point before it
        QTest::addColumn<QString>("keys");
        QTest::newRow("C++, at the end") << false << 1.0 << false << QStringLiteral("g(1);\t\u00fc");
        QTest::newRow("C++, in the middle") << false << 0.5 << false << QStringLiteral("a+b ");
        QTest::newRow("C++, a comment opened in the middle") << false << 0.5 << false << QStringLiteral("/*");
        QTest::newRow("C++, typed into a comment over the whole line") << false << 0.5 << true << QStringLiteral("x\u00fc\t");
        QTest::newRow("own, a name made a call at the end") << true << 1.0 << false << QStringLiteral(" (");
        QTest::newRow("own, a comment opened at the end") << true << 1.0 << false << QStringLiteral("/* \u00fc");
        QTest::newRow("own, a comment opened in the middle") << true << 0.5 << false << QStringLiteral("/*");
        QTest::newRow("own, a string opened in the middle") << true << 0.5 << false << QStringLiteral("\"");
        // The match before the point looked past it for the "(" that makes it a call.
        QTest::newRow("own, a call undone at a resume point") << true << 0.5 << true << QStringLiteral(";");
        QTest::newRow("own, a call undone at the last resume point") << true << 1.0 << true << QStringLiteral(";");
    }
    void keysInALongLine()
    {
        QFETCH(bool, own);
        QFETCH(double, where);
        QFETCH(bool, atPoint);
        QFETCH(QString, keys);
        Field field;
        QVERIFY(field.shown());
        std::u32string text = longLine();
        if (!own && atPoint)
            text = U"// " + text; // one comment over the whole line
        field.setText(text);
        QCOMPARE(field.LineCount(), 2);
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        field.setSyntaxDefinition(own ? ownDefinition() : cppDefinition());
        QVERIFY(field.SyntaxDefinition());
        QVERIFY(spinUntil([&] { return complete.count() > 0 && !field.highLighterRunning(); }, 60000));
        const int32_t length = field.lines()->getLine(0)->Length() - 2;
        QVERIFY(length > 4 * TextLine::kResumeFrom);
        int32_t caret = int32_t(where * length);
        if (atPoint) {
            const LineResume *resume = field.lines()->getLine(0)->resumePoints();
            QVERIFY(resume && !resume->points.empty());
            int32_t before = -1;
            for (const LineResumePoint &p : resume->points)
                if (p.from <= caret)
                    before = p.from;
            QVERIFY(before > 0);
            caret = before;
        }
        field.setSelStart(caret);
        field.watched = 0;

        for (const QChar c : keys)
            QVERIFY(field.type(QString(c)));
        QVERIFY(spinUntil([&] { return !field.highLighterRunning(); }, 60000));
        QCOMPARE(field.Text().substr(size_t(caret), size_t(keys.size())), keys.toStdU32String());
        QCOMPARE(differenceFromFresh(field), QString());
        // From a point before the key, not more than a few resume points before it.
        QVERIFY2(field.walkedFrom > caret - 8 * TextLine::kResumeEvery && field.walkedFrom <= caret,
                 qPrintable(QStringLiteral("walked from %1 for a key at %2").arg(field.walkedFrom).arg(caret)));
    }

    // Keys at the end of a long line, each waited out: the line is coloured once per key (the
    // editor's own call; the pass leaves the current line alone), its symbol scan is taken up
    // near the key, and colours, marks and symbols are those of a fresh highlighting.
    void keysAtTheEndOfALongLineColourItOnce()
    {
        Field field;
        QVERIFY(field.shown());
        field.setText(longLine());
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        field.setSyntaxDefinition(cppDefinition());
        QVERIFY(field.SyntaxDefinition());
        QVERIFY(spinUntil([&] { return complete.count() > 0 && !field.highLighterRunning(); }, 60000));
        const std::shared_ptr<TextLine> line = field.lines()->getLine(0);
        const int32_t end = line->Length() - 2;
        QVERIFY(line->LineSymbols && line->LineSymbols->count() > 10);
        field.setSelStart(end);

        const QString keys = QStringLiteral("\u00fc{ struct Zx : B {");
        for (int i = 0; i < keys.size(); ++i) {
            const int before = field.lines()->getLine(0)->highlightCount();
            QVERIFY(field.type(keys.mid(i, 1)));
            QVERIFY(spinUntil([&] { return !field.highLighterRunning(); }, 60000));
            const std::shared_ptr<TextLine> now = field.lines()->getLine(0);
            QCOMPARE(now->highlightCount() - before, 1);
            const SymbolScanResume *scan = now->symbolResume();
            QVERIFY(scan);
            QVERIFY2(scan->resumedFrom > end - 8 * TextLine::kResumeEvery,
                     qPrintable(QStringLiteral("scanned from %1 for a key at %2").arg(scan->resumedFrom).arg(end + i)));
        }
        QCOMPARE(field.Text().substr(size_t(end), size_t(keys.size())), keys.toStdU32String());
        // The struct typed last is a symbol of the line.
        const std::shared_ptr<TextLine> last = field.lines()->getLine(0);
        QVERIFY(last->LineSymbols && last->LineSymbols->hasKey(fw::Variant(std::u32string(U"Zx"))));
        QCOMPARE(differenceFromFresh(field), QString());
    }

    // The first key at the end of a long line after its colouring and first paint moves no
    // cache of the whole line: the room that keys need was set aside with it, the widths'
    // cache included (it is made at the first paint, for every segment).
    void firstKeyAtALongLineEndMovesNoWholeCache()
    {
        if (!kAllocationsWatched)
            QSKIP("allocations are watched in the plain build only");
        Field field;
        QVERIFY(field.shown());
        std::u32string text;
        for (int i = 0; i < 4; ++i)
            text += longLine().substr(0, 60000);
        field.setText(text + U"\r\nint z = 1;");
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        field.setSyntaxDefinition(cppDefinition());
        QVERIFY(field.SyntaxDefinition());
        QVERIFY(spinUntil([&] { return complete.count() > 0 && !field.highLighterRunning(); }, 60000));
        field.setSelStart(int32_t(text.size()));
        field.repaint();
        QVERIFY(spinUntil([&] { return !field.highLighterRunning(); }, 60000));
        const int32_t segments = field.lines()->getLine(0)->segments().size();
        QVERIFY(segments > 50000);

        largestAllocation = 0;
        watchingAllocations = true;
        const bool typed = field.type(QStringLiteral("\u00fc"));
        field.repaint();
        const bool done = spinUntil([&] { return !field.highLighterRunning(); }, 60000);
        watchingAllocations = false;
        QVERIFY(typed && done);
        QCOMPARE(field.Text().substr(text.size(), 1), std::u32string(U"\u00fc"));
        // A byte per segment is far less than any such cache holds.
        QVERIFY2(largestAllocation < std::size_t(segments),
                 qPrintable(QStringLiteral("%1 bytes at once, %2 segments").arg(largestAllocation.load()).arg(segments)));
    }

    // Keys at the end of a long line (CR LF, letters beyond ASCII) under a user's definition
    // whose block markers look at the whole line: each key takes both marker questions up near
    // it, and the marks follow the keys as the questions asked of the whole line, and a fresh
    // highlighting, give them. Once the line ends in a "#" comment, every key is inside it.
    void blockMarkersOfALongLineAreTakenUpNearTheKey()
    {
        Field field;
        QVERIFY(field.shown());
        std::u32string text;
        for (int i = 0; text.size() < 40000; ++i)
            text += U"gr\u00fc\u00dfe { f" + QString::number(i).toStdU32String() + U"(x); } \u00e4 ";
        field.setText(text + U"\r\nzwei {");
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        const std::shared_ptr<HighlightDefinition> definition = markerDefinition();
        QVERIFY(definition);
        field.setSyntaxDefinition(definition);
        QVERIFY(spinUntil([&] { return complete.count() > 0 && !field.highLighterRunning(); }, 60000));
        const int32_t end = int32_t(text.size());
        field.setSelStart(end);

        const QString keys = QStringLiteral("{\u00f6 x}  {}#{ \u00fc}");
        QString marks;
        for (int i = 0; i < keys.size(); ++i) {
            QVERIFY(field.type(keys.mid(i, 1)));
            QVERIFY(spinUntil([&] { return !field.highLighterRunning(); }, 60000));
            const std::shared_ptr<TextLine> line = field.lines()->getLine(0);
            const std::u32string now = field.Text().substr(0, size_t(line->Length()));
            QCOMPARE(line->isBlockStart, definition->IsBlockStart(now) != 0);
            QCOMPARE(line->isBlockEnd, definition->IsBlockEnd(now));
            marks += QStringLiteral("%1%2 ").arg(int(line->isBlockStart)).arg(int(line->isBlockEnd));
            const BlockMarkerResume *resume = line->markerResume();
            QVERIFY(resume);
            for (const MarkerScan *scan : {&resume->start, &resume->end})
                QVERIFY2(scan->resumedFrom > end - 4 * TextLine::kResumeEvery,
                         qPrintable(QStringLiteral("asked from %1 for a key at %2").arg(scan->resumedFrom).arg(end + i)));
        }
        QCOMPARE(marks, QStringLiteral("10 10 10 10 01 01 01 10 01 00 10 10 10 01 "));
        QCOMPARE(field.Text().substr(size_t(end), size_t(keys.size()) + 2), keys.toStdU32String() + U"\r\n");
        QCOMPARE(differenceFromFresh(field), QString());
    }

    // A long line without a definition is split again over many slices of the pass after a
    // key; a key, a paint or a caret move that comes between two slices finds the line's
    // segments whole (or none), never the first few of them, and keys typed meanwhile end up
    // split as a fresh line is.
    void aPlainLineIsNeverMetHalfSplit()
    {
        Field field;
        QVERIFY(field.shown());
        std::u32string line;
        while (line.size() < 1500000)
            line += U"w\u00f6rter\tund ";
        field.setText(line + U"\r\nzwei");
        QVERIFY(spinUntil([&] { return !field.highLighterRunning(); }, 60000));
        field.highLighter()->Priority = 1;

        int typed = 0;
        int turnsMidPass = 0;
        QString half;
        QTimer everyTurn;
        everyTurn.setInterval(0);
        connect(&everyTurn, &QTimer::timeout, &field, [&] {
            const std::shared_ptr<TextLine> first = field.lines()->getLine(0);
            const TextSegments &w = Words::of(*first);
            if (field.highLighterRunning())
                ++turnsMidPass;
            // Whole for the text now, or for the text before some of the keys typed since.
            const int32_t end = w.empty() ? -1 : w.Offset(w.size() - 1) + w.Length(w.size() - 1);
            if (end >= 0 && end < first->Length() - typed && half.isEmpty())
                half = QStringLiteral("%1 segments ending at %2 of %3").arg(w.size()).arg(end).arg(first->Length());
        });
        everyTurn.start();
        // Keys in the middle of the line, each posted while the line is still being split
        // for the last.
        field.setSelStart(700000);
        for (const QString c : {QStringLiteral("\u00e4"), QStringLiteral(" "), QStringLiteral("x")}) {
            ++typed;
            QVERIFY(field.type(c));
        }
        QVERIFY(spinUntil([&] { return !field.highLighterRunning(); }, 60000));
        everyTurn.stop();
        QVERIFY2(half.isEmpty(), qPrintable(half));
        QVERIFY2(turnsMidPass >= 2, "the split took a single slice: nothing to see between two");
        QCOMPARE(field.Text().substr(700000, 3), std::u32string(U"\u00e4 x"));
        QCOMPARE(differenceFromFresh(field), QString());
    }
};

QTEST_MAIN(TestEditFieldHighlightPass)
#include "tst_editfield_highlightpass.moc"
