// The editor as the user meets it: a shown control, keys posted as press and release and
// handled by the event loop (several may wait in the queue, as when the program is busy),
// wheel events from a wheel and from a touchpad, the pointer leaving, a caret placed before
// the control was ever painted. Texts with CR LF line ends and letters beyond ASCII. The
// modifier keys held and the tick counter are faked, as the control reads them at handling
// time.

#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"

#include "../../support/EventLoop.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <optional>

namespace {

using testsupport::spinUntil;

// The bundled C++ definition, as the program loads it.
std::shared_ptr<HighlightDefinition> cppDefinition()
{
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/CPP.lst"))))
        return nullptr;
    return definition;
}

// A shown control that records, for each paint pass after the last key it handled, the rows
// that pass drew anew.
class Field : public CustomEditField {
public:
    Field()
    {
        setTextFont(QStringLiteral("DejaVu Sans Mono"));
        setTextSize(12);
        setBackColor(0xFFFFFF);
        setDisplayLineNumbers(true);
        connect(this, &CustomEditField::PaintBelowLine, this,
                [this](int32_t line, fw::Graphics *, int32_t, int32_t, int32_t, int32_t) { rows.push_back(line); });
        connect(this, &CustomEditField::PaintOver, this, [this](fw::Graphics *) {
            if (keyHandled)
                passes.push_back(rows);
            rows.clear();
        });
    }

    // The rows of each pass since the last key press was handled.
    std::vector<std::vector<int32_t>> passes;
    std::vector<int32_t> rows;
    bool keyHandled = false;
    int keysHandled = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        CustomEditField::keyPressEvent(event);
        keyHandled = true;
        ++keysHandled;
        passes.clear();
    }
};

// Shows the control with text (and the C++ definition when asked), coloured to the end, the
// keyboard focus in it.
bool prepare(Field &field, std::u32string_view text, bool withDefinition, int width = 500, int height = 300)
{
    field.resize(width, height);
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
    return spinUntil([&] { return complete.count() > 0; }, 20000);
}

std::u32string u32(const QString &s)
{
    return s.toStdU32String();
}

QString shown(const std::u32string &text)
{
    return QString::fromStdU32String(text)
        .replace(QLatin1Char('\t'), QStringLiteral("<t>"))
        .replace(QLatin1Char('\r'), QStringLiteral("<r>"))
        .replace(QLatin1Char('\n'), QStringLiteral("<n>"));
}

// One key as the keyboard sends it: a press and a release, queued for the event loop.
struct Key {
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString text;
};

Key keyFor(QChar c)
{
    if (c == QLatin1Char('\r'))
        return {Qt::Key_Return, {}, QStringLiteral("\r")};
    const int code = c.isLetterOrNumber() && c.unicode() < 0x80 ? c.toUpper().unicode() : c.unicode();
    return {code, {}, QString(c)};
}

// Keys written as "ab<Left><BS><Ret>": characters typed, or named keys.
QList<Key> keysOf(const QString &script)
{
    static const QHash<QString, Key> named{
        {QStringLiteral("<Left>"), {Qt::Key_Left, {}, {}}},
        {QStringLiteral("<Right>"), {Qt::Key_Right, {}, {}}},
        {QStringLiteral("<BS>"), {Qt::Key_Backspace, {}, QStringLiteral("\b")}},
        {QStringLiteral("<Del>"), {Qt::Key_Delete, {}, QStringLiteral("\x7f")}},
        {QStringLiteral("<Ret>"), {Qt::Key_Return, {}, QStringLiteral("\r")}},
        {QStringLiteral("<Home>"), {Qt::Key_Home, {}, {}}},
        {QStringLiteral("<End>"), {Qt::Key_End, {}, {}}},
        {QStringLiteral("<PgUp>"), {Qt::Key_PageUp, {}, {}}},
        {QStringLiteral("<PgDn>"), {Qt::Key_PageDown, {}, {}}},
        {QStringLiteral("<C-Home>"), {Qt::Key_Home, Qt::ControlModifier, {}}},
        {QStringLiteral("<C-End>"), {Qt::Key_End, Qt::ControlModifier, {}}},
        {QStringLiteral("<C-BS>"), {Qt::Key_Backspace, Qt::ControlModifier, QStringLiteral("\b")}},
        {QStringLiteral("<C-Del>"), {Qt::Key_Delete, Qt::ControlModifier, QStringLiteral("\x7f")}},
        {QStringLiteral("<A-BS>"), {Qt::Key_Backspace, Qt::AltModifier, QStringLiteral("\b")}},
        {QStringLiteral("<A-Del>"), {Qt::Key_Delete, Qt::AltModifier, QStringLiteral("\x7f")}},
        {QStringLiteral("<C-Left>"), {Qt::Key_Left, Qt::ControlModifier, {}}},
        {QStringLiteral("<C-Right>"), {Qt::Key_Right, Qt::ControlModifier, {}}},
        {QStringLiteral("<A-Left>"), {Qt::Key_Left, Qt::AltModifier, {}}},
        {QStringLiteral("<A-Right>"), {Qt::Key_Right, Qt::AltModifier, {}}},
        {QStringLiteral("<S-Left>"), {Qt::Key_Left, Qt::ShiftModifier, {}}},
        {QStringLiteral("<S-Right>"), {Qt::Key_Right, Qt::ShiftModifier, {}}},
        {QStringLiteral("<CS-Left>"), {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {}}},
        {QStringLiteral("<CS-Right>"), {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, {}}},
        {QStringLiteral("<Up>"), {Qt::Key_Up, {}, {}}},
        {QStringLiteral("<Down>"), {Qt::Key_Down, {}, {}}},
        {QStringLiteral("<S-Up>"), {Qt::Key_Up, Qt::ShiftModifier, {}}},
        {QStringLiteral("<S-Down>"), {Qt::Key_Down, Qt::ShiftModifier, {}}},
    };
    QList<Key> keys;
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (script[i] == QLatin1Char('<')) {
            const qsizetype close = script.indexOf(QLatin1Char('>'), i);
            keys << named.value(script.mid(i, close - i + 1));
            i = close;
        } else {
            keys << keyFor(script[i]);
        }
    }
    return keys;
}

// The offset lies between the CR and the LF of a line end.
bool splitsLineEnd(const std::u32string &text, int offset)
{
    return offset > 0 && offset < int(text.size()) && text[offset - 1] == U'\r' && text[offset] == U'\n';
}

// Where the pointer stands over the boundary before the character at offset; nothing when
// that row is not on screen.
std::optional<QPoint> pointAt(CustomEditField &field, int offset)
{
    int32_t x = 0;
    int32_t y = 0;
    field.XYAtCharPos(offset, x, y);
    const QPoint p(x + 1, y - field.TextHeight() / 2);
    if (!field.rect().contains(p))
        return std::nullopt;
    return p;
}

// What the platform sends a widget for text dragged in from elsewhere and dropped at p.
bool dropText(QWidget &target, const QString &text, QPoint p)
{
    QMimeData data;
    data.setText(text);
    const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(p, possible, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(p, possible, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    QDropEvent drop(QPointF(p), possible, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

} // namespace

class TestEditFieldUserPath : public QObject {
    Q_OBJECT

    std::unique_ptr<fw::FakeDesktop> desktop;
    std::unique_ptr<fw::FakeSystemSettings> system;

    // Queues the keys; the modifiers read as held while the loop handles them.
    void post(Field &field, const QList<Key> &keys)
    {
        for (const Key &k : keys) {
            QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, k.key, k.mods, k.text));
            QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyRelease, k.key, k.mods, k.text));
        }
    }
    // Posts the keys and runs the loop until the control has handled them all.
    bool play(Field &field, const QList<Key> &keys, Qt::KeyboardModifiers mods = {})
    {
        const int target = field.keysHandled + int(keys.size());
        system->modifiers = mods;
        post(field, keys);
        const bool done = spinUntil([&] { return field.keysHandled >= target; }, 20000);
        system->modifiers = {};
        return done;
    }
    // One step of an editing script: keys, or "paste TEXT", "cut", "undo", "redo" as the menus
    // do them, or "drop N TEXT", text dragged in from elsewhere and dropped at offset N (false
    // when that place is not on screen).
    bool run(Field &field, const QString &step)
    {
        if (step.startsWith(QLatin1String("paste "))) {
            QGuiApplication::clipboard()->setText(step.mid(6));
            return field.editMenuAction(QStringLiteral("EditPaste"));
        }
        if (step == QLatin1String("cut"))
            return field.editMenuAction(QStringLiteral("EditCut"));
        if (step == QLatin1String("undo") || step == QLatin1String("redo")) {
            if (step == QLatin1String("undo"))
                field.Undo();
            else
                field.Redo();
            return true;
        }
        if (step.startsWith(QLatin1String("drop "))) {
            const qsizetype blank = step.indexOf(QLatin1Char(' '), 5);
            const auto p = pointAt(field, step.mid(5, blank - 5).toInt());
            return p && dropText(field, step.mid(blank + 1), *p);
        }
        for (const Key &k : keysOf(step)) {
            if (!play(field, {k}, k.mods))
                return false;
        }
        return true;
    }
    // One key at human pace: handled, then the highlighter's pass has ended.
    bool playSlowly(Field &field, const QList<Key> &keys)
    {
        for (const Key &k : keys) {
            QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
            if (!play(field, {k}) || !spinUntil([&] { return complete.count() > 0; }, 20000))
                return false;
        }
        return true;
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

    // ---- what a key shows -------------------------------------------------------------------

    // The first paint after a key draws the row the caret is on: a typed character is on the
    // screen at once, not at the next blink of the caret, whatever the highlighter is doing.
    void typedRowIsDrawnAtTheNextPaint_data()
    {
        QTest::addColumn<bool>("withDefinition");
        QTest::addColumn<bool>("slowly");
        QTest::newRow("C++, human pace") << true << true;
        QTest::newRow("C++, keys while the highlighter runs") << true << false;
        QTest::newRow("no definition, human pace") << false << true;
        QTest::newRow("no definition, keys while the highlighter runs") << false << false;
    }
    void typedRowIsDrawnAtTheNextPaint()
    {
        QFETCH(bool, withDefinition);
        QFETCH(bool, slowly);
        Field field;
        std::u32string text;
        for (int i = 0; i < 60; ++i)
            text += U"int größe_" + QString::number(i).toStdU32String() + U" = f(i); // ü\r\n";
        QVERIFY(prepare(field, text, withDefinition));
        field.setSelStart(field.CharPosAtLineNum(5) + 4);
        testsupport::spinFor(50);

        const QString script = QStringLiteral("xé<BS>y z<Ret>q(<Del>w");
        for (const Key &k : keysOf(script)) {
            const int before = field.keysHandled;
            if (slowly) {
                QVERIFY(playSlowly(field, {k}));
            } else {
                post(field, {k});
                QVERIFY(spinUntil([&] { return field.keysHandled > before; }));
            }
            QVERIFY2(spinUntil([&] { return !field.passes.empty(); }), qPrintable(k.text));
            const std::vector<int32_t> &drawn = field.passes.front();
            QVERIFY2(std::find(drawn.begin(), drawn.end(), field.CaretLine()) != drawn.end(),
                     qPrintable(QStringLiteral("key %1: caret on line %2, the pass drew %3 rows")
                                    .arg(k.text)
                                    .arg(field.CaretLine())
                                    .arg(drawn.size())));
        }
        QCOMPARE(shown(field.GetLine(5)), shown(U"int xy z\r\n"));
        QCOMPARE(shown(field.GetLine(6)), shown(U"q(wröße_5 = f(i); // ü\r\n"));
    }

    // ---- selections with Shift ---------------------------------------------------------------

    // A selection stops at the text's ends and never passes its anchor; a CR LF line end is
    // one step, and the anchor stays where the selection began.
    void shiftMovesStopAtTheEndsAndKeepTheAnchor_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("moves"); // L and R, each a Shift+arrow
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("Shift+Left at the start") << "äbc" << 0 << "L" << 0 << 0 << 0;
        QTest::newRow("Shift+Left to the start") << "äbcdef" << 3 << "LLL" << 0 << 3 << 3;
        QTest::newRow("Shift+Left once past the start") << "äbcdef" << 3 << "LLLL" << 0 << 3 << 3;
        QTest::newRow("Shift+Left twice past the start") << "äbcdef" << 3 << "LLLLL" << 0 << 3 << 3;
        QTest::newRow("then back to the anchor") << "äbcdef" << 3 << "LLLLLRRR" << 3 << 0 << 3;
        QTest::newRow("Shift+Right at the end") << "äbc" << 3 << "R" << 3 << 0 << 3;
        QTest::newRow("Shift+Right past the end") << "äbcdef" << 3 << "RRRRR" << 3 << 3 << 3;
        QTest::newRow("Shift+Left over CR LF") << "äb\r\ncd" << 4 << "L" << 2 << 2 << 4;
        QTest::newRow("Shift+Left over CR LF and on") << "äb\r\ncd" << 4 << "LL" << 1 << 3 << 4;
        QTest::newRow("Shift+Left over CR LF and back") << "äb\r\ncd" << 4 << "LR" << 4 << 0 << 4;
        QTest::newRow("Shift+Right over CR LF") << "äb\r\ncd" << 2 << "R" << 2 << 2 << 2;
        QTest::newRow("Shift+Right over CR LF and back") << "äb\r\ncd" << 2 << "RRL" << 2 << 2 << 2;
        QTest::newRow("shrinking over CR LF from the start") << "äb\r\ncd" << 5 << "LLLRR" << 4 << 1 << 5;
        QTest::newRow("lone CR: one character") << "ab\rcd" << 3 << "L" << 2 << 1 << 3;
    }
    void shiftMovesStopAtTheEndsAndKeepTheAnchor()
    {
        QFETCH(QString, document);
        QFETCH(int, caret);
        QFETCH(QString, moves);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, caretAfter);
        Field field;
        QVERIFY(prepare(field, u32(document), false));
        field.setSelStart(caret);
        for (const QChar m : moves)
            QVERIFY(play(field, {{m == QLatin1Char('L') ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier, {}}},
                         Qt::ShiftModifier));
        QCOMPARE(field.SelStart(), selStart);
        QCOMPARE(field.SelLength(), selLength);
        QCOMPARE(field.CaretPos(), caretAfter);
    }

    // ---- undo groups ------------------------------------------------------------------------

    // Keys waiting in the queue are handled within one tick of the clock; a caret move or a
    // switch between typing and deleting still opens a group of its own.
    void keysOfOneTickKeepTheirUndoGroups_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("undoSteps");
        QTest::newRow("a b Left X") << "ab<Left>X" << "aXb" << QStringList{"ab", ""};
        QTest::newRow("typing, then Backspaces") << "héllo<BS><BS>" << "hél" << QStringList{"héllo", ""};
        QTest::newRow("typing, Home, typing") << "ab<Home>X" << "Xab" << QStringList{"ab", ""};
        QTest::newRow("Return and typing: one step") << "a<Ret>b" << "a\r\nb" << QStringList{""};
    }
    void keysOfOneTickKeepTheirUndoGroups()
    {
        QFETCH(QString, keys);
        QFETCH(QString, typed);
        QFETCH(QStringList, undoSteps);
        Field field;
        QVERIFY(prepare(field, U"x\r\n", false));
        const QList<Key> queue = keysOf(keys);
        QVERIFY(play(field, queue));
        QCOMPARE(shown(field.Text()), shown(u32(typed + QStringLiteral("x\r\n"))));
        for (const QString &step : undoSteps) {
            field.Undo();
            QCOMPARE(shown(field.Text()), shown(u32(step + QStringLiteral("x\r\n"))));
        }
        QVERIFY(!field.CanUndo());
    }

    // ---- indentation ------------------------------------------------------------------------

    // A typed "}" lines up with its block's start, at human pace and in a burst of keys.
    void typedBlockEndLinesUpWithItsBlock_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("slowly");
        QTest::addColumn<QString>("after");
        QTest::newRow("human pace") << "\tif (x) {" << "<Ret>}" << true << "\tif (x) {\n\t}";
        QTest::newRow("burst") << "\tif (x) {" << "<Ret>}" << false << "\tif (x) {\n\t}";
        QTest::newRow("CR LF, human pace") << "int ö;\r\n\tif (x) {" << "<Ret>}" << true
                                           << "int ö;\r\n\tif (x) {\r\n\t}";
        QTest::newRow("CR LF, burst") << "int ö;\r\n\tif (x) {" << "<Ret>}" << false << "int ö;\r\n\tif (x) {\r\n\t}";
        QTest::newRow("a body line, then the end") << "\tif (x) {" << "<Ret>a;<Ret>}" << false
                                                   << "\tif (x) {\n\t\ta;\n\t}";
    }
    void typedBlockEndLinesUpWithItsBlock()
    {
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(bool, slowly);
        QFETCH(QString, after);
        Field field;
        QVERIFY(prepare(field, u32(before), true));
        field.setSelStart(field.TextLength());
        const QList<Key> queue = keysOf(keys);
        QVERIFY(slowly ? playSlowly(field, queue) : play(field, queue));
        QCOMPARE(shown(field.Text()), shown(u32(after)));
        field.Undo(); // the keys of one group, the indentation with them
        QCOMPARE(shown(field.Text()), shown(u32(before)));
    }

    // ---- CR LF line ends --------------------------------------------------------------------

    // Deleting next to a CR LF line end takes it whole; Undo and Redo put back exactly what
    // was there.
    void lineEndsDeletedWhole_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caretAfter");
        const int bs = Qt::Key_Backspace;
        const int del = Qt::Key_Delete;
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("Backspace at a line start") << "ä\r\nb" << 3 << bs << 0 << "äb" << 1;
        QTest::newRow("Delete at a line end") << "ä\r\nb" << 1 << del << 0 << "äb" << 1;
        QTest::newRow("Ctrl+Backspace at a line start") << "ä\r\nb" << 3 << bs << ctrl << "äb" << 1;
        QTest::newRow("Alt+Backspace at a line start") << "ä\r\nb" << 3 << bs << alt << "äb" << 1;
        QTest::newRow("Ctrl+Delete at a line end") << "ä\r\nb" << 1 << del << ctrl << "äb" << 1;
        QTest::newRow("Delete before a lone CR") << "a\r\nb\rc" << 4 << del << 0 << "a\r\nbc" << 4;
        QTest::newRow("Backspace after a lone LF") << "a\r\nb\nc" << 5 << bs << 0 << "a\r\nbc" << 4;
    }
    void lineEndsDeletedWhole()
    {
        QFETCH(QString, document);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, expected);
        QFETCH(int, caretAfter);
        Field field;
        QVERIFY(prepare(field, u32(document), false));
        field.setSelStart(caret);
        QVERIFY(play(field, {{key, Qt::KeyboardModifiers(mods), {}}}, Qt::KeyboardModifiers(mods)));
        QCOMPARE(shown(field.Text()), shown(u32(expected)));
        QCOMPARE(field.CaretPos(), caretAfter);
        field.Undo();
        QCOMPARE(shown(field.Text()), shown(u32(document)));
        field.Redo();
        QCOMPARE(shown(field.Text()), shown(u32(expected)));
        field.Undo();
        QCOMPARE(shown(field.Text()), shown(u32(document)));
    }

    // After any edit the caret and both ends of the selection stand outside every CR LF line
    // end, also when the edit made one line end of a CR and an LF that were apart: the caret
    // goes on past it (back before it when the key moved the caret back), a selection takes
    // it in. Steps are keys, or "paste TEXT", "cut", "undo", "redo", "drop N TEXT" (text
    // dragged in from elsewhere and dropped at offset N).
    void caretNeverRestsInsideALineEnd_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("selStartAfter");
        QTest::addColumn<int>("selLengthAfter");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("Delete") << "a\rb\nc" << 2 << 0 << QStringList{"<Del>"} << "a\r\nc" << 3 << 0 << 3;
        QTest::newRow("Delete, then typing") << "a\rb\nc" << 2 << 0 << QStringList{"<Del>", "x"} << "a\r\nxc" << 4 << 0 << 4;
        QTest::newRow("Ctrl+Delete") << "ä\rwort\nc" << 2 << 0 << QStringList{"<C-Del>"} << "ä\r\nc" << 3 << 0 << 3;
        QTest::newRow("Alt+Delete") << "ä\rwort\nc" << 2 << 0 << QStringList{"<A-Del>"} << "ä\r\nc" << 3 << 0 << 3;
        QTest::newRow("Backspace") << "a\rb\nc" << 3 << 0 << QStringList{"<BS>"} << "a\r\nc" << 1 << 0 << 1;
        QTest::newRow("Ctrl+Backspace") << "ä\rwort\nc" << 6 << 0 << QStringList{"<C-BS>"} << "ä\r\nc" << 1 << 0 << 1;
        QTest::newRow("Delete of a selection") << "a\rbc\nd" << 2 << 2 << QStringList{"<Del>"} << "a\r\nd" << 1 << 0 << 1;
        QTest::newRow("Return before a lone LF") << "x\ry\nz" << 3 << 0 << QStringList{"<Ret>"} << "x\ry\r\nz" << 5 << 0 << 5;
        QTest::newRow("Return over a selection") << "x\ry\nz" << 2 << 1 << QStringList{"<Ret>"} << "x\r\r\nz" << 4 << 0 << 4;
        QTest::newRow("paste ending in CR before an LF") << "q\rä\nb" << 3 << 0 << QStringList{"paste x\r"}
                                                         << "q\räx\r\nb" << 6 << 0 << 6;
        QTest::newRow("paste of a line end over a selection") << "a\rX\nb" << 2 << 1 << QStringList{"paste \n"}
                                                              << "a\r\r\nb" << 4 << 0 << 4;
        QTest::newRow("cut") << "a\rX\nb" << 2 << 1 << QStringList{"cut"} << "a\r\nb" << 1 << 0 << 1;
        QTest::newRow("Delete, Undo") << "a\rb\nc" << 2 << 0 << QStringList{"<Del>", "undo"} << "a\rb\nc" << 2 << 0 << 2;
        // Redo of a deletion puts the caret back by the length removed.
        QTest::newRow("Delete, Undo, Redo") << "a\rb\nc" << 2 << 0 << QStringList{"<Del>", "undo", "redo"} << "a\r\nc"
                                            << 1 << 0 << 1;
        QTest::newRow("Return, Undo, Redo") << "x\ry\nz" << 3 << 0 << QStringList{"<Ret>", "undo", "redo"}
                                            << "x\ry\r\nz" << 5 << 0 << 5;
        QTest::newRow("drop starting with LF after a lone CR") << "a\rb" << 0 << 0 << QStringList{"drop 2 \nX"}
                                                               << "a\r\nXb" << 1 << 3 << 4;
        QTest::newRow("drop ending with CR before an LF") << "ab\nc" << 0 << 0 << QStringList{"drop 2 X\r"}
                                                          << "abX\r\nc" << 2 << 3 << 5;
    }
    void caretNeverRestsInsideALineEnd()
    {
        QFETCH(QString, document);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        QFETCH(int, selStartAfter);
        QFETCH(int, selLengthAfter);
        QFETCH(int, caretAfter);
        Field field;
        QVERIFY(prepare(field, u32(document), false));
        field.setSelStart(selStart);
        field.setSelLength(selLength);
        for (const QString &step : steps)
            QVERIFY2(run(field, step), qPrintable(step));
        QCOMPARE(shown(field.Text()), shown(u32(expected)));
        QCOMPARE(field.SelStart(), selStartAfter);
        QCOMPARE(field.SelLength(), selLengthAfter);
        QCOMPARE(field.CaretPos(), caretAfter);
    }

    // Random keys, pastes, cuts, drops, undos and redos over texts of CR, LF and CR LF line
    // ends: after each, no caret or selection end between a CR and its LF.
    void caretNeverRestsInsideALineEndUnderRandomEdits()
    {
        const QStringList pieces{"a", "ü", "𝒙", " ", "\r", "\n", "\r\n", "\r\n", "wort"};
        const QStringList keys{"<Del>", "<BS>", "<C-Del>", "<C-BS>", "<A-Del>", "<A-BS>", "<Left>", "<Right>",
                               "<S-Left>", "<S-Right>", "<C-Left>", "<CS-Right>", "<Up>", "<Down>", "<S-Up>",
                               "<S-Down>", "<Home>", "<End>", "<Ret>", "x", "ö"};
        QRandomGenerator random(4711);
        const auto pick = [&](const QStringList &from) { return from[int(random.bounded(qsizetype(from.size())))]; };
        const auto someText = [&](int most) {
            QString text;
            for (int n = int(random.bounded(most)) + 1; n > 0; --n)
                text += pick(pieces);
            return text;
        };
        Field field;
        QVERIFY(prepare(field, U"", false));
        for (int round = 0; round < 60; ++round) {
            field.setText(u32(someText(12)));
            field.setSelStart(int(random.bounded(field.TextLength() + 1)));
            QStringList done;
            for (int n = 0; n < 40; ++n) {
                QString step;
                switch (random.bounded(12)) {
                case 0: step = QStringLiteral("paste ") + someText(3); break;
                case 1: step = QStringLiteral("cut"); break;
                case 2: step = QStringLiteral("undo"); break;
                case 3: step = QStringLiteral("redo"); break;
                case 4:
                    step = QStringLiteral("drop %1 %2").arg(random.bounded(field.TextLength() + 1)).arg(someText(3));
                    break;
                default: step = pick(keys); break;
                }
                done << step;
                QVERIFY(run(field, step) || step.startsWith(QLatin1String("drop")));
                const std::u32string text = field.Text();
                const QString where = QStringLiteral("round %1, from %2: %3")
                                          .arg(round)
                                          .arg(shown(text), shown(u32(done.join(QLatin1Char('|')))));
                QVERIFY2(!splitsLineEnd(text, field.CaretPos()), qPrintable(where));
                QVERIFY2(!splitsLineEnd(text, field.SelStart()), qPrintable(where));
                QVERIFY2(!splitsLineEnd(text, field.SelStart() + field.SelLength()), qPrintable(where));
            }
        }
    }

    // Pasted line ends become the document's; copies leave with LF.
    void pasteTakesTheDocumentsLineEnds_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::newRow("CR LF document") << "ä\r\nb" << "x\ny\rz\r\nw" << "äx\r\ny\r\nz\r\nw\r\nb";
        QTest::newRow("CR document") << "ä\rb" << "x\ny" << "äx\ry\rb";
        QTest::newRow("LF document") << "ä\nb" << "x\r\ny" << "äx\ny\nb";
    }
    void pasteTakesTheDocumentsLineEnds()
    {
        QFETCH(QString, document);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        Field field;
        QVERIFY(prepare(field, u32(document), false));
        field.setSelStart(1);
        QGuiApplication::clipboard()->setText(clipboard);
        QVERIFY(field.editMenuAction(QStringLiteral("EditPaste")));
        QCOMPARE(shown(field.Text()), shown(u32(expected)));

        // Cut and pasted back within the document: nothing mixed.
        field.SelectAll();
        QVERIFY(field.editMenuAction(QStringLiteral("EditCut")));
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QLatin1Char('\r')));
        QVERIFY(field.editMenuAction(QStringLiteral("EditPaste")));
        QCOMPARE(shown(field.Text()), shown(u32(expected)));
    }

    // ---- the wheel --------------------------------------------------------------------------

    // Fractions of a notch and touchpad pixels add up to rows; a turn of direction starts
    // afresh.
    void wheelCarriesWhatIsLeft_data()
    {
        // Vertical deltas with Qt's sign (negative = down): angles, and touchpad pixels given
        // as (rows of text, pixels more).
        QTest::addColumn<QList<int>>("angles");
        QTest::addColumn<QList<QPoint>>("pixels");
        QTest::addColumn<int>("rows");
        const QList<QPoint> none;
        QTest::newRow("one notch") << QList<int>{-120} << none << 1;
        QTest::newRow("eight steps of 15") << QList<int>(8, -15) << none << 1;
        QTest::newRow("two of 60") << QList<int>{-60, -60} << none << 1;
        QTest::newRow("three of 60") << QList<int>{-60, -60, -60} << none << 1;
        QTest::newRow("four of 60") << QList<int>{-60, -60, -60, -60} << none << 2;
        QTest::newRow("a turn drops what was left") << QList<int>{-60, 30, -60} << none << 0;
        QTest::newRow("up a notch") << QList<int>{120} << none << -1;
        QTest::newRow("touchpad, a row in three pieces") << QList<int>{} << QList<QPoint>{{0, -3}, {0, -3}, {-1, 6}} << 1;
        QTest::newRow("touchpad, almost a row") << QList<int>{} << QList<QPoint>{{-1, 1}} << 0;
        QTest::newRow("touchpad, two rows and a bit") << QList<int>{} << QList<QPoint>{{-2, -2}} << 2;
        QTest::newRow("touchpad, up") << QList<int>{} << QList<QPoint>{{0, 4}, {1, -4}} << -1;
    }
    void wheelCarriesWhatIsLeft()
    {
        QFETCH(QList<int>, angles);
        QFETCH(QList<QPoint>, pixels);
        QFETCH(int, rows);
        Field field;
        std::u32string text;
        for (int i = 0; i < 100; ++i)
            text += U"zeile ü\r\n";
        QVERIFY(prepare(field, text, false));
        field.setScrollPosition(10);
        const QPointF at(field.GutterWidth() + 20, 20);
        int posted = 0;
        for (const int angle : angles) {
            QCoreApplication::postEvent(&field, new QWheelEvent(at, field.mapToGlobal(at), QPoint(), QPoint(0, angle),
                                                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            ++posted;
        }
        // A touchpad's events carry pixels and an angle of about as much, in its own phases.
        for (qsizetype i = 0; i < pixels.size(); ++i) {
            const Qt::ScrollPhase phase = i == 0 ? Qt::ScrollBegin : Qt::ScrollUpdate;
            const int px = pixels[i].x() * field.TextHeight() + pixels[i].y();
            QCoreApplication::postEvent(&field, new QWheelEvent(at, field.mapToGlobal(at), QPoint(0, px), QPoint(0, px),
                                                                Qt::NoButton, Qt::NoModifier, phase, false));
            ++posted;
        }
        QVERIFY(posted > 0);
        testsupport::spinFor(100);
        QCOMPARE(field.ScrollPosition(), 10 + rows);
    }

    // ---- brackets ---------------------------------------------------------------------------

    // With brackets closed for the user, typing the closer over the one put there steps over
    // it; other closers, and closers the user typed, are inserted.
    void closerStepsOverItsAutomaticTwin_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        QTest::newRow("a call with an index") << ";ü\r\n" << "f(a[1])" << "f(a[1]);ü\r\n" << 7;
        QTest::newRow("nested pairs") << ";ü\r\n" << "(({}))" << "(({}));ü\r\n" << 6;
        QTest::newRow("another closer is typed") << ";ü\r\n" << "(]" << "(]);ü\r\n" << 2;
        QTest::newRow("after a Return the closer is text") << ";ü\r\n" << "(<Ret>)" << "(\r\n));ü\r\n" << 4;
        QTest::newRow("the caret moved on the line") << ";ü\r\n" << "(x<Left><Right>)" << "(x);ü\r\n" << 3;
        QTest::newRow("a closer of the text itself") << "f(x);ü\r\n" << "<Right><Right><Right>)" << "f(x));ü\r\n" << 4;
        QTest::newRow("its opener deleted") << ";ü\r\n" << "(<BS>)" << "));ü\r\n" << 1;
        QTest::newRow("closers typed by hand") << ";ü\r\n" << "(<Del>))" << "());ü\r\n" << 3;
    }
    void closerStepsOverItsAutomaticTwin()
    {
        QFETCH(QString, document);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        Field field;
        field.AutoCloseBrackets = true;
        QVERIFY(prepare(field, u32(document), false));
        QVERIFY(play(field, keysOf(keys)));
        QCOMPARE(shown(field.Text()), shown(u32(expected)));
        QCOMPARE(field.CaretPos(), caret);
    }

    // ---- Ctrl+Up and Ctrl+Down --------------------------------------------------------------

    // To the text's start and end, wherever the view is.
    void ctrlUpDownGoToTheTextsEnds()
    {
        Field field;
        std::u32string text;
        for (int i = 0; i < 76; ++i)
            text += U"line ö " + QString::number(i).toStdU32String() + (i < 75 ? U"\r\n" : U"");
        QVERIFY(prepare(field, text, false, 400, 20 * 17));
        field.setSelStart(2);
        field.setScrollPosition(37);
        QVERIFY(play(field, {{Qt::Key_Down, Qt::ControlModifier, {}}}, Qt::ControlModifier));
        QCOMPARE(field.CaretPos(), field.TextLength());
        QCOMPARE(field.CaretLine(), 75);
        QVERIFY(field.ScrollPosition() + field.MaxVisibleLines() > 75);

        field.setScrollPosition(0);
        QVERIFY(play(field, {{Qt::Key_Up, Qt::ControlModifier, {}}}, Qt::ControlModifier));
        QCOMPARE(field.CaretPos(), 0);
        QCOMPARE(field.ScrollPosition(), 0);

        field.setScrollPosition(40);
        QVERIFY(play(field, {{Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, {}}},
                     Qt::ControlModifier | Qt::ShiftModifier));
        QCOMPARE(field.CaretPos(), 0); // nothing to select before 0
        QCOMPARE(field.ScrollPosition(), 0);
    }

    // ---- the block frame --------------------------------------------------------------------

    // The frame over a block goes when the pointer leaves the control, and with a new text.
    void blockFrameGoesWithThePointer()
    {
        QWidget window;
        window.resize(800, 400);
        auto *field = new Field;
        field->setParent(&window);
        field->setEnableLineFoldings(true);
        field->HighlightBlocksOnMouseOverGutter = true;
        auto *other = new QWidget(&window);
        other->setGeometry(600, 0, 200, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy complete(field, &CustomEditField::HighlightingComplete);
        field->setGeometry(0, 0, 500, 300);
        field->setText(U"void f() {\r\n\tint ü;\r\n}\r\nint x;");
        field->setSyntaxDefinition(cppDefinition());
        QVERIFY(spinUntil([&] { return complete.count() > 0; }, 20000));
        const int column = field->GutterWidth() - 2;
        const int row = field->TextHeight();

        // Out through the gutter onto another control.
        QTest::mouseMove(&window, QPoint(column, row + row / 2));
        QVERIFY(spinUntil([&] { return bool(field->MouseOverBlock); }));
        QTest::mouseMove(&window, QPoint(700, row + row / 2));
        QVERIFY(spinUntil([&] { return !field->MouseOverBlock; }));

        // A new text while the pointer rests on a marker.
        QTest::mouseMove(&window, QPoint(column, row + row / 2));
        QVERIFY(spinUntil([&] { return bool(field->MouseOverBlock); }));
        field->setText(U"int y;\r\nint z;");
        QVERIFY(!field->MouseOverBlock);
    }

    // ---- the first paint --------------------------------------------------------------------

    // A caret placed before the control was ever painted is on screen after the first paint,
    // also when the container's scroll bar carries the position.
    void caretPlacedBeforeTheFirstPaintIsShown_data()
    {
        QTest::addColumn<bool>("withBar");
        QTest::newRow("alone") << false;
        QTest::newRow("with a scroll bar") << true;
    }
    void caretPlacedBeforeTheFirstPaintIsShown()
    {
        QFETCH(bool, withBar);
        QScrollBar bar(Qt::Vertical);
        Field field;
        if (withBar) {
            field.SetScrollbars(nullptr, &bar);
            connect(&bar, &QScrollBar::valueChanged, &field, &CustomEditField::setScrollPosition);
        }
        field.resize(400, 200);
        std::u32string text;
        for (int i = 0; i < 100; ++i)
            text += U"Zeile " + QString::number(i).toStdU32String() + U" äöü\r\n";
        field.setText(text);
        field.setSelStart(field.CharPosAtLineNum(80) + 3);
        int painted = 0;
        connect(&field, &CustomEditField::PaintOver, this, [&](fw::Graphics *) { ++painted; });
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QVERIFY(spinUntil([&] { return painted > 0; }));
        QCOMPARE(field.CaretLine(), 80);
        QVERIFY2(field.ScrollPosition() <= 80 && 80 < field.ScrollPosition() + field.MaxVisibleLines(),
                 qPrintable(QString::number(field.ScrollPosition())));
        if (withBar)
            QCOMPARE(bar.value(), field.ScrollPosition());
    }

    // ---- the keys on Linux ------------------------------------------------------------------

    // Each key from the caret (the selection's anchor) at caret, or from a selection of
    // selected characters after it; where the selection and the caret end up.
    void linuxKeys_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("caretAfter");
        // "größe wört\r\n" is line 0 (0-11), "zwei drei\r\n" line 1 (12-22), "und so\r\n" line 2
        // (23-30), "weiter" line 3 (31-36).
        const int home = Qt::Key_Home;
        const int end = Qt::Key_End;
        const int left = Qt::Key_Left;
        const int right = Qt::Key_Right;
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("Home: the line's start") << 15 << 0 << home << 0 << 12 << 0 << 12;
        QTest::newRow("Home at the line's start") << 12 << 0 << home << 0 << 12 << 0 << 12;
        QTest::newRow("End: before the line end") << 13 << 0 << end << 0 << 21 << 0 << 21;
        QTest::newRow("Shift+Home selects to the start") << 15 << 0 << home << shift << 12 << 3 << 15;
        QTest::newRow("Shift+End selects to the end") << 15 << 0 << end << shift << 15 << 6 << 15;
        QTest::newRow("Home with a selection") << 13 << 5 << home << 0 << 12 << 0 << 12;
        QTest::newRow("End with a selection") << 13 << 5 << end << 0 << 21 << 0 << 21;
        QTest::newRow("Shift+Home with a selection") << 14 << 3 << home << shift << 12 << 2 << 14;
        QTest::newRow("Ctrl+Home: the text's start") << 15 << 0 << home << ctrl << 0 << 0 << 0;
        QTest::newRow("Ctrl+End: the text's end") << 15 << 0 << end << ctrl << 37 << 0 << 37;
        QTest::newRow("Ctrl+Shift+Home") << 15 << 0 << home << ctrl + shift << 0 << 15 << 15;
        QTest::newRow("Ctrl+Shift+End") << 15 << 0 << end << ctrl + shift << 15 << 22 << 15;
        QTest::newRow("Ctrl+Home with a selection") << 15 << 4 << home << ctrl << 0 << 0 << 0;
        QTest::newRow("Ctrl+Left: the word's start") << 21 << 0 << left << ctrl << 17 << 0 << 17;
        QTest::newRow("Ctrl+Right: the word's end") << 12 << 0 << right << ctrl << 16 << 0 << 16;
        QTest::newRow("Alt+Left: the word's start") << 21 << 0 << left << alt << 17 << 0 << 17;
        QTest::newRow("Alt+Right: the word's end") << 12 << 0 << right << alt << 16 << 0 << 16;
        QTest::newRow("Ctrl+Shift+Left selects a word") << 21 << 0 << left << ctrl + shift << 17 << 4 << 21;
        QTest::newRow("Ctrl+Shift+Right selects a word") << 17 << 0 << right << ctrl + shift << 17 << 4 << 17;
    }
    void linuxKeys()
    {
        QFETCH(int, caret);
        QFETCH(int, selected);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, caretAfter);
        Field field;
        QVERIFY(prepare(field, U"größe wört\r\nzwei drei\r\nund so\r\nweiter", false));
        field.setSelStart(caret);
        field.setSelLength(selected);
        QCOMPARE(field.CaretPos(), caret);
        QVERIFY(play(field, {{key, Qt::KeyboardModifiers(mods), {}}}, Qt::KeyboardModifiers(mods)));
        QCOMPARE(field.SelStart(), selStart);
        QCOMPARE(field.SelLength(), selLength);
        QCOMPARE(field.CaretPos(), caretAfter);
        QCOMPARE(field.CurrentUndoEventID(), 0); // a caret move ends the undo group
    }

    // Page Up and Page Down move the caret by a page, the view following; Shift extends.
    void pageKeysMoveTheCaret()
    {
        Field field;
        std::u32string text;
        for (int i = 0; i < 60; ++i)
            text += U"zeile ü\r\n";
        QVERIFY(prepare(field, text, false, 400, 10 * 17));
        const int page = field.MaxVisibleLines() - 1;
        field.setSelStart(field.CharPosAtLineNum(2) + 2);
        QVERIFY(play(field, keysOf(QStringLiteral("<Right><PgDn><PgDn><PgDn>")))); // column 3 kept
        QCOMPARE(field.CaretLine(), 2 + 3 * page);
        QCOMPARE(field.CaretPos() - field.CharPosAtLineNum(field.CaretLine()), 3);
        QVERIFY(field.ScrollPosition() <= field.CaretLine()
                && field.CaretLine() < field.ScrollPosition() + field.MaxVisibleLines());
        QVERIFY(play(field, keysOf(QStringLiteral("<PgUp>"))));
        QCOMPARE(field.CaretLine(), 2 + 2 * page);
        QVERIFY(field.ScrollPosition() <= field.CaretLine());

        const int anchor = field.CaretPos();
        QVERIFY(play(field, {{Qt::Key_PageDown, Qt::ShiftModifier, {}}}, Qt::ShiftModifier));
        QCOMPARE(field.SelStart(), anchor);
        QCOMPARE(field.SelLength(), field.CharPosAtLineNum(2 + 3 * page) + 3 - anchor);
        QCOMPARE(field.CaretPos(), anchor);
        QVERIFY(play(field, keysOf(QStringLiteral("<PgUp>"))));
        QCOMPARE(field.SelLength(), 0);
        QCOMPARE(field.CaretLine(), 2 + 2 * page);
    }

    // Ctrl+Backspace and Ctrl+Delete delete a word.
    void ctrlDeletesAWord_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("Ctrl+Backspace") << 10 << int(Qt::Key_Backspace) << "größe \r\nzwei" << 6;
        QTest::newRow("Ctrl+Delete") << 6 << int(Qt::Key_Delete) << "größe \r\nzwei" << 6;
        QTest::newRow("Ctrl+Backspace inside a word") << 8 << int(Qt::Key_Backspace) << "größe rd\r\nzwei" << 6;
    }
    void ctrlDeletesAWord()
    {
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(int, caretAfter);
        Field field;
        QVERIFY(prepare(field, U"größe word\r\nzwei", false));
        field.setSelStart(caret);
        QVERIFY(play(field, {{key, Qt::ControlModifier, {}}}, Qt::ControlModifier));
        QCOMPARE(shown(field.Text()), shown(u32(expected)));
        QCOMPARE(field.CaretPos(), caretAfter);
    }

    // Words of every script are words: letters, digits and combining marks of Unicode, beyond
    // the BMP too, for the word keys, the word deletes and the double click. A key of 0 is a
    // double click at the caret.
    void wordsOfEveryScript_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        // "über straße\r\n" is 0-12; "na\u0308he 𝒙𝒚 ٣٤x-y" is 13-26 (a combining diaeresis at 15,
        // two letters beyond the BMP at 19 and 20, Arabic-Indic digits at 22 and 23).
        const QString text = QStringLiteral("über straße\r\nna\u0308he 𝒙𝒚 ٣٤x-y");
        const int left = Qt::Key_Left;
        const int right = Qt::Key_Right;
        const int bs = Qt::Key_Backspace;
        const int del = Qt::Key_Delete;
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("Ctrl+Left from the line's end") << 11 << left << ctrl << text << 5 << 0;
        QTest::newRow("Alt+Left from the line's end") << 11 << left << alt << text << 5 << 0;
        QTest::newRow("Ctrl+Right over ß") << 5 << right << ctrl << text << 11 << 0;
        QTest::newRow("Alt+Right over a combining mark") << 13 << right << alt << text << 18 << 0;
        QTest::newRow("Ctrl+Right over digits") << 22 << right << ctrl << text << 25 << 0;
        QTest::newRow("Ctrl+Shift+Left beyond the BMP") << 21 << left << ctrl + shift << text << 19 << 2;
        QTest::newRow("Ctrl+Backspace") << 11 << bs << ctrl << QStringLiteral("über \r\nna\u0308he 𝒙𝒚 ٣٤x-y") << 5 << 0;
        QTest::newRow("Alt+Backspace beyond the BMP") << 21 << bs << alt << QStringLiteral("über straße\r\nna\u0308he  ٣٤x-y")
                                                      << 19 << 0;
        QTest::newRow("Ctrl+Delete over a combining mark") << 13 << del << ctrl << QStringLiteral("über straße\r\n 𝒙𝒚 ٣٤x-y")
                                                           << 13 << 0;
        QTest::newRow("Alt+Delete over digits") << 22 << del << alt << QStringLiteral("über straße\r\nna\u0308he 𝒙𝒚 -y")
                                                << 22 << 0;
        QTest::newRow("double click in straße") << 7 << 0 << 0 << text << 5 << 6;
        QTest::newRow("double click on a combining mark's letter") << 14 << 0 << 0 << text << 13 << 5;
        QTest::newRow("double click beyond the BMP") << 19 << 0 << 0 << text << 19 << 2;
    }
    void wordsOfEveryScript()
    {
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, expected);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        Field field;
        QVERIFY(prepare(field, u32(QStringLiteral("über straße\r\nna\u0308he 𝒙𝒚 ٣٤x-y")), false));
        field.setSelStart(caret);
        if (key) {
            QVERIFY(play(field, {{key, Qt::KeyboardModifiers(mods), {}}}, Qt::KeyboardModifiers(mods)));
        } else {
            const auto p = pointAt(field, caret);
            QVERIFY(p);
            QTest::mouseClick(&field, Qt::LeftButton, {}, *p);
            QCOMPARE(field.CaretPos(), caret);
            desktop->tickCount += 10;
            QTest::mouseClick(&field, Qt::LeftButton, {}, *p);
        }
        QCOMPARE(shown(field.Text()), shown(u32(expected)));
        QCOMPARE(field.SelStart(), selStart);
        QCOMPARE(field.SelLength(), selLength);
    }

    // Every key that moves the caret ends the undo group: one Undo takes back only what was
    // typed after it.
    void caretKeysEndTheUndoGroup_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("afterKeys");
        QTest::addColumn<QString>("afterUndo");
        QTest::newRow("Home") << "ab<Home>X" << "Xab\r\nzwei" << "ab\r\nzwei";
        QTest::newRow("End") << "ab<Home><End>X" << "abX\r\nzwei" << "ab\r\nzwei";
        QTest::newRow("Ctrl+Home") << "ab<C-Home>X" << "Xab\r\nzwei" << "ab\r\nzwei";
        QTest::newRow("Ctrl+End") << "ab<C-End>X" << "ab\r\nzweiX" << "ab\r\nzwei";
        QTest::newRow("Page Down") << "ab<PgDn>X" << "ab\r\nzwXei" << "ab\r\nzwei";
        QTest::newRow("Page Up") << "ab<PgUp>X" << "Xab\r\nzwei" << "ab\r\nzwei";
    }
    void caretKeysEndTheUndoGroup()
    {
        QFETCH(QString, keys);
        QFETCH(QString, afterKeys);
        QFETCH(QString, afterUndo);
        Field field;
        QVERIFY(prepare(field, U"\r\nzwei", false));
        for (const Key &k : keysOf(keys)) {
            ++desktop->tickCount; // keys at a typist's pace, all within one group's time
            QVERIFY(play(field, {k}, k.mods));
        }
        QCOMPARE(shown(field.Text()), shown(u32(afterKeys)));
        field.Undo();
        QCOMPARE(shown(field.Text()), shown(u32(afterUndo)));
    }
};

QTEST_MAIN(TestEditFieldUserPath)
#include "tst_editfield_userpath.moc"
