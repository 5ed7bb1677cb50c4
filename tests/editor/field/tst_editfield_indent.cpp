#include "editor/field/CustomEditField.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Desktop.h"
#include "framework/SpecialFolders.h"

#include <QtTest>

namespace {

// Braces open and close blocks (one level); a trailing backslash continues a statement by two.
const QString kBraces = QStringLiteral(
    "<highlightDefinition version=\"1.2\">"
    "<name>Braces</name>"
    "<blockStartMarker indent=\"1\">\\{[^}]*$</blockStartMarker>"
    "<blockEndMarker>^\\s*\\}</blockEndMarker>"
    "<lineContinuationMarker indent=\"2\">\\\\[ \\t]*[\\r\\n]*$</lineContinuationMarker>"
    "<contexts defaultColor=\"#000000\" caseSensitive=\"yes\">"
    "<highlightContext name=\"Comment\" highlightColor=\"#008000\"><entryRegEx>//.*</entryRegEx></highlightContext>"
    "</contexts>"
    "</highlightDefinition>");

std::shared_ptr<HighlightDefinition> braces()
{
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(kBraces))
        qFatal("definition: %s", qPrintable(definition->loadError()));
    return definition;
}

// Tabs and line ends made visible, for readable failures.
QString esc(QString text)
{
    return text.replace(QLatin1Char('\t'), QStringLiteral("<t>")).replace(QLatin1Char('\n'), QStringLiteral("<n>"));
}
QString shown(const std::u32string &text)
{
    return esc(QString::fromStdU32String(text));
}

// The control with its indentation internals in reach and the braces definition set.
class Field : public CustomEditField {
public:
    explicit Field(const std::u32string &text, bool withDefinition = true)
    {
        if (withDefinition)
            setSyntaxDefinition(braces());
        setText(text);
        markBlocks();
    }
    using CustomEditField::CurrentEventID;
    using CustomEditField::IndentLine_private;
    using CustomEditField::ReindentLinesFrom;
    using CustomEditField::highLighter;
    using CustomEditField::lines;

    // Sets the block marks of every line now, as the highlighter would.
    void markBlocks()
    {
        if (SyntaxDefinition())
            for (int32_t i = 0; i < LineCount(); ++i)
                highLighter()->HighlightLine(i, nullptr);
    }
    int32_t indentOf(int32_t line) { return lines()->getLine(line)->indent; }
    QString text() const { return shown(Text()); }
    // A typed key's edit as the key handler opens it: a new undo group, then the insertion.
    void type(std::u32string_view text)
    {
        CurrentEventID = int32_t(fw::desktop().ticks());
        Replace_private(SelStart(), SelLength(), text, -1, false, false);
    }
};

} // namespace

class TestEditFieldIndent : public QObject {
    Q_OBJECT
    std::unique_ptr<fw::FakeDesktop> desktop;

private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
        desktop = std::make_unique<fw::FakeDesktop>();
        desktop->tickCount = 1000;
    }
    void cleanup() { desktop.reset(); }

    // The new line after Return starts with the line's white space and the block step, and
    // one Undo takes back the line end and the indentation together.
    void returnAfterBlockStart()
    {
        Field field(U"\tif {");
        field.setSelStart(5);
        field.type(U"\n");
        field.markBlocks();
        QVERIFY(field.IndentLine_private(1, false));
        QCOMPARE(field.text(), esc(QStringLiteral("\tif {\n\t\t")));
        field.Undo();
        QCOMPARE(field.text(), esc(QStringLiteral("\tif {")));
        QVERIFY(!field.CanUndo());
    }

    void returnAfterBlockStartThroughTheKeys()
    {
        Field field(U"\tif {");
        field.setSelStart(5);
        QTest::keyClick(&field, Qt::Key_Return);
        QCOMPARE(field.text(), esc(QStringLiteral("\tif {\n\t\t")));
        QCOMPARE(field.CaretPos(), 8);
        field.Undo();
        QCOMPARE(field.text(), esc(QStringLiteral("\tif {")));
    }

    // A "}" typed on an auto-indented line takes exactly its block start's white space in
    // place of its own (the key handler re-indents a block end with replace True); with
    // replace False the computed indentation goes in front of the line's own.
    void blockEndTypedOnAnIndentedLine()
    {
        Field field(U"\tif {\n\t\t");
        field.setSelStart(8);
        field.type(U"}");
        field.markBlocks(); // the key handler highlights the caret line at once
        QVERIFY(field.lines()->getLine(1)->isBlockEnd);
        QVERIFY(field.IndentLine_private(1, true));
        QCOMPARE(field.text(), esc(QStringLiteral("\tif {\n\t}")));
        field.Undo();
        QCOMPARE(field.text(), esc(QStringLiteral("\tif {\n\t\t")));

        Field kept(U"\tif {\n\t\t}");
        QVERIFY(kept.IndentLine_private(1, false));
        QCOMPARE(kept.text(), esc(QStringLiteral("\tif {\n\t\t\t}")));

        Field again(U"\tif {\n\t\t}");
        again.ReindentText(1, 1);
        QCOMPARE(again.text(), esc(QStringLiteral("\tif {\n\t}")));
    }

    void blockEndTypedThroughTheKeys()
    {
        Field field(U"\tif {\n\t\t");
        field.setSelStart(8);
        QTest::keyClicks(&field, QStringLiteral("}"));
        QCOMPARE(field.text(), esc(QStringLiteral("\tif {\n\t}")));
    }

    // ReindentText over the whole text, tab form.
    void reindentText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first line never indented") << "  \tx\ny" << "x\ny";
        QTest::newRow("block body one tab deeper") << "if {\nx\n  y\n}" << "if {\n\tx\n\ty\n}";
        QTest::newRow("nested blocks") << "a {\nb {\nc\n}\n}\nd" << "a {\n\tb {\n\t\tc\n\t}\n}\nd";
        QTest::newRow("line closing and opening a block") << "if {\na\n} else {\nb\n}"
                                                          << "if {\n\ta\n} else {\n\tb\n}";
        QTest::newRow("deep nesting") << "a {\nb {\nc {\nd\n}\n}\n}" << "a {\n\tb {\n\t\tc {\n\t\t\td\n\t\t}\n\t}\n}";
        QTest::newRow("block end under a deeper line") << "if {\nx {\ny\n}\n}" << "if {\n\tx {\n\t\ty\n\t}\n}";
        QTest::newRow("continued statement") << "x = 1 + \\\n2 + \\\n   3;\ny"
                                             << "x = 1 + \\\n\t\t2 + \\\n\t\t3;\ny";
        QTest::newRow("continuation inside a block") << "if {\na \\\nb\nc\n}"
                                                     << "if {\n\ta \\\n\t\t\tb\n\tc\n}";
        QTest::newRow("block end without a start") << "x\n\t}" << "x\n}";
    }
    void reindentText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Field field(text.toStdU32String());
        field.ReindentText();
        QCOMPARE(field.text(), esc(expected));
        // The whole re-indent is one undo step.
        if (field.CanUndo()) {
            field.Undo();
            QCOMPARE(field.text(), shown(text.toStdU32String()));
        }
    }

    // With replace False the computed indentation goes in front of the line's own white space;
    // a previous line of white space only passes all of it on.
    void keepingTheLinesOwnWhiteSpace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("white-space-only line above") << "a\n \t \nb" << 2 << true << "a\n \t \n \t b";
        QTest::newRow("own white space kept") << "\tif {\n  x" << 1 << true << "\tif {\n\t\t  x";
        QTest::newRow("nothing to add") << "a\nb" << 1 << false << "a\nb";
        QTest::newRow("first line") << "  a\nb" << 0 << false << "  a\nb";
    }
    void keepingTheLinesOwnWhiteSpace()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(bool, changed);
        QFETCH(QString, expected);
        Field field(text.toStdU32String());
        QCOMPARE(field.IndentLine_private(line, false), changed);
        QCOMPARE(field.text(), esc(expected));
    }

    // A CR LF line in an LF document: its CR is part of the line end, never white space.
    void mixedLineEndsStay()
    {
        Field field(U"if {\n \r\nx");
        field.ReindentText();
        QCOMPARE(field.LineCount(), 3);
        QCOMPARE(field.Text(), std::u32string(U"if {\n\t\r\n\tx"));
    }

    void visualIndentation()
    {
        Field field(U"if {\n  x {\ny\n\t}\n}");
        field.IndentPixels = 10;
        field.setIndentVisually(true);
        // The leading white space leaves the text; the levels become pixels.
        QCOMPARE(field.text(), esc(QStringLiteral("if {\nx {\ny\n}\n}")));
        const QList<int> expected{0, 10, 20, 10, 0};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(field.indentOf(i), expected[i]);
        QVERIFY(!field.CanUndo()); // switching empties the history
        // Setting the same value keeps it.
        field.setSelStart(0);
        field.type(U"a");
        field.setIndentVisually(true);
        QVERIFY(field.CanUndo());
        QCOMPARE(field.indentOf(1), 10);

        // Switching back writes tabs and drops the pixel indents.
        field.setIndentVisually(false);
        QCOMPARE(field.text(), esc(QStringLiteral("aif {\n\tx {\n\t\ty\n\t}\n}")));
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(field.indentOf(i), 0);
        QVERIFY(!field.CanUndo());
    }

    // A visual re-indent with replace False leaves the text alone and answers whether the
    // pixels changed.
    void visualIndentOfOneLine()
    {
        Field field(U"if {\n  x");
        field.setIndentVisually(true);
        field.setText(U"if {\n  x");
        field.markBlocks();
        QVERIFY(field.IndentLine_private(1, false));
        QCOMPARE(field.indentOf(1), 16);
        QCOMPARE(field.text(), esc(QStringLiteral("if {\n  x")));
        QVERIFY(!field.IndentLine_private(1, false));
    }

    void withoutDefinitionNothingIsIndented()
    {
        Field field(U"if {\n  x", false);
        field.lines()->getLine(1)->indent = 30;
        QVERIFY(!field.IndentLine_private(1, true));
        QCOMPARE(field.indentOf(1), 0);
        QCOMPARE(field.text(), esc(QStringLiteral("if {\n  x")));
    }

    void reindentLinesFrom_data()
    {
        QTest::addColumn<bool>("keepEntireText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("expected");
        // Without KeepEntireTextIndented only the first line is handled.
        QTest::newRow("one line only") << false << "if {\nx\ny" << 1 << 2 << "if {\n\tx\ny";
        // With it, the range and then every next line for as long as lines change.
        QTest::newRow("goes on while lines change") << true << "if {\nx\ny\nz" << 1 << 1
                                                    << "if {\n\tx\n\ty\n\tz";
        QTest::newRow("stops at the first unchanged line") << true << "if {\nx\n\ty\nz" << 1 << 1
                                                           << "if {\n\tx\n\ty\nz";
        QTest::newRow("whole range even when unchanged") << true << "if {\n\tx\ny\nz" << 1 << 2
                                                         << "if {\n\tx\n\ty\n\tz";
        QTest::newRow("first past the end") << true << "if {\nx" << 5 << 9 << "if {\nx";
    }
    void reindentLinesFrom()
    {
        QFETCH(bool, keepEntireText);
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, expected);
        Field field(text.toStdU32String());
        field.setKeepEntireTextIndented(keepEntireText);
        field.ReindentLinesFrom(first, last);
        QCOMPARE(field.text(), esc(expected));
        QCOMPARE(field.CanUndo(), expected != text);
    }

    // The highlighter's re-indent request reaches ReindentLinesFrom after its pass.
    void highlighterAsksForReindenting()
    {
        Field field(U"if {\nx");
        field.setKeepEntireTextIndented(true);
        field.type(U"");
        QTRY_COMPARE(field.text(), esc(QStringLiteral("if {\n\tx")));
    }

    // Indentation edits join the open undo group instead of opening their own.
    void joinsTheOpenUndoGroup()
    {
        Field field(U"if {\nx\ny");
        field.CurrentEventID = 77;
        field.ReindentText();
        QCOMPARE(field.CurrentEventID, 77);
        field.CurrentEventID = 0;
        field.ReindentText(1, 2);
        QCOMPARE(field.CurrentEventID, 1000); // a new group, opened at the tick count
    }
};

QTEST_MAIN(TestEditFieldIndent)
#include "tst_editfield_indent.moc"
