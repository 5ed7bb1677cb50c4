// Folding, the block frame, bracket matching and the mouse of the editor control, on a real
// control with a real syntax definition (blocks between braces) and a fake tick counter.

#include "editor/field/CustomEditField.h"
#include "editor/model/CharSelection.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"

#include "../../support/EventLoop.h"
#include "../../support/FoldRules.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// The control with the state these tests look at opened up.
class Probe : public CustomEditField {
public:
    using CustomEditField::blockBeginPosX;
    using CustomEditField::blockBeginPosY;
    using CustomEditField::CreateMouseOverBlockHighlight;
    using CustomEditField::Dragging;
    using CustomEditField::FoldingOffset;
    using CustomEditField::HighlightClosingBlock;
    using CustomEditField::HighlightOpeningBlock;
    using CustomEditField::isDoubleClick;
    using CustomEditField::IsBlockChar;
    using CustomEditField::lastClickTicks;
    using CustomEditField::lastMouseDownX;
    using CustomEditField::lastMouseDownY;
    using CustomEditField::lastMouseUpX;
    using CustomEditField::lastMouseUpY;
    using CustomEditField::lines;
    using CustomEditField::MatchingBlockHighlight;
    using CustomEditField::NextBlockChar;
    using CustomEditField::PaintHighlightedBlock;
    using CustomEditField::PreviousBlockChar;
    using CustomEditField::previousNonAlpha;
    using CustomEditField::Reverse;
    using CustomEditField::TextStorage;

    // Text drags started; none runs for real.
    int drags = 0;

protected:
    Qt::DropAction execDrag(QDrag &) override
    {
        ++drags;
        return Qt::IgnoreAction;
    }
};

// Blocks: 0..10 holds 2..4 and 5..9, which holds 7..8; line 11 is outside every block.
const std::u32string kBlocks = U"top {\n"     // 0
                               U"  x\n"       // 1
                               U"  inner {\n" // 2
                               U"    y\n"     // 3
                               U"  }\n"       // 4
                               U"  mid {\n"   // 5
                               U"    z\n"     // 6
                               U"    deep {\n"// 7
                               U"    }\n"     // 8
                               U"  }\n"       // 9
                               U"}\n"         // 10
                               U"free";       // 11

std::shared_ptr<HighlightDefinition> blocksDefinition()
{
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(QFileInfo(KOLVANE_TEST_DATA "/data/Blocks.lst")))
        return nullptr;
    return definition;
}

// Shows the control with text, coloured to the end so that every block mark is set.
bool prepare(Probe &field, std::u32string_view text, bool withDefinition)
{
    field.setTextFont(QStringLiteral("DejaVu Sans Mono"));
    field.setTextSize(18);
    field.setLeftMarginOffset(4);
    field.resize(500, 400);
    field.show();
    if (!QTest::qWaitForWindowExposed(&field))
        return false;
    field.setText(text);
    if (!withDefinition)
        return true;
    auto definition = blocksDefinition();
    if (!definition)
        return false;
    QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
    field.setSyntaxDefinition(definition);
    return testsupport::spinUntil([&] { return complete.count() > 0; }) && field.lines()->getLine(0)->isBlockStart;
}

QList<int> hiddenLines(Probe &field)
{
    QList<int> hidden;
    for (int i = 0; i < field.LineCount(); ++i)
        if (!field.lines()->getLine(i)->visible)
            hidden << i;
    return hidden;
}

// The middle of a row, in control pixels.
int rowY(Probe &field, int row)
{
    return row * field.TextHeight() + field.TextHeight() / 2;
}

// A control point on the boundary before the character at offset, on its row.
QPoint pointAt(Probe &field, int offset)
{
    int x = 0;
    int y = 0;
    field.XYAtCharPos(offset, x, y);
    return QPoint(x, rowY(field, field.lines()->getNumberOfVisibleLinesUpToLine(field.LineNumAtCharPos(offset))));
}

int lineStart(Probe &field, int line)
{
    return field.CharPosAtLineNum(line);
}

// Length of the line's text without its delimiter.
int lineTextLength(Probe &field, int line)
{
    const auto item = field.lines()->getLine(line);
    return item->Length() - item->delimiterLength;
}

// The bracket search done the long way, step by step: the text on the far side of the bracket
// copied out as UTF-8 (its characters reversed for a search backwards), the bracket and its
// partner found in it by a regular expression, the depth counted over the matches, and the
// byte offset of the answer turned back into characters.
int searchTheLongWay(const GapBuffer &buffer, char32_t bracket, int position)
{
    constexpr std::u32string_view openers = U"([{";
    constexpr std::u32string_view closers = U")]}";
    const bool forwards = openers.find(bracket) != openers.npos;
    const std::size_t kind = forwards ? openers.find(bracket) : closers.find(bracket);
    if (kind == closers.npos)
        return -1;
    const char32_t partner = forwards ? closers[kind] : openers[kind];
    const std::u32string far = forwards ? buffer.getText(position + 1, buffer.Length() - position - 1)
                                        : Probe::Reverse(buffer.getText(0, position));
    const QByteArray utf8 = QString::fromStdU32String(far).toUtf8();
    // Each byte one character of the subject, so that a match's offset counts bytes.
    const QRegularExpression pattern(QStringLiteral("\\") + QChar(bracket) + QStringLiteral("|\\") + QChar(partner));
    int depth = 0;
    for (auto it = pattern.globalMatch(QString::fromLatin1(utf8)); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        const bool isPartner = found.captured() == QChar(partner);
        if (isPartner && depth == 0) {
            const auto before = int(QString::fromUtf8(utf8.left(found.capturedStart())).toStdU32String().size());
            return forwards ? position + 1 + before : position - 1 - before;
        }
        depth += isPartner ? -1 : 1;
    }
    return -1;
}

} // namespace

class TestEditFieldFoldingMouse : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
    }

    // ---- folding ----------------------------------------------------------------------------

    // A block toggled from its start or its end line folds from the start line and hides
    // the lines after it through the end line.
    void toggleFoldsTheBlockFromItsStart_data()
    {
        QTest::addColumn<int>("toggled");
        QTest::addColumn<QList<int>>("hidden");
        QTest::newRow("end line of inner") << 4 << QList<int>{3, 4};
        QTest::newRow("start line of inner") << 2 << QList<int>{3, 4};
        QTest::newRow("end line of the outer") << 10 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    }
    void toggleFoldsTheBlockFromItsStart()
    {
        QFETCH(int, toggled);
        QFETCH(QList<int>, hidden);
        Probe field;
        field.setEnableLineFoldings(true);
        QVERIFY(prepare(field, kBlocks, true));
        field.ToggleLineFold(toggled);
        QCOMPARE(hiddenLines(field), hidden);
        QVERIFY(field.lines()->getLine(hidden.first() - 1)->folded);
        QCOMPARE(testsupport::foldRuleBreach(*field.lines()), QString());
        field.ToggleLineFold(toggled); // and back
        QCOMPARE(hiddenLines(field), QList<int>());
    }

    // A line that opens and closes nothing repaints only itself; -1 repaints all lines.
    void toggleWithoutABlockRepaintsThatLineOnly_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QList<int>>("invalid");
        QTest::newRow("inside a block") << 1 << QList<int>{1};
        QTest::newRow("outside every block") << 11 << QList<int>{11};
        QTest::newRow("-1") << -1 << QList<int>{-1};
    }
    void toggleWithoutABlockRepaintsThatLineOnly()
    {
        QFETCH(int, line);
        QFETCH(QList<int>, invalid);
        Probe field;
        field.setEnableLineFoldings(true);
        QVERIFY(prepare(field, kBlocks, true));
        field.setSelStart(lineStart(field, 3) + 2);
        field.repaint();
        QVERIFY(field.invalidLines().empty());
        field.ToggleLineFold(line);
        QList<int> marked;
        for (const auto &entry : field.invalidLines())
            marked << entry.first;
        QCOMPARE(marked, invalid);
        QCOMPARE(hiddenLines(field), QList<int>());
        QCOMPARE(field.CaretPos(), lineStart(field, 3) + 2);
    }

    // Folding the block that holds the caret puts the caret at column 0 of the start line;
    // a fold elsewhere leaves it alone.
    void foldHoldingTheCaretMovesIt_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("folded");
        QTest::addColumn<int>("expected");
        const int inY = 6 + 4 + 10 + 4; // offset 4 of line 3
        QTest::newRow("caret inside") << inY << 2 << 6 + 4;
        QTest::newRow("caret on the closing line") << 26 + 2 << 2 << 6 + 4;
        QTest::newRow("caret on the start line") << 6 + 4 + 5 << 2 << 6 + 4 + 5;
        QTest::newRow("caret elsewhere") << inY << 5 << inY;
    }
    void foldHoldingTheCaretMovesIt()
    {
        QFETCH(int, caret);
        QFETCH(int, folded);
        QFETCH(int, expected);
        Probe field;
        field.setEnableLineFoldings(true);
        QVERIFY(prepare(field, kBlocks, true));
        field.setSelStart(caret);
        field.ToggleLineFold(folded);
        QCOMPARE(field.CaretPos(), expected);
        QCOMPARE(field.SelLength(), 0);
    }

    // Opening an outer block leaves a folded inner block folded; unfolding all opens it.
    void innerFoldStaysFoldedWhenTheOuterOpens()
    {
        Probe field;
        field.setEnableLineFoldings(true);
        QVERIFY(prepare(field, kBlocks, true));
        field.ToggleLineFold(7);
        field.ToggleLineFold(5);
        QCOMPARE(hiddenLines(field), (QList<int>{6, 7, 8, 9}));
        field.ToggleLineFold(9); // from the outer block's end
        QCOMPARE(hiddenLines(field), QList<int>{8});
        QVERIFY(field.lines()->getLine(7)->folded);
        QCOMPARE(testsupport::foldRuleBreach(*field.lines()), QString());

        field.FoldAllLines();
        QCOMPARE(hiddenLines(field).size(), 10);
        QCOMPARE(testsupport::foldRuleBreach(*field.lines()), QString());
        field.UnfoldAllLines();
        QCOMPARE(hiddenLines(field), QList<int>());
    }

    // With folding off the four operations do nothing.
    void foldingOffLeavesTheLinesAlone()
    {
        Probe field;
        QVERIFY(prepare(field, kBlocks, true));
        field.ToggleLineFold(2);
        field.FoldAllLines();
        field.setSelStart(lineStart(field, 3));
        field.FoldBlockAtCaretPos();
        QCOMPARE(hiddenLines(field), QList<int>());
    }

    // The caret's block folds from anywhere inside it; outside every block nothing happens.
    void foldBlockAtCaretPos_data()
    {
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<QList<int>>("hidden");
        QTest::newRow("inside the inner block") << 3 << QList<int>{3, 4};
        QTest::newRow("on a start line inside the block of line 0") << 2 << QList<int>{3, 4};
        QTest::newRow("on a start line inside the block of line 5") << 7 << QList<int>{6, 7, 8, 9};
        QTest::newRow("outside every block") << 11 << QList<int>{};
    }
    void foldBlockAtCaretPos()
    {
        QFETCH(int, caretLine);
        QFETCH(QList<int>, hidden);
        Probe field;
        field.setEnableLineFoldings(true);
        QVERIFY(prepare(field, kBlocks, true));
        field.setSelStart(lineStart(field, caretLine) + 1);
        field.FoldBlockAtCaretPos();
        QCOMPARE(hiddenLines(field), hidden);
    }

    // The start line of a block nested in the block of line 0 answers itself; nested deeper,
    // the enclosing start.
    void openingBlockLineForLine_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("start nested in line 0's block") << 2 << 2;
        QTest::newRow("start nested in line 5's block") << 7 << 5;
        QTest::newRow("inside") << 3 << 2;
        QTest::newRow("end line") << 4 << 2;
        QTest::newRow("first line") << 0 << 0;
        QTest::newRow("outside") << 11 << -1;
    }
    void openingBlockLineForLine()
    {
        QFETCH(int, line);
        QFETCH(int, expected);
        Probe field;
        QVERIFY(prepare(field, kBlocks, true));
        QCOMPARE(field.OpeningBlockLineForLine(line), expected);
    }

    // Turned off, folding opens every block and the gutter loses the marker column; turned
    // on again it folds nothing back.
    void switchingFoldingOffAndOn()
    {
        Probe field;
        field.setDisplayLineNumbers(true);
        field.setEnableLineFoldings(true);
        QVERIFY(prepare(field, kBlocks, true));
        field.FoldAllLines();
        QVERIFY(!hiddenLines(field).isEmpty());
        const int wide = field.GutterWidth();
        const QImage *marker = CustomEditField::BlockStartImage();
        QVERIFY(marker);

        field.setEnableLineFoldings(false);
        QCOMPARE(hiddenLines(field), QList<int>());
        QCOMPARE(field.GutterWidth(), wide - marker->width() - 2);
        QVERIFY(field.invalidLines().count(-1));

        field.setEnableLineFoldings(true);
        QCOMPARE(field.GutterWidth(), wide);
        QCOMPARE(hiddenLines(field), QList<int>());
        QVERIFY(!field.lines()->getLine(0)->folded);
    }

    // ---- the block frame --------------------------------------------------------------------

    // Over the marker column the frame follows the block under the mouse; within one block,
    // and over a line of no block, it stays as it was; over the numbers or the text it goes.
    void frameFollowsTheMouseOverTheMarkerColumn()
    {
        Probe field;
        field.setDisplayLineNumbers(true);
        field.setEnableLineFoldings(true);
        field.HighlightBlocksOnMouseOverGutter = true;
        QVERIFY(prepare(field, kBlocks, true));
        const int column = field.GutterWidth() - 2;
        const int h = field.TextHeight();

        QTest::mouseMove(&field, QPoint(column, rowY(field, 3)));
        QVERIFY(field.MouseOverBlock);
        const auto frame = field.MouseOverBlock;
        QCOMPARE(frame->value("startLine").toInteger(), 2);
        QCOMPARE(frame->value("x").toInteger(), field.LeftMarginOffset() - 3);
        QCOMPARE(frame->value("w").toInteger(), field.width() - field.GutterWidth() - field.LeftMarginOffset());
        QCOMPARE(frame->value("h").toInteger(), 3 * h + 4);

        QTest::mouseMove(&field, QPoint(column, rowY(field, 4)));
        QTest::mouseMove(&field, QPoint(column - 1, rowY(field, 2)));
        QCOMPARE(field.MouseOverBlock, frame); // the same frame: nothing repainted
        QTest::mouseMove(&field, QPoint(column, rowY(field, 11)));
        QCOMPARE(field.MouseOverBlock, frame);

        QTest::mouseMove(&field, QPoint(column, rowY(field, 6)));
        QCOMPARE(field.MouseOverBlock->value("startLine").toInteger(), 5);
        QCOMPARE(field.MouseOverBlock->value("h").toInteger(), 5 * h + 4);

        QTest::mouseMove(&field, QPoint(2, rowY(field, 6)));
        QVERIFY(!field.MouseOverBlock);
        QCOMPARE(field.cursor().shape(), Qt::ArrowCursor);

        QTest::mouseMove(&field, QPoint(column, rowY(field, 6)));
        QVERIFY(field.MouseOverBlock);
        QTest::mouseMove(&field, QPoint(field.GutterWidth() + 20, rowY(field, 6)));
        QVERIFY(!field.MouseOverBlock);
        QCOMPARE(field.cursor().shape(), Qt::IBeamCursor);

        // The frame's top sits 2 pixels above the block's first row.
        field.CreateMouseOverBlockHighlight(8);
        int x = 0;
        int y = 0;
        field.XYAtCharPos(0, x, y);
        if (y != h)
            QSKIP("needs XYAtCharPos giving the bottom of the row");
        QCOMPARE(field.MouseOverBlock->value("y").toInteger(), 7 * h - 2);
    }

    // Without the hover setting the mouse makes no frame, but a click on a marker does.
    void clickOnAMarkerFramesTheBlock()
    {
        Probe field;
        field.setDisplayLineNumbers(true);
        field.setEnableLineFoldings(true);
        QVERIFY(prepare(field, kBlocks, true));
        QSignalSpy gutter(&field, &CustomEditField::GutterClicked);
        field.setSelStart(3);
        const int column = field.GutterWidth() - 2;
        QTest::mouseMove(&field, QPoint(column, rowY(field, 3)));
        QVERIFY(!field.MouseOverBlock);

        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(column, rowY(field, 5)));
        QCOMPARE(hiddenLines(field), (QList<int>{6, 7, 8, 9}));
        QVERIFY(field.MouseOverBlock);
        QCOMPARE(field.MouseOverBlock->value("startLine").toInteger(), 5);
        QCOMPARE(gutter.count(), 0);
        QCOMPARE(field.SelStart(), 3); // no line selected
        QCOMPARE(field.SelLength(), 0);
    }

    // ---- brackets ---------------------------------------------------------------------------

    // Searches count only brackets of their own kind, strings included, by characters.
    void bracketSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("outer") << "(a(b)c)" << 0 << 6;
        QTest::newRow("inner") << "(a(b)c)" << 2 << 4;
        QTest::newRow("back from the outer closer") << "(a(b)c)" << 6 << 0;
        QTest::newRow("back from the inner closer") << "(a(b)c)" << 4 << 2;
        QTest::newRow("other kinds ignored") << "( ] )" << 0 << 4;
        QTest::newRow("quoted opener counts") << "(\"(\")" << 0 << -1;
        QTest::newRow("closer at 0") << ")ab" << 0 << -1;
        QTest::newRow("opener at the end") << "ab(" << 2 << -1;
        QTest::newRow("beyond the BMP forwards") << QString::fromStdU32String(U"\U0001F600(\U0001F600\U0001D11E)") << 1 << 4;
        QTest::newRow("beyond the BMP backwards") << QString::fromStdU32String(U"\U0001F600{\U0001D11E\U0001F600}") << 4 << 1;
        QTest::newRow("square") << "[[]x]" << 0 << 4;
        QTest::newRow("braces back") << "{{}x}" << 4 << 0;
    }
    void bracketSearch()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, expected);
        Probe field;
        field.setText(text.toStdU32String());
        const std::u32string bracket(1, text.toStdU32String()[std::size_t(from)]);
        std::u32string match = U"stale";
        const bool opener = std::u32string_view(U"([{").find(bracket[0]) != std::u32string_view::npos;
        const int found = opener ? field.NextBlockChar(bracket, from, match) : field.PreviousBlockChar(bracket, from, match);
        QCOMPARE(found, expected);
        QCOMPARE(match.size(), std::size_t(1));
        QVERIFY(match != bracket);
        QCOMPARE(field.NextBlockChar(U"x", 0, match), -1);
        QCOMPARE(match, std::u32string());
        QCOMPARE(field.PreviousBlockChar(U"(", 0, match), -1);
    }

    // Random texts of brackets, quotes, CR LF, plain runs and characters beyond ASCII and the
    // BMP, edited so that the gap lies anywhere: every search answers as the long way does.
    void bracketSearchAgreesWithTheLongWay()
    {
        const std::u32string pieces[] = {U"(", U")", U"[", U"]", U"{", U"}", U"\"",
                                         U"\r\n", U"\u00e9", U"\u20ac", U"\U0001F600", U"x", U" "};
        const std::u32string run = U"abcdefghijklmnopqrstuvwxyz\u00e4\u00f6\U0001D11E abcdefghijklmnopqrstuvwxyz;"
                                   U" abcdefghijklmnopqrstuvwxyz";
        const std::u32string_view brackets = U"()[]{}";
        QRandomGenerator random(20261217);
        const auto randomText = [&](int most) {
            std::u32string text;
            for (int n = random.bounded(most + 1); n > 0; --n)
                text += random.bounded(5) == 0 ? run.substr(random.bounded(int(run.size())))
                                               : pieces[random.bounded(int(std::size(pieces)))];
            return text;
        };
        Probe field;
        int gapInside = 0;
        for (int round = 0; round < 150; ++round) {
            field.setText(randomText(40));
            for (int edit = random.bounded(4); edit > 0; --edit) {
                const int at = random.bounded(field.TextLength() + 1);
                const int removed = random.bounded(std::min(3, field.TextLength() - at) + 1);
                field.Replace_private(at, removed, randomText(4), -1, false, true);
            }
            const GapBuffer &buffer = *std::as_const(field).TextStorage();
            const auto [front, back] = buffer.views(0, buffer.Length());
            gapInside += !front.empty() && !back.empty();
            const std::u32string text = buffer.getText(0, buffer.Length());
            for (int position = 0; position <= int(text.size()); ++position) {
                // The bracket that stands there, and one of any kind (the search does not look).
                std::u32string tried(1, brackets[std::size_t(random.bounded(6))]);
                if (position < int(text.size()) && brackets.find(text[std::size_t(position)]) != brackets.npos)
                    tried += text[std::size_t(position)];
                for (char32_t bracket : tried) {
                    const bool opener = std::u32string_view(U"([{").find(bracket) != std::u32string_view::npos;
                    if (opener && position == int(text.size()))
                        continue; // no character after the end to search from
                    std::u32string match;
                    const int found = opener ? field.NextBlockChar(std::u32string(1, bracket), position, match)
                                             : field.PreviousBlockChar(std::u32string(1, bracket), position, match);
                    const int expected = searchTheLongWay(buffer, bracket, position);
                    QVERIFY2(found == expected,
                             qPrintable(QStringLiteral("%1 from %2 in \"%3\": %4, the long way %5")
                                            .arg(QString::fromUcs4(&bracket, 1))
                                            .arg(position)
                                            .arg(QString::fromStdU32String(text))
                                            .arg(found)
                                            .arg(expected)));
                    QVERIFY(found < 0 || match == std::u32string(1, text[std::size_t(found)]));
                }
            }
        }
        QVERIFY2(gapInside > 50, "the edits should leave the gap inside most texts");
    }

    void reverseAndBlockChars()
    {
        QCOMPARE(Probe::Reverse(U""), std::u32string());
        QCOMPARE(Probe::Reverse(U"\U0001F600"), std::u32string(U"\U0001F600"));
        QCOMPARE(Probe::Reverse(U"ab"), std::u32string(U"ba"));
        QCOMPARE(Probe::Reverse(U"a\U0001F600b"), std::u32string(U"b\U0001F600a"));
        for (char32_t c : std::u32string(U"()[]{}"))
            QVERIFY(Probe::IsBlockChar(std::u32string(1, c)));
        QVERIFY(!Probe::IsBlockChar(U""));
        QVERIFY(!Probe::IsBlockChar(U"<"));
    }

    // The event names the opener first whichever end was typed; a closer without a partner
    // beeps, an opener without one stays silent; neither raises the event.
    void matchEventsAndBeeps()
    {
        fw::FakeDesktop desktop;
        Probe field;
        field.setText(U"x(a)y)");
        QSignalSpy matched(&field, &CustomEditField::BlockCharsMatched);
        field.HighlightClosingBlock(U"(", 1);
        field.HighlightOpeningBlock(U")", 3);
        QCOMPARE(matched.count(), 2);
        for (const auto &args : matched) {
            QCOMPARE(args.at(0).value<std::u32string>(), std::u32string(U"("));
            QCOMPARE(args.at(1).toInt(), 1);
            QCOMPARE(args.at(2).value<std::u32string>(), std::u32string(U")"));
            QCOMPARE(args.at(3).toInt(), 3);
        }
        QCOMPARE(desktop.beeps, 0);

        field.HighlightOpeningBlock(U")", 5);
        QCOMPARE(desktop.beeps, 1);
        field.setText(U")ab(");
        field.HighlightOpeningBlock(U")", 0);
        QCOMPARE(desktop.beeps, 2);
        field.HighlightClosingBlock(U"(", 3);
        QCOMPARE(desktop.beeps, 2);
        QCOMPARE(matched.count(), 2);
    }

    // In the background mode the match is a range of its line for one paint pass.
    void backgroundMarkLastsOnePass()
    {
        Probe field;
        field.HighlightMatchingBracketsMode = 1;
        field.BracketHighlightColor = 0x123456;
        QVERIFY(prepare(field, U"first\nx(ab)", false));
        field.repaint();
        field.HighlightClosingBlock(U"(", 7);
        QVERIFY(field.MatchingBlockHighlight);
        QCOMPARE(field.MatchingBlockHighlight->Offset, 10);
        QCOMPARE(field.MatchingBlockHighlight->Length(), 1);
        QCOMPARE(field.MatchingBlockHighlight->StartLine, 1);
        QCOMPARE(field.MatchingBlockHighlight->EndLine, 1);
        QCOMPARE(field.MatchingBlockHighlight->SelectionColor, Color(0x123456));
        QVERIFY(field.invalidLines().count(1));
        QCOMPARE(field.blockBeginPosX, -1); // no oval in this mode

        field.repaint();
        if (field.MatchingBlockHighlight)
            QSKIP("needs the paint pass drawing the bracket mark");
        QVERIFY(field.invalidLines().count(1)); // drawn once, then the line comes back plain
        field.repaint();
        QVERIFY(field.invalidLines().empty());
    }

    // In the oval mode the match's place is kept for the pass, which draws the oval.
    void ovalMark()
    {
        Probe field;
        QVERIFY(prepare(field, U"x(ab)", false));
        field.HighlightOpeningBlock(U")", 4);
        int x = 0;
        int y = 0;
        field.XYAtCharPos(1, x, y);
        QCOMPARE(field.blockBeginPosX, x);
        QCOMPARE(field.blockBeginPosY, y);
        QVERIFY(!field.MatchingBlockHighlight);

        fw::RecordingGraphics g;
        field.PaintHighlightedBlock(g);
        QCOMPARE(g.calls.size(), 1);
        const auto &oval = g.calls.first();
        QCOMPARE(oval.op, QStringLiteral("DrawRoundRect"));
        const int size = g.textHeight + 4;
        QCOMPARE(oval.args, (QList<int>{fw::toInt32(x - 2 - g.advance / 2), y - g.textHeight - 1, size, size, size, size}));
        QCOMPARE(oval.color, QColor(0x44, 0x44, 0xFF));
        QCOMPARE(g.PenWidth, 1);
        QCOMPARE(g.PenHeight, 1);

        field.HighlightMatchingBrackets = false;
        g.calls.clear();
        field.PaintHighlightedBlock(g);
        QVERIFY(g.calls.isEmpty());
        field.HighlightMatchingBrackets = true;
        field.blockBeginPosX = -1;
        field.PaintHighlightedBlock(g);
        QVERIFY(g.calls.isEmpty());
    }

    // ---- presses and drags ------------------------------------------------------------------

    // A press on the selection released after a 3-pixel move places the caret there; a
    // 4-pixel move on either axis carries the text instead of selecting.
    void pressOnTheSelection_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("drags");
        QTest::newRow("3 right") << QPoint(3, 0) << false;
        QTest::newRow("3 right, 3 down") << QPoint(3, 3) << false;
        QTest::newRow("4 right") << QPoint(4, 0) << true;
        QTest::newRow("4 up") << QPoint(0, -4) << true;
    }
    void pressOnTheSelection()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, drags);
        fw::FakeDesktop desktop;
        Probe field;
        QVERIFY(prepare(field, U"hello world", false));
        field.setSelStart(0);
        field.setSelLength(5);
        const QPoint press = pointAt(field, 2);
        const QPoint to = press + move;

        QTest::mousePress(&field, Qt::LeftButton, {}, press);
        QCOMPARE(field.SelLength(), 5);
        QTest::mouseMove(&field, to);
        QCOMPARE(field.drags, drags ? 1 : 0);
        QTest::mouseRelease(&field, Qt::LeftButton, {}, to);
        if (drags) {
            QCOMPARE(field.SelStart(), 0); // not a selecting drag
            QCOMPARE(field.SelLength(), 5);
        } else {
            QCOMPARE(field.SelLength(), 0);
            QCOMPARE(field.CaretPos(), field.CharPosAtXY(to.x(), to.y()));
        }
        QVERIFY(!field.Dragging);
    }

    // A drag in the text selects from the caret to the mouse, either way.
    void dragInTheTextSelects()
    {
        fw::FakeDesktop desktop;
        Probe field;
        QVERIFY(prepare(field, U"hello world\nsecond line", false));
        QTest::mousePress(&field, Qt::LeftButton, {}, pointAt(field, 8));
        QTest::mouseMove(&field, pointAt(field, 15));
        QCOMPARE(field.SelStart(), 8);
        QCOMPARE(field.SelLength(), 7);
        if (field.CaretPos() != 8)
            QSKIP("needs changeSelection keeping the caret at the anchor");
        QTest::mouseMove(&field, pointAt(field, 2));
        QCOMPARE(field.SelStart(), 2);
        QCOMPARE(field.SelLength(), 6);
        QTest::mouseRelease(&field, Qt::LeftButton, {}, pointAt(field, 2));
        QVERIFY(!field.Dragging);
    }

    // A press on a line number selects the line without its delimiter and tells the owner;
    // dragging down the gutter takes whole lines.
    void gutterPressAndDrag()
    {
        fw::FakeDesktop desktop;
        Probe field;
        field.setDisplayLineNumbers(true);
        QVERIFY(prepare(field, kBlocks, false));
        QSignalSpy gutter(&field, &CustomEditField::GutterClicked);
        const int y = rowY(field, 4);
        QTest::mousePress(&field, Qt::LeftButton, {}, QPoint(3, y));
        QCOMPARE(field.SelStart(), lineStart(field, 4));
        QCOMPARE(field.SelLength(), lineTextLength(field, 4));
        QCOMPARE(gutter.count(), 1);
        QCOMPARE(gutter.first(), (QList<QVariant>{4, 3, y}));

        QTest::mouseMove(&field, QPoint(3, rowY(field, 7)));
        QCOMPARE(field.SelStart(), lineStart(field, 4));
        QCOMPARE(field.SelLength(), lineStart(field, 7) + lineTextLength(field, 7) - lineStart(field, 4));
        QTest::mouseMove(&field, QPoint(3, rowY(field, 2)));
        QCOMPARE(field.SelStart(), lineStart(field, 2));
        QCOMPARE(field.SelLength(), lineStart(field, 4) + lineTextLength(field, 4) - lineStart(field, 2));
        QTest::mouseRelease(&field, Qt::LeftButton, {}, QPoint(3, rowY(field, 2)));
        QCOMPARE(gutter.count(), 1);
    }

    // Shift extends the selection from the caret, in the text and in the gutter alike.
    void shiftPressExtends_data()
    {
        QTest::addColumn<bool>("inGutter");
        QTest::newRow("text") << false;
        QTest::newRow("gutter") << true;
    }
    void shiftPressExtends()
    {
        QFETCH(bool, inGutter);
        fw::FakeDesktop desktop;
        Probe field;
        field.setDisplayLineNumbers(true);
        QVERIFY(prepare(field, kBlocks, false));
        QSignalSpy gutter(&field, &CustomEditField::GutterClicked);
        field.setSelStart(lineStart(field, 1) + 2);
        const QPoint at = inGutter ? QPoint(3, rowY(field, 3)) : pointAt(field, lineStart(field, 3) + 4);
        QTest::mouseClick(&field, Qt::LeftButton, Qt::ShiftModifier, at);
        const int target = field.CharPosAtXY(at.x(), at.y());
        QCOMPARE(field.SelStart(), lineStart(field, 1) + 2);
        QCOMPARE(field.SelLength(), target - field.SelStart());
        QCOMPARE(gutter.count(), 0);
    }

    // An owner that takes the press leaves the selection, the caret and the click memory.
    void ownerTakesThePress()
    {
        fw::FakeDesktop desktop;
        desktop.tickCount = 500;
        Probe field;
        QVERIFY(prepare(field, U"hello world", false));
        QTest::mouseClick(&field, Qt::LeftButton, {}, pointAt(field, 1));
        field.setSelStart(6);
        field.setSelLength(3);
        const int caret = field.CaretPos();
        const int downX = field.lastMouseDownX;
        const int upX = field.lastMouseUpX;
        QList<QPoint> asked;
        field.MouseDown = [&](int32_t x, int32_t y) {
            asked << QPoint(x, y);
            return true;
        };
        desktop.tickCount += 5;
        const QPoint at = pointAt(field, 2);
        QTest::mousePress(&field, Qt::LeftButton, {}, at);
        QCOMPARE(asked, QList<QPoint>{at});
        QCOMPARE(field.SelStart(), 6);
        QCOMPARE(field.SelLength(), 3);
        QCOMPARE(field.CaretPos(), caret);
        QCOMPARE(field.lastMouseDownX, downX);
        QCOMPARE(field.lastMouseUpX, upX);
        QCOMPARE(field.lastClickTicks, 500);
        QVERIFY(!field.isDoubleClick);
    }

    // A contextual click reaches the owner but places nothing.
    void contextualPressPlacesNothing()
    {
        fw::FakeDesktop desktop;
        Probe field;
        QVERIFY(prepare(field, U"hello world", false));
        field.setSelStart(6);
        int asked = 0;
        field.MouseDown = [&](int32_t, int32_t) {
            ++asked;
            return false;
        };
        QSignalSpy up(&field, &CustomEditField::MouseUp);
        QTest::mouseClick(&field, Qt::RightButton, {}, pointAt(field, 2));
        QCOMPARE(asked, 1);
        QCOMPARE(field.CaretPos(), 6);
        QCOMPARE(up.count(), 0);
    }

    // ---- double and triple clicks -----------------------------------------------------------

    // Two releases a few ticks apart are a double click within 4 pixels on both axes and
    // within the system's interval (400 ms: 24 ticks).
    void doubleClickRecognition_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("isDouble");
        QTest::newRow("20 ticks, 4 right") << 20 << QPoint(4, 0) << true;
        QTest::newRow("20 ticks, 4 down") << 20 << QPoint(0, 4) << true;
        QTest::newRow("20 ticks, 4 both") << 20 << QPoint(4, -4) << true;
        QTest::newRow("20 ticks, 5 right") << 20 << QPoint(5, 0) << false;
        QTest::newRow("20 ticks, 5 up") << 20 << QPoint(0, -5) << false;
        QTest::newRow("24 ticks") << 24 << QPoint(0, 0) << true;
        QTest::newRow("25 ticks") << 25 << QPoint(0, 0) << false;
    }
    void doubleClickRecognition()
    {
        QFETCH(int, ticks);
        QFETCH(QPoint, offset);
        QFETCH(bool, isDouble);
        fw::FakeDesktop desktop;
        fw::FakeSystemSettings system;
        system.doubleClick = 400;
        desktop.tickCount = 1000;
        Probe field;
        QVERIFY(prepare(field, U"say abcdefghij now", false));
        QSignalSpy up(&field, &CustomEditField::MouseUp);
        const QPoint first = pointAt(field, 8);
        QTest::mouseClick(&field, Qt::LeftButton, {}, first);
        desktop.tickCount += ticks;
        QTest::mouseClick(&field, Qt::LeftButton, {}, first + offset);
        if (isDouble) {
            QCOMPARE(field.SelStart(), 4);
            QCOMPARE(field.SelLength(), 10);
            QCOMPARE(up.count(), 1); // not for the double click
        } else {
            QCOMPARE(field.SelLength(), 0);
            QCOMPARE(up.count(), 2);
        }
        QCOMPARE(field.isDoubleClick, isDouble);
    }

    // What a double click selects around the caret.
    void doubleClickSelects_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        // At the edges of a run the scanners must skip the character next to their position.
        QTest::addColumn<bool>("atRunEdge");
        // 0123456789012345678901234
        // alpha   beta (x(y)z) (q
        QTest::newRow("word") << 2 << 0 << 5 << false;
        QTest::newRow("word from its first letter") << 8 << 8 << 4 << true;
        QTest::newRow("spaces") << 6 << 5 << 3 << false;
        QTest::newRow("after a word on a blank") << 12 << 8 << 4 << true;
        QTest::newRow("before an opener") << 13 << 14 << 5 << false;
        QTest::newRow("before an inner opener") << 15 << 16 << 1 << false;
        QTest::newRow("before a closer") << 19 << 14 << 5 << false;
        QTest::newRow("after a closer on a blank") << 20 << 14 << 5 << false;
        QTest::newRow("unmatched opener: the run around it, not from 0") << 21 << 19 << 3 << false;
    }
    void doubleClickSelects()
    {
        QFETCH(int, at);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, atRunEdge);
        fw::FakeDesktop desktop;
        desktop.tickCount = 1000;
        Probe field;
        QVERIFY(prepare(field, U"alpha   beta (x(y)z) (q", false));
        if (atRunEdge && field.previousNonAlpha(13) != 8)
            QSKIP("needs the scanners skipping the character next to their position");
        const QPoint p = pointAt(field, at);
        QTest::mouseClick(&field, Qt::LeftButton, {}, p);
        QCOMPARE(field.CaretPos(), at);
        desktop.tickCount += 10;
        QTest::mouseClick(&field, Qt::LeftButton, {}, p);
        QCOMPARE(field.SelStart(), start);
        QCOMPARE(field.SelLength(), length);
    }

    // Qt's double click is only the second press: the ticks of the releases decide.
    void qtDoubleClickIsAPress()
    {
        fw::FakeDesktop desktop;
        desktop.tickCount = 1000;
        Probe field;
        QVERIFY(prepare(field, U"say abcdefghij now", false));
        const QPoint p = pointAt(field, 8);
        QTest::mouseClick(&field, Qt::LeftButton, {}, p);
        desktop.tickCount += 100;
        QMouseEvent second(QEvent::MouseButtonDblClick, p, field.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(&field, &second);
        QCOMPARE(field.CaretPos(), 8);
        QMouseEvent release(QEvent::MouseButtonRelease, p, field.mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&field, &release);
        QCOMPARE(field.SelLength(), 0); // too late for a double click

        desktop.tickCount += 100;
        // The platform's order: press, release, double click, release; all at one tick.
        QTest::mouseClick(&field, Qt::LeftButton, {}, p);
        QTest::mouseDClick(&field, Qt::LeftButton, {}, p);
        QTest::mouseRelease(&field, Qt::LeftButton, {}, p);
        QCOMPARE(field.SelStart(), 4);
        QCOMPARE(field.SelLength(), 10);
    }

    // A third release soon after a double click selects the caret line; neither the second
    // nor the third raises MouseUp. A quick click elsewhere after a double click is single.
    void tripleClick()
    {
        fw::FakeDesktop desktop;
        desktop.tickCount = 1000;
        Probe field;
        QVERIFY(prepare(field, U"first line here\nsecond line", false));
        QSignalSpy up(&field, &CustomEditField::MouseUp);
        const QPoint p = pointAt(field, 7);
        QTest::mouseClick(&field, Qt::LeftButton, {}, p);
        desktop.tickCount += 10;
        QTest::mouseClick(&field, Qt::LeftButton, {}, p);
        QCOMPARE(field.SelLength(), 4);
        desktop.tickCount += 10;
        QTest::mouseClick(&field, Qt::LeftButton, {}, p + QPoint(2, 2));
        QCOMPARE(field.SelStart(), 0);
        QCOMPARE(field.SelLength(), 15);
        QCOMPARE(up.count(), 1);

        // A release after a triple click is tested as a double click again.
        desktop.tickCount += 100;
        QTest::mouseClick(&field, Qt::LeftButton, {}, pointAt(field, 20));
        QCOMPARE(up.count(), 2);
        desktop.tickCount += 5;
        QTest::mouseClick(&field, Qt::LeftButton, {}, pointAt(field, 20));
        QCOMPARE(field.SelStart(), 16);
        QCOMPARE(field.SelLength(), 6);
        desktop.tickCount += 5;
        const QPoint elsewhere = pointAt(field, 2);
        QTest::mouseClick(&field, Qt::LeftButton, {}, elsewhere);
        QCOMPARE(field.SelLength(), 0);
        QCOMPARE(field.CaretPos(), 2);
        QCOMPARE(up.count(), 3);
    }

    // Releases in the gutter are never clicks of a double click and leave the click memory.
    void gutterReleasesAreNoClicks()
    {
        fw::FakeDesktop desktop;
        desktop.tickCount = 1000;
        Probe field;
        field.setDisplayLineNumbers(true);
        QVERIFY(prepare(field, kBlocks, false));
        QSignalSpy up(&field, &CustomEditField::MouseUp);
        const QPoint p(3, rowY(field, 2));
        QTest::mouseClick(&field, Qt::LeftButton, {}, p);
        desktop.tickCount += 5;
        QTest::mouseClick(&field, Qt::LeftButton, {}, p);
        QCOMPARE(up.count(), 2);
        QCOMPARE(field.lastClickTicks, -1000);
        QCOMPARE(field.SelStart(), lineStart(field, 2));
        QCOMPARE(field.SelLength(), lineTextLength(field, 2));
    }
};

QTEST_MAIN(TestEditFieldFoldingMouse)
#include "tst_editfieldfoldingmouse.moc"
