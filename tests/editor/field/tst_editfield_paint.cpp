// What the editor paints on a shown control, as the user drives it: each key is one paint,
// limited to the rows it changed (gutter cells and caret included), a caret blink paints the
// caret alone, and however small the paints, the screen always ends up as a full repaint
// draws it. Keys are posted as press and release to the real event loop; the screen is read
// back from the window's backing store.

#include "editor/field/CaretBlinker.h"
#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"

#include "../../support/EventLoop.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

using testsupport::spinFor;
using testsupport::spinUntil;

std::shared_ptr<HighlightDefinition> cppDefinition()
{
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/CPP.lst"))))
        return nullptr;
    return definition;
}

// A shown control that records the region of every paint event it gets.
class Field : public CustomEditField {
public:
    using CustomEditField::caretBlinker;
    using CustomEditField::caretRect;
    using CustomEditField::currentLine;
    using CustomEditField::highLighter;

    Field()
    {
        setTextFont(QStringLiteral("DejaVu Sans Mono"));
        setTextSize(12);
        setBackColor(0xFFFFFF);
        setDisplayLineNumbers(true);
        setGutterBackgroundColor(0xE8E8E8);
        setLineNumbersColor(0x808080);
        setTextSelectionColor(0x3399FF);
        setCaretColor(0xFF0000);
    }

    QList<QRegion> paints;
    int keysHandled = 0;
    // The threads' slice count when the last key was handled, and at the first paint after it
    // (0 = none yet).
    fw::CooperativeThread::SliceCounter slicesAtKey = 0;
    fw::CooperativeThread::SliceCounter slicesAtPaint = 0;

    // The band of the screen row showing line (no folding), gutter cell included.
    QRect rowBand(int32_t line) { return QRect(0, (line - ScrollPosition()) * TextHeight(), width(), TextHeight()); }
    QRect caret() { return caretRect(CaretPos()); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        paints << event->region();
        if (slicesAtKey && !slicesAtPaint)
            slicesAtPaint = fw::CooperativeThread::SlicesRun();
        CustomEditField::paintEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        CustomEditField::keyPressEvent(event);
        ++keysHandled;
        slicesAtKey = fw::CooperativeThread::SlicesRun();
        slicesAtPaint = 0;
    }
};

// Sixty lines with CR LF ends, letters beyond ASCII and brackets.
// block numbers the names apart, so that blocks of the text are not lines seen before.
std::u32string sampleText(int block = 0)
{
    std::u32string text;
    for (int i = 0; i < 60; ++i) {
        const std::u32string n = QString::number(block * 60 + i).toStdU32String();
        text += i % 10 == 3 ? U"if (größe_" + n + U") {\r\n" : U"  int größe_" + n + U" = f(i, a[" + n + U"]); // ü\r\n";
        if (i % 10 == 6)
            text += U"}\r\n";
    }
    return text;
}

// Sixty lines of sampleText with a block comment over lines 5 and 6 and tabs before the code
// of line 8: "\tif (größe) { /* ü */ x = 1; } // ß".
std::u32string commentedText()
{
    std::u32string text;
    for (int i = 0; i < 60; ++i) {
        const std::u32string n = QString::number(i).toStdU32String();
        if (i == 5)
            text += U"  /* note ü " + n + U"\r\n";
        else if (i == 6)
            text += U"     more */ int größe_" + n + U" = 1;\r\n";
        else if (i == 8)
            text += U"\t\tif (größe) { /* ü */ x = 1; } // ß\r\n";
        else
            text += U"  int größe_" + n + U" = f(i, a[" + n + U"]); // ü\r\n";
    }
    return text;
}

// What the screen shows of the control, the caret's rectangle blanked (it blinks).
QImage screenOf(Field &field)
{
    QImage image = field.screen()->grabWindow(field.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(field.caretRect(field.CaretPos()), Qt::black);
    return image;
}

struct Key {
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString text;
};

Key keyFor(const QString &name)
{
    static const QHash<QString, Key> named{
        {QStringLiteral("<Left>"), {Qt::Key_Left, {}, {}}},
        {QStringLiteral("<Up>"), {Qt::Key_Up, {}, {}}},
        {QStringLiteral("<Down>"), {Qt::Key_Down, {}, {}}},
        {QStringLiteral("<End>"), {Qt::Key_End, {}, {}}},
        {QStringLiteral("<Home>"), {Qt::Key_Home, {}, {}}},
        {QStringLiteral("<BS>"), {Qt::Key_Backspace, {}, QStringLiteral("\b")}},
        {QStringLiteral("<Del>"), {Qt::Key_Delete, {}, QStringLiteral("\x7f")}},
        {QStringLiteral("<Ret>"), {Qt::Key_Return, {}, QStringLiteral("\r")}},
        {QStringLiteral("<PgDn>"), {Qt::Key_PageDown, {}, {}}},
        {QStringLiteral("<PgUp>"), {Qt::Key_PageUp, {}, {}}},
        {QStringLiteral("<S-Down>"), {Qt::Key_Down, Qt::ShiftModifier, {}}},
        {QStringLiteral("<S-Right>"), {Qt::Key_Right, Qt::ShiftModifier, {}}},
    };
    if (named.contains(name))
        return named.value(name);
    const QChar c = name.at(0);
    return {c.isLetterOrNumber() && c.unicode() < 0x80 ? c.toUpper().unicode() : c.unicode(), {}, name};
}

// "ab<Left>": characters, or named keys.
QStringList keyNames(const QString &script)
{
    QStringList names;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const qsizetype close = script[i] == QLatin1Char('<') ? script.indexOf(QLatin1Char('>'), i) : i;
        names << script.mid(i, close - i + 1);
        i = close;
    }
    return names;
}

} // namespace

class TestEditFieldPaint : public QObject {
    Q_OBJECT

    std::unique_ptr<fw::FakeDesktop> desktop;
    std::unique_ptr<fw::FakeSystemSettings> system;

    // Shown with the text, coloured to the end, the focus in it, scrolled down three rows, the
    // caret on line 5 after the indent, and the caret timer too slow to tick during a test
    // unless one asks.
    bool prepare(Field &field, bool withDefinition, const std::u32string &text = sampleText())
    {
        field.resize(500, 300);
        field.show();
        field.activateWindow();
        field.setFocus();
        if (!QTest::qWaitForWindowExposed(&field))
            return false;
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        field.setText(text);
        if (withDefinition) {
            auto definition = cppDefinition();
            if (!definition)
                return false;
            field.setSyntaxDefinition(definition);
        }
        if (!spinUntil([&] { return complete.count() > 0; }, 20000))
            return false;
        // The highlighter walks the lines on screen once after the first paint, at its next
        // pass; that pass comes now and not with the first key.
        field.setScrollPosition(3);
        field.repaint();
        field.ReHighlight();
        if (!spinUntil([&] { return complete.count() > 1; }, 20000))
            return false;
        field.caretBlinker->setInterval(3600 * 1000);
        field.caretBlinker->start();
        field.setSelStart(field.CharPosAtLineNum(5) + 6);
        settle(field);
        return field.ScrollPosition() == 3;
    }

    // The loop runs until the control and its highlighter are done with what came before.
    static void settle(Field &field)
    {
        spinUntil([&] { return field.highLighter()->State() == fw::CooperativeThread::NotRunning; }, 20000);
        spinFor(20);
    }

    // One key, handled, with its highlighting and paints done; the paints it caused.
    QList<QRegion> press(Field &field, const Key &k)
    {
        settle(field);
        field.paints.clear();
        const int before = field.keysHandled;
        system->modifiers = k.mods;
        QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, k.key, k.mods, k.text));
        QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyRelease, k.key, k.mods, k.text));
        const bool handled = spinUntil([&] { return field.keysHandled > before; }, 20000);
        system->modifiers = {};
        if (!handled)
            return {};
        spinUntil([&] { return !field.paints.isEmpty(); }, 20000);
        settle(field);
        return field.paints;
    }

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

    // A key paints only the rows it changed: the caret's row, and the row the caret left. A
    // changed line count moves every row below, so it paints the whole control.
    void keyPaintsItsRowsOnce_data()
    {
        QTest::addColumn<bool>("withDefinition");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("rows"); // from the caret's line before the key; empty = all
        for (bool numbers : {true, false}) {
            for (bool definition : {true, false}) {
                const char *kind = definition ? "C++" : "plain";
                const char *gutter = numbers ? "numbers" : "no numbers";
                const auto row = [&](const char *name, const QString &key, const QList<int> &rows) {
                    QTest::addRow("%s, %s, %s", kind, gutter, name) << definition << numbers << key << rows;
                };
                row("letter", QStringLiteral("ß"), {0});
                row("bracket", QStringLiteral("("), {0});
                row("comment start", QStringLiteral("/"), {0});
                row("backspace", QStringLiteral("<BS>"), {0});
                row("delete", QStringLiteral("<Del>"), {0});
                row("down", QStringLiteral("<Down>"), {0, 1});
                row("up", QStringLiteral("<Up>"), {-1, 0});
                row("return", QStringLiteral("<Ret>"), {});
            }
        }
    }
    void keyPaintsItsRowsOnce()
    {
        QFETCH(bool, withDefinition);
        QFETCH(bool, numbers);
        QFETCH(QString, key);
        QFETCH(QList<int>, rows);
        Field field;
        field.setDisplayLineNumbers(numbers);
        QVERIFY(prepare(field, withDefinition));
        const int32_t line = field.CaretLine();
        QRegion allowed;
        for (int row : rows)
            allowed += field.rowBand(line + row);
        if (rows.isEmpty())
            allowed = field.rect();

        const QList<QRegion> paints = press(field, keyFor(key));
        // One paint as a rule (the bench counts them); a slow or loaded run may see the
        // highlighter need a further slice, which paints again, but never outside the rows.
        QVERIFY(!paints.isEmpty());
        QRegion painted;
        for (const QRegion &paint : paints) {
            QVERIFY2((paint - allowed).isEmpty(),
                     qPrintable(QStringLiteral("painted %1 rects, bounding %2,%3 %4x%5")
                                    .arg(paint.rectCount())
                                    .arg(paint.boundingRect().x())
                                    .arg(paint.boundingRect().y())
                                    .arg(paint.boundingRect().width())
                                    .arg(paint.boundingRect().height())));
            painted += paint;
        }
        // What the key changed is painted: the caret's row, gutter cell and caret included.
        QVERIFY((QRegion(field.rowBand(field.CaretLine())) - painted).isEmpty());
        QVERIFY((QRegion(field.caret()).intersected(field.rect()) - painted).isEmpty());
    }

    // A row is laid out for drawing when its text or its styles change, not each time it is
    // drawn: the caret moving up or down draws two rows as they were (their numbers included,
    // once drawn in both weights), and a letter typed lays out no more than the pieces of its
    // own row.
    void rowsNotChangedAreNotShapedAgain_data()
    {
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("changesRow");
        for (bool numbers : {true, false}) {
            const char *gutter = numbers ? "numbers" : "no numbers";
            QTest::addRow("%s, down", gutter) << numbers << QStringLiteral("<Down>") << false;
            QTest::addRow("%s, up", gutter) << numbers << QStringLiteral("<Up>") << false;
            QTest::addRow("%s, letter", gutter) << numbers << QStringLiteral("ß") << true;
        }
    }
    void rowsNotChangedAreNotShapedAgain()
    {
        QFETCH(bool, numbers);
        QFETCH(QString, key);
        QFETCH(bool, changesRow);
        Field field;
        field.setDisplayLineNumbers(numbers);
        QVERIFY(prepare(field, true));
        // Each row as it is now, and the caret's next rows, drawn once.
        for (const QString &k : {QStringLiteral("<Down>"), QStringLiteral("<Up>"), QStringLiteral("<Up>"),
                                 QStringLiteral("<Down>")})
            QVERIFY(!press(field, keyFor(k)).isEmpty());
        const quint64 before = fw::QPainterGraphics::LayoutsMade();
        const int32_t line = field.CaretLine();
        QVERIFY(!press(field, keyFor(key)).isEmpty());
        const quint64 made = fw::QPainterGraphics::LayoutsMade() - before;
        // (Layouts are kept across controls: the letter's pieces may be laid out already.)
        if (changesRow)
            QVERIFY2(made <= quint64(field.currentLine(line)->segments().size()), qPrintable(QString::number(made)));
        else
            QCOMPARE(made, quint64(0));
    }

    // Two controls highlighting long texts at once: a key in one is painted after one slice
    // at most, its own highlighter's, and both still finish in the background.
    void keyWaitsForOneSliceBesideAnotherControl()
    {
        std::u32string text;
        for (int i = 0; i < 600; ++i)
            text += sampleText(i);
        auto definition = cppDefinition();
        QVERIFY(definition);
        Field other, field;
        other.resize(500, 300);
        other.show();
        QVERIFY(prepare(field, true));
        QSignalSpy otherDone(&other, &CustomEditField::HighlightingComplete);
        QSignalSpy fieldDone(&field, &CustomEditField::HighlightingComplete);
        other.setText(text);
        other.setSyntaxDefinition(definition);
        field.setText(text);
        field.setSelStart(field.CharPosAtLineNum(5) + 6);
        spinFor(50);
        QVERIFY(other.highLighter()->State() == fw::CooperativeThread::Running);
        for (const QString &key : {QStringLiteral("ä"), QStringLiteral("("), QStringLiteral("/"), QStringLiteral("<Ret>")}) {
            QVERIFY(field.highLighter()->State() == fw::CooperativeThread::Running);
            const Key k = keyFor(key);
            const int before = field.keysHandled;
            QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, k.key, k.mods, k.text));
            QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyRelease, k.key, k.mods, k.text));
            QVERIFY(spinUntil([&] { return field.keysHandled > before && field.slicesAtPaint; }, 20000));
            QVERIFY2(field.slicesAtPaint - field.slicesAtKey <= 1,
                     qPrintable(QString::number(field.slicesAtPaint - field.slicesAtKey)));
        }
        QVERIFY(spinUntil([&] { return otherDone.count() > 0 && fieldDone.count() > 0; }, 60000));
    }

    // The caret timer's tick paints the caret's rectangle and nothing else, and the caret
    // shows on every other tick.
    void blinkPaintsOnlyTheCaret()
    {
        Field field;
        QVERIFY(prepare(field, true));
        const QRect caret = field.caret();
        QVERIFY(!caret.isEmpty());
        field.paints.clear();
        field.caretBlinker->setInterval(CaretBlinker::kPeriodMs);
        field.caretBlinker->start();
        QList<bool> shown;
        for (int tick = 1; tick <= 4; ++tick) {
            QTRY_VERIFY_WITH_TIMEOUT(field.paints.size() >= tick, 10000);
            QCOMPARE(field.paints.at(tick - 1), QRegion(caret));
            const QImage screen = field.screen()->grabWindow(field.winId()).toImage();
            shown << (screen.pixelColor(caret.center()) == QColor(0xFF, 0, 0));
        }
        QVERIFY(shown == (QList<bool>{true, false, true, false}) || shown == (QList<bool>{false, true, false, true}));
    }

    // However little each key paints, the screen ends up as a full repaint draws it: typing,
    // line ends made and joined, a matched bracket's flash, selections grown and dropped, and
    // scrolling by keys and by the wheel.
    void partialPaintsLeaveNothingStale_data()
    {
        QTest::addColumn<bool>("withDefinition");
        QTest::addColumn<bool>("numbers");
        QTest::newRow("C++") << true << true;
        QTest::newRow("plain") << false << true;
        QTest::newRow("C++, no numbers") << true << false;
    }
    void partialPaintsLeaveNothingStale()
    {
        QFETCH(bool, withDefinition);
        QFETCH(bool, numbers);
        Field field;
        field.setDisplayLineNumbers(numbers);
        QVERIFY(prepare(field, withDefinition));
        const QString script = QStringLiteral(
            "xé/*<Ret>ü<Home><BS><BS><Del><End>)<Down><Down><S-Down><S-Down><S-Right><Up>*/ß<PgDn><PgDn>"
            "q<Ret><Ret><BS><BS><BS><Up><Up><S-Down><Left><PgUp>}<BS>{w");
        const QStringList keys = keyNames(script);
        for (int i = 0; i < keys.size(); ++i) {
            const QString step = QStringLiteral("key %1 (%2)").arg(i).arg(keys[i]);
            // Keys whose colouring takes the highlighter more than one slice may paint again
            // when it is done; the count is keyPaintsItsRowsOnce's matter, the pixels this one's.
            QVERIFY2(!press(field, keyFor(keys[i])).isEmpty(), qPrintable(step));
            if (i % 4 == 3) {
                // A wheel turn down and back up between keys.
                for (int delta : {-120, 120}) {
                    const QPoint at(field.width() / 2, field.height() / 2);
                    QWheelEvent wheel(at, field.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(&field, &wheel);
                    settle(field);
                }
            }
            // A caret tick in between, as the user sees the screen most of the time.
            field.caretBlinker->Event_Action();
            settle(field);
            const QImage partial = screenOf(field);
            field.paints.clear();
            field.InvalidateAllLines();
            field.repaint();
            QCOMPARE(field.paints.size(), 1);
            QVERIFY2(partial == screenOf(field), qPrintable(step));
        }
    }

    // A key inside a block comment: the highlighter passes over the lines after it (their
    // colours hang on where the comment closes), but those that come out as they were drawn
    // are not painted again. The comment closed on the key's own line recolours the next one,
    // which is painted, and the screen stays as a full repaint draws it.
    void recolouringAsDrawnPaintsNothing_data()
    {
        QTest::addColumn<bool>("numbers");
        QTest::newRow("numbers") << true;
        QTest::newRow("no numbers") << false;
    }
    void recolouringAsDrawnPaintsNothing()
    {
        QFETCH(bool, numbers);
        Field field;
        field.setDisplayLineNumbers(numbers);
        QVERIFY(prepare(field, true, commentedText()));
        const int32_t line = field.CaretLine();
        QCOMPARE(line, 5);
        const auto paintedRows = [&](const QList<QRegion> &paints) {
            QRegion painted;
            for (const QRegion &paint : paints)
                painted += paint;
            QList<int> rows;
            for (int32_t i = line - 2; i <= line + 4; ++i)
                if (painted.intersects(field.rowBand(i)))
                    rows << i - line;
            return rows;
        };
        const auto sameAsFullRepaint = [&] {
            field.caretBlinker->Event_Action();
            settle(field);
            const QImage partial = screenOf(field);
            field.InvalidateAllLines();
            field.repaint();
            return partial == screenOf(field);
        };
        for (const QString &key : {QStringLiteral("x"), QStringLiteral("ß"), QStringLiteral("<BS>")}) {
            QCOMPARE(paintedRows(press(field, keyFor(key))), QList<int>{0});
            QVERIFY(sameAsFullRepaint());
        }
        // "*/" typed: line 6 leaves the comment.
        QCOMPARE(paintedRows(press(field, keyFor(QStringLiteral("*")))), QList<int>{0});
        QCOMPARE(paintedRows(press(field, keyFor(QStringLiteral("/")))), (QList<int>{0, 1}));
        QVERIFY(sameAsFullRepaint());
    }

    // The widths a row keeps follow what they were measured in: a control changed after it was
    // drawn (its text typed into, its font, size or tab width set, its colours arriving from
    // the highlighter later, italic comments in a proportional font) places its caret and
    // draws its rows as a control set up that way from the start.
    void keptWidthsFollowTheirRow_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change : {"typed", "font", "size", "tab width", "colours later", "comment typed"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void keptWidthsFollowTheirRow()
    {
        QFETCH(QString, change);
        const bool lateColours = change == QStringLiteral("colours later");
        // The final set-up, given to the fresh control at once and to the changed one after.
        const auto finalSetUp = [&](Field &f) {
            if (change == QStringLiteral("font"))
                f.setTextFont(QStringLiteral("DejaVu Serif"));
            if (change == QStringLiteral("size"))
                f.setTextSize(15);
            if (change == QStringLiteral("tab width"))
                f.setTabWidth(7);
        };
        const auto typing = [&]() -> QString {
            if (change == QStringLiteral("typed"))
                return QStringLiteral("Wß");
            if (change == QStringLiteral("comment typed"))
                return QStringLiteral("/*");
            return {};
        };
        Field changed;
        changed.setTextFont(QStringLiteral("DejaVu Sans"));
        QVERIFY(prepare(changed, !lateColours, commentedText()));
        // The caret at the end of the tabbed line, which is drawn and measured as it is now.
        changed.setSelStart(changed.CharPosAtLineNum(8) + 29);
        settle(changed);
        changed.repaint();
        finalSetUp(changed);
        if (lateColours) {
            QSignalSpy complete(&changed, &CustomEditField::HighlightingComplete);
            changed.setSyntaxDefinition(cppDefinition());
            QVERIFY(spinUntil([&] { return complete.count() > 0; }, 20000));
        }
        const QString typed = typing();
        if (!typed.isEmpty()) {
            // Typed on line 7: with "/*" the lines after it become italic, a pass later.
            if (typed.startsWith(QLatin1Char('/')))
                changed.setSelStart(changed.CharPosAtLineNum(7) + 2);
            for (const QString &key : keyNames(typed))
                QVERIFY(!press(changed, keyFor(key)).isEmpty());
        }
        settle(changed);

        Field fresh;
        fresh.setTextFont(QStringLiteral("DejaVu Sans"));
        finalSetUp(fresh);
        QVERIFY(prepare(fresh, true, changed.Text()));
        fresh.setSelStart(changed.SelStart());
        settle(fresh);
        QCOMPARE(fresh.ScrollPosition(), changed.ScrollPosition());

        int32_t x = 0, y = 0, freshX = 0, freshY = 0;
        for (int32_t offset : {changed.SelStart(), changed.CharPosAtLineNum(8) + 29}) {
            changed.XYAtCharPos(offset, x, y);
            fresh.XYAtCharPos(offset, freshX, freshY);
            QCOMPARE(x, freshX);
            QCOMPARE(y, freshY);
        }
        // The rows as drawn, the carets left out (only the focused control shows one).
        const auto rows = [](Field &f) {
            f.InvalidateAllLines();
            f.repaint();
            QImage image = f.screen()->grabWindow(f.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            int32_t cx = 0, cy = 0;
            f.XYAtCharPos(f.CaretPos(), cx, cy);
            QPainter(&image).fillRect(QRect(cx - 2, cy - f.TextHeight(), 5, f.TextHeight() + 1), Qt::black);
            return image;
        };
        QVERIFY(rows(changed) == rows(fresh));
    }
};

QTEST_MAIN(TestEditFieldPaint)
#include "tst_editfield_paint.moc"
