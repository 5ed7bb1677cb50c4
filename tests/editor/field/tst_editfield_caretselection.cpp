// The editor's caret (blinking, painting, focus), its scrolling with real scroll bars and its
// selection rules, driven through the control's own entry points.

#include "editor/field/CaretBlinker.h"
#include "editor/field/CustomEditField.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// The control with the members these tests drive opened up.
class Probe : public CustomEditField {
public:
    using CustomEditField::CaretState;
    using CustomEditField::caretBlinker;
    using CustomEditField::changeScrollValues;
    using CustomEditField::CalculateMaxVerticalSB;
    using CustomEditField::changeSelection;
    using CustomEditField::CurrentEventID;
    using CustomEditField::enableBlinker;
    using CustomEditField::Event_GotFocus;
    using CustomEditField::Event_LostFocus;
    using CustomEditField::Event_MouseWheel;
    using CustomEditField::HandleHorizontalMouseDrag;
    using CustomEditField::HandleVerticalMouseDrag;
    using CustomEditField::hasFocus;
    using CustomEditField::lines;
    using CustomEditField::linesOnScreen;
    using CustomEditField::mRedrawCaret;
    using CustomEditField::mRedrawEverything;
    using CustomEditField::PageDown;
    using CustomEditField::PageUp;
    using CustomEditField::PaintCaret;
    using CustomEditField::ScrollEnd;
    using CustomEditField::ScrollHome;
    using CustomEditField::trailingSuggestion;
    using CustomEditField::updateDesiredColumn;
    using CustomEditField::ViewToCharPos;
};

std::u32string linesOf(int n, int longest = 1)
{
    std::u32string text(std::size_t(longest), U'x');
    for (int i = 1; i < n; ++i)
        text += U"\nx";
    return text;
}

// Block markers { and }, placeholders [[label]].
std::shared_ptr<HighlightDefinition> definition()
{
    auto d = std::make_shared<HighlightDefinition>();
    const bool loaded = d->LoadFromXml(QStringLiteral(
        "<highlightDefinition version=\"1.2\"><name>T</name>"
        "<blockStartMarker indent=\"1\">\\{</blockStartMarker><blockEndMarker>\\}</blockEndMarker>"
        "<placeholders>\\[\\[(\\w+)\\]\\]</placeholders>"
        "<contexts defaultColor=\"#0\" caseSensitive=\"no\"></contexts></highlightDefinition>"));
    if (!loaded)
        qWarning() << d->loadError();
    return d;
}

// Gives the field the definition and waits until every line is highlighted.
bool highlight(Probe &field)
{
    QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
    field.setSyntaxDefinition(definition());
    return complete.wait(5000) || complete.count() > 0;
}

// "SelChanged(line,column,length)" and "PlaceholderSelected(label,line,byDoubleClick)" in order.
QStringList *recordSelection(CustomEditField &field)
{
    auto *log = new QStringList;
    QObject::connect(&field, &QObject::destroyed, [log] { delete log; });
    QObject::connect(&field, &CustomEditField::SelChanged, [log](int32_t line, int32_t column, int32_t length) {
        *log << QStringLiteral("SelChanged(%1,%2,%3)").arg(line).arg(column).arg(length);
    });
    QObject::connect(&field, &CustomEditField::PlaceholderSelected,
                     [log](const std::u32string &label, int32_t line, std::shared_ptr<TextLine> lineObject,
                           std::shared_ptr<TextPlaceholder> placeholder, bool byDoubleClick) {
                         *log << QStringLiteral("PlaceholderSelected(%1,%2,%3,%4)")
                                     .arg(QString::fromStdU32String(label))
                                     .arg(line)
                                     .arg(lineObject && placeholder ? QStringLiteral("objects") : QStringLiteral("null"))
                                     .arg(byDoubleClick);
                     });
    return log;
}

QStringList *recordScrolling(CustomEditField &field)
{
    auto *log = new QStringList;
    QObject::connect(&field, &QObject::destroyed, [log] { delete log; });
    QObject::connect(&field, &CustomEditField::HorizontalScrollValueChanged, [log] { *log << QStringLiteral("H"); });
    QObject::connect(&field, &CustomEditField::VerticalScrollValueChanged, [log] { *log << QStringLiteral("V"); });
    QObject::connect(&field, &CustomEditField::ScrollValuesChanged, [log] { *log << QStringLiteral("S"); });
    return log;
}

// A control as its container holds it: both bars handed over, the bars' value changes set
// the scroll properties. 100 lines of which exactly 20 fit; the first line is 200
// characters long, wider than the control.
struct Scrolled {
    QScrollBar horizontal{Qt::Horizontal};
    QScrollBar vertical{Qt::Vertical};
    Probe field;
    QStringList *log = nullptr;

    explicit Scrolled(int lines = 100, int longest = 200, int width = 200, std::u32string text = {})
    {
        if (text.empty())
            text = linesOf(lines, longest);
        field.setTextFont(QStringLiteral("DejaVu Sans Mono"));
        field.setTextSize(12);
        field.resize(width, 20 * field.TextHeight() + field.TextHeight() / 2);
        field.SetScrollbars(&horizontal, &vertical);
        QObject::connect(&vertical, &QScrollBar::valueChanged, &field, &CustomEditField::setScrollPosition);
        QObject::connect(&horizontal, &QScrollBar::valueChanged, &field, &CustomEditField::setScrollPositionX);
        field.setText(text);
        field.Event_Open();
        log = recordScrolling(field);
    }
};

} // namespace

class TestEditFieldCaretSelection : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
    }

    // ---- caret ----------------------------------------------------------------------------

    void caretTimerRepeatsEveryHalfSecond()
    {
        Probe field;
        field.setText(U"abc");
        QVERIFY(field.caretBlinker);
        QCOMPARE(field.caretBlinker->interval(), 500);
        QVERIFY(!field.caretBlinker->isSingleShot());
        QVERIFY(field.caretBlinker->isActive()); // runs from its creation on
        QCOMPARE(field.caretBlinker->owner(), &field);

        // The timer never keeps its control: after the control is gone a tick does nothing.
        auto *gone = new CustomEditField;
        CaretBlinker orphan(gone);
        delete gone;
        QCOMPARE(orphan.owner(), nullptr);
        orphan.Event_Action();
    }

    // Drawn on every other pass, 2 px wide (1 px thin), TextHeight - 1 tall, one pixel left of
    // the character, ending one pixel above the row's bottom edge.
    void caretDrawnOnEveryOtherPass_data()
    {
        QTest::addColumn<bool>("thick");
        QTest::addColumn<int>("width");
        QTest::newRow("thick") << true << 2;
        QTest::newRow("thin") << false << 1;
    }
    void caretDrawnOnEveryOtherPass()
    {
        QFETCH(bool, thick);
        QFETCH(int, width);
        Probe field;
        field.setTextFont(QStringLiteral("DejaVu Sans Mono"));
        field.setTextSize(12);
        field.setText(U"abc\ndef");
        field.setCaretColor(0x123456);
        field.setThickInsertionPoint(thick);
        field.setSelStart(5);
        field.Event_GotFocus();
        int32_t x = 0;
        int32_t y = 0;
        field.XYAtCharPos(5, field.CaretLine(), x, y);
        const int rowHeight = field.TextHeight();

        fw::RecordingGraphics g;
        QList<int> drawnOnPass;
        for (int pass = 0; pass < 4; ++pass) {
            const auto before = g.calls.size();
            field.PaintCaret(field.CaretPos(), g);
            drawnOnPass << int(g.calls.size() - before);
        }
        QCOMPARE(drawnOnPass, (QList<int>{1, 0, 1, 0}));
        const auto &caret = g.calls.first();
        QCOMPARE(caret.op, QStringLiteral("FillRect"));
        QCOMPARE(caret.args, (QList<int>{x - 1, y - rowHeight + 1, width, rowHeight - 1}));
        QCOMPARE(caret.color, QColor(0x12, 0x34, 0x56));
        QCOMPARE(g.PenWidth, 1);
    }

    // No focus, or a selection: nothing drawn and the phase kept.
    void noCaretWithoutFocusOrWithSelection()
    {
        Probe field;
        field.setText(U"abc");
        fw::RecordingGraphics g;
        field.enableBlinker(true);
        field.PaintCaret(0, g);
        QVERIFY(g.calls.isEmpty());
        QVERIFY(field.CaretState);

        field.Event_GotFocus();
        field.setSelLength(2);
        QVERIFY(!field.caretBlinker->isActive());
        const bool phase = field.CaretState;
        field.PaintCaret(0, g);
        QVERIFY(g.calls.isEmpty());
        QCOMPARE(field.CaretState, phase);

        field.setSelLength(0);
        QVERIFY(field.caretBlinker->isActive());
        QVERIFY(field.CaretState);
    }

    void readOnlyNeverBlinks()
    {
        Probe field;
        field.setText(U"abc");
        field.Event_GotFocus();
        QVERIFY(field.caretBlinker->isActive());
        field.setReadOnly(true);
        QVERIFY(!field.caretBlinker->isActive());
        field.enableBlinker(true);
        QVERIFY(!field.caretBlinker->isActive());
        QVERIFY(!field.CaretState);
        field.setSelStart(2);
        QVERIFY(!field.caretBlinker->isActive());
    }

    // A tick asks for a repaint only while the caret's line is on screen.
    void tickRepaintsOnlyACaretOnScreen()
    {
        Scrolled s;
        s.field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.field));
        s.field.repaint();
        s.field.mRedrawCaret = false;
        s.field.caretBlinker->Event_Action();
        QVERIFY(s.field.mRedrawCaret);

        s.field.setScrollPosition(50);
        s.field.repaint();
        s.field.mRedrawCaret = false;
        s.field.caretBlinker->Event_Action();
        QVERIFY(!s.field.mRedrawCaret);

        s.field.setIgnoreRepaint(true);
        s.field.setScrollPosition(0);
        s.field.caretBlinker->Event_Action();
        QVERIFY(!s.field.mRedrawCaret);
    }

    // Gaining: hasFocus, GotFocus, blinker, repaint, CurrentFocusedField. Losing (and
    // loseFocus): undo group ended, hasFocus cleared, LostFocus, blinker off, repaint;
    // CurrentFocusedField stays.
    void focusOrder()
    {
        Probe other;
        other.Event_GotFocus();
        Probe field;
        field.setText(U"abc");
        field.enableBlinker(false);
        QStringList log;
        const auto state = [&field] {
            return QStringLiteral("focus=%1 blinking=%2 event=%3 current=%4")
                .arg(field.hasFocus)
                .arg(field.caretBlinker->isActive())
                .arg(field.CurrentEventID)
                .arg(CustomEditField::CurrentFocusedField() == &field ? QStringLiteral("this") : QStringLiteral("other"));
        };
        connect(&field, &CustomEditField::GotFocus, [&] { log << QStringLiteral("GotFocus ") + state(); });
        connect(&field, &CustomEditField::LostFocus, [&] { log << QStringLiteral("LostFocus ") + state(); });

        field.Event_GotFocus();
        log << QStringLiteral("after ") + state();
        field.CurrentEventID = 7;
        field.Event_LostFocus();
        log << QStringLiteral("after ") + state();
        field.Event_GotFocus();
        field.CurrentEventID = 3;
        field.loseFocus();
        log << QStringLiteral("after ") + state();
        QCOMPARE(log, (QStringList{
                          QStringLiteral("GotFocus focus=1 blinking=0 event=0 current=other"),
                          QStringLiteral("after focus=1 blinking=1 event=0 current=this"),
                          QStringLiteral("LostFocus focus=0 blinking=1 event=0 current=this"),
                          QStringLiteral("after focus=0 blinking=0 event=0 current=this"),
                          QStringLiteral("GotFocus focus=1 blinking=0 event=0 current=this"),
                          QStringLiteral("LostFocus focus=0 blinking=1 event=0 current=this"),
                          QStringLiteral("after focus=0 blinking=0 event=0 current=this"),
                      }));
        other.Event_GotFocus();
        QCOMPARE(CustomEditField::CurrentFocusedField(), &other);
    }

    // ---- scrolling --------------------------------------------------------------------------

    void paging_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("expected");
        QTest::newRow("ScrollEnd") << 0 << "ScrollEnd" << 80;
        QTest::newRow("PageDown from 70") << 70 << "PageDown" << 80;
        QTest::newRow("PageDown from 10") << 10 << "PageDown" << 30;
        QTest::newRow("PageUp from 10") << 10 << "PageUp" << 0;
        QTest::newRow("PageUp from 50") << 50 << "PageUp" << 30;
        QTest::newRow("ScrollHome") << 50 << "ScrollHome" << 0;
    }
    void paging()
    {
        QFETCH(int, from);
        QFETCH(QString, operation);
        QFETCH(int, expected);
        Scrolled s;
        QCOMPARE(s.field.MaxVisibleLines(), 20);
        QCOMPARE(s.vertical.maximum(), 80);
        QCOMPARE(s.vertical.pageStep(), 19);
        s.field.setScrollPosition(from);
        const int32_t selStart = s.field.SelStart();
        if (operation == QLatin1String("ScrollEnd"))
            s.field.ScrollEnd();
        else if (operation == QLatin1String("PageDown"))
            s.field.PageDown();
        else if (operation == QLatin1String("PageUp"))
            s.field.PageUp();
        else
            s.field.ScrollHome();
        QCOMPARE(s.field.ScrollPosition(), expected);
        QCOMPARE(s.vertical.value(), expected);
        QCOMPARE(s.field.SelStart(), selStart); // paging leaves the caret
    }

    // A request beyond the range stores the largest row and raises the events every time;
    // the current value raises none.
    void scrollPositionEvents()
    {
        Scrolled s;
        s.field.setScrollPosition(500);
        QCOMPARE(s.field.ScrollPosition(), 80);
        QCOMPARE(s.vertical.value(), 80);
        QCOMPARE(*s.log, (QStringList{"V", "S"}));
        s.field.setScrollPosition(500);
        QCOMPARE(s.field.ScrollPosition(), 80);
        QCOMPARE(*s.log, (QStringList{"V", "S", "V", "S"}));
        s.log->clear();
        s.field.setScrollPosition(80);
        QVERIFY(s.log->isEmpty());

        // Moving the bar scrolls the control, once.
        s.vertical.setValue(12);
        QCOMPARE(s.field.ScrollPosition(), 12);
        QCOMPARE(*s.log, (QStringList{"V", "S"}));

        // A text with fewer lines than fit does not scroll.
        Scrolled few(5, 1);
        few.field.ScrollEnd();
        few.field.PageDown();
        QCOMPARE(few.field.ScrollPosition(), 0);
    }

    void bothDirectionsAtOnce()
    {
        Scrolled s;
        s.field.changeScrollValues(30, 10);
        QCOMPARE(*s.log, (QStringList{"H", "V", "S"}));
        QCOMPARE(s.field.ScrollPositionX(), 30);
        QCOMPARE(s.field.ScrollPosition(), 10);
        QCOMPARE(s.horizontal.value(), 30);
        QCOMPARE(s.vertical.value(), 10);
    }

    // One notch toward the user: Qt's angleDelta is negative, the handler's deltaY positive.
    void wheelScrollsRows()
    {
        Scrolled s;
        QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&s.field, &notch);
        QCOMPARE(s.field.ScrollPosition(), 1);
        s.field.MouseOverBlock = std::make_shared<fw::Dictionary>();
        QVERIFY(!s.field.Event_MouseWheel(0, 0, 2, 3));
        QCOMPARE(s.field.ScrollPosition(), 4);
        QCOMPARE(s.field.ScrollPositionX(), 10);
        QVERIFY(!s.field.MouseOverBlock);
    }

    // The repaint normally comes back through the bar's event; a bar that already holds the
    // value raises none, so the control repaints itself. A bar whose range is out of date
    // gets its range before the value, so it does not clamp the control back.
    void barsThatCannotAnswer()
    {
        Scrolled s;
        s.field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.field));
        s.field.repaint();
        QVERIFY(!s.field.mRedrawEverything);
        {
            const QSignalBlocker quiet(s.vertical);
            s.vertical.setValue(10);
        }
        s.field.changeScrollValues(0, 10);
        QCOMPARE(s.field.ScrollPosition(), 10);
        QVERIFY(s.field.mRedrawEverything);

        s.vertical.setRange(0, 5);
        QCOMPARE(s.field.ScrollPosition(), 5); // the bar clamped and told the control
        s.field.setScrollPosition(40);
        QCOMPARE(s.vertical.maximum(), 80);
        QCOMPARE(s.vertical.value(), 40);
        QCOMPARE(s.field.ScrollPosition(), 40);
    }

    void horizontalBarRange()
    {
        Scrolled wide;
        QVERIFY(wide.horizontal.isEnabled());
        QVERIFY(wide.horizontal.maximum() > 1000);
        QCOMPARE(wide.horizontal.pageStep(), 200);
        QCOMPARE(wide.horizontal.singleStep(), 8);
        wide.field.setScrollPositionX(100000);
        QCOMPARE(wide.field.ScrollPositionX(), wide.horizontal.maximum());

        Scrolled fits(100, 1, 400);
        QVERIFY(!fits.horizontal.isEnabled());
        QCOMPARE(fits.horizontal.maximum(), 0);
        QCOMPARE(fits.horizontal.pageStep(), 0);
        QCOMPARE(fits.horizontal.singleStep(), 8);
        fits.field.setScrollPositionX(50);
        QCOMPARE(fits.field.ScrollPositionX(), 0);
    }

    // Past the bottom edge: whole rows beyond it, at most once every 6 ticks. Past the left
    // edge: by the distance, on every event.
    void dragScrolling()
    {
        fw::FakeDesktop desktop;
        Scrolled s;
        const int rowHeight = s.field.TextHeight();
        const int below = s.field.height() + rowHeight * 5 / 2;
        desktop.tickCount = 100;
        s.field.HandleVerticalMouseDrag(10, below);
        QCOMPARE(s.field.ScrollPosition(), 2);
        desktop.tickCount = 105;
        s.field.HandleVerticalMouseDrag(10, below);
        QCOMPARE(s.field.ScrollPosition(), 2);
        desktop.tickCount = 106;
        s.field.HandleVerticalMouseDrag(10, below);
        QCOMPARE(s.field.ScrollPosition(), 4);
        desktop.tickCount = 200;
        s.field.HandleVerticalMouseDrag(10, -rowHeight - 1);
        QCOMPARE(s.field.ScrollPosition(), 3);
        s.field.HandleVerticalMouseDrag(10, 5); // inside: nothing
        QCOMPARE(s.field.ScrollPosition(), 3);

        s.field.setScrollPositionX(30);
        s.field.HandleHorizontalMouseDrag(-10, 5);
        QCOMPARE(s.field.ScrollPositionX(), 20);
        s.field.HandleHorizontalMouseDrag(-10, 5);
        QCOMPARE(s.field.ScrollPositionX(), 10);
        s.field.HandleHorizontalMouseDrag(s.field.width() + 7, 5);
        QCOMPARE(s.field.ScrollPositionX(), 17);
    }

    void viewToCharPos()
    {
        Scrolled s;
        // Before any paint pass nothing is known of the rows on screen: the caret in the
        // first row does not scroll.
        s.field.setSelStart(2);
        QCOMPARE(s.field.ScrollPosition(), 0);
        s.field.linesOnScreen = 21; // as a pass over 20 rows examines
        s.log->clear();
        s.field.ViewToCharPos(5, s.field.CharPosAtLineNum(5)); // in view
        QCOMPARE(s.field.ScrollPosition(), 0);
        QVERIFY(s.log->isEmpty());
        s.field.ViewToCharPos(20, s.field.CharPosAtLineNum(20)); // the last examined row
        QCOMPARE(s.field.ScrollPosition(), 1);
        s.field.ViewToCharPos(0, 0); // above the view
        QCOMPARE(s.field.ScrollPosition(), 0);

        // Right of the view: RightScrollMargin pixels left of the right edge.
        int32_t x = 0;
        int32_t y = 0;
        s.field.XYAtCharPos(150, 0, x, y);
        QVERIFY(x >= s.field.width());
        s.field.ViewToCharPos(0, 150);
        QCOMPARE(s.field.ScrollPositionX(), x - (s.field.width() - s.field.RightScrollMargin));
        s.field.XYAtCharPos(150, 0, x, y);
        QCOMPARE(x, s.field.width() - s.field.RightScrollMargin);
    }

    // With lines hidden in a fold above the view, the target line is compared with the line in
    // the top row, and only the new top line becomes a row.
    void viewToCharPosWithFolds()
    {
        std::u32string text;
        for (int i = 0; i < 100; ++i)
            text += i == 1 ? U"{\n" : i == 41 ? U"}\n" : U"x\n";
        text.pop_back();
        Scrolled s(0, 0, 200, text);
        s.field.setEnableLineFoldings(true);
        QVERIFY(highlight(s.field));
        QCOMPARE(s.field.lines()->toggleLineFolding(1), 1);
        QCOMPARE(s.field.lines()->invisibleLines(), 40); // lines 2 .. 41
        s.field.CalculateMaxVerticalSB();
        QCOMPARE(s.vertical.maximum(), 40);
        s.field.setScrollPosition(30); // row 30 shows line 70
        s.field.linesOnScreen = 30;
        s.field.ViewToCharPos(50, s.field.CharPosAtLineNum(50));
        QCOMPARE(s.field.ScrollPosition(), 10); // line 50 is row 10
        s.field.ViewToCharPos(60, s.field.CharPosAtLineNum(60)); // in view
        QCOMPARE(s.field.ScrollPosition(), 10);
    }

    void lineCountAndLongestLine()
    {
        Scrolled s(100, 10, 400);
        QSignalSpy count(&s.field, &CustomEditField::LineCountChanged);
        QSignalSpy longest(&s.field, &CustomEditField::MaxLineLengthChanged);
        s.field.AppendText(U"\nx");
        QCOMPARE(count.count(), 1);
        QCOMPARE(count.first().first().toInt(), 101);
        QCOMPARE(s.vertical.maximum(), 81);
        QVERIFY(s.field.invalidLines().count(-1));

        // Every character on the longest line is measured, the first one too.
        s.field.Insert(0, U"x");
        QTRY_COMPARE_WITH_TIMEOUT(longest.count(), 1, 10000);
        const float one = longest.last().first().toFloat();
        QVERIFY(one > 0);
        s.field.Insert(0, U"x");
        QTRY_COMPARE_WITH_TIMEOUT(longest.count(), 2, 10000);
        QVERIFY(longest.last().first().toFloat() > one);
    }

    // ---- selection --------------------------------------------------------------------------

    void clampingAndReversing_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedLength");
        QTest::newRow("negative length reversed") << 10 << -4 << 6 << 4;
        QTest::newRow("start past the end") << 999 << 0 << 20 << 0;
        QTest::newRow("length past the end") << 0 << 999 << 0 << 20;
        QTest::newRow("reversed past the start") << 2 << -5 << 0 << 5;
        QTest::newRow("negative start") << -3 << 2 << 0 << 2;
    }
    void clampingAndReversing()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, expectedStart);
        QFETCH(int, expectedLength);
        Probe field;
        field.setText(U"0123456789abcdefghij");
        QStringList *log = recordSelection(field);
        field.changeSelection(start, length, false);
        QCOMPARE(field.SelStart(), expectedStart);
        QCOMPARE(field.SelLength(), expectedLength);
        QCOMPARE(log->size(), 1);
        // The current values again: nothing.
        field.changeSelection(expectedStart, expectedLength, false);
        QCOMPARE(log->size(), 1);
    }

    void currentValuesRaiseNothing()
    {
        Probe field;
        field.setText(U"abc");
        QStringList *log = recordSelection(field);
        field.setSelStart(0);
        field.setCaretPos(0);
        QVERIFY(log->isEmpty());
        field.SelectAll();
        field.SelectAll();
        QCOMPARE(*log, QStringList{QStringLiteral("SelChanged(1,0,3)")});
    }

    // The caret is the anchor; SelChanged names the 1-based line and the column of the start.
    void caretAnchorAndScroll()
    {
        Scrolled s(100, 1);
        s.field.setSelStart(4); // line 2
        s.field.changeSelection(2, 6, false);
        QCOMPARE(s.field.CaretPos(), 4);
        QCOMPARE(s.field.CaretLine(), 2);
        s.field.changeSelection(8, 2, false);
        QCOMPARE(s.field.CaretPos(), 8);
        QCOMPARE(s.field.CaretLine(), 4);

        // A selection away from the caret scrolls to its start.
        s.field.linesOnScreen = 21;
        s.field.changeSelection(s.field.CharPosAtLineNum(60), 3, false);
        QCOMPARE(s.field.CaretLine(), 60);
        QCOMPARE(s.field.ScrollPosition(), 60 - 21 + 2);
        // One that holds the caret leaves caret and view alone.
        s.field.setScrollPosition(0);
        s.field.changeSelection(s.field.CharPosAtLineNum(59), 200, false);
        QCOMPARE(s.field.CaretLine(), 60);
        QCOMPARE(s.field.ScrollPosition(), 0);
    }

    // The table runs over one text:
    //   line 0  "p😀q [[x]]\r\n"  offsets 0..10 (😀 is one character; the placeholder 4..8)
    //   line 1  "{\r\n"           11..13, folded
    //   line 2  "in\r\n"          14..17, hidden
    //   line 3  "}\r\n"           18..20, hidden
    //   line 4  "end"             21..23
    // Each row starts from a selection (from), asks for another (request) and expects the
    // stored selection, caret and last SelChanged.
    void selectionCases_data()
    {
        QTest::addColumn<int>("fromStart");
        QTest::addColumn<int>("fromLength");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<int>("expectedCaret");
        QTest::addColumn<QString>("event");
        QTest::newRow("after the astral character") << 0 << 0 << 2 << 0 << 2 << 0 << 2 << "SelChanged(1,2,0)";
        QTest::newRow("reversed over it") << 0 << 0 << 3 << -2 << 1 << 2 << 1 << "SelChanged(1,1,2)";
        QTest::newRow("holding the caret") << 2 << 0 << 0 << 4 << 0 << 4 << 2 << "SelChanged(1,0,4)";
        QTest::newRow("between CR and LF forward") << 9 << 0 << 10 << 0 << 11 << 0 << 11 << "SelChanged(2,0,0)";
        QTest::newRow("between CR and LF backward") << 11 << 0 << 10 << 0 << 9 << 0 << 9 << "SelChanged(1,9,0)";
        QTest::newRow("caret into placeholder forward") << 4 << 0 << 5 << 0 << 4 << 5 << 4 << "SelChanged(1,4,5)";
        QTest::newRow("caret into placeholder backward") << 9 << 0 << 8 << 0 << 4 << 5 << 9 << "SelChanged(1,4,5)";
        QTest::newRow("end extended into placeholder") << 3 << 1 << 3 << 2 << 3 << 6 << 3 << "SelChanged(1,3,6)";
        QTest::newRow("end shrunk into placeholder") << 3 << 6 << 3 << 5 << 3 << 1 << 3 << "SelChanged(1,3,1)";
        QTest::newRow("start moved into placeholder") << 4 << 7 << 5 << 6 << 9 << 2 << 9 << "SelChanged(1,9,2)";
        QTest::newRow("down into a fold") << 11 << 0 << 14 << 0 << 21 << 0 << 21 << "SelChanged(5,0,0)";
        QTest::newRow("up into a fold") << 21 << 0 << 18 << 0 << 11 << 0 << 11 << "SelChanged(2,0,0)";
        QTest::newRow("end into a fold") << 11 << 1 << 11 << 4 << 11 << 10 << 11 << "SelChanged(2,0,10)";
        QTest::newRow("past the end") << 0 << 0 << 30 << 5 << 24 << 0 << 24 << "SelChanged(5,3,0)";
    }
    void selectionCases()
    {
        QFETCH(int, fromStart);
        QFETCH(int, fromLength);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, expectedStart);
        QFETCH(int, expectedLength);
        QFETCH(int, expectedCaret);
        QFETCH(QString, event);

        Probe field;
        field.setTextFont(QStringLiteral("DejaVu Sans Mono"));
        field.setTextSize(12);
        field.setEnableLineFoldings(true);
        field.setText(U"p\U0001F600q [[x]]\r\n{\r\nin\r\n}\r\nend");
        QVERIFY(highlight(field));
        QVERIFY(field.lines()->getLine(0)->HasPlaceholders());
        QCOMPARE(field.lines()->toggleLineFolding(1), 1);
        QVERIFY(!field.lines()->getLine(2)->visible);
        QVERIFY(!field.lines()->getLine(3)->visible);

        field.changeSelection(fromStart, fromLength, false);
        QCOMPARE(field.SelStart(), fromStart);
        QCOMPARE(field.SelLength(), fromLength);
        field.updateDesiredColumn(field.CaretPos());
        QStringList *log = recordSelection(field);
        field.changeSelection(start, length, false);
        QCOMPARE(field.SelStart(), expectedStart);
        QCOMPARE(field.SelLength(), expectedLength);
        QCOMPARE(field.CaretPos(), expectedCaret);
        QCOMPARE(field.CaretLine(), field.LineNumAtCharPos(expectedCaret));
        QVERIFY(!log->isEmpty());
        QCOMPARE(log->first(), event);
    }

    // A caret stepping into a placeholder selects it whole: SelChanged, then
    // PlaceholderSelected with the label; while undoing neither is raised.
    void placeholderSelectedAndUndo()
    {
        Probe field;
        field.setText(U"a [[name]] b\nzz"); // the placeholder covers 2..9
        field.setSelStart(4); // before highlighting: a plain caret, inside the placeholder-to-be
        QVERIFY(highlight(field));
        QVERIFY(field.lines()->getLine(0)->HasPlaceholders());
        QStringList *log = recordSelection(field);

        // The edit remembers the caret at 4; undoing it puts the caret back there, which
        // selects the placeholder, without events during the replay: only Undo's own report
        // of the selection once it is done.
        field.Insert(15, U"q");
        log->clear();
        field.Undo();
        QCOMPARE(field.Text(), std::u32string(U"a [[name]] b\nzz"));
        QCOMPARE(field.SelStart(), 2);
        QCOMPARE(field.SelLength(), 8);
        QCOMPARE(*log, QStringList{QStringLiteral("SelChanged(1,2,8)")});

        field.setSelStart(0);
        log->clear();
        field.changeSelection(5, 0, true);
        QCOMPARE(*log, (QStringList{QStringLiteral("SelChanged(1,2,8)"),
                                    QStringLiteral("PlaceholderSelected(name,0,objects,1)")}));
        QCOMPARE(field.SelStart(), 2);
        QCOMPARE(field.SelLength(), 8);
    }

    void selectLine()
    {
        fw::FakeDesktop desktop;
        Probe field;
        field.setEnableLineFoldings(true);
        field.setText(U"a {\r\nbody\r\n}\r\nc");
        QVERIFY(highlight(field));
        QStringList *log = recordSelection(field);
        field.SelectLine(-1, true);
        field.SelectLine(field.LineCount(), true);
        QCOMPARE(desktop.beeps, 2);
        QVERIFY(log->isEmpty());
        QCOMPARE(field.SelStart(), 0);

        QCOMPARE(field.lines()->toggleLineFolding(0), 0);
        QVERIFY(!field.lines()->getLine(1)->visible);
        field.SelectLine(1, false);
        QVERIFY(field.lines()->getLine(1)->visible);
        QCOMPARE(field.SelStart(), 5);
        QCOMPARE(field.SelLength(), 4); // "body", without its CR LF
        QCOMPARE(*log, QStringList{QStringLiteral("SelChanged(2,0,4)")});
        QCOMPARE(desktop.beeps, 2);
    }

    // With autocomplete on, a caret at the end of a line's text clears the inline suggestion.
    void caretAtLineEndClearsSuggestion()
    {
        Probe field;
        field.setText(U"ab\ncd");
        field.EnableAutocomplete = true;
        field.trailingSuggestion = U"xyz";
        field.changeSelection(1, 0, false);
        QCOMPARE(field.trailingSuggestion, std::u32string());
        field.trailingSuggestion = U"xyz";
        field.changeSelection(0, 2, false);
        QCOMPARE(field.trailingSuggestion, std::u32string(U"xyz")); // a selection keeps it
        field.changeSelection(2, 0, false);
        QCOMPARE(field.trailingSuggestion, std::u32string());
        QVERIFY(field.invalidLines().count(0));
    }
};

QTEST_MAIN(TestEditFieldCaretSelection)
#include "tst_editfield_caretselection.moc"
