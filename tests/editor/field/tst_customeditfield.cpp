/*
 * Checks the editor control's basic behaviour: opening and closing, font, colour and tab settings,
 * text assignment and undo, the folding limit, saving, measurements and repaint marks. The tests
 * make controls of their own and call entry points such as Event_Open() and Event_Close() directly
 * instead of waiting for the window system. Platform values such as the highlight colour come from
 * a fake settings object, which is created before the control that reads it. Where a test expects
 * no repaint marks, it shows the control and runs a paint pass first, because a paint is what
 * empties them.
 */
#include "editor/field/CustomEditField.h"
#include "editor/model/LineManager.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Desktop.h"
#include "framework/Exception.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"
#include "tests/support/FileSizeLimit.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

namespace {
// Puts n - 1 line feeds between n lines, so that no trailing feed can blur the count: 3 gives
// "x\nx\nx", and 0 gives an empty text.
std::u32string linesOf(int n)
{
    std::u32string text;
    for (int i = 0; i < n; ++i)
        text += i + 1 < n ? U"x\n" : U"x";
    return text;
}

// A file that cannot be opened reads as "<missing>", so a comparison tells it from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

class TestCustomEditField : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
    }

    // Cut takes the selection to the clipboard; with nothing selected the clipboard gets an
    // empty text.
    void cutWithAndWithoutSelection()
    {
        CustomEditField field;
        field.setText(U"hello world");
        // Put there first, so that the empty text read below proves that the cut wrote to the
        // clipboard instead of leaving it alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        field._EditCut_Action();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(field.TextLength(), 11);
        field.setSelStart(0);
        // Set after the start, which fixes where the five characters begin. Cutting "hello" from
        // the 11 characters leaves " world", which is 6.
        field.setSelLength(5);
        field._EditCut_Action();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
        QCOMPARE(field.TextLength(), 6);
    }

    void widgetSettings()
    {
        // Nothing is called between construction and the checks, so the constructor has to make
        // these settings.
        CustomEditField field;
        QVERIFY(field.testAttribute(Qt::WA_OpaquePaintEvent));
        QCOMPARE(field.focusPolicy(), Qt::StrongFocus);
        QVERIFY(field.hasMouseTracking());
        QVERIFY(field.acceptDrops());
        QVERIFY(field.IgnoreRepaint()); // until Open
    }

    void defaultsAfterOpen()
    {
        fw::FakeSystemSettings system;
        // qRgb() sets the alpha byte too, while the colour expected below is the plain 0x123456.
        system.highlight = qRgb(0x12, 0x34, 0x56);
        CustomEditField field;
        QSignalSpy opened(&field, &CustomEditField::Open);
        field.Event_Open();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(field.TextFont(), QStringLiteral("System"));
        QCOMPARE(field.TextSize(), 11);
        QCOMPARE(field.TextSelectionColor(), Color(0x123456));
        QVERIFY(!field.IgnoreRepaint());
        QCOMPARE(field.TabWidth(), 4);
        QCOMPARE(field.LineNumbersTextFont(), QStringLiteral("System"));
        QCOMPARE(field.LineNumbersTextSize(), 9);
        QCOMPARE(field.LineCount(), 0); // no text set yet
        // Opening twice must not raise the signal a second time.
        field.Event_Open();
        QCOMPARE(opened.count(), 1);
    }

    void ownerSettingsInOpenStay()
    {
        CustomEditField field;
        // The slot runs inside Event_Open(). If the defaults were applied over its settings, the
        // font would read System and the size 11, as in the test above.
        connect(&field, &CustomEditField::Open, &field, [&] {
            field.setTextFont(QStringLiteral("DejaVu Sans Mono"));
            field.setTextSize(14);
            field.setText(U"abc");
        });
        field.Event_Open();
        QCOMPARE(field.TextFont(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(field.TextSize(), 14);
        QVERIFY(!field.IgnoreRepaint());
        QCOMPARE(field.Text(), std::u32string(U"abc"));
    }

    void tabWidthBelowOneReadsOne_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("-3") << -3 << 1;
        QTest::newRow("8") << 8 << 8;
    }
    void tabWidthBelowOneReadsOne()
    {
        QFETCH(int, set);
        QFETCH(int, expected);
        CustomEditField field;
        field.setTabWidth(set);
        QCOMPARE(field.TabWidth(), expected);
        QVERIFY(field.invalidLines().count(-1)); // repaints all, even for the same width
    }

    void fontNameInOtherCaseRepaintsNothing()
    {
        CustomEditField field;
        field.resize(200, 100);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.setTextFont(QStringLiteral("DejaVu Sans"));
        field.repaint(); // a paint pass empties the marks
        QVERIFY(field.invalidLines().empty());
        const int height = field.TextHeight();
        // Serves as a marker: 40 is set and reads back as 41. Measuring the font again would
        // replace it, so 41 further down shows that the name in other case was taken as no change.
        field.setTextHeight(40);
        field.setTextFont(QStringLiteral("dejavu sans"));
        QCOMPARE(field.TextFont(), QStringLiteral("DejaVu Sans"));
        QVERIFY(field.invalidLines().empty());
        QCOMPARE(field.TextHeight(), 41); // not measured again
        // A really different family, so the repaint mark comes back and the marker height gives
        // way to a measured one.
        field.setTextFont(QStringLiteral("DejaVu Serif"));
        QVERIFY(field.invalidLines().count(-1));
        QVERIFY(field.TextHeight() != 41);
        Q_UNUSED(height);
    }

    void blackSelectionColourIsThePlatformHighlight()
    {
        fw::FakeSystemSettings system;
        system.highlight = qRgb(0xAB, 0xCD, 0xEF);
        CustomEditField field;
        // Black stands for the platform's colour, so it cannot be chosen as a selection colour
        // itself: 0x000000 reads back as 0xABCDEF.
        field.setTextSelectionColor(0x000000);
        QCOMPARE(field.TextSelectionColor(), Color(0xABCDEF));
        field.setTextSelectionColor(0x3399FF);
        QCOMPARE(field.TextSelectionColor(), Color(0x3399FF));
    }

    void textAndLines()
    {
        CustomEditField field;
        field.setText(U"a\r\nb");
        QCOMPARE(field.LineCount(), 2);
        QCOMPARE(field.GetLine(0), std::u32string(U"a\r\n"));
        QCOMPARE(field.GetLine(1), std::u32string(U"b"));
        // An index outside the text, above or below, gives an empty string and no exception.
        QCOMPARE(field.GetLine(2), std::u32string());
        QCOMPARE(field.GetLine(-1), std::u32string());
        QCOMPARE(field.LineDelimiter(), std::u32string(U"\r\n"));

        // An empty text that has been assigned counts as one empty line, whereas a new control
        // with no text assigned counts 0.
        field.setText(U"");
        QCOMPARE(field.LineCount(), 1);
        QCOMPARE(field.TextLength(), 0);
        QCOMPARE(field.Text(), std::u32string());
        QCOMPARE(field.GetLine(0), std::u32string());
    }

    void assignmentResetsSelectionAndUndo()
    {
        CustomEditField field;
        QSignalSpy changed(&field, &CustomEditField::TextChanged);
        field.setText(U"hello");
        // The insertion gives the field something to undo and the next line moves the caret, so
        // that the resets after the assignment can be seen.
        field.Insert(5, U" world");
        field.setSelStart(3);
        QVERIFY(field.CanUndo());
        field.setText(U"new");
        QCOMPARE(field.SelStart(), 0);
        QCOMPARE(field.SelLength(), 0);
        QVERIFY(!field.CanUndo());
        QVERIFY(!field.IsDirty());

        // Holds for a single assignment: setText() switches it off again. That assignment goes
        // into the undo history, so Undo() returns from "newer" to "new".
        field.disableReset = true;
        field.setText(U"newer");
        QVERIFY(!field.disableReset);
        QVERIFY(field.CanUndo());
        field.Undo();
        QCOMPARE(field.Text(), std::u32string(U"new"));
        // A lower bound only; the exact number of signals is left open.
        QVERIFY(changed.count() >= 3);
    }

    // More than 15,000 lines switches folding off; a later shorter text brings it back.
    void longTextsFoldingRule()
    {
        CustomEditField field;
        field.setEnableLineFoldings(true);
        // Exactly at the limit, where folding stays on. The setting remains false because nothing
        // has been switched off yet.
        field.setText(linesOf(15000));
        QCOMPARE(field.LineCount(), 15000);
        QVERIFY(field.EnableLineFoldings());
        QVERIFY(!field.enableLineFoldingSetting);

        field.setText(linesOf(15001));
        QVERIFY(!field.EnableLineFoldings());
        // Remembers that the length switched folding off, not the owner. This is what lets the
        // shorter text below bring it back.
        QVERIFY(field.enableLineFoldingSetting);

        field.setText(linesOf(100));
        QVERIFY(field.EnableLineFoldings());

        CustomEditField off; // never on: a short text does not switch it on
        off.setText(linesOf(15001));
        off.setText(linesOf(3));
        QVERIFY(!off.EnableLineFoldings());
    }

    void syntaxDefinition()
    {
        CustomEditField field;
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        field.setText(U"int a;");
        field.setSyntaxDefinition(nullptr); // none before: nothing
        QCOMPARE(complete.count(), 0);

        // Left empty, since the test is about assigning a definition and not about what it
        // highlights.
        auto definition = std::make_shared<HighlightDefinition>();
        field.setSyntaxDefinition(definition);
        QCOMPARE(field.SyntaxDefinition(), definition);
        QCOMPARE(field.VisibleLineRange()->Length(), -1);
        // A marker in place of the -1 that an assignment leaves. Assigning the same object again
        // must not put the -1 back.
        field.VisibleLineRange()->setLength(7);
        field.setSyntaxDefinition(definition); // the same object: nothing at all
        QCOMPARE(field.VisibleLineRange()->Length(), 7);
        QCOMPARE(complete.count(), 0);

        // Taking away a definition that was set raises the signal once; the same call with none
        // set raised nothing.
        field.setSyntaxDefinition(nullptr);
        QCOMPARE(complete.count(), 1);
    }

    void saveReplacesTheFileAndCleansTheDocument()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Longer than the new text, so that a file overwritten in place without being
            // shortened would still show some of these bytes.
            old.write(QByteArray(200, 'z'));
        }
        CustomEditField field;
        field.setText(U"one\ntwo\n");
        field.Insert(0, U"é");
        QVERIFY(field.IsDirty());
        QVERIFY(field.Save(path));
        // é takes the two bytes C3 A9 in UTF-8, the encoding used when none is given.
        QCOMPARE(readFile(path), QByteArray("\xC3\xA9one\ntwo\n"));
        QVERIFY(!field.IsDirty());

        // An empty path is reported by the return value, without an exception.
        QVERIFY(!field.Save(QString()));
        // A text the encoding cannot hold is not written with substitutes.
        field.Insert(0, U"€");
        // ISO-8859-1 has é but not €, so the euro sign alone makes this save fail. The file keeps
        // its earlier content and the document stays dirty.
        QVERIFY(!field.Save(path, QStringLiteral("Text"), QStringLiteral("ISO-8859-1")));
        QCOMPARE(readFile(path), QByteArray("\xC3\xA9one\ntwo\n"));
        QVERIFY(field.IsDirty());
    }

    // A write that fails (here: the file size limit) raises, keeps the old file whole and
    // the document dirty: a write past the buffer fails at once, a smaller one only when the
    // buffer is flushed at the end.
    void failingWriteRaisesAndKeepsTheOldFile_data()
    {
        // Both lengths lie above the limit of 4096 bytes set in the test, so both rows must fail,
        // only at different moments.
        QTest::addColumn<int>("length");
        QTest::newRow("larger than the write buffer") << 100000;
        QTest::newRow("within the write buffer") << 8000;
    }
    void failingWriteRaisesAndKeepsTheOldFile()
    {
        QFETCH(int, length);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        CustomEditField field;
        field.setText(U"x");
        // Appended instead of assigned, because an assignment leaves the document unmodified and
        // the test needs a dirty one.
        field.AppendText(std::u32string(size_t(length), U'y'));
        QVERIFY(field.IsDirty());

        QString raised;
        {
            // Limits the save alone. The inner block ends before the file is read back and the
            // folder listed, so those checks run without the limit.
            testsupport::ScopedFileSizeLimit full(4096);
            try {
                field.Save(path);
            } catch (const fw::Exception &e) {
                raised = e.message();
            }
        }
        // The message has to name the file and end with the system's own reason for the failure.
        QVERIFY2(raised.contains(path) && raised.endsWith("File too large"), qPrintable(raised));
        QCOMPARE(readFile(path), QByteArray("old content"));
        QVERIFY(field.IsDirty());
        // No partial or temporary file may stay behind next to the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
    }

    void statsOfANewControl()
    {
        CustomEditField field;
        // The start and the end are compared and the part between them is left open.
        const QString stats = field.Stats();
        QVERIFY2(stats.startsWith(QStringLiteral("buffer physical: ")), qPrintable(stats));
        QVERIFY2(stats.endsWith(QStringLiteral(
                     "\nLast keydown (ms): 0, last redraw (ms): 0 Sel start: 0, Sel length: 0, CaretPos:0")),
                 qPrintable(stats));
    }

    void textHeightIsTheFontHeightPlusOne()
    {
        CustomEditField field;
        field.setTextFont(QStringLiteral("DejaVu Sans"));
        field.setTextSize(12);
        QFont font(QGuiApplication::font());
        font.setFamilies({QStringLiteral("DejaVu Sans")});
        font.setPixelSize(12);
        // The expected height is measured on an image instead of the screen, because font metrics
        // depend on the device. The size of 12 is in pixels, not points.
        QImage device(2, 2, QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(field.TextHeight(), QFontMetrics(font, &device).height() + 1);
        field.setTextHeight(20);
        // The extra pixel is added to a height set by the owner too, so 20 reads as 21. Changing
        // the font size below measures again and drops that height.
        QCOMPARE(field.TextHeight(), 21);
        field.setTextSize(30);
        QVERIFY(field.TextHeight() > 21);
    }

    void gutterWidthFollowsTheLineCount()
    {
        CustomEditField field;
        field.setText(linesOf(9));
        QCOMPARE(field.GutterWidth(), 0); // line numbers off
        field.setDisplayLineNumbers(true);
        const int nine = field.GutterWidth();
        QVERIFY(nine > 10);
        // Goes from 9 lines to 10, so the largest number gains a second digit and the gutter has
        // to widen.
        field.AppendText(U"\nx");
        QVERIFY(field.GutterWidth() > nine);
        const int ten = field.GutterWidth();
        field.setEnableLineFoldings(true);
        // Checked before the image is used, since the next line reads its width. Fold marks widen
        // the gutter by that width plus 2 pixels.
        QVERIFY(CustomEditField::BlockStartImage());
        QCOMPARE(field.GutterWidth(), ten + CustomEditField::BlockStartImage()->width() + 2);
    }

    void invalidationKeys()
    {
        CustomEditField field;
        field.resize(100, 50);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.repaint();
        // repaint() paints at once; this also delivers paint requests still in the queue, so that
        // no late pass can empty the marks made below.
        QCoreApplication::processEvents();
        QVERIFY(field.invalidLines().empty());
        QVERIFY(!field.fullRefresh);
        field.InvalidateLine(5);
        QVERIFY(!field.fullRefresh);
        field.InvalidateLine(-1);
        QCOMPARE(field.invalidLines(), (std::map<int32_t, bool>{{-1, true}, {5, true}}));
        QVERIFY(field.fullRefresh);
        field.repaint();
        QVERIFY(field.invalidLines().empty());
        QVERIFY(!field.fullRefresh);
    }

    void redrawWhileIgnoringRepaintsDoesNothing()
    {
        CustomEditField field;
        field.resize(100, 50);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.repaint();
        QCoreApplication::processEvents();
        field.setIgnoreRepaint(true);
        field.InvalidateLine(2);
        field.Redraw();
        QCoreApplication::processEvents();
        QVERIFY(field.invalidLines().count(2)); // no paint pass ran
        field.setIgnoreRepaint(false);
        QCoreApplication::processEvents();
        QVERIFY(field.invalidLines().count(2));
    }

    void currentFocusedFieldAfterClose()
    {
        CustomEditField first;
        CustomEditField second;
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        // Sent straight to the widget, so the test needs neither a shown window nor an active one.
        QCoreApplication::sendEvent(&first, &in);
        QCOMPARE(CustomEditField::CurrentFocusedField(), &first);
        // Closing a field that is not the current one must leave the current one in place.
        second.Event_Close();
        QCOMPARE(CustomEditField::CurrentFocusedField(), &first);
        QSignalSpy closed(&first, &CustomEditField::Close);
        first.Event_Close();
        QCOMPARE(CustomEditField::CurrentFocusedField(), nullptr);
        QCOMPARE(closed.count(), 1);
    }

    // Closed: nothing is created again, the document reads empty, setters do nothing.
    void afterCloseTheDocumentIsEmpty()
    {
        CustomEditField field;
        // Two lines are there before closing, so the zero counts below come from the close and not
        // from a control that never had a text.
        field.setText(U"a\nb");
        field.Event_Close();
        QCOMPARE(field.LineCount(), 0);
        QCOMPARE(field.Text(), std::u32string());
        field.setText(U"again");
        field.setSyntaxDefinition(std::make_shared<HighlightDefinition>());
        QCOMPARE(field.LineCount(), 0);
        QCOMPARE(field.TextLength(), 0);
        QVERIFY(!field.SyntaxDefinition());
        QCOMPARE(field.GetLine(0), std::u32string());
    }

    void rightMarginDefaultsToThePageWidth()
    {
        fw::FakeSystemSettings system;
        system.page = 595;
        CustomEditField field;
        QCOMPARE(field.RightMarginAtPixel(), 595);
        // The page changes after the margin has been taken from it, and the margin has to stay at
        // 595. A value set by the owner then replaces it.
        system.page = 612;
        QCOMPARE(field.RightMarginAtPixel(), 595);
        field.setRightMarginAtPixel(300);
        QCOMPARE(field.RightMarginAtPixel(), 300);
    }

    // Tab and Backtab reach the control instead of moving the focus.
    void tabKeysReachTheControl()
    {
        fw::FakeSystemSettings system;
        QWidget window;
        auto *field = new CustomEditField(&window);
        // Gives Tab another widget to move to, so a key that changed the focus would be missing
        // from the text. The parent window owns both controls and deletes them.
        auto *other = new CustomEditField(&window);
        other->move(0, 60);
        window.show();
        field->setText(U"ab");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        // Both keys were typed as tabs at the start of the text, the one with Shift included.
        QCOMPARE(field->Text(), std::u32string(U"\t\tab"));
    }
};

// Supplies the application object that widgets need. The .moc file belongs here because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCustomEditField)
#include "tst_customeditfield.moc"
