// The editor's text changes and undo grouping, Find and the scanners, the keyboard, the
// clipboard and the menus, driven through real key events on the offscreen platform, with
// the tick counter, the beep and the keyboard state faked.

#include "editor/field/CustomEditField.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "framework/Desktop.h"
#include "framework/Exception.h"
#include "framework/SystemSettings.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The control with its inner handlers reachable.
class Field : public CustomEditField {
public:
    using CustomEditField::Event_KeyDown;
    using CustomEditField::IsAlpha;
    using CustomEditField::IsWhitespace;
    using CustomEditField::lines;
    using CustomEditField::matchesRegex;
    using CustomEditField::nextAlpha;
    using CustomEditField::nextCharInSet;
    using CustomEditField::nextNonAlpha;
    using CustomEditField::nextNonWhitespace;
    using CustomEditField::previousAlpha;
    using CustomEditField::previousCharInSet;
    using CustomEditField::previousNonAlpha;
    using CustomEditField::previousNonWhitespace;
    using CustomEditField::kTypedBracketReach;
};

// The text events as a short log: "changed", "ins 0 'ab'", "rem 1 'c'", "sel 1 0 0".
class Recorder : public QObject {
public:
    // Each connection names the recorder as its context object, so the connections end with it
    // when a test returns. Sender and receiver live in one thread, so the lambdas run at the
    // moment of emission and the order of the log is the order in which the control emits. Lambdas
    // need no meta-object of the receiver, which is why the class does without Q_OBJECT.
    explicit Recorder(CustomEditField &field)
    {
        connect(&field, &CustomEditField::TextChanged, this, [this] { log << QStringLiteral("changed"); });
        connect(&field, &CustomEditField::TextInserted, this, [this](int32_t offset, const std::u32string &text) {
            log << QStringLiteral("ins %1 '%2'").arg(offset).arg(QString::fromStdU32String(text));
        });
        connect(&field, &CustomEditField::TextRemoved, this, [this](int32_t offset, const std::u32string &text) {
            log << QStringLiteral("rem %1 '%2'").arg(offset).arg(QString::fromStdU32String(text));
        });
        // The line in these entries counts from 1 and the column from 0: a caret at offset 2 of
        // "x\ny", the start of the second line, is logged as "sel 2 0 0". CaretLine counts from 0
        // and would give 1 for the same place.
        connect(&field, &CustomEditField::SelChanged, this, [this](int32_t line, int32_t column, int32_t length) {
            log << QStringLiteral("sel %1 %2 %3").arg(line).arg(column).arg(length);
        });
    }
    // Hands over the entries so far and leaves the log empty, so that the next comparison sees
    // just the events raised since this call.
    QStringList take() { return std::exchange(log, {}); }
    QStringList log;
};

// The control counts offsets in whole characters, a QString in UTF-16 units. For text beyond the
// BMP the two differ, so a QString's size may stand in for an offset only while the text has no
// such characters, as with the plain letters used below.
QString text(const CustomEditField &field)
{
    return QString::fromStdU32String(field.Text());
}

// A surrogate pair in the QString becomes one element here. Offsets expected from the control must
// therefore be counted in characters, not in units of the QString they were written in.
std::u32string u32(const QString &s)
{
    return s.toStdU32String();
}

} // namespace

// Each test builds its own Field, sets a text and a caret, sends keys and compares text, caret,
// events and undo steps. Time stands still unless a test moves the tick counter, so keys sent one
// after another fall into the same tick and the grouping by time is exact and repeatable.
class TestEditFieldEditing : public QObject {
    Q_OBJECT

    fw::FakeDesktop *desktop = nullptr;
    // Holds the modifier state that the control is to find when it handles a key. It must be back
    // to none between keys, or a later plain letter would be taken for a shortcut.
    fw::FakeSystemSettings *system = nullptr;

    // One key as the user presses it: the keyboard state and the event agree.
    void press(CustomEditField &field, Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        // Event_KeyDown is given just the key's text, so the modifiers have to reach it through
        // the faked settings, and they must be in place before the event is sent. keyClick
        // delivers press and release before it returns, so the state can be taken back straight
        // afterwards.
        system->modifiers = mods;
        QTest::keyClick(&field, key, mods);
        system->modifiers = {};
    }
    // Sends one key click per character without touching the tick counter, so a whole string is
    // typed within a single tick. toLatin1 yields 0 for a character outside Latin-1, so the keys
    // have to be Latin-1.
    void type(CustomEditField &field, const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(&field, c.toLatin1());
    }
    // Keys written as a list: "<BS>", "<Left>", or characters typed.
    void play(CustomEditField &field, const QStringList &keys)
    {
        for (const QString &k : keys) {
            // Each entry costs one tick, and the characters within one entry share it. A "<tick
            // n>" entry then overwrites the counter with n, so the entry after it runs at n + 1:
            // "<tick 2000>" followed by "<BS>" presses Backspace at 2001.
            ++desktop->tickCount;
            if (k == QLatin1String("<BS>"))
                press(field, Qt::Key_Backspace);
            else if (k == QLatin1String("<Left>"))
                press(field, Qt::Key_Left);
            else if (k.startsWith(QLatin1String("<tick ")))
                desktop->tickCount = k.mid(6).chopped(1).toLongLong();
            else
                type(field, k);
        }
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one, so no
    // row sees ticks, beeps or modifiers of the row before. The fields are not handed the fakes,
    // so both must exist before a test creates its first control.
    void init()
    {
        desktop = new fw::FakeDesktop;
        // The typing tests count from this value: a first key typed without moving the counter
        // falls on tick 1000.
        desktop->tickCount = 1000;
        system = new fw::FakeSystemSettings;
    }
    // Runs after each row, also when a check failed and the test returned early. By then the
    // test's local fields are gone, so no control outlives the fakes it uses.
    void cleanup()
    {
        delete system;
        delete desktop;
    }

    // ---- undo grouping ------------------------------------------------------------------------

    // A group lasts 180 ticks from the key that opened it, however fast the keys that follow.
    void typingGroupLasts180TicksFromItsFirstKey_data()
    {
        QTest::addColumn<int>("third");
        QTest::addColumn<QString>("afterUndo");
        QTest::newRow("third key at +180: one step") << 180 << "";
        QTest::newRow("third key at +181: a step of its own") << 181 << "ab";
    }
    // The keys fall on ticks 1000, 1120 and 1180 or 1181. In the second row "c" comes just 61
    // ticks after "b" and still opens a new step, because the distance is taken from "a", the key
    // that opened the group. A limit measured from the previous key would give one step in both
    // rows.
    void typingGroupLasts180TicksFromItsFirstKey()
    {
        QFETCH(int, third);
        QFETCH(QString, afterUndo);
        Field field;
        field.setText(U"");
        type(field, QStringLiteral("a"));
        desktop->tickCount += 120; // well within 180 of the last key, too
        type(field, QStringLiteral("b"));
        desktop->tickCount = 1000 + third;
        type(field, QStringLiteral("c"));
        QCOMPARE(text(field), QStringLiteral("abc"));
        field.Undo();
        QCOMPARE(text(field), afterUndo);
        QCOMPARE(field.SelStart(), afterUndo.size());
        // In the first row nothing is left to undo at this point, and the call has to leave the
        // empty text alone. In the second row it removes "ab".
        field.Undo();
        QCOMPARE(text(field), QString());
        QVERIFY(!field.CanUndo());
        field.Redo();
        // Both rows start this Redo from the empty text, so it brings back the oldest step: all of
        // "abc" where the keys formed one group, just "ab" where "c" stood alone.
        QCOMPARE(text(field), afterUndo.isEmpty() ? QStringLiteral("abc") : afterUndo);
    }

    // The keys of a row and the text after each Undo. As CanUndo is checked before each step and
    // again after the last one, a row fails both when two steps were merged and when one was
    // split.
    void groupBoundaries_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("undoSteps"); // the text after each Undo
        // Typing and deleting do not share a group even on neighbouring ticks: the text goes "a",
        // "ab", "a", "" and the first Undo brings back both deleted characters at once.
        QTest::newRow("two typed, two Backspaces") << QStringList{"a", "b", "<BS>", "<BS>"}
                                                   << QStringList{"ab", ""};
        // The three keys lie within three ticks, so it is the caret move and not the time that
        // ends the group. The text becomes "ba", and the first Undo takes away just the "b".
        QTest::newRow("typed, Left, typed") << QStringList{"a", "<Left>", "b"} << QStringList{"a", ""};
        // Each change of direction opens a step. The text runs "ab", "a", "ac", and undoing gives
        // "a", then "ab", then the empty text.
        QTest::newRow("typed, Backspace, typed") << QStringList{"a", "b", "<BS>", "c"}
                                                 << QStringList{"a", "ab", ""};
        // The Backspaces run at ticks 2001 and 2101, 100 apart, and are undone together. The
        // typing at tick 1001 is a step of its own.
        QTest::newRow("Backspaces within the ticks") << QStringList{"abc", "<tick 2000>", "<BS>", "<tick 2100>", "<BS>"}
                                                     << QStringList{"abc", ""};
        // Here they run at ticks 2001 and 2182. The distance of 181 is one more than a group may
        // last, so each Backspace is undone by itself.
        QTest::newRow("Backspaces past the ticks") << QStringList{"abc", "<tick 2000>", "<BS>", "<tick 2181>", "<BS>"}
                                                   << QStringList{"ab", "abc", ""};
    }
    void groupBoundaries()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, undoSteps);
        Field field;
        field.setText(U"");
        play(field, keys);
        for (const QString &expected : undoSteps) {
            QVERIFY(field.CanUndo());
            field.Undo();
            QCOMPARE(text(field), expected);
        }
        QVERIFY(!field.CanUndo());
    }

    // SelText assignments (Cut, Clear and Paste go that way) never merge, not even in one tick.
    void selTextAssignmentsAreStepsOfTheirOwn()
    {
        Field field;
        field.setText(U"abc");
        type(field, QStringLiteral("x")); // an open typing group
        field.setSelText(U"1");
        // An id of 0 means that no group is open. The assignment closes the typing group and
        // leaves none behind, so neither a later key nor the next assignment has anything to join,
        // although the tick has not moved since "x".
        QCOMPARE(field.CurrentUndoEventID(), 0);
        field.setSelText(U"2");
        QCOMPARE(text(field), QStringLiteral("x12abc"));
        field.Undo();
        QCOMPARE(text(field), QStringLiteral("x1abc"));
        field.Undo();
        QCOMPARE(text(field), QStringLiteral("xabc"));
        field.Undo();
        QCOMPARE(text(field), QStringLiteral("abc"));
    }

    // A replay reports once, when it is done: no insert or remove events for the records.
    void undoReportsTheChangeOnce()
    {
        Field field;
        field.setText(U"x\ny");
        // Offset 2 is the start of the second line. The recorder is created after the typing, so
        // the log holds the replay's events alone.
        field.setSelStart(2);
        type(field, QStringLiteral("ab"));
        Recorder events(field);
        field.Undo();
        // The selection is reported before the text change, so a listener that reacts to the
        // change already finds the caret in its final place.
        QCOMPARE(events.take(), QStringList({"sel 2 0 0", "changed"}));
        QVERIFY(!field.IsDirty());
        field.Undo(); // nothing left: still reports
        QCOMPARE(events.take(), QStringList({"sel 2 0 0", "changed"}));
        field.Redo();
        QCOMPARE(text(field), QStringLiteral("x\naby"));
        QCOMPARE(events.take(), QStringList({"sel 2 2 0", "changed"}));
        QVERIFY(field.IsDirty());

        // Makes the present state, with "ab" redone, the clean one. Dirty is then measured against
        // this place in the undo history and not against the text first set.
        field.ResetUndoDirtyFlag();
        // 200 ticks are more than a group lasts, so "c" becomes a step of its own. Were it merged
        // with the "ab" typed before, the Undo below would go back past the clean state and not
        // stop on it.
        desktop->tickCount += 200;
        type(field, QStringLiteral("c"));
        QVERIFY(field.IsDirty());
        field.Undo();
        QVERIFY(!field.IsDirty());
    }

    // With undo switched off, edits take effect and raise their insert, remove and change events
    // as usual, but leave nothing to undo or redo. The log is searched for single entries because
    // selection events may stand between them.
    void disabledUndoStillEdits()
    {
        Field field;
        field.setText(U"ab");
        field.DisableUndoHandling();
        Recorder events(field);
        type(field, QStringLiteral("x"));
        press(field, Qt::Key_Backspace);
        QCOMPARE(text(field), QStringLiteral("ab"));
        QVERIFY(events.log.contains("ins 0 'x'"));
        QVERIFY(events.log.contains("rem 0 'x'"));
        QCOMPARE(events.log.count("changed"), 2);
        QVERIFY(!field.CanUndo());
        QVERIFY(!field.CanRedo());
    }

    // ---- the primitives ---------------------------------------------------------------------

    void returnInsertsTheDocumentsLineEnd_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        QTest::newRow("CR LF, Return") << "ab\r\ncd" << int(Qt::Key_Return) << "a\r\nb\r\ncd" << 3;
        QTest::newRow("CR LF, Enter") << "ab\r\ncd" << int(Qt::Key_Enter) << "a\r\nb\r\ncd" << 3;
        QTest::newRow("CR") << "ab\rcd" << int(Qt::Key_Return) << "a\rb\rcd" << 2;
        QTest::newRow("LF") << "ab\ncd" << int(Qt::Key_Return) << "a\nb\ncd" << 2;
    }
    // The key becomes whatever ends the document's own lines, so the caret moves on by the length
    // of that delimiter: from 1 to 3 with CR LF, from 1 to 2 with a single CR or LF. Return and
    // the keypad's Enter must do the same.
    void returnInsertsTheDocumentsLineEnd()
    {
        QFETCH(QString, document);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        Field field;
        field.setText(u32(document));
        field.setSelStart(1);
        press(field, Qt::Key(key));
        QCOMPARE(text(field), expected);
        QCOMPARE(field.CaretPos(), caret);
        QCOMPARE(field.SelLength(), 0);
        // Lines count from 0 here, so 1 is the second line, the one the new line end opened.
        QCOMPARE(field.CaretLine(), 1);
    }

    // A shown control that never had a text takes typing and Return.
    void typingIntoAnEmptyOpenedControl()
    {
        Field field;
        field.resize(300, 200);
        field.show();
        // Showing a window is asynchronous. The keys must wait until it is exposed, or the test
        // would not exercise a control that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QTest::keyClicks(&field, QStringLiteral("ab"));
        press(field, Qt::Key_Return);
        QTest::keyClicks(&field, QStringLiteral("c"));
        // No line end exists yet for Return to copy, and the expected result is a single LF. The
        // caret stands at 4: two letters, one line end, one letter.
        QCOMPARE(text(field), QStringLiteral("ab\nc"));
        QCOMPARE(field.CaretPos(), 4);
    }

    // Only a lone Return becomes the line end; longer texts go in as they are.
    void longerTextsKeepTheirLineEnds()
    {
        Field field;
        field.setText(U"ab\r\ncd");
        field.Insert(0, U"x\r");
        QCOMPARE(text(field), QStringLiteral("x\rab\r\ncd"));
    }

    // An empty insertion is not dropped as if nothing had happened: it raises its events, the
    // change before the insertion, and records a step. Cutting with nothing selected relies on the
    // same behaviour.
    void emptyInsertReportsAnEmptyInsertion()
    {
        Field field;
        field.setText(U"abc");
        Recorder events(field);
        field.Insert(0, U"");
        QCOMPARE(events.take(), QStringList({"changed", "ins 0 ''"}));
        QVERIFY(field.CanUndo()); // an empty step
    }

    void outOfRangeReplaceRaisesAndChangesNothing_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::newRow("offset below 0") << -1 << 0;
        QTest::newRow("offset past the end") << 4 << 0;
        QTest::newRow("negative length") << 1 << -1;
        QTest::newRow("length past the end") << 2 << 5;
    }
    // The range is checked before anything is touched, so a refused call leaves the text, the undo
    // history and the listeners as they were. For "abc" offset 3 is the end of the text and 4 lies
    // past it; offset 2 with length 5 would reach to 7.
    void outOfRangeReplaceRaisesAndChangesNothing()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        Field field;
        field.setText(U"abc");
        Recorder events(field);
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, field.Replace_private(offset, length, U"x", -1, false, false));
        QCOMPARE(text(field), QStringLiteral("abc"));
        QVERIFY(!field.CanUndo());
        QVERIFY(events.log.isEmpty());
    }

    void keepSelectionFollowsTheText_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("selected");
        // The selection is "567" of "0123456789".
        QTest::newRow("same length") << 1 << 2 << "ab" << 5 << 3;
        // One character before the selection becomes three, so the start moves by 2, from 5 to 7,
        // and the length stays.
        QTest::newRow("longer, before") << 1 << 1 << "xyz" << 7 << 3;
        // Three characters before the selection go away, so the start moves back from 5 to 2.
        QTest::newRow("shorter, before") << 1 << 3 << "" << 2 << 3;
        // The "6" inside the selection becomes "xx". The start stays at 5 and the selection grows
        // with its content from 3 to 4.
        QTest::newRow("longer, in its first part") << 6 << 1 << "xx" << 5 << 4;
        QTest::newRow("after it") << 9 << 1 << "" << 5 << 3;
    }
    void keepSelectionFollowsTheText()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(QString, replacement);
        QFETCH(int, start);
        QFETCH(int, selected);
        Field field;
        field.setText(U"0123456789");
        field.setSelStart(5);
        field.setSelLength(3);
        field.Replace_private(offset, length, u32(replacement), -1, true, true);
        QCOMPARE(field.SelStart(), start);
        QCOMPARE(field.SelLength(), selected);
    }

    // Each refused key or command beeps once and must stop before it moves the selection, raises
    // an event or records a step. The beep counter is never reset here: three letters make 3,
    // Backspace 4, Cut 5, Paste 6 and Clear 7.
    void readOnlyOnlyBeeps()
    {
        Field field;
        field.setText(U"abc");
        field.setSelStart(1);
        field.setSelLength(2);
        field.setReadOnly(true);
        Recorder events(field);
        type(field, QStringLiteral("xyz"));
        QCOMPARE(desktop->beeps, 3);
        press(field, Qt::Key_Backspace);
        QCOMPARE(desktop->beeps, 4);
        QVERIFY(events.log.isEmpty());

        field._EditCut_Action(); // copies, then beeps
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bc"));
        QCOMPARE(desktop->beeps, 5);
        // A text that differs from the one just cut. Finding it unchanged further down shows that
        // neither the refused Paste nor the refused Clear writes to the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        field._EditPaste_Action();
        QCOMPARE(desktop->beeps, 6);
        field._EditClear_Action();
        QCOMPARE(desktop->beeps, 7);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pasted"));
        QCOMPARE(text(field), QStringLiteral("abc"));
        QVERIFY(!field.CanUndo());
        QVERIFY(events.log.isEmpty());
    }

    // ---- Find ---------------------------------------------------------------------------------

    void find_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("beeps");
        // The search text is taken literally. As a pattern "a.b" would already match "axb" at 0;
        // the hit has to be the real dot at 4.
        QTest::newRow("dot is a dot") << "axb a.b" << "a.b" << false << false << 0 << 4 << 3 << 0;
        QTest::newRow("dot matches nothing else") << "axb" << "a.b" << false << false << 0 << -1 << 0 << 0;
        QTest::newRow("parentheses") << "x (x) y" << "(x)" << false << false << 0 << 2 << 3 << 0;
        // The search text is a backslash and a "b", found at 4. Read as a pattern it would mean a
        // word boundary and match at 0 with no length.
        QTest::newRow("backslash") << "ab a\\b" << "\\b" << false << false << 0 << 4 << 2 << 0;
        QTest::newRow("other metacharacters") << "zz^a$|*+?{1}[b]" << "^a$|*+?{1}[b]" << false << false << 0 << 2
                                               << 13 << 0;
        QTest::newRow("hyphen, hash, slash, blank, line end")
            << "a-#/ \nb" << "-#/ \nb" << false << false << 0 << 1 << 6 << 0;
        QTest::newRow("case kept") << "foo Foo" << "Foo" << false << false << 0 << 4 << 3 << 0;
        QTest::newRow("case kept, no hit") << "foo" << "FOO" << false << false << 0 << -1 << 0 << 0;
        QTest::newRow("case ignored") << "xfoo" << "FOO" << true << false << 0 << 1 << 3 << 0;
        QTest::newRow("from the start offset") << "ab ab" << "ab" << false << false << 1 << 3 << 2 << 0;
        // From offset 4 just the second "b" is left, so the search starts over at the top, beeps
        // once to tell the user, and finds the hit at 0. The next row shows that the beep also
        // comes when the second pass finds nothing.
        QTest::newRow("wrap to an earlier hit") << "ab ab" << "ab" << false << true << 4 << 0 << 2 << 1;
        QTest::newRow("wrap, no hit anywhere") << "abc" << "z" << false << true << 0 << -1 << 0 << 1;
        QTest::newRow("no wrap, no hit") << "ab ab" << "ab" << false << false << 4 << -1 << 0 << 0;
        // A start beyond the text is an ordinary miss and raises nothing, unlike an offset out of
        // range in Replace_private.
        QTest::newRow("start past the end") << "abc" << "a" << false << false << 10 << -1 << 0 << 0;
        // An empty search text is a miss before any searching is done: it does not match at the
        // start offset, and though wrapping is on there is no beep.
        QTest::newRow("empty search") << "abc" << "" << false << true << 0 << -1 << 0 << 0;
        // The literal is split because a hexadecimal escape takes in all hex digits that follow,
        // and "a" and "b" are such digits. The emoji takes two units in the QString but one
        // character in the control, so the hit is at 1.
        QTest::newRow("emoji counts as one") << QString::fromUtf8("\xF0\x9F\x98\x80" "ab") << "ab" << false << false << 0
                                             << 1 << 2 << 0;
    }
    void find()
    {
        QFETCH(QString, document);
        QFETCH(QString, what);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, wrap);
        QFETCH(int, start);
        QFETCH(int, result);
        QFETCH(int, length);
        QFETCH(int, beeps);
        Field field;
        field.setText(u32(document));
        const int32_t found = field.Find(u32(what), ignoreCase, wrap, true, start);
        QCOMPARE(found, result);
        QCOMPARE(desktop->beeps, beeps);
        // A miss returns -1 and leaves the selection alone. As the text was just set the caret
        // still stands at 0, hence the lower bound of 0 for the expected start.
        QCOMPARE(field.SelStart(), std::max(found, 0));
        QCOMPARE(field.SelLength(), length);
    }

    // A negative start searches from the end of the selection, so repeating steps through the hits.
    void findAgainStepsFromHitToHit()
    {
        Field field;
        field.setText(U"ab ab ab");
        QList<int> hits;
        for (int i = 0; i < 4; ++i)
            hits << field.Find(U"ab", false, false, false, -1);
        // After each hit the selection ends at 2, 5 and 8, and the next search starts there. From
        // 8 nothing is left, and without wrapping the fourth call misses.
        QCOMPARE(hits, QList<int>({0, 3, 6, -1}));
        QCOMPARE(field.SelStart(), 6); // a miss leaves the selection
        QCOMPARE(field.SelLength(), 2);
    }

    void findRevealsAHitInsideAFold()
    {
        Field field;
        field.setText(U"a{\nb\n}\nc");
        LineManager &table = *field.lines();
        // The block marks are set by hand, as this test gives the control nothing that would work
        // them out. They must be there before the fold is toggled, because they tell which lines
        // belong together.
        table.getLine(0)->isBlockStart = true;
        table.getLine(2)->isBlockEnd = true;
        QCOMPARE(table.toggleLineFolding(0), 0);
        QVERIFY(!table.getLine(1)->visible);
        // Offsets count the whole text whether lines are folded or not: "a{" and its line end take
        // 0 to 2, so the hidden "b" is at 3. A hit there has to open the fold, or the selection
        // could not be seen.
        QCOMPARE(field.Find(U"b", false, false, false, 0), 3);
        QVERIFY(table.getLine(1)->visible);
        QCOMPARE(field.SelLength(), 1);
    }

    // ---- character classes and scanners ---------------------------------------------------

    // The fast tests give what the engine's own classes give, but that word characters take
    // in every letter, digit and combining mark beyond ASCII, in every plane.
    void classesAreTheEngines()
    {
        // The range runs past the blanks outside ASCII, such as the line separator U+2028 and the
        // ideographic space U+3000, so a shortcut that knows just the ASCII blanks would show up
        // here. Character 0 is included as well. The message of a failed check names the code
        // point in hexadecimal.
        for (char32_t c = 0; c < 0x3100; ++c) {
            const std::u32string one(1, c);
            if (c < 0x80)
                QVERIFY2(Field::IsAlpha(one) == Field::matchesRegex(U"\\w", one), qPrintable(QString::number(c, 16)));
            QVERIFY2(Field::IsWhitespace(one) == Field::matchesRegex(U"\\s", one), qPrintable(QString::number(c, 16)));
        }
        QVERIFY(Field::IsAlpha(U"_") && Field::IsAlpha(U"7"));
        QVERIFY(!Field::IsAlpha(U".") && !Field::IsAlpha(U"-"));
        QVERIFY(Field::IsWhitespace(U"\r") && Field::IsWhitespace(U"\n"));
        QVERIFY(!Field::IsAlpha(U"") && !Field::IsWhitespace(U""));
        QVERIFY(Field::IsAlpha(U"-a")); // any character of a longer string

        // Letters of several scripts and cases, digits, combining marks (a diaeresis, a
        // Devanagari vowel sign), beyond the BMP a mathematical letter and an ideograph.
        for (const char32_t c : U"üßÆщΩ中ア٣१\u0308\u093E\U0001D499\U00020000\u203F") {
            // A range loop over a string literal also visits the terminating zero, which is no
            // letter and has to be passed over.
            if (c)
                QVERIFY2(Field::IsAlpha(std::u32string(1, c)), qPrintable(QString::number(c, 16)));
        }
        // Punctuation, symbols and blanks beyond ASCII stay out of words.
        for (const char32_t c : U"«»–—€©°·\u00A0\u2028\u3000。\U0001F600") {
            if (c)
                QVERIFY2(!Field::IsAlpha(std::u32string(1, c)), qPrintable(QString::number(c, 16)));
        }
    }

    // The forward scanners skip the character at the position itself, start with the one after it
    // and return the index of the match, or the text length. The backward ones skip the character
    // just before the position and return the offset right after the match, or 0. In "ab cd",
    // previousNonAlpha from 5 skips "d", passes "c", meets the blank at 2 and gives 3.
    void scanners_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("scanner");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("result");
        QTest::newRow("nextNonAlpha ab cd 0") << "ab cd" << "nextNonAlpha" << 0 << 2;
        QTest::newRow("nextAlpha ab cd 2") << "ab cd" << "nextAlpha" << 2 << 3;
        QTest::newRow("previousNonAlpha ab cd 5") << "ab cd" << "previousNonAlpha" << 5 << 3;
        QTest::newRow("previousNonAlpha ab cd 4") << "ab cd" << "previousNonAlpha" << 4 << 3;
        QTest::newRow("previousAlpha ab cd 1") << "ab cd" << "previousAlpha" << 1 << 0;
        QTest::newRow("nextAlpha none") << "ab cd" << "nextAlpha" << 4 << 5;
        // The dot at 1 is where the scan stands, so it is not looked at. The "b" after it is a
        // word character, and the scan runs out at the length, 3.
        QTest::newRow("nextNonAlpha skips the next character") << "a.b" << "nextNonAlpha" << 1 << 3;
        // "a_1-\r b": underscore and digit are word characters, the hyphen and CR are not.
        QTest::newRow("nextNonAlpha _ 1 -") << "a_1-\r b" << "nextNonAlpha" << 0 << 3;
        QTest::newRow("nextAlpha over CR") << "a_1-\r b" << "nextAlpha" << 3 << 6;
        QTest::newRow("previousAlpha over CR") << "a_1-\r b" << "previousAlpha" << 6 << 3;
        QTest::newRow("previousNonAlpha over _ and digit") << "a_1-\r b" << "previousNonAlpha" << 3 << 0;
        // The blank at 5 lies directly before the position and is skipped. The CR at 4 is the
        // match, and the result is the offset after it.
        QTest::newRow("previousNonAlpha at CR") << "a_1-\r b" << "previousNonAlpha" << 6 << 5;
        QTest::newRow("nextNonWhitespace over CR") << "a_1-\r b" << "nextNonWhitespace" << 3 << 6;
        QTest::newRow("nextNonWhitespace blanks to the end") << "a \r\n " << "nextNonWhitespace" << 0 << 5;
        QTest::newRow("previousNonWhitespace over CR") << "a_1-\r b" << "previousNonWhitespace" << 7 << 4;
        QTest::newRow("nextCharInSet") << "a_1-\r b" << "nextCharInSet [-]" << 0 << 3;
        QTest::newRow("nextCharInSet none") << "a_1-\r b" << "nextCharInSet x" << 0 << 7;
        QTest::newRow("previousCharInSet") << "a_1-\r b" << "previousCharInSet \\r" << 7 << 5;
        QTest::newRow("previousCharInSet none") << "a_1-\r b" << "previousCharInSet x" << 7 << 0;
        QTest::newRow("forward from length - 1") << "abc" << "nextNonAlpha" << 2 << 3;
        // The only character before the position is the skipped one, so nothing is left to look at
        // and the result is 0, although "a" is a letter.
        QTest::newRow("backward from 1") << "abc" << "previousAlpha" << 1 << 0;
    }
    void scanners()
    {
        QFETCH(QString, document);
        QFETCH(QString, scanner);
        QFETCH(int, position);
        QFETCH(int, result);
        Field field;
        field.setText(u32(document));
        const QString name = scanner.section(' ', 0, 0);
        // What follows the first blank is the pattern for the two CharInSet scanners; for the
        // others it is empty and not used. It is a regular expression, so "\\r" in a row passes a
        // backslash and an "r".
        const std::u32string pattern = u32(scanner.section(' ', 1));
        // No row expects a negative result, so a row with a misspelt scanner name fails the
        // comparison instead of passing by chance.
        int32_t got = -2;
        if (name == "nextAlpha")
            got = field.nextAlpha(position);
        else if (name == "nextNonAlpha")
            got = field.nextNonAlpha(position);
        else if (name == "nextNonWhitespace")
            got = field.nextNonWhitespace(position, -1);
        else if (name == "nextCharInSet")
            got = field.nextCharInSet(position, pattern);
        else if (name == "previousAlpha")
            got = field.previousAlpha(position);
        else if (name == "previousNonAlpha")
            got = field.previousNonAlpha(position);
        else if (name == "previousNonWhitespace")
            got = field.previousNonWhitespace(position);
        else if (name == "previousCharInSet")
            got = field.previousCharInSet(position, pattern);
        QCOMPARE(got, result);
    }

    void nextNonWhitespaceStopsAtTheLimit()
    {
        Field field;
        field.setText(U"a  \n b");
        // Blanks fill offsets 1 to 4 and "b" is at 5. With a limit of 4 the scan gives up there
        // and returns the limit; -1 stands for no limit.
        QCOMPARE(field.nextNonWhitespace(0, 4), 4);
        QCOMPARE(field.nextNonWhitespace(0, -1), 5);
    }

    // ---- keys ---------------------------------------------------------------------------------

    // Keys the control leaves to the owner and the menus: not handled, nothing changes.
    void keysLeftToOthers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
        QTest::newRow("F5") << int(Qt::Key_F5) << 0;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
        QTest::newRow("Meta+A") << int(Qt::Key_A) << int(Qt::MetaModifier);
    }
    void keysLeftToOthers()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        // A parent that gets what the control lets through.
        struct Parent : QWidget {
            QList<int> keys;
            void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
        } parent;
        // The parent owns the field and deletes it at the end of the test. Qt passes a key event
        // on to the parent widget when the child ignores it, so the parent's list shows which keys
        // the control let through.
        auto *field = new Field;
        field->setParent(&parent);
        field->setText(U"abc");
        type(*field, QStringLiteral("x"));
        // The typed "x" leaves an open undo group. A key that is not handled must not close it, or
        // a shortcut meant for somebody else would split the user's typing into two steps.
        const int32_t group = field->CurrentUndoEventID();
        QVERIFY(group != 0);
        QSignalSpy changed(field, &CustomEditField::TextChanged);
        QSignalSpy selection(field, &CustomEditField::SelChanged);
        press(*field, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QVERIFY(parent.keys.contains(key));
        QCOMPARE(text(*field), QStringLiteral("xabc"));
        QCOMPARE(field->CaretPos(), 1);
        QCOMPARE(field->CurrentUndoEventID(), group);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(selection.count(), 0);
        // Leaving the key handler early must not leave repainting switched off, or the control
        // would stop drawing after the first such key.
        QVERIFY(!field->IgnoreRepaint());
    }

    void escapeIsNotHandled()
    {
        Field field;
        field.setText(U"abc");
        QVERIFY(!field.Event_KeyDown(QString(QChar(27))));
        QVERIFY(!field.Event_KeyDown(QString(QChar(16))));
        // Called directly, the handler sees no key event, so the faked keyboard state alone makes
        // the difference between the refused "a" here and the one that is inserted below.
        system->modifiers = Qt::ControlModifier;
        QVERIFY(!field.Event_KeyDown(QStringLiteral("a")));
        system->modifiers = {};
        QVERIFY(field.Event_KeyDown(QStringLiteral("a")));
        QCOMPARE(text(field), QStringLiteral("aabc"));
    }

    // The owner's KeyDown comes first; when it takes the key the control only repaints.
    void ownerTakesTheKey()
    {
        Field field;
        field.setText(U"abc");
        QStringList seen;
        field.KeyDown = [&](const QString &key) {
            seen << key;
            return key == QLatin1String("q");
        };
        type(field, QStringLiteral("qz"));
        QCOMPARE(seen, QStringList({"q", "z"}));
        QCOMPARE(text(field), QStringLiteral("zabc"));
    }

    // The rows give the number of characters selected from offset 1 of "ab", the keys typed, and
    // the text and caret that result.
    void autoCloseBrackets_data()
    {
        QTest::addColumn<bool>("autoClose");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        QTest::newRow("paren") << true << 0 << "(" << "a()b" << 2;
        QTest::newRow("bracket") << true << 0 << "[" << "a[]b" << 2;
        QTest::newRow("brace") << true << 0 << "{" << "a{}b" << 2;
        // The "(" brings its ")" along and leaves the caret between them at 2. The typed ")" then
        // moves the caret over the one already there, to 3, and does not add a second.
        QTest::newRow("closing typed steps over its twin") << true << 0 << "()" << "a()b" << 3;
        // The selected "b" is replaced by the bracket alone: over a selection no closing bracket
        // is added.
        QTest::newRow("over a selection") << true << 1 << "(" << "a(" << 2;
        QTest::newRow("off") << false << 0 << "(" << "a(b" << 2;
    }
    void autoCloseBrackets()
    {
        QFETCH(bool, autoClose);
        QFETCH(int, selected);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        Field field;
        field.AutoCloseBrackets = autoClose;
        field.setText(U"ab");
        field.setSelStart(1);
        field.setSelLength(selected);
        type(field, keys);
        QCOMPARE(text(field), expected);
        QCOMPARE(field.CaretPos(), caret);
        QCOMPARE(field.SelLength(), 0);
        // One Undo has to restore the text in each row, so the added closing bracket belongs to
        // the same step as the typed one.
        field.Undo();
        QCOMPARE(text(field), QStringLiteral("ab"));
    }

    // A typed closing bracket shows its partner; a pair closed automatically is not matched.
    void typedBracketsAreMatched()
    {
        Field field;
        field.setText(U"");
        QList<QList<int>> matches;
        connect(&field, &CustomEditField::BlockCharsMatched, this,
                [&](const std::u32string &, int32_t opening, const std::u32string &, int32_t closing) {
                    matches << QList<int>{opening, closing};
                });
        type(field, QStringLiteral("(x)"));
        // The opening bracket found no partner when it was typed and raised nothing. The closing
        // one reports the pair 0 and 2, with the opening offset first although the closing bracket
        // was the one typed.
        QCOMPARE(matches, QList<QList<int>>({{0, 2}}));
        field.AutoCloseBrackets = true;
        type(field, QStringLiteral("("));
        QCOMPARE(text(field), QStringLiteral("(x)()"));
        QCOMPARE(matches.size(), 1);
        press(field, Qt::Key_Left); // passes the "(" just typed: shows its partner
        QCOMPARE(matches.size(), 2);
        QCOMPARE(matches.last(), QList<int>({3, 4}));
    }

    // A typed bracket looks for its partner only so far: in a very large text the key does not
    // walk to the text's end. A partner beyond the reach is not shown, and a typed closer
    // whose opener may lie beyond it does not beep; one that has none within a whole short
    // text still does.
    void typedBracketsLookSoFar_data()
    {
        QTest::addColumn<bool>("closer"); // a ")" typed at the end, else a "(" at the start
        QTest::addColumn<int>("between"); // characters between the typed bracket and its partner
        QTest::addColumn<bool>("partner");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<int>("beeps");
        // The rows are built from the control's own limit and so follow it when it changes. With
        // reach - 1 characters between them the partner is exactly reach positions away and still
        // found; one character more puts it out of reach.
        const int reach = Field::kTypedBracketReach;
        QTest::newRow("opener, partner within reach") << false << reach - 1 << true << true << 0;
        QTest::newRow("opener, partner beyond reach") << false << reach << true << false << 0;
        QTest::newRow("closer, partner within reach") << true << reach - 1 << true << true << 0;
        QTest::newRow("closer, partner beyond reach") << true << reach << true << false << 0;
        // Six characters are searched to the very start of the text, so it is certain that no
        // opener exists, and the key beeps. In the row above the search ended at the limit, and
        // silence is right because an opener may lie further on.
        QTest::newRow("closer, no partner in a short text") << true << 5 << false << false << 1;
    }
    void typedBracketsLookSoFar()
    {
        QFETCH(bool, closer);
        QFETCH(int, between);
        QFETCH(bool, partner);
        QFETCH(bool, matched);
        QFETCH(int, beeps);
        // Lines of non-ASCII text with CR LF ends between the bracket and its partner.
        std::u32string filler;
        filler.reserve(size_t(between));
        while (filler.size() < size_t(between))
            filler += U"grüße\r\n";
        // Cuts the repeated line to the exact number of characters. The last line may end
        // anywhere, even between CR and LF; just the distance matters here.
        filler.resize(size_t(between));
        Field field;
        // A closer is typed at the end of the text, with its partner at 0 in front of the filler.
        // An opener is typed at 0, with its partner behind the filler.
        field.setText(closer ? (partner ? U"(" : U"") + filler : filler + (partner ? U")" : U""));
        field.setSelStart(closer ? int32_t(field.TextLength()) : 0);
        int found = 0;
        connect(&field, &CustomEditField::BlockCharsMatched, this, [&] { ++found; });
        const int beepsBefore = desktop->beeps;
        type(field, closer ? QStringLiteral(")") : QStringLiteral("("));
        QCOMPARE(found, matched ? 1 : 0);
        QCOMPARE(desktop->beeps - beepsBefore, beeps);
    }

    // Alt+Down moves by a page less one line and scrolls the target line to the bottom row.
    void pageMovesScroll()
    {
        Field field;
        std::u32string many;
        for (int i = 0; i < 20; ++i)
            many += U"line\n";
        field.setText(many);
        // The row height depends on the font, so the window is sized in multiples of it to hold
        // exactly four full rows. The page step below is then three lines.
        field.resize(300, 4 * field.TextHeight());
        QCOMPARE(field.MaxVisibleLines(), 4);
        press(field, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(field.CaretLine(), 3);
        QCOMPARE(field.ScrollPosition(), 0);
        press(field, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(field.CaretLine(), 6);
        QCOMPARE(field.ScrollPosition(), 3);
        press(field, Qt::Key_Up, Qt::AltModifier);
        press(field, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(field.CaretLine(), 0);
        QCOMPARE(field.ScrollPosition(), 0);
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caretAfter");
        const int bs = Qt::Key_Backspace;
        const int del = Qt::Key_Delete;
        QTest::newRow("Backspace") << "foo bar" << 7 << bs << 0 << "foo ba" << 6;
        QTest::newRow("Alt+Backspace: the word") << "foo bar" << 7 << bs << int(Qt::AltModifier) << "foo " << 4;
        // The word is deleted back from the caret and not as a whole: from 6 the "ba" goes and the
        // "r" behind the caret stays.
        QTest::newRow("Alt+Backspace inside a word") << "foo bar" << 6 << bs << int(Qt::AltModifier) << "foo r" << 4;
        QTest::newRow("Ctrl+Backspace: the word") << "foo bar" << 7 << bs << int(Qt::ControlModifier) << "foo " << 4;
        // Meta does not widen the deletion to a word, unlike Alt and Control in the rows above.
        QTest::newRow("Meta+Backspace: one character") << "foo bar" << 7 << bs << int(Qt::MetaModifier) << "foo ba"
                                                       << 6;
        QTest::newRow("Delete") << "foo bar" << 4 << del << 0 << "foo ar" << 4;
        QTest::newRow("Alt+Delete: the word") << "foo bar" << 4 << del << int(Qt::AltModifier) << "foo " << 4;
        QTest::newRow("Backspace at 0") << "ab" << 0 << bs << 0 << "ab" << 0;
        QTest::newRow("Delete at the end") << "ab" << 2 << del << 0 << "ab" << 2;
    }
    void deletion()
    {
        QFETCH(QString, document);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, expected);
        QFETCH(int, caretAfter);
        Field field;
        field.setText(u32(document));
        field.setSelStart(caret);
        // Created after the text and caret are set, so it counts the change made by the key alone.
        QSignalSpy changed(&field, &CustomEditField::TextChanged);
        press(field, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(text(field), expected);
        QCOMPARE(field.CaretPos(), caretAfter);
        QCOMPARE(changed.count(), expected == document ? 0 : 1);
        // At either end of the text the key has nothing to delete, and then it must neither report
        // a change nor leave an empty step behind.
        QCOMPARE(field.CanUndo(), expected != document);
    }

    void deletingASelectionIsOneStep()
    {
        Field field;
        field.setText(U"abcdef");
        field.setSelStart(1);
        field.setSelLength(3);
        press(field, Qt::Key_Delete);
        QCOMPARE(text(field), QStringLiteral("aef"));
        QCOMPARE(field.CaretPos(), 1);
        field.Undo();
        QCOMPARE(text(field), QStringLiteral("abcdef"));
    }

    // Caret moves without Shift; the rows give the caret before and after.
    void caretMoves_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("caret");
        const QString crlf = QStringLiteral("ab\r\ncd");
        const int left = Qt::Key_Left;
        const int right = Qt::Key_Right;
        const int up = Qt::Key_Up;
        const int down = Qt::Key_Down;
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("Left") << "abc" << 2 << 0 << left << 0 << 1;
        QTest::newRow("Left at 0") << "abc" << 0 << 0 << left << 0 << 0;
        QTest::newRow("Right at the end") << "abc" << 3 << 0 << right << 0 << 3;
        // CR and LF are stepped over as one: from 4, in front of "c", the caret goes to 2 and
        // never rests between them at 3.
        QTest::newRow("Left over CR LF") << crlf << 4 << 0 << left << 0 << 2;
        QTest::newRow("Right over CR LF") << crlf << 2 << 0 << right << 0 << 4;
        QTest::newRow("Left with a selection: its start") << "abcdef" << 2 << 3 << left << 0 << 2;
        QTest::newRow("Right with a selection: its end") << "abcdef" << 2 << 3 << right << 0 << 5;
        QTest::newRow("Home at a line start") << crlf << 4 << 0 << int(Qt::Key_Home) << 0 << 4;
        QTest::newRow("Home to the line start") << crlf << 6 << 0 << int(Qt::Key_Home) << 0 << 4;
        QTest::newRow("End before the delimiter") << crlf << 0 << 0 << int(Qt::Key_End) << 0 << 2;
        QTest::newRow("End at the delimiter") << crlf << 2 << 0 << int(Qt::Key_End) << 0 << 2;
        QTest::newRow("Alt+Left to the word start") << "foo bar" << 6 << 0 << left << alt << 4;
        QTest::newRow("Alt+Right to the word end") << "foo bar" << 4 << 0 << right << alt << 7;
        // With no line above, the caret goes to the start of the text and does not stay at its
        // column. Down on the last line goes to the end in the same way.
        QTest::newRow("Up on the first line") << "abc\ndef" << 2 << 0 << up << 0 << 0;
        QTest::newRow("Down on the last line") << "abc\ndef" << 5 << 0 << down << 0 << 7;
        // The selection reaches from 5 to 7. As with Left, the key just collapses it to its start;
        // the caret does not go up a line as well.
        QTest::newRow("Up with a selection: its start") << "abc\ndef" << 5 << 2 << up << 0 << 5;
        QTest::newRow("Down with a selection: its end") << "abc\ndef" << 1 << 2 << down << 0 << 3;
        QTest::newRow("Ctrl+Up: the start") << "a\nb\nc" << 4 << 0 << up << ctrl << 0;
        QTest::newRow("Ctrl+Down: the end") << "a\nb\nc" << 2 << 0 << down << ctrl << 5;
    }
    void caretMoves()
    {
        QFETCH(QString, document);
        QFETCH(int, start);
        QFETCH(int, selected);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, caret);
        Field field;
        field.resize(300, 200);
        field.setText(u32(document));
        field.setSelStart(start);
        field.setSelLength(selected);
        press(field, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(field.SelStart(), caret);
        QCOMPARE(field.SelLength(), 0);
        QCOMPARE(field.CaretPos(), caret);
        QCOMPARE(field.CurrentUndoEventID(), 0);
    }

    // Vertical moves aim at the column the last horizontal move left.
    void verticalMovesKeepTheColumn()
    {
        Field field;
        field.resize(300, 200);
        field.setText(U"abcd\nab\nabcd");
        field.setSelStart(4);
        press(field, Qt::Key_Left); // column 3
        press(field, Qt::Key_Down);
        // The line "ab" has no column 3, so the caret stops at its end, 5 + 2. The wanted column
        // stays 3 all the same, and the next Down lands at 8 + 3 = 11.
        QCOMPARE(field.CaretPos(), 7); // the end of "ab"
        press(field, Qt::Key_Down);
        QCOMPARE(field.CaretPos(), 11);
        press(field, Qt::Key_Up);
        press(field, Qt::Key_Up);
        QCOMPARE(field.CaretPos(), 3);
    }

    void shiftMovesKeepTheAnchor()
    {
        Field field;
        field.setText(U"abcdefgh");
        field.setSelStart(2);
        for (int i = 0; i < 3; ++i)
            press(field, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(field.SelStart(), 2);
        QCOMPARE(field.SelLength(), 3);
        for (int i = 0; i < 3; ++i)
            press(field, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(field.SelStart(), 2);
        QCOMPARE(field.SelLength(), 0);
        QCOMPARE(field.CaretPos(), 2);

        // Made leftwards (anchor at its end), Shift+Right shrinks it from its start.
        field.setSelStart(6);
        press(field, Qt::Key_Left, Qt::ShiftModifier);
        press(field, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(field.SelStart(), 4);
        QCOMPARE(field.SelLength(), 2);
        press(field, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(field.SelStart(), 5);
        QCOMPARE(field.SelLength(), 1);
        // While something is selected, CaretPos gives the fixed end and not the one being moved:
        // the selection runs from 5 to 6, Shift+Right moved its start, and the anchor is at 6.
        QCOMPARE(field.CaretPos(), 6);

        // Shift+End from the anchor selects to the line's end, before its delimiter.
        field.setText(U"abc def\r\nx");
        field.setSelStart(4);
        press(field, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(field.SelStart(), 4);
        QCOMPARE(field.SelLength(), 3);
        press(field, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(field.SelStart(), 4);
        // From the end of the first line the moving end goes down to a line with one character and
        // stops at its end, offset 10. The anchor stays at 4, which makes 6 characters, the CR LF
        // included.
        QCOMPARE(field.SelLength(), 6);
        QCOMPARE(field.CaretPos(), 4);
    }

    // ---- clipboard and menus ----------------------------------------------------------------

    void copy()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        Field field;
        field.setText(U"a\r\nb\rc\nd");
        clipboard->setText(QStringLiteral("kept"));
        field.Copy();
        // Copying with nothing selected leaves the clipboard as it was, whereas Cut with nothing
        // selected replaces it with an empty text.
        QCOMPARE(clipboard->text(), QStringLiteral("kept"));
        field.SelectAll();
        field._EditCopy_Action();
        // On the clipboard CR LF, CR and LF all become a single LF, so other programs get one kind
        // of line end whatever the document uses.
        QCOMPARE(clipboard->text(), QStringLiteral("a\nb\nc\nd"));
        QCOMPARE(text(field), QStringLiteral("a\r\nb\rc\nd")); // the document keeps its own
    }

    void cut()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        Field field;
        field.setText(U"one\r\ntwo");
        field.setSelStart(2);
        // The selection is "e", CR, LF and "t", offsets 2 to 5. The clipboard gets three
        // characters for these four, as the line end is stored as a single LF.
        field.setSelLength(4);
        field._EditCut_Action();
        QCOMPARE(clipboard->text(), QStringLiteral("e\nt"));
        QCOMPARE(text(field), QStringLiteral("onwo"));
        QCOMPARE(field.CaretPos(), 2);

        // Nothing selected: an empty text on the clipboard and an empty step.
        Recorder events(field);
        field._EditCut_Action();
        QCOMPARE(clipboard->text(), QString());
        QCOMPARE(text(field), QStringLiteral("onwo"));
        QVERIFY(events.log.contains("changed"));
        QVERIFY(events.log.contains("ins 2 ''"));
        field.Undo(); // the empty step
        QCOMPARE(text(field), QStringLiteral("onwo"));
        field.Undo();
        QCOMPARE(text(field), QStringLiteral("one\r\ntwo"));
    }

    void paste()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        Field field;
        field.setText(U"a\rbcd");
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        clipboard->setImage(picture);
        // Confirms the precondition: a clipboard with a picture and no text. Paste must then do
        // nothing at all, not even record an empty step.
        QVERIFY(!clipboard->mimeData()->hasText());
        Recorder events(field);
        field._EditPaste_Action();
        QCOMPARE(text(field), QStringLiteral("a\rbcd"));
        QVERIFY(events.log.isEmpty());
        QVERIFY(!field.CanUndo());

        clipboard->setText(QStringLiteral("x\ny"));
        field.setSelStart(2);
        field.setSelLength(2);
        field.Paste();
        QCOMPARE(text(field), QStringLiteral("a\rx\ryd")); // the document's line end
        // Pasting reverses what copying does: the clipboard's LF takes the form of the document's
        // line end, here CR. Three characters replace "bc" at 2, so the caret ends at 5, and the
        // next Paste goes in there.
        QCOMPARE(field.CaretPos(), 5);
        QCOMPARE(field.SelLength(), 0);
        field.Paste();
        QCOMPARE(text(field), QStringLiteral("a\rx\ryx\ryd"));
        field.Undo();
        QCOMPARE(text(field), QStringLiteral("a\rx\ryd"));
        field.Undo();
        QCOMPARE(text(field), QStringLiteral("a\rbcd"));
    }

    void editMenuByItemName()
    {
        Field field;
        field.setText(U"abc");
        QVERIFY(field.editMenuAction(QStringLiteral("EditSelectAll")));
        QCOMPARE(field.SelLength(), 3);
        QVERIFY(field.editMenuAction(QStringLiteral("EditClear")));
        QCOMPARE(text(field), QString());
        // The Clear just made could be undone, so the refusal is not for lack of a step: this name
        // is not among those handled here, and false leaves it to the caller.
        QVERIFY(!field.editMenuAction(QStringLiteral("EditUndo")));
        QVERIFY(!field.editMenuAction(QStringLiteral("FileQuit")));
    }

    void contextualMenu()
    {
        Field field;
        field.setText(U"");
        field.setReadOnly(true);
        QMenu menu;
        QVERIFY(field.Event_ConstructContextualMenu(&menu, 0, 0));
        const QList<QAction *> items = menu.actions();
        QStringList texts;
        for (QAction *item : items) {
            texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
            // The items stay enabled although the field is empty and read-only. Whether a command
            // can be carried out is decided when it runs, and a refusal is heard as a beep.
            QVERIFY(item->isEnabled());
        }
        QCOMPARE(texts, QStringList({"Cut", "Copy", "Paste", "Clear", "-", "Select All"}));

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(field.Event_ContextualMenuAction(items[0])); // Cut
        // With nothing selected the copying half of Cut still writes its empty text to the
        // clipboard; after that the read-only field refuses the removal with one beep.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(desktop->beeps, 1);
    }

    void contextualMenuActsByText()
    {
        Field field;
        field.setText(U"hello");
        // The action was not taken from the control's own menu, and its capitals differ from the
        // item's. It works all the same, because the command is chosen by its text without regard
        // to case.
        QAction selectAll(QStringLiteral("SELECT all"));
        QVERIFY(field.Event_ContextualMenuAction(&selectAll));
        QCOMPARE(field.SelLength(), 5);
        QAction other(QStringLiteral("Undo"));
        // An item with an unknown text also counts as handled. It has no effect, and the selection
        // made before stays.
        QVERIFY(field.Event_ContextualMenuAction(&other));
        QCOMPARE(field.SelLength(), 5);
        QAction clear(QStringLiteral("clear"));
        QVERIFY(field.Event_ContextualMenuAction(&clear));
        QCOMPARE(text(field), QString());
    }
};

// Supplies the main function with the application object that widgets and the clipboard need, and
// runs the private slots as tests. The moc output is included below it because the test class is
// declared in a source file and not in a header.
QTEST_MAIN(TestEditFieldEditing)
#include "tst_editfield_editing.moc"
