// The background highlighter against a real line table, buffer and definition, with a small
// editor that does what the editor control does: turns the table's changed lines into dirty
// runs, restarts the highlighter after each edit and logs what the highlighter tells it.
#include "tests/support/EventLoop.h"
#include "tests/support/FoldRules.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/MessageQueue.h"
#include "editor/model/MessageReceiver.h"
#include "editor/model/ModifiedLineRangeManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightContext.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighter.h"
#include "editor/syntax/LineHighlighterOwner.h"
#include "editor/syntax/SymbolsDefinition.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>
#include <memory>

using fw::CooperativeThread;

namespace {

using testsupport::spinFor;

// The highlighter tests wait longer than the default.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    return testsupport::spinUntil(done, timeoutMs);
}

// "/* ... */" across lines; "{" and "}" mark blocks.
std::shared_ptr<HighlightDefinition> cDefinition()
{
    auto comment = std::make_shared<HighlightContext>(false, true);
    comment->Name = U"comment";
    comment->HighlightColor = 0x008000;
    comment->StartRegEx = U"/\\*";
    comment->EndRegEx = U"\\*/";
    auto keywords = std::make_shared<HighlightContext>();
    keywords->Name = U"keyword";
    keywords->HighlightColor = 0x0000FF;
    for (const char32_t *k : {U"int", U"return", U"if", U"while"})
        keywords->addKeyword(k);
    auto definition = std::make_shared<HighlightDefinition>();
    definition->Name = U"C";
    definition->DefaultColor = 0x000001;
    definition->blockStartDef.setValue(QStringLiteral("\\{"), 1);
    definition->blockEndDef.setValue(QStringLiteral("\\}"), 0);
    definition->addContext(comment);
    definition->addContext(keywords);
    return definition;
}

// cDefinition with strings between double quotes that, like the comments, run on over lines
// until closed.
std::shared_ptr<HighlightDefinition> cDefinitionWithStrings()
{
    auto definition = cDefinition();
    auto string = std::make_shared<HighlightContext>(false, true);
    string->Name = U"string";
    string->HighlightColor = 0x800000;
    string->StartRegEx = U"\"";
    string->EndRegEx = U"\"";
    definition->addContext(string);
    return definition;
}

std::shared_ptr<HighlightContext> commentOf(const HighlightDefinition &definition)
{
    for (const auto &c : definition.Contexts())
        if (c->Name == U"comment")
            return c;
    return nullptr;
}

std::u32string numberedLines(int n)
{
    std::u32string text;
    for (int i = 0; i < n; ++i) {
        if (i)
            text += U'\n';
        text += U"line " + QString::number(i).toStdU32String();
    }
    return text;
}

// What the editor control does for its highlighter, and a log of the highlighter's messages:
// "1(5)" for code 1 with line 5, "2", "0", "3(4,9)".
class FakeEditor : public LineHighlighterOwner, public MessageReceiver {
public:
    FakeEditor(const std::u32string &text, std::shared_ptr<HighlightDefinition> def)
        : definition(std::move(def))
    {
        MessageCenter::registerForMessage(this, fw::Variant(lines.get()));
        // A screen range that has handed out its lines: only tests that scroll show lines.
        screen->CurrentIndex();
        buffer->setText(text);
        lines->setText(buffer->Length());
        highLighter();
    }
    ~FakeEditor() override
    {
        MessageCenter::unregisterReceiver(this);
        if (hl)
            hl->Kill();
        hl.reset();
    }

    LineHighlighter &highLighter()
    {
        if (!hl) {
            hl = std::make_unique<LineHighlighter>(this, definition, changed, buffer, lines);
            hl->Priority = 10;
            MessageCenter::registerForMessage(this, fw::Variant(hl.get()));
        }
        return *hl;
    }
    void Highlight()
    {
        if (highLighter().State() == CooperativeThread::NotRunning)
            highLighter().Run();
    }
    // An edit as the control makes it: buffer, line table, then highlighting.
    void edit(int32_t offset, int32_t length, const std::u32string &text)
    {
        buffer->replace(offset, length, text);
        lines->replace(offset, length, text);
        Highlight();
    }
    int32_t lineStart(int i) const { return lines->getLine(i)->StartOffset(); }
    int32_t lineEnd(int i) const
    {
        const auto l = lines->getLine(i);
        return l->StartOffset() + l->Length() - l->delimiterLength;
    }
    bool idle() const { return hl->State() == CooperativeThread::NotRunning; }
    // Runs the loop until the pass has ended and its code 0 arrived.
    bool waitDone() { return spinUntil([&] { return idle() && log.contains(QStringLiteral("0")); }, 60000); }

    std::shared_ptr<ModifiedLineRange> VisibleLineRange() override { return screen; }
    int32_t CaretLine() const override { return caretLine; }
    bool KeepEntireTextIndented() const override { return keepIndented; }
    bool IndentVisually() const override { return indentVisually; }
    int32_t LineCount() const override { return lines->Count(); }
    bool IsUndoing() const override { return undoing; }
    bool EnableLineFoldings() const override { return foldings; }
    void InvalidateLine(int32_t line) override { invalidated << line; }

    void receiveMessage(const std::shared_ptr<Message> &msg) override
    {
        const int code = int(msg->Info(1).toInteger());
        if (msg->Sender() == fw::Variant(lines.get())) {
            const auto a = int32_t(msg->Info(2).toInteger());
            const auto b = int32_t(msg->Info(3).toInteger());
            if (code == 5) {
                changed->linesMoved(a, b);
                if (hl)
                    hl->linesMoved(a, b);
            } else if (code == 2) {
                changed->AddRange(std::make_shared<ModifiedLineRange>(a, b));
            }
            return;
        }
        QString entry = QString::number(code);
        if (code == 1 || code == 3)
            entry += QStringLiteral("(%1").arg(msg->Info(2).toInteger());
        if (code == 3)
            entry += QStringLiteral(",%1").arg(msg->Info(3).toInteger());
        if (code == 1 || code == 3)
            entry += QLatin1Char(')');
        log << entry;
        if (onMessage)
            onMessage(code, int(msg->Info(2).toInteger()));
    }

    std::shared_ptr<GapBuffer> buffer = std::make_shared<GapBuffer>();
    std::shared_ptr<LineManager> lines = std::make_shared<LineManager>(buffer, 4);
    std::shared_ptr<ModifiedLineRangeManager> changed = std::make_shared<ModifiedLineRangeManager>();
    std::shared_ptr<ModifiedLineRange> screen = std::make_shared<ModifiedLineRange>();
    std::shared_ptr<HighlightDefinition> definition;
    std::unique_ptr<LineHighlighter> hl;

    int32_t caretLine = 0;
    bool keepIndented = false;
    bool indentVisually = false;
    bool undoing = false;
    bool foldings = false;
    QStringList log;
    QList<int> invalidated;
    std::function<void(int code, int line)> onMessage;
};

QStringList highlighted(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("1(%1)").arg(i);
    return out;
}

// The lines first .. last end inside the context (or, for nullptr, outside any).
bool linesEndIn(const FakeEditor &e, int first, int last, const std::shared_ptr<HighlightContext> &context)
{
    for (int i = first; i <= last; ++i)
        if (e.lines->getLine(i)->Context != context) {
            qWarning("line %d ends in the wrong context", i);
            return false;
        }
    return true;
}

// The segments are the line's own; the comparison with a fresh highlighting reads them.
struct ReadableLine : TextLine {
    using TextLine::words;
};

// A line's segments, open context and block marks, as a fresh highlighting is compared.
QString stateOf(const TextLine &line, const HighlightDefinition &definition)
{
    QString out;
    for (const auto &w : static_cast<const ReadableLine &>(line).words)
        out += QStringLiteral("%1+%2:%3:%4 ").arg(w->Offset).arg(w->Length()).arg(w->Type).arg(w->TextColor);
    QString context = QStringLiteral("none");
    for (const auto &c : definition.Contexts())
        if (line.Context && c == line.Context)
            context = QString::fromStdU32String(c->Name);
    if (line.Context && context == QStringLiteral("none"))
        context = QStringLiteral("foreign");
    return out + QStringLiteral("| %1%2%3").arg(context, line.isBlockStart ? QStringLiteral(" start") : QString(),
                                               line.isBlockEnd ? QStringLiteral(" end") : QString());
}

// The first line whose highlighting differs from a fresh one of the same text, top to
// bottom; empty when none does.
QString differenceFromFresh(const FakeEditor &e)
{
    auto buffer = std::make_shared<GapBuffer>();
    buffer->setText(e.buffer->getText(0, e.buffer->Length()));
    LineManager fresh(buffer, 4);
    fresh.setText(buffer->Length());
    if (fresh.Count() != e.lines->Count())
        return QStringLiteral("%1 lines, fresh %2").arg(e.lines->Count()).arg(fresh.Count());
    std::shared_ptr<HighlightContext> open;
    for (int i = 0; i < fresh.Count(); ++i) {
        const auto line = fresh.getLine(i);
        line->Highlight(e.definition.get(), *buffer, open, 0);
        open = line->Context;
        const QString want = stateOf(*line, *e.definition);
        const QString have = stateOf(*e.lines->getLine(i), *e.definition);
        if (want != have)
            return QStringLiteral("line %1 \"%2\"\n  have  %3\n  fresh %4")
                .arg(i).arg(QString::fromStdU32String(buffer->getText(line->StartOffset(), line->Length())).toHtmlEscaped(), have, want);
    }
    return {};
}

// Holds back the bus's queue timer, as a busy main loop would.
class HoldQueue : public QObject {
public:
    explicit HoldQueue(QObject *queue) : queue_(queue) { queue_->installEventFilter(this); }
    ~HoldQueue() override { queue_->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }

private:
    QObject *queue_;
};

} // namespace

class TestLineHighlighter : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        CooperativeThread::unhandledExceptionHandler = nullptr;
        // Nothing queued by one test reaches the next.
        spinUntil([] { return !QCoreApplication::instance()->findChild<MessageQueue *>() ||
                              !QCoreApplication::instance()->findChild<MessageQueue *>()->isActive(); });
    }

    // A first pass makes a line object only for a line whose highlighting the table cannot
    // keep packed (here: one with symbols); every line still reads as a fresh highlighting of
    // its text gives it, across CR LF, lone CR, non-ASCII text and a comment carried over lines,
    // and folding finds the block marks of the lines left without objects. An edit afterwards
    // highlights the packed lines again to the same effect.
    void firstPassMakesObjectsOnlyWhereNeeded()
    {
        auto definition = cDefinition();
        auto functions = std::make_shared<SymbolsDefinition>();
        functions->Type = U"function";
        functions->EntryRegex = U"fn \\w+";
        definition->addSymbol(functions);
        std::u32string text;
        int symbolLines = 0;
        for (int i = 0; i < 300; ++i) {
            switch (i % 6) {
            case 0: text += U"fn größe_" + QString::number(i).toStdU32String() + U"() {\r\n"; ++symbolLines; break;
            case 1: text += U"  int x = 1; /* über\r\n"; break;
            case 2: text += U"  noch offen \u00e9\U0001F600\r"; break;
            case 3: text += U"  zu */ return x;\n"; break;
            case 4: text += U"}\r\n"; break;
            default: text += U"\t// ünïcödé while\n";
            }
        }
        text += U"  int last";
        FakeEditor e(text, definition);
        e.foldings = true;
        QVERIFY(e.waitDone());
        QCOMPARE(e.lines->Count(), 301);
        QCOMPARE(e.lines->ObjectsMade(), int64_t(symbolLines));
        const auto comment = commentOf(*definition);
        QCOMPARE(e.lines->contextOf(1), comment);
        QCOMPARE(e.lines->contextOf(2), comment);
        QCOMPARE(e.lines->contextOf(3), nullptr);
        QCOMPARE(e.lines->nextBlockEndLine(0, true), 4);
        QCOMPARE(differenceFromFresh(e), QString());

        // "/*" typed into the last line of the second block's comment-free part: the lines
        // after it end inside the comment until the next closer.
        e.log.clear();
        e.edit(e.lineEnd(10), 0, U" /*");
        QVERIFY(e.waitDone());
        QCOMPARE(e.lines->contextOf(10), comment);
        QCOMPARE(differenceFromFresh(e), QString());
    }

    // Lines of the same text are highlighted as their own: a user's definition over a text
    // that repeats its lines inside and outside a comment, with placeholders, symbols and block
    // marks, CR LF, lone CR and non-ASCII text. Every line reads as the definition gives its
    // text when asked directly, and the plain lines repeated were given again, wherever the
    // buffer's gap stands during the pass (a line is looked for where it lies in the buffer,
    // and copied when the gap splits it).
    void repeatedLinesAreHighlightedAsTheirOwn_data()
    {
        QTest::addColumn<int>("gapLine"); // -1: where setting the text left it
        QTest::addColumn<int>("gapInto"); // characters into the line; -1: at its end
        QTest::newRow("gap after the text") << -1 << 0;
        QTest::newRow("gap inside a repeated line") << 13 << 3;
        QTest::newRow("gap at a repeated line's start") << 13 << 0;
        QTest::newRow("gap at a repeated line's end") << 13 << -1;
        QTest::newRow("gap inside a non-ASCII line") << 17 << 5;
        QTest::newRow("gap inside a one-character line") << 18 << -1;
    }
    void repeatedLinesAreHighlightedAsTheirOwn()
    {
        QFETCH(int, gapLine);
        QFETCH(int, gapInto);
        auto definition = std::make_shared<HighlightDefinition>();
        QVERIFY(definition->LoadFromXml(QStringLiteral(
            "<highlightDefinition version=\"1.2\"><name>Wiederholt</name>"
            "<blockStartMarker indent=\"1\">\\{</blockStartMarker><blockEndMarker>\\}</blockEndMarker>"
            "<symbols><symbol type=\"function\"><entryRegEx>(?&lt;=def )\\w+</entryRegEx></symbol></symbols>"
            "<placeholders highlightColor=\"#112233\">&lt;#(\\w+)#&gt;</placeholders>"
            "<contexts defaultColor=\"#000000\" caseSensitive=\"yes\">"
            "<highlightContext name=\"Comment\" highlightColor=\"#008000\"><startRegEx>/\\*</startRegEx>"
            "<endRegEx>\\*/</endRegEx></highlightContext>"
            "<highlightContext name=\"String\" highlightColor=\"#FF0000\"><entryRegEx>\"[^\"]*\"</entryRegEx>"
            "<highlightContext name=\"Escape\" highlightColor=\"#C800A4\"><entryRegEx>\\\\.</entryRegEx>"
            "</highlightContext></highlightContext>"
            "<highlightContext name=\"Keyword\" highlightColor=\"#0000FF\"><keywords><string>wenn</string>"
            "<string>gr\u00f6\u00dfe</string></keywords></highlightContext>"
            "</contexts></highlightDefinition>")));
        const std::vector<std::u32string> block = {
            U"  wenn \"a\\n\" {\r\n",   // plain, a block start
            U"  x = <#name#> \u00e9\r\n",   // a placeholder: objects of its own
            U"def gr\u00f6\u00dfe\r\n",    // a symbol
            U"  wenn b */ c\r",            // inside the comment and outside it
            U"\tgr\u00f6\u00dfe \U0001F600\n",
            U"}\r\n",
        };
        std::u32string text;
        for (int i = 0; i < 40; ++i) {
            for (const std::u32string &line : block)
                text += line;
            if (i % 3 == 0)
                text += U"/* offen\r\n"; // the next block starts inside a comment
        }
        text += U"  wenn";
        FakeEditor e(text, definition);
        if (gapLine >= 0) {
            // Moves the gap without changing the text, before the pass starts.
            const int32_t at = gapInto < 0 ? e.lineEnd(gapLine) : e.lineStart(gapLine) + gapInto;
            e.buffer->replace(at, 0, U"");
            QCOMPARE(e.buffer->views(at - 1, 2).second.size(), size_t(1));
        }
        QVERIFY(e.waitDone());

        const auto textOf = [&](int i) {
            const auto line = e.lines->getLine(i);
            return e.buffer->getText(line->StartOffset(), line->Length());
        };
        std::shared_ptr<HighlightContext> open;
        int memoized = 0;
        for (int i = 0; i < e.lines->Count(); ++i) {
            const std::u32string lineText = textOf(i);
            TextSegments direct;
            const std::shared_ptr<HighlightContext> before = open;
            open = definition->Highlight(lineText + U'\r', direct, open);
            direct.removeLast();
            QString want;
            for (int32_t k = 0; k < direct.size(); ++k)
                want += QStringLiteral("%1+%2:%3:%4 ").arg(direct.Offset(k)).arg(direct.Length(k)).arg(direct.Type(k)).arg(direct.TextColor(k));
            const auto symbols = definition->ScanSymbols(lineText);
            want += QStringLiteral("| %1 %2 %3 %4").arg(quintptr(open.get())).arg(definition->IsBlockStart(lineText) != 0)
                        .arg(definition->IsBlockEnd(lineText)).arg(symbols ? symbols->count() : 0);
            const auto line = e.lines->getLine(i);
            QString have;
            for (const auto &w : static_cast<const ReadableLine &>(*line).words)
                have += QStringLiteral("%1+%2:%3:%4 ").arg(w->Offset).arg(w->Length()).arg(w->Type).arg(w->TextColor);
            have += QStringLiteral("| %1 %2 %3 %4").arg(quintptr(line->Context.get())).arg(line->isBlockStart)
                        .arg(line->isBlockEnd).arg(line->LineSymbols ? line->LineSymbols->count() : 0);
            QVERIFY2(have == want, qPrintable(QStringLiteral("line %1: %2\n  want %3").arg(i).arg(have, want)));
            TextSegments scratch;
            const bool kept = definition->shortLineMemo().recall(ShortLineMemo::slotOf(lineText, before.get()),
                                                                 lineText, before.get(), scratch) != nullptr;
            // A line with placeholders or symbols keeps objects of its own and is never given again.
            QVERIFY(!kept || (direct.placeholders().empty() && !symbols));
            memoized += kept;
        }
        // The plain lines were kept, in and out of the comment.
        QVERIFY(memoized > e.lines->Count() / 2);
    }

    // A receiver may keep the message of a highlighted line: what it kept still names its
    // line after the lines that follow were reported.
    void keptLineMessagesStayAsSent()
    {
        struct Keeper : MessageReceiver {
            std::vector<std::shared_ptr<Message>> kept;
            void receiveMessage(const std::shared_ptr<Message> &msg) override
            {
                if (msg->Info(1).toInteger() == LineHighlighter::kLineHighlighted && kept.size() < 40)
                    kept.push_back(msg);
            }
        };
        FakeEditor e(U"int a; /* \u00fcber\r\nzu */ b\r\n" + numberedLines(100), cDefinition());
        Keeper keeper;
        MessageCenter::registerForMessage(&keeper, fw::Variant(e.hl.get()));
        QVERIFY(e.waitDone());
        QCOMPARE(int(keeper.kept.size()), 40);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(keeper.kept[size_t(i)]->Info(2).toInteger(), i);
        QCOMPARE(e.log.size(), 103);
    }

    // The line message is used again for the next line: whatever a receiver wrote into it (an
    // entry of its own, another code, another line) is gone when the next line's arrives.
    void aReusedLineMessageArrivesAsNew()
    {
        struct Writer : MessageReceiver {
            QStringList wrong;
            int seen = 0;
            void receiveMessage(const std::shared_ptr<Message> &msg) override
            {
                if (msg->InfoCount() != 2 || msg->Info(1).toInteger() != LineHighlighter::kLineHighlighted)
                    return;
                ++seen;
                const int64_t line = msg->Info(2).toInteger();
                if (line % 2 == 0)
                    msg->AddInfo(3, QStringLiteral("answer"));
                else if (line % 3 == 0)
                    msg->AddInfo(1, 99);
                else
                    msg->AddInfo(2, -1);
            }
        };
        struct Checker : MessageReceiver {
            QStringList wrong;
            int64_t expected = 0;
            void receiveMessage(const std::shared_ptr<Message> &msg) override
            {
                if (msg->Info(1).toInteger() != LineHighlighter::kLineHighlighted
                    && msg->Info(1).toInteger() != 99)
                    return;
                // The checker hears each message first: the writer registered after it.
                if (msg->InfoCount() != 2 || msg->Info(1).toInteger() != LineHighlighter::kLineHighlighted
                    || msg->Info(2).toInteger() != expected)
                    wrong << msg->ToString();
                ++expected;
            }
        };
        FakeEditor e(U"int a; /* \u00fcber\r\nzu */ b\r\n" + numberedLines(30), cDefinition());
        Checker checker;
        Writer writer;
        MessageCenter::registerForMessage(&checker, fw::Variant(e.hl.get()));
        MessageCenter::registerForMessage(&writer, fw::Variant(e.hl.get()));
        QVERIFY(e.waitDone());
        QCOMPARE(checker.wrong, QStringList());
        QCOMPARE(checker.expected, int64_t(e.lines->Count()));
        QCOMPARE(writer.seen, e.lines->Count());
        QVERIFY(writer.seen > 30);
    }

    // An opener carried to the end, a closer typed further down, the opener removed again,
    // and typed once more above the closer.
    void blockCommentCarriedAndWithdrawn()
    {
        const auto definition = cDefinition();
        const auto comment = commentOf(*definition);
        FakeEditor e(numberedLines(100), definition);
        QVERIFY(e.waitDone());
        QCOMPARE(e.log, highlighted(0, 99) << QStringLiteral("0"));
        QVERIFY(linesEndIn(e, 0, 99, nullptr));

        // "/*" typed at the start of line 5, with no closer after it.
        e.log.clear();
        e.edit(e.lineStart(5), 0, U"/");
        e.edit(e.lineStart(5) + 1, 0, U"*");
        QVERIFY(e.waitDone());
        QCOMPARE(e.log, highlighted(5, 99) << QStringLiteral("0"));
        QVERIFY(linesEndIn(e, 0, 4, nullptr));
        QVERIFY(linesEndIn(e, 5, 99, comment));
        QVERIFY(e.invalidated.isEmpty());
        QCOMPARE(e.changed->RangeCount(), 0);

        // "*/" typed at the end of line 20: the comment ends there, and the lines after it
        // that only ended inside it because of line 5 are highlighted again.
        e.log.clear();
        e.edit(e.lineEnd(20), 0, U"*");
        e.edit(e.lineEnd(20), 0, U"/");
        QVERIFY(e.waitDone());
        QCOMPARE(e.log, highlighted(20, 99) << QStringLiteral("0"));
        QVERIFY(linesEndIn(e, 5, 19, comment));
        QVERIFY(linesEndIn(e, 20, 99, nullptr));

        // Removing "/*": lines 6 to 19 still ended in the old comment; line 20 did not, so
        // the walk stops there and leaves it as a one-line run of the same pass.
        e.log.clear();
        e.edit(e.lineStart(5) + 1, 1, U"");
        e.edit(e.lineStart(5), 1, U"");
        QVERIFY(e.waitDone());
        QCOMPARE(e.log, highlighted(5, 20) << QStringLiteral("0"));
        // Its highlighting tells the editor (a line message) whether its row changed.
        QVERIFY(e.invalidated.isEmpty());
        QVERIFY(linesEndIn(e, 0, 99, nullptr));

        // Typed again above the closer: lines 6 to 20 go inside the comment, the walk stops
        // after line 20, and line 21 becomes a one-line run of the same pass.
        e.log.clear();
        e.invalidated.clear();
        e.edit(e.lineStart(5), 0, U"/*");
        QVERIFY(e.waitDone());
        QCOMPARE(e.log, highlighted(5, 21) << QStringLiteral("0"));
        QVERIFY(e.invalidated.isEmpty());
        QVERIFY(linesEndIn(e, 5, 19, comment));
        QVERIFY(linesEndIn(e, 20, 99, nullptr));
        QCOMPARE(e.changed->RangeCount(), 0);
    }

    // An opener that never closes, carried over every line: the first pass, and a pass over
    // every line again, give what a fresh highlighting gives, and make each line's object a
    // bounded number of times. Walking on from each line of the run to the end of the comment
    // would make the square of the lines; so would making an object for every line the walk
    // passes over or reads the context of.
    void unclosedCommentHighlightedAgain_data()
    {
        QTest::addColumn<bool>("foldings");
        QTest::newRow("plain") << false;
        QTest::newRow("foldings") << true;
    }
    void unclosedCommentHighlightedAgain()
    {
        QFETCH(bool, foldings);
        const auto definition = cDefinition();
        const auto comment = commentOf(*definition);
        const int n = 3000;
        std::u32string text = U"<!-- /* never closed é\r\n";
        for (int i = 0; i < n; ++i)
            text += i % 7 ? U"  int x = 1; // ü\r\n" : U"if (x) {\n";
        FakeEditor e(text, definition);
        e.foldings = foldings;
        QVERIFY(e.waitDone());
        QCOMPARE(differenceFromFresh(e), QString());
        QVERIFY(linesEndIn(e, 0, n, comment)); // the empty last line ends in none
        QVERIFY2(e.lines->ObjectsMade() <= 3 * e.lines->Count(), qPrintable(QString::number(e.lines->ObjectsMade())));

        for (int pass = 0; pass < 2; ++pass) {
            e.log.clear();
            const int64_t before = e.lines->ObjectsMade();
            e.lines->MarkAllLinesAsChanged();
            e.Highlight();
            QVERIFY(e.waitDone());
            QCOMPARE(e.log, highlighted(0, e.lines->Count() - 1) << QStringLiteral("0"));
            const int64_t made = e.lines->ObjectsMade() - before;
            QVERIFY2(made <= 3 * e.lines->Count(), qPrintable(QString::number(made)));
            QCOMPARE(differenceFromFresh(e), QString());
        }

        // Typed into at the top, the comment still open: the edited line is done again and
        // the others are passed over without being made, up to the empty last line, which
        // ends in no context.
        e.log.clear();
        const int64_t before = e.lines->ObjectsMade();
        e.edit(e.lineEnd(0), 0, U" x");
        QVERIFY(e.waitDone());
        QCOMPARE(e.log, highlighted(0, 0) << highlighted(n + 1, n + 1) << QStringLiteral("0"));
        QVERIFY2(e.lines->ObjectsMade() - before <= 4, qPrintable(QString::number(e.lines->ObjectsMade() - before)));
        QCOMPARE(differenceFromFresh(e), QString());
    }

    // Before each line of a dirty run the highlighter finishes the lines on screen, read
    // afresh at every step, and a redraw (code 2) follows each batch.
    void linesOnScreenFirst()
    {
        FakeEditor e(numberedLines(100), cDefinition());
        QVERIFY(e.waitDone());
        e.log.clear();

        e.screen->Offset = 40;
        e.screen->setLength(5);
        // The view scrolls while line 10 is highlighted.
        e.onMessage = [&](int code, int line) {
            if (code == 1 && line == 10) {
                e.screen->Offset = 70;
                e.screen->ResetIndex();
            }
        };
        e.lines->MarkAllLinesAsChanged();
        e.Highlight();
        QVERIFY(e.waitDone());
        const QStringList expected = QStringList() << highlighted(40, 44) << QStringLiteral("2")
                                                   << highlighted(0, 10) << highlighted(70, 74)
                                                   << QStringLiteral("2") << highlighted(11, 39)
                                                   << highlighted(45, 69) << highlighted(75, 99)
                                                   << QStringLiteral("0");
        QCOMPARE(e.log, expected);
    }

    void reindentAfterPass_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("keepIndented");
        QTest::addColumn<bool>("indentVisually");
        QTest::addColumn<bool>("undoing");
        QTest::addColumn<QStringList>("expected");
        const QString done = QStringLiteral("0");
        QTest::newRow("not kept indented") << true << false << true << false << QStringList{done};
        QTest::newRow("drawn indent: changed lines")
            << true << true << true << false << QStringList{done, QStringLiteral("3(3,7)")};
        QTest::newRow("stored indent: from the caret line on")
            << true << true << false << false << QStringList{done, QStringLiteral("3(100,7)")};
        QTest::newRow("undo with stored indent") << true << true << false << true << QStringList{done};
        QTest::newRow("undo with drawn indent")
            << true << true << true << true << QStringList{done, QStringLiteral("3(3,7)")};
        QTest::newRow("no dirty run") << false << true << true << false << QStringList{done};
    }
    void reindentAfterPass()
    {
        QFETCH(bool, edit);
        QFETCH(bool, keepIndented);
        QFETCH(bool, indentVisually);
        QFETCH(bool, undoing);
        QFETCH(QStringList, expected);
        FakeEditor e(numberedLines(100), cDefinition());
        QVERIFY(e.waitDone());
        e.log.clear();
        e.keepIndented = keepIndented;
        e.indentVisually = indentVisually;
        e.undoing = undoing;
        e.caretLine = 99;
        if (edit) {
            e.edit(e.lineEnd(3), 0, U"x");
            e.edit(e.lineEnd(7), 0, U"x");
        } else {
            e.Highlight();
        }
        QVERIFY(spinUntil([&] { return e.idle() && e.log.size() >= expected.size() + (edit ? 2 : 0); }));
        spinFor(20);
        QStringList withoutLines = e.log.filter(QRegularExpression(QStringLiteral("^[023]")));
        QCOMPARE(withoutLines, expected);
        QCOMPARE(e.log.size() - withoutLines.size(), edit ? 2 : 0);
    }

    // Two passes that end while the first one's code 0 still waits leave one code 0; the
    // same holds for code 3.
    void oneDoneMessageForPassesEndingWhileQueued()
    {
        FakeEditor e(numberedLines(20), cDefinition());
        QVERIFY(e.waitDone());
        e.log.clear();
        e.keepIndented = true;
        e.indentVisually = true;
        QObject *queue = QCoreApplication::instance()->findChild<MessageQueue *>();
        QVERIFY(queue);
        {
            HoldQueue hold(queue);
            e.edit(e.lineEnd(3), 0, U"x");
            QVERIFY(spinUntil([&] { return e.idle(); }));
            e.edit(e.lineEnd(9), 0, U"x");
            QVERIFY(spinUntil([&] { return e.idle(); }));
            QCOMPARE(e.log, (QStringList{QStringLiteral("1(3)"), QStringLiteral("1(9)")}));
        }
        QVERIFY(spinUntil([&] { return e.log.size() >= 4; }));
        spinFor(30);
        QCOMPARE(e.log, (QStringList{QStringLiteral("1(3)"), QStringLiteral("1(9)"), QStringLiteral("0"),
                                     QStringLiteral("3(3,3)")}));
    }

    // A pass brings a folded block in line with the block marks it finds on its first line.
    void foldsFollowBlockMarks_data()
    {
        QTest::addColumn<bool>("foldings");
        QTest::addColumn<bool>("removeOpener");
        QTest::addColumn<bool>("folded");
        QTest::newRow("start line loses its block mark") << true << true << false;
        QTest::newRow("start line keeps its block mark") << true << false << true;
        // Without folding the highlighter leaves a fold alone, unless its block is gone.
        QTest::newRow("folding switched off") << false << false << true;
        QTest::newRow("folding switched off, the block gone") << false << true << false;
    }
    void foldsFollowBlockMarks()
    {
        QFETCH(bool, foldings);
        QFETCH(bool, removeOpener);
        QFETCH(bool, folded);
        FakeEditor e(U"int f() {\n  a;\n  b;\n}\nint c;", cDefinition());
        e.foldings = foldings;
        QVERIFY(e.waitDone());
        QVERIFY(e.lines->getLine(0)->isBlockStart);
        QCOMPARE(e.lines->toggleLineFolding(0), 0);
        QCOMPARE(e.lines->invisibleLines(), 3);

        e.log.clear();
        if (removeOpener)
            e.edit(e.lineEnd(0) - 1, 1, U"");
        else
            e.edit(e.lineStart(0), 0, U"x");
        QVERIFY(e.lines->getLine(0)->folded); // the edit itself leaves the fold alone
        QVERIFY(e.waitDone());
        QCOMPARE(e.log, highlighted(0, 0) << QStringLiteral("0"));
        QCOMPARE(e.lines->getLine(0)->folded, folded);
        QCOMPARE(e.lines->invisibleLines(), folded ? 3 : 0);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(e.lines->getLine(i)->visible, !folded);
    }

    // A line end typed inside an open comment, so that the comment no longer opens: the lines
    // that ended inside it are highlighted again.
    void lineEndSplittingAnOpener_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("insert");
        QTest::newRow("line end between / and *") << "a /* b\nc\nd" << 3 << 0 << "\n";
        QTest::newRow("line end before the opener") << "a /* b\nc\nd" << 2 << 0 << "\n";
        QTest::newRow("opener removed with a line end") << "a /* b\nc\nd" << 2 << 5 << "";
        QTest::newRow("closer joined with the line above") << "a /* b\n*/ c\nd /*\ne" << 6 << 1 << "";
        QTest::newRow("closer's line end typed between * and /") << "a /* b\n*/ c\nd\ne" << 8 << 0 << "\n";
        QTest::newRow("a line that closes and opens, reached by a new opener")
            << "a\n*/ b /*\nc\nd */ e" << 1 << 0 << " /*";
    }
    void lineEndSplittingAnOpener()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(QString, insert);
        FakeEditor e(text.toStdU32String(), cDefinition());
        QVERIFY(e.waitDone());
        e.log.clear();
        e.edit(offset, length, insert.toStdU32String());
        QVERIFY(e.waitDone());
        QCOMPARE(differenceFromFresh(e), QString());
    }

    // An edit in a hidden line takes away the end of its folded block: the fold is opened
    // (its block no longer closes), or follows the block to its new end, and no line stays
    // hidden without a fold that can be unfolded.
    void foldWithoutItsEndIsOpened_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("folds");
        QTest::addColumn<QString>("remove"); // the start of the hidden line to edit
        QTest::addColumn<QString>("shown");  // F folded, . shown, - hidden
        QTest::newRow("the only end removed") << "f {\n  a;\n}\nb;" << QList<int>{0} << "}" << "....";
        QTest::newRow("a nested fold would swallow shown lines")
            << "f {\n  g {\n    a;\n  }\n}\nb;" << QList<int>{1} << "  }" << "......";
        QTest::newRow("the outer fold opened, the inner one follows its block to the outer end")
            << "f {\n  g {\n    a;\n  }\n  c;\n}\nb;" << QList<int>{1, 0} << "  }" << ".F----.";
    }
    void foldWithoutItsEndIsOpened()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, folds);
        QFETCH(QString, remove);
        QFETCH(QString, shown);
        FakeEditor e(text.toStdU32String(), cDefinition());
        e.foldings = true;
        QVERIFY(e.waitDone());
        for (int fold : folds)
            QCOMPARE(e.lines->toggleLineFolding(fold), fold);
        e.log.clear();
        // The "}" of the folded block, on a hidden line, deleted character by character.
        int line = 0;
        while (e.buffer->getText(e.lineStart(line), remove.size()) != remove.toStdU32String() ||
               e.lines->getLine(line)->visible)
            ++line;
        QVERIFY(!e.lines->getLine(line)->visible);
        e.edit(e.lineStart(line) + int(remove.size()) - 1, 1, U"");
        QVERIFY(e.waitDone());
        QString state;
        for (int i = 0; i < e.lines->Count(); ++i)
            state += e.lines->getLine(i)->folded ? u'F' : e.lines->getLine(i)->visible ? u'.' : u'-';
        QCOMPARE(state, shown);
        QCOMPARE(testsupport::foldRuleBreach(*e.lines), QString());
        QCOMPARE(differenceFromFresh(e), QString());
    }

    // Random edits of letters, line ends, block marks and comment openers and closers, in
    // batches, some folding toggled in between: once the highlighter has finished, every line
    // is what a fresh highlighting of the same text gives, and the folds keep their rules.
    void randomEditsMatchAFreshHighlighting()
    {
        // Another seed through KOLVANE_TEST_SEED.
        const quint32 seed = qEnvironmentVariableIsSet("KOLVANE_TEST_SEED")
            ? quint32(qEnvironmentVariableIntValue("KOLVANE_TEST_SEED")) : 15u;
        QRandomGenerator rng(seed);
        const std::vector<std::u32string> pieces{U"a", U"b", U" ", U"\n", U"\n", U"{", U"}", U"/*", U"*/", U"/", U"*",
                                                 U"int", U"\r\n", U"x {\n", U"}\n", U"/* c\n"};
        std::u32string start;
        for (int i = 0; i < 40; ++i)
            start += pieces[rng.bounded(int(pieces.size()))];
        FakeEditor e(start, cDefinition());
        e.foldings = true;
        QVERIFY(e.waitDone());
        QStringList done;
        for (int batch = 0; batch < 1500; ++batch) {
            const QString before = QString::fromStdU32String(e.buffer->getText(0, e.buffer->Length()))
                                       .replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
            const int edits = 1 + int(rng.bounded(4));
            for (int k = 0; k < edits; ++k) {
                const int length = e.buffer->Length();
                const int offset = int(rng.bounded(length + 1));
                int remove = 0;
                std::u32string insert;
                switch (rng.bounded(5)) {
                case 0: remove = std::min(length - offset, 1); break;
                case 1: remove = std::min(length - offset, 1 + int(rng.bounded(12))); break;
                case 2: remove = std::min(length - offset, 1 + int(rng.bounded(3))); [[fallthrough]];
                default: insert = pieces[rng.bounded(int(pieces.size()))];
                }
                if (remove == 0 && insert.empty())
                    continue;
                e.edit(offset, remove, insert);
                done << QStringLiteral("replace(%1, %2, \"%3\")").arg(offset).arg(remove)
                            .arg(QString::fromStdU32String(insert).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r")));
            }
            const QString where = QStringLiteral("seed %1, batch %2 (%3 in \"%4\")")
                                      .arg(seed).arg(batch).arg(done.join(QStringLiteral("; ")), before);
            if (!spinUntil([&] { return e.idle() && e.changed->RangeCount() == 0; }))
                QFAIL(qPrintable(where + QStringLiteral(": the highlighter did not finish")));
            QString trouble = differenceFromFresh(e);
            if (trouble.isEmpty())
                trouble = testsupport::foldRuleBreach(*e.lines);
            if (!trouble.isEmpty())
                QFAIL(qPrintable(where + QStringLiteral(":\n") + trouble));
            done.clear();
            // Folding between batches: a shown block folded, a fold opened, a line revealed.
            const int line = int(rng.bounded(e.lines->Count()));
            const auto l = e.lines->getLine(line);
            switch (rng.bounded(4)) {
            case 0:
            case 1:
                if (l->visible && (l->folded || (l->isBlockStart && e.lines->nextBlockEndLine(line, false) >= 0))) {
                    e.lines->toggleLineFolding(line);
                    done << QStringLiteral("toggle(%1)").arg(line);
                }
                break;
            case 2:
                e.lines->revealLine(line);
                done << QStringLiteral("revealLine(%1)").arg(line);
                break;
            default:
                break;
            }
        }
    }

    // Edits while a pass runs, with the loop turning between them: lines added and removed
    // before the line the pass has reached, at it and after it, comments and strings opened,
    // closed and split. Once the highlighter is idle every line is what a fresh highlighting
    // gives: the run being worked, its cursor and the lines it has done follow the edits. With
    // packing, and with every line held as an object.
    void editsDuringAPassMatchAFreshHighlighting_data()
    {
        QTest::addColumn<bool>("holdLines");
        QTest::addColumn<bool>("symbols");
        QTest::newRow("packing") << false << false;
        QTest::newRow("every line held") << true << false;
        // Every word a symbol: the symbol scan of a line yields, and edits come while it does.
        QTest::newRow("packing, symbol scans yield") << false << true;
    }
    void editsDuringAPassMatchAFreshHighlighting()
    {
        QFETCH(bool, holdLines);
        QFETCH(bool, symbols);
        const quint32 seed = qEnvironmentVariableIsSet("KOLVANE_TEST_SEED")
            ? quint32(qEnvironmentVariableIntValue("KOLVANE_TEST_SEED")) : 55u;
        QRandomGenerator rng(seed);
        const std::vector<std::u32string> lineTexts{
            U"int a = 1; /* open", U"  inside \u00e9t\u00e9 \"q", U"  still */ b {", U"\"str\u00dfe\" }", U"x { \"a\" }",
            U"while (b) /* c */ x;", U"}", U"", U"\tint \"open", U"  closed\" ; */", U"return q;"};
        const auto newText = [&] {
            std::u32string text;
            for (int i = 0; i < 5000; ++i)
                text += (i ? (i % 3 ? U"\n" : U"\r\n") : U"") + lineTexts[rng.bounded(int(lineTexts.size()))];
            return text + U"int z;";
        };
        const std::vector<std::u32string> inserts{U"\n", U"\r\n", U"/*", U"*/", U"\"", U"a\nb /* c\n", U"}\n\"s\n",
                                                  U"int\n\n\n", U"x */ \" \n{\n"};
        auto definition = cDefinitionWithStrings();
        if (symbols) {
            auto words = std::make_shared<SymbolsDefinition>();
            words->Type = U"word";
            words->EntryRegex = U"\\w+";
            definition->addSymbol(words);
        }
        FakeEditor e(newText(), definition);
        // Short slices: the loop turns, and edits come, many times in a pass.
        e.highLighter().Priority = 1;
        std::vector<std::shared_ptr<TextLine>> held;
        const auto hold = [&] {
            held.clear();
            if (holdLines)
                for (int32_t i = 0; i < e.lines->Count(); ++i)
                    held.push_back(e.lines->getLine(i));
        };
        int reached = 0;  // the last line the pass highlighted
        int messages = 0; // lines highlighted so far
        e.onMessage = [&](int code, int line) {
            if (code == 1) {
                reached = line;
                ++messages;
            }
        };
        QVERIFY(e.waitDone());
        hold();
        for (int round = 0; round < 12; ++round) {
            QStringList done;
            int during = 0; // edits made while the pass ran
            // A new text, all of it waiting for its first pass, as the control sets one.
            e.hl->Kill();
            e.changed->Clear();
            const std::u32string text = newText();
            e.buffer->setText(text);
            e.lines->setText(e.buffer->Length());
            hold();
            e.Highlight();
            for (int k = 0; k < 8; ++k) {
                // The pass goes on for a while, then an edit comes before it, at it or after it.
                const int target = messages + 1 + int(rng.bounded(400));
                spinUntil([&] { return messages >= target || e.idle(); });
                during += !e.idle();
                const int count = e.lines->Count();
                int line = reached;
                switch (rng.bounded(3)) {
                case 0: line = int(rng.bounded(std::max(reached, 1))); break;
                case 1: line = std::clamp(reached + int(rng.bounded(3)) - 1, 0, count - 1); break;
                default: line = std::min(reached + 1 + int(rng.bounded(std::max(count - reached, 1))), count - 1);
                }
                const int start = e.lineStart(line);
                const int end = e.lineEnd(line);
                const int at = start + int(rng.bounded(end - start + 1));
                int remove = 0;
                std::u32string insert;
                switch (rng.bounded(4)) {
                case 0: { // whole lines cut
                    const int last = std::min(line + int(rng.bounded(12)), count - 1);
                    remove = (last + 1 < count ? e.lineStart(last + 1) : e.buffer->Length()) - start;
                    e.edit(start, remove, {});
                    done << QStringLiteral("cut lines %1-%2").arg(line).arg(last);
                    hold();
                    continue;
                }
                case 1: // a line end taken out
                    remove = end < e.buffer->Length() ? 1 : 0;
                    e.edit(end, remove, {});
                    done << QStringLiteral("join at %1").arg(end);
                    hold();
                    continue;
                default:
                    insert = inserts[rng.bounded(int(inserts.size()))];
                }
                e.edit(at, 0, insert);
                done << QStringLiteral("insert \"%1\" at %2 (line %3, pass at %4)")
                            .arg(QString::fromStdU32String(insert).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r")))
                            .arg(at).arg(line).arg(reached);
                hold();
            }
            QVERIFY(during > 0);
            if (!spinUntil([&] { return e.idle() && e.changed->RangeCount() == 0; }, 30000))
                QFAIL(qPrintable(QStringLiteral("seed %1, round %2: the highlighter did not finish").arg(seed).arg(round)));
            const QString trouble = differenceFromFresh(e);
            if (!trouble.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, round %2 (%3):\n%4").arg(seed).arg(round).arg(done.join(QStringLiteral("; ")), trouble)));
        }
    }

    // Kill in the middle of a pass unwinds it at once, from the main loop or from the
    // editor's handling of a line's message (on the highlighter's thread); the run it held is
    // dropped, and Highlight runs the same object again once the editor marks the lines.
    void killDuringPass_data()
    {
        QTest::addColumn<bool>("carried");
        QTest::addColumn<bool>("fromHandler");
        QTest::newRow("carrying a comment, from the main loop") << true << false;
        QTest::newRow("carrying a comment, from the editor's handler") << true << true;
        QTest::newRow("in a dirty run, from the main loop") << false << false;
    }
    void killDuringPass()
    {
        QFETCH(bool, carried);
        QFETCH(bool, fromHandler);
        constexpr int kLines = 50000;
        // With an opener on line 0 the whole pass is one walk inside HighlightLine(0).
        FakeEditor e((carried ? U"/*" : U"") + numberedLines(kLines), cDefinition());
        if (fromHandler)
            e.onMessage = [&](int code, int line) {
                if (code == 1 && line == 1000)
                    e.hl->Kill();
            };
        // From the handler the kill happens at line 1000 itself; the log can reach 1000
        // entries a slice earlier, so wait for the pass to end instead.
        if (fromHandler) {
            QVERIFY(spinUntil([&] { return e.idle(); }));
        } else {
            QVERIFY(spinUntil([&] { return e.log.size() >= 1000; }));
            e.hl->Kill();
            QVERIFY(e.idle());
        }
        const qsizetype killedAt = e.log.size();
        QVERIFY(killedAt < kLines);
        spinFor(50);
        QCOMPARE(e.log.size(), killedAt);
        QVERIFY(!e.log.contains(QStringLiteral("0")));
        if (carried)
            QCOMPARE(e.lines->getLine(kLines - 1)->Context, nullptr);

        // Restarted as the editor does when its definition changes: all lines marked.
        const auto next = cDefinition();
        e.hl->definition = next;
        e.onMessage = nullptr;
        e.log.clear();
        e.lines->MarkAllLinesAsChanged();
        e.Highlight();
        QVERIFY(e.waitDone());
        QCOMPARE(e.log.size(), kLines + 1);
        QCOMPARE(e.lines->getLine(kLines - 1)->Context, carried ? commentOf(*next) : nullptr);
    }

    // The editor closes (killing its highlighter) in the middle of a pass; a highlighter
    // whose editor is gone ends its next pass without touching a line or sending anything.
    void editorGoneDuringPass()
    {
        const auto definition = cDefinition();
        auto e = std::make_unique<FakeEditor>(U"/*" + numberedLines(50000), definition);
        QVERIFY(spinUntil([&] { return e->log.size() >= 1000; }));
        const auto lines = e->lines;
        e.reset();
        spinFor(20);
        QCOMPARE(lines->getLine(49999)->Context, nullptr);

        e = std::make_unique<FakeEditor>(numberedLines(10), definition);
        QVERIFY(e->waitDone());
        MessageCenter::unregisterReceiver(e.get());
        QStringList orphanLog;
        LineHighlighter orphan(e.get(), definition, e->changed, e->buffer, e->lines);
        struct Recorder : MessageReceiver {
            QStringList *log;
            void receiveMessage(const std::shared_ptr<Message> &m) override { *log << m->Info(1).toString(); }
        } recorder;
        recorder.log = &orphanLog;
        MessageCenter::registerForMessage(&recorder, fw::Variant(&orphan));
        const auto buffer = e->buffer;
        const auto table = e->lines;
        const auto changed = e->changed;
        buffer->replace(0, 0, U"/*");
        table->replace(0, 0, U"/*");
        changed->AddRange(std::make_shared<ModifiedLineRange>(0, 1));
        e.reset(); // the editor goes before the orphan's pass starts
        QVERIFY(spinUntil([&] { return orphan.State() == CooperativeThread::NotRunning; }));
        spinFor(20);
        QVERIFY(orphanLog.isEmpty());
        QCOMPARE(table->getLine(0)->Context, nullptr);
        QCOMPARE(changed->RangeCount(), 1);
    }

    // A definition the engine fails on, or that takes more work than a line's budget: the line
    // is split plainly, the pass goes on, and the definition's problem is told once per
    // definition in a plain message, not per line or per keystroke, and not as an error of
    // the program.
    void badDefinitionReportedOnce_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("everyLine");
        QTest::addColumn<QString>("told");
        QTest::newRow("invalid expression") << QStringLiteral("(unclosed") << true
                                            << QStringLiteral("The syntax definition \"Bad ü\" has an expression that "
                                                              "cannot be used (Regular expression error at offset");
        QTest::newRow("runaway on one line") << QStringLiteral("(a|a)+x") << false
                                             << QStringLiteral("The syntax definition \"Bad ü\" takes too much work");
    }
    void badDefinitionReportedOnce()
    {
        QFETCH(QString, expression);
        QFETCH(bool, everyLine);
        QFETCH(QString, told);
        QStringList reports;
        CooperativeThread::unhandledExceptionHandler = [&](std::exception_ptr) { reports << QStringLiteral("report"); };
        fw::FakeDialogs dialogs;
        const auto messages = [&dialogs] {
            QStringList out;
            for (const fw::MessageDialog &d : dialogs.shown)
                out << d.message;
            return out;
        };
        auto makeDefinition = [&] {
            auto definition = cDefinition();
            definition->Name = U"Bad ü";
            auto bad = std::make_shared<HighlightContext>();
            bad->Name = U"bad";
            bad->addRegEx(expression.toStdU32String());
            definition->addContext(bad);
            return definition;
        };
        const auto definition = makeDefinition();
        const auto comment = commentOf(*definition);
        // Line 3 needs 2^30 steps to fail: beyond its budget (and the engine's match limit).
        const std::u32string text = U"int a {\n/* x\n*/\n" + std::u32string(30, U'a') + U"!x {\n}\nint b;";
        FakeEditor e(text, definition);
        QVERIFY(e.waitDone());
        // Line 3 follows the closer, but the pass reaches it anyway: every line once.
        QCOMPARE(e.log, highlighted(0, 5) << QStringLiteral("0"));
        QVERIFY(spinUntil([&] { return !dialogs.shown.isEmpty(); }));
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY2(messages().first().startsWith(told), qPrintable(messages().first()));
        // The failed lines carry no context; the others are highlighted. A line the engine
        // failed on has no block marks, one whose budget ran out keeps those its marker
        // questions found on budgets of their own.
        QCOMPARE(e.lines->getLine(1)->Context, everyLine ? nullptr : comment);
        QCOMPARE(e.lines->getLine(3)->Context, nullptr);
        QCOMPARE(e.lines->getLine(3)->isBlockStart, !everyLine);
        QCOMPARE(e.lines->getLine(0)->isBlockStart, !everyLine);

        // Keystrokes on the failing line and a second editor showing the same definition.
        for (int i = 0; i < 3; ++i) {
            e.log.clear();
            e.edit(e.lineStart(3), 0, U"a");
            QVERIFY(e.waitDone());
        }
        FakeEditor other(text, definition);
        QVERIFY(other.waitDone());
        spinFor(20);
        QCOMPARE(dialogs.shown.size(), 1);

        // Another definition object is told on its own.
        FakeEditor third(text, makeDefinition());
        QVERIFY(third.waitDone());
        QVERIFY(spinUntil([&] { return dialogs.shown.size() == 2; }));
        QVERIFY(reports.isEmpty());
        CooperativeThread::unhandledExceptionHandler = nullptr;
    }

    // A 50,000-line text is highlighted while a 10 ms timer of the GUI keeps firing.
    void guiStaysResponsive()
    {
        std::u32string text;
        for (int i = 0; i < 50000; ++i) {
            switch (i % 100) {
            case 10: text += U"/* a comment that runs"; break;
            case 15: text += U"   over several lines */ int x;"; break;
            case 20: text += U"int f(int a) {"; break;
            case 21: text += U"\treturn a + 1; // one"; break;
            case 22: text += U"}"; break;
            default: text += U"while (i < n) i = i + " + QString::number(i).toStdU32String() + U";";
            }
            text += U'\n';
        }
        const auto definition = cDefinition();
        // Loading the text is the editor's own work on the main thread; the pass starts on
        // the event loop.
        FakeEditor e(text, definition);
        // The lines highlighted so far, at each tick of the GUI's timer while the pass runs.
        QList<qsizetype> doneAtTicks;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { doneAtTicks << e.log.size(); });
        tick.start(10);
        QVERIFY(e.waitDone());
        tick.stop();
        // Every line once (the empty last one too), and code 0: the line after each of the
        // 500 closers is still ahead in the pass, so it is not queued a second time.
        QCOMPARE(e.log, highlighted(0, 50000) << QStringLiteral("0"));
        QCOMPARE(e.changed->RangeCount(), 0);
        QCOMPARE(e.lines->getLine(12)->Context, commentOf(*definition));
        QVERIFY(e.lines->getLine(20)->isBlockStart);
        // The GUI's timer was served at several points inside the pass, not only before and
        // after it (how long each gap is belongs to the benchmarks).
        QSet<qsizetype> inside;
        for (qsizetype done : doneAtTicks)
            if (done > 0 && done < 50000)
                inside << done;
        QVERIFY2(inside.size() >= 5, qPrintable(QStringLiteral("%1 points inside the pass over %2 ticks")
                                                     .arg(inside.size())
                                                     .arg(doneAtTicks.size())));
    }
};

QTEST_MAIN(TestLineHighlighter)
#include "tst_linehighlighter.moc"
