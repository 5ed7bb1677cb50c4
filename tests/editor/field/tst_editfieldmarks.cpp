// Bookmarks, line icons, highlighted ranges, dirty lines and document symbols of the editor.

#include "tests/support/EventLoop.h"
#include "editor/field/CustomEditField.h"
#include "editor/model/CharSelection.h"
#include "editor/model/CharSelectionManager.h"
#include "editor/model/LineManager.h"
#include "editor/syntax/DocumentSymbol.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/SpecialFolders.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The control with the state these tests look at made reachable.
class Field : public CustomEditField {
public:
    using CustomEditField::CurrentDocumentSymbols;
    using CustomEditField::HighlightedRanges;
    using CustomEditField::LineHighlighted;
    using CustomEditField::lines;
    using CustomEditField::mRedrawEverything;

    // Shows the control and runs one paint pass, so that no line is marked and no redraw
    // is pending.
    void showAndPaint()
    {
        resize(300, 200);
        show();
        // A failed check in this helper returns from the helper only; the calling test is marked
        // as failed but runs on.
        QVERIFY(QTest::qWaitForWindowExposed(this));
        // repaint() paints before it returns, unlike update(), so the marks are already used up at
        // the checks below.
        repaint();
        QVERIFY(invalidLines().empty());
        QVERIFY(!mRedrawEverything);
    }

    // The highlighted range that covers line, or null.
    std::shared_ptr<CharSelection> rangeOn(int32_t line)
    {
        // With several ranges on the line the first one is returned; a test for a later one has to
        // ask SelectionsForLine() itself.
        const auto ranges = HighlightedRanges()->SelectionsForLine(line);
        return ranges.empty() ? nullptr : ranges.front();
    }

    // Sets the definition and waits until the highlighter has been over every line.
    bool highlightWith(const std::shared_ptr<HighlightDefinition> &definition)
    {
        // The spy has to exist before the definition is set, or a signal sent during that call
        // would be missed.
        QSignalSpy done(this, &CustomEditField::HighlightingComplete);
        setSyntaxDefinition(definition);
        // wait() only sees signals that arrive after it starts, so the count is looked at first.
        // The wait gives up after ten seconds and yields false.
        return done.count() > 0 || done.wait(10000);
    }
    // Waits for the next completed run after a text change. Nothing is started here, and the spy
    // begins only now: the signal has to come later, from the event loop, or the wait times out.
    bool highlightAgain()
    {
        QSignalSpy done(this, &CustomEditField::HighlightingComplete);
        return done.wait(10000);
    }
};

// Blocks in braces, and "function name" declares a symbol.
std::shared_ptr<HighlightDefinition> blocksAndFunctions()
{
    // Each call gives a new object, so two calls supply two definitions with the same rules.
    // Backslashes are doubled for C++; the symbol pattern reads function \w+, and the text it
    // matches becomes the symbol's name, as in "function go".
    auto definition = std::make_shared<HighlightDefinition>();
    const bool loaded = definition->LoadFromXml(QStringLiteral(
        "<highlightDefinition version=\"1.2\"><name>Blocks</name>"
        "<blockStartMarker indent=\"1\">\\{</blockStartMarker>"
        "<blockEndMarker>\\}</blockEndMarker>"
        "<symbols><symbol type=\"function\"><entryRegEx>function \\w+</entryRegEx></symbol></symbols>"
        "<contexts defaultColor=\"#0\" caseSensitive=\"no\"></contexts>"
        "</highlightDefinition>"));
    return loaded ? definition : nullptr;
}

// Gives n lines named line0, line1 and so on, without a line end after the last, so that no empty
// line follows: 3 gives line0, line1, line2. With n = 0 the text is empty.
std::u32string numberedLines(int n)
{
    std::u32string text;
    for (int i = 0; i < n; ++i)
        text += U"line" + QString::number(i).toStdU32String() + (i + 1 < n ? U"\n" : U"");
    return text;
}

// Gives text such as "function go@129", or "nil" for a null pointer, so that one comparison covers
// name, offset and absence.
QString describe(const std::shared_ptr<DocumentSymbol> &symbol)
{
    return symbol ? QString::fromStdU32String(symbol->Name) + QLatin1Char('@') + QString::number(symbol->Offset)
                  : QStringLiteral("nil");
}

std::vector<int32_t> toVector(const QList<int> &list)
{
    return {list.begin(), list.end()};
}

} // namespace

// Each test makes its own Field, so no text, mark or symbol passes from one test to the next. Two
// kinds of request are told apart: invalid lines and fullRefresh, which wait for a paint, and
// mRedrawEverything, which asks for one. showAndPaint() brings the line marks and
// mRedrawEverything to rest, so that later checks see what the call under test added.
class TestEditFieldMarks : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test runs init() before each test function and each data row, so the Resources folder
        // is set before a Field is built.
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
    }

    // ---- bookmarks and icons --------------------------------------------------------------

    void bookmarkList_data()
    {
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("none") << QList<int>{} << QList<int>{};
        QTest::newRow("the same line twice") << QList<int>{3, 3} << QList<int>{3};
        // Lines -1 and 10 lie outside the two lines of text and are kept all the same: bookmarks
        // are plain numbers, not checked against the text.
        QTest::newRow("sorted, any number") << QList<int>{10, 2, -1} << QList<int>{-1, 2, 10};
    }
    void bookmarkList()
    {
        QFETCH(QList<int>, added);
        QFETCH(QList<int>, expected);
        Field field;
        field.setText(U"a\nb");
        for (int line : added)
            field.AddBookmark(line);
        const std::vector<int32_t> list = field.BookmarkList();
        QCOMPARE(list, toVector(expected));
        for (int line : added)
            QVERIFY(field.LineHasBookmark(line));
        field.AddBookmark(50);
        QCOMPARE(list, toVector(expected)); // a list handed out stays as it was
    }

    // Only a removed bookmark repaints its line; clearing all repaints everything, always.
    void bookmarkRepaints()
    {
        Field field;
        field.setText(numberedLines(10));
        field.showAndPaint();
        field.ClearBookmark(4);
        QVERIFY(field.invalidLines().empty());
        QVERIFY(!field.mRedrawEverything);

        field.AddBookmark(4);
        QCOMPARE(field.invalidLines(), (std::map<int32_t, bool>{{4, true}}));
        QVERIFY(field.mRedrawEverything);
        // Uses up the mark left by adding, so that the one checked after the removal can only come
        // from the removal.
        field.repaint();
        field.ClearBookmark(4);
        QCOMPARE(field.invalidLines(), (std::map<int32_t, bool>{{4, true}}));
        QVERIFY(!field.LineHasBookmark(4));
        field.repaint();

        field.ClearBookmarks(); // already empty
        QVERIFY(field.fullRefresh);
        QVERIFY(field.mRedrawEverything);
    }

    // A bookmark stays on its number, an icon travels with its line and goes with it.
    void bookmarksStayIconsMove()
    {
        Field field;
        field.setText(numberedLines(10));
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        field.AddBookmark(5);
        field.setLineIcon(5, picture);
        QCOMPARE(field.LineIcon(5), picture);

        field.Insert(0, U"new first line\n");
        QVERIFY(field.LineHasBookmark(5));
        QVERIFY(!field.LineHasBookmark(6));
        QCOMPARE(field.LineIcon(6), picture);
        QVERIFY(field.LineIcon(5).isNull());

        field.setText(numberedLines(10));
        for (int32_t line = 0; line < field.LineCount(); ++line)
            QVERIFY(field.LineIcon(line).isNull());
        QCOMPARE(field.BookmarkList(), std::vector<int32_t>{5});
    }

    void iconOutsideTheLines()
    {
        Field field;
        field.setText(numberedLines(3));
        field.showAndPaint();
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        // Lines run from 0 to LineCount() - 1, here 0 to 2, so 3 and -1 are the nearest numbers
        // outside. Both have to be ignored without storing or marking anything.
        field.setLineIcon(field.LineCount(), picture);
        field.setLineIcon(-1, picture);
        QVERIFY(field.invalidLines().empty());
        QVERIFY(!field.mRedrawEverything);
        QVERIFY(field.LineIcon(field.LineCount()).isNull());
        QVERIFY(field.LineIcon(-1).isNull());

        field.setLineIcon(0, picture);
        field.setLineIcon(2, picture);
        field.repaint();
        field.ClearLineIcons();
        QVERIFY(field.LineIcon(0).isNull());
        QVERIFY(field.LineIcon(2).isNull());
        QVERIFY(field.fullRefresh);
        QVERIFY(!field.mRedrawEverything); // marks only; the next paint shows it
    }

    // ---- highlighted ranges ---------------------------------------------------------------

    void highlightCharacterRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("expected"); // offset, length, start line, end line; empty = nothing

        QTest::newRow("start at the end") << "abc" << 3 << 1 << QList<int>{};
        QTest::newRow("length 0") << "abc" << 1 << 0 << QList<int>{};
        QTest::newRow("negative start") << "abc" << -1 << 2 << QList<int>{};
        QTest::newRow("negative length") << "abc" << 2 << -1 << QList<int>{};
        QTest::newRow("cut at the end") << "abc" << 1 << 10 << QList<int>{1, 2, 0, 0};
        QTest::newRow("whole text") << "abc" << 0 << 3 << QList<int>{0, 3, 0, 0};
        QTest::newRow("up to a last line end") << "ab\r" << 0 << 3 << QList<int>{0, 3, 0, 1};
        QTest::newRow("over three lines") << "ab\ncd\nef" << 1 << 5 << QList<int>{1, 5, 0, 2};
        QTest::newRow("empty text") << "" << 0 << 1 << QList<int>{};
    }
    void highlightCharacterRange()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QList<int>, expected);
        Field field;
        field.setText(text.toStdU32String());
        field.showAndPaint();
        field.HighlightCharacterRange(start, length, 0x336699, true);
        QVERIFY(!field.mRedrawEverything); // lines are marked, nothing is asked to paint
        if (expected.isEmpty()) {
            QCOMPARE(field.HighlightedRanges()->SelectionCount(), 0);
            QVERIFY(field.invalidLines().empty());
            return;
        }
        QCOMPARE(field.HighlightedRanges()->SelectionCount(), 1);
        const auto range = field.rangeOn(expected[2]);
        QVERIFY(range);
        QCOMPARE(range->Offset, expected[0]);
        QCOMPARE(range->Length(), expected[1]);
        QCOMPARE(range->StartLine, expected[2]);
        QCOMPARE(range->EndLine, expected[3]);
        QCOMPARE(range->SelectionColor, Color(0x336699));
        QVERIFY(range->Rounded);
        QVERIFY(!range->LosesFocus); // keeps its colour without the focus
        std::map<int32_t, bool> lines;
        for (int line = expected[2]; line <= expected[3]; ++line)
            lines[line] = true;
        QCOMPARE(field.invalidLines(), lines);
    }

    void overlappingRanges()
    {
        Field field;
        // Lines start at offsets 0, 11, 22 and 33, as each line end takes one offset.
        field.setText(U"0123456789\nabcdefghij\nklmnopqrst\nuvwxyz");
        field.showAndPaint();
        field.HighlightCharacterRange(2, 10, 0xFF0000, false);  // lines 0-1
        field.HighlightCharacterRange(20, 5, 0xFF0000, false);  // lines 1-2
        field.repaint();
        // Covers 8 to 22 and meets 2-12 and 20-25. With one colour the three become a single range
        // from 2 to 25, length 23.
        field.HighlightCharacterRange(8, 14, 0xFF0000, false); // joins both
        QCOMPARE(field.HighlightedRanges()->SelectionCount(), 1);
        const auto merged = field.rangeOn(0);
        QCOMPARE(merged->Offset, 2);
        QCOMPARE(merged->Length(), 23);
        QCOMPARE(merged->StartLine, 0);
        QCOMPARE(merged->EndLine, 2);
        QCOMPARE(field.invalidLines(), (std::map<int32_t, bool>{{0, true}, {1, true}, {2, true}}));

        // Covers 20 to 30. The red range is cut back from 25 to 20, so the two meet without
        // overlapping.
        field.HighlightCharacterRange(20, 10, 0x00FF00, false); // another colour wins the overlap
        QCOMPARE(field.HighlightedRanges()->SelectionCount(), 2);
        const auto red = field.rangeOn(0);
        QCOMPARE(red->SelectionColor, Color(0xFF0000));
        QCOMPARE(red->EndOffset(), 20);
        const auto green = field.HighlightedRanges()->SelectionsForLine(2).back();
        QCOMPARE(green->SelectionColor, Color(0x00FF00));
        QCOMPARE(green->Offset, 20);
        QCOMPARE(green->Length(), 10);
    }

    void typingClearsRangesSettingTextKeepsThem()
    {
        Field field;
        field.setText(U"hello world\nsecond");
        field.HighlightCharacterRange(0, 5, 0xFFFF00, false);
        field.HighlightCharacterRange(12, 3, 0x00FFFF, false);
        field.setText(U"other text\nlines");
        QCOMPARE(field.HighlightedRanges()->SelectionCount(), 2);

        field.ClearHighlightedRangesOnTextChange = false;
        field.Insert(0, U"x");
        QCOMPARE(field.HighlightedRanges()->SelectionCount(), 2);
        QCOMPARE(field.rangeOn(0)->Offset, 0); // not moved with the text

        field.ClearHighlightedRangesOnTextChange = true;
        field.showAndPaint();
        field.setFocus();
        field.setSelStart(3);
        // The text holds no z before this, so finding one proves that the key was taken; without
        // it the test is skipped, not failed.
        QTest::keyClick(&field, Qt::Key_Z);
        if (field.Text().find(U'z') == std::u32string::npos)
            QSKIP("needs typing");
        QCOMPARE(field.HighlightedRanges()->SelectionCount(), 0);

        field.repaint();
        field.ClearHighlightedCharacterRanges(); // none left: nothing to repaint
        QVERIFY(field.invalidLines().empty());
    }

    // ---- dirty lines ----------------------------------------------------------------------

    void savedStateHasNoDirtyLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("saved.txt");
        Field field;
        field.setText(U"one\ntwo\nthree");
        auto dirty = [&] {
            QList<int> lines;
            for (int32_t i = 0; i < field.LineCount(); ++i)
                if (field.lines()->getLine(i)->isDirty)
                    lines << i;
            return lines;
        };
        field.Insert(4, U"2");
        QCOMPARE(dirty(), QList<int>{1});
        // From here on the text with the 2 in it is the saved one, and undoing back to it has to
        // leave no dirty line.
        QVERIFY(field.Save(path));
        QCOMPARE(dirty(), QList<int>{});

        field.Insert(0, U"1");
        QCOMPARE(dirty(), QList<int>{0});
        field.Undo();
        QVERIFY(!field.IsDirty());
        QCOMPARE(dirty(), QList<int>{});

        field.Insert(0, U"1");
        field.Insert(10, U"3");
        field.Undo(); // still one change away from the saved text
        QVERIFY(field.IsDirty());
        QCOMPARE(dirty(), (QList<int>{0, 2}));

        field.showAndPaint();
        field.ClearDirtyLines();
        QCOMPARE(dirty(), QList<int>{});
        field.repaint();
        field.ClearDirtyLines(); // nothing dirty: repaints all the same
        QVERIFY(field.fullRefresh);
        QVERIFY(field.mRedrawEverything);
    }

    // ---- document symbols -----------------------------------------------------------------

    void noSymbolsBeforeTheFirst()
    {
        Field field;
        // The braces give the walk outward a block to start from, with no declaration around it.
        field.setText(U"int a;\n{\n}\n");
        QVERIFY(field.highlightWith(blocksAndFunctions()));
        QVERIFY(!field.DocumentSymbols());
        QCOMPARE(field.SymbolCount(), 0);
        for (int32_t line = -1; line <= field.LineCount(); ++line)
            QCOMPARE(describe(field.SymbolAtLine(line)), QStringLiteral("nil"));
        QCOMPARE(describe(field.CaretSymbol()), QStringLiteral("nil"));
    }

    // Symbols come out with offsets in the text, as copies of the line's own.
    void symbolsAreAbsoluteCopies()
    {
        Field field;
        field.setText(std::u32string(119, U'x') + U"\n         function go()\nfunction a; function b\n");
        QVERIFY(field.highlightWith(blocksAndFunctions()));
        const auto symbols = field.DocumentSymbols();
        QVERIFY(symbols);
        QStringList listed;
        for (const auto &symbol : *symbols)
            listed << describe(symbol);
        listed.sort();
        QCOMPARE(listed, (QStringList{"function a@143", "function b@155", "function go@129"}));
        QCOMPARE(field.SymbolCount(), 2); // lines, not symbols

        const auto go = field.SymbolAtLine(1);
        QCOMPARE(describe(go), QStringLiteral("function go@129"));
        QCOMPARE(go->Type, std::u32string(U"function"));
        go->Offset = 0;
        go->Name = U"changed";
        QCOMPARE(describe(field.SymbolAtLine(1)), QStringLiteral("function go@129"));
        QCOMPARE(describe(field.SymbolAtLine(2)), QStringLiteral("function a@143")); // the first one

        // Offset 125 is among the spaces before the declaration; the caret's line decides, not its
        // column.
        field.setSelStart(125);
        QCOMPARE(describe(field.CaretSymbol()), QStringLiteral("function go@129"));
    }

    void symbolAtLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // one per line

        const QString declaration = QStringLiteral("a\nb\nc\n\nfunction go()\n{\n  x\n  y\n}\nz");
        QTest::newRow("declaration above its block")
            << declaration
            << QStringList{"nil", "nil", "nil", "nil", "function go@7", "function go@7", "function go@7",
                           "function go@7", "function go@7", "nil"};
        // The y stands after the inner block: the walk has to pass over that closed block and
        // still find the outer opener, then the declaration above it.
        QTest::newRow("nested blocks walk out to the declaration")
            << QStringLiteral("function outer()\n{\n  {\n    x\n  }\n  y\n}")
            << QStringList{"function outer@0", "function outer@0", "function outer@0", "function outer@0",
                           "function outer@0", "function outer@0", "function outer@0"};
        // g starts at 15 + 4 + 2 = 21. Its line must not be taken as still inside f, whose block
        // closed on the line before.
        QTest::newRow("opener on the declaration's line")
            << QStringLiteral("function f() {\n  x\n}\nfunction g() {\n  y\n}")
            << QStringList{"function f@0", "function f@0", "function f@0", "function g@21", "function g@21",
                           "function g@21"};
    }
    void symbolAtLine()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Field field;
        field.setText(text.toStdU32String());
        QVERIFY(field.highlightWith(blocksAndFunctions()));
        QStringList found;
        for (int32_t line = 0; line < field.LineCount(); ++line)
            found << describe(field.SymbolAtLine(line));
        QCOMPARE(found, expected);
        QCOMPARE(describe(field.SymbolAtLine(-1)), QStringLiteral("nil"));
        QCOMPARE(describe(field.SymbolAtLine(field.LineCount())), QStringLiteral("nil"));
    }

    // 100,000 stacked openers under one declaration: the walk out goes through every one of
    // them without running out of stack.
    void symbolAtLineOnAVeryLongText()
    {
        const int32_t openers = 100000;
        std::u32string text = U"function deep()\n";
        text.reserve(text.size() + 2 * std::size_t(openers) + 4);
        for (int32_t i = 0; i < openers; ++i)
            text += U"{\n";
        text += U"body";
        Field field;
        field.setText(text);
        // The highlighter's flags and symbols, set as it would set them (without running
        // it over the whole text).
        LineManager &lines = *field.lines();
        auto symbols = std::make_shared<fw::Dictionary>();
        // The dictionary maps the symbol's name to the symbol. Its line starts the text, so offset
        // 0 is the same within the line and within the text.
        symbols->setValue(fw::Variant(QStringLiteral("function deep")),
                          fw::Variant(std::make_shared<DocumentSymbol>(U"function deep", 0, U"function")));
        lines.getLine(0)->LineSymbols = symbols;
        for (int32_t i = 1; i <= openers; ++i)
            lines.getLine(i)->isBlockStart = true;

        QCOMPARE(describe(field.SymbolAtLine(openers + 1)), QStringLiteral("function deep@0"));
        QCOMPARE(describe(field.SymbolAtLine(openers)), QStringLiteral("function deep@0"));
        QCOMPARE(describe(field.SymbolAtLine(openers / 2)), QStringLiteral("function deep@0"));
    }

    void symbolsOfReplacedLinesGo()
    {
        Field field;
        field.setText(U"function a\nfunction b\nfunction c\nfunction d\nfunction e\nplain");
        QVERIFY(field.highlightWith(blocksAndFunctions()));
        QCOMPARE(field.SymbolCount(), 5);

        // Joining the first two lines reports both at once; the joined line comes back
        // once highlighted.
        field.Remove_private(0, 11, false);
        QVERIFY(field.SymbolCount() < 5);
        QVERIFY(field.highlightAgain());
        QCOMPARE(field.SymbolCount(), 4);

        field.setText(U"nothing here\nat all");
        QVERIFY(testsupport::spinUntil([&] { return field.SymbolCount() == 0; }));
        const auto symbols = field.DocumentSymbols();
        QVERIFY(symbols); // an empty list now, not none
        QVERIFY(symbols->empty());
    }

    void newDefinitionForgetsSymbolsUntilHighlighted()
    {
        Field field;
        field.setText(U"function a\n{\n}\nfunction b");
        QVERIFY(field.highlightWith(blocksAndFunctions()));
        QCOMPARE(field.SymbolCount(), 2);
        // highlightWith() would wait past the state between the two runs. The spy is set up here
        // instead, so that the emptied list can be looked at before control returns to the event
        // loop.
        QSignalSpy done(&field, &CustomEditField::HighlightingComplete);
        field.setSyntaxDefinition(blocksAndFunctions());
        QCOMPARE(field.SymbolCount(), 0);
        QVERIFY(field.DocumentSymbols()); // emptied, not dropped
        QVERIFY(done.wait(10000));
        QCOMPARE(field.SymbolCount(), 2);
    }

    // A line highlighted to a new look is repainted, whether or not it holds symbols.
    void highlightedLineIsInvalidated()
    {
        Field field;
        field.setText(U"a\nb\nc");
        field.showAndPaint();
        // Changes the look of the line by hand, then calls LineHighlighted() directly. No
        // definition is set, so the line has no symbols and the symbol list stays null.
        field.lines()->getLine(1)->Italic = true;
        field.LineHighlighted(1);
        QCOMPARE(field.invalidLines(), (std::map<int32_t, bool>{{1, true}}));
        QVERIFY(!field.CurrentDocumentSymbols);
    }
};

// QTEST_MAIN creates the application object before the tests run; without it no widget could be
// built. The moc file has to follow because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEditFieldMarks)
#include "tst_editfieldmarks.moc"
