#include "editor/model/GapBuffer.h"
#include "editor/model/UndoManager.h"
#include "editor/model/UndoableDelete.h"
#include "editor/model/UndoableReplace.h"
#include "framework/Exception.h"

#include <QtTest>

#include <algorithm>

namespace {

// The editor's two edit paths over a real gap buffer, recording into its undo manager the
// way the control does: the record is made with the caret before the change and pushed
// (ignored while replaying), and the caret ends where the control puts it.
class FakeEditor : public UndoEditor {
public:
    GapBuffer buffer;
    std::shared_ptr<UndoManager> undo = std::make_shared<UndoManager>();
    int32_t eventID = 0;
    int32_t caret = 0;
    QList<int32_t> selStartsSet;  // the raw values the records asked for
    QList<bool> undoingDuringEdit; // the manager's IsUndoing at each edit

    void Insert(int32_t offset, std::u32string_view text) override
    {
        Replace_private(offset, 0, text, -1, false, false);
    }
    void Remove_private(int32_t offset, int32_t length, bool moveCaret) override
    {
        undoingDuringEdit << undo->IsUndoing();
        if (length == 0)
            return;
        const std::u32string removed = buffer.getText(std::max(offset, 0), length);
        const int32_t before = caret;
        if (!buffer.remove(offset, length))
            return;
        undo->Push(std::make_shared<UndoableDelete>(this, offset, removed, before, eventID));
        if (moveCaret)
            caret = std::clamp(caret - length, 0, TextLength());
    }
    void Replace_private(int32_t offset, int32_t length, std::u32string_view text,
                         int32_t id, bool keepSelection, bool) override
    {
        undoingDuringEdit << undo->IsUndoing();
        const std::u32string old = buffer.getText(offset, length);
        undo->Push(std::make_shared<UndoableReplace>(this, offset, old, std::u32string(text),
                                                     caret, id < 0 ? eventID : id));
        buffer.replace(offset, length, text);
        if (!keepSelection)
            caret = offset + int32_t(text.size());
    }
    void setSelStart(int32_t value) override
    {
        selStartsSet << value;
        caret = std::clamp(value, 0, TextLength());
    }
    int32_t CaretPos() const override { return caret; }
    int32_t TextLength() const override { return buffer.Length(); }

    // Typing: the text goes in at the caret.
    void type(std::u32string_view text, int32_t id)
    {
        eventID = id;
        Replace_private(caret, 0, text, -1, false, false);
    }
    QString text() const { return QString::fromStdU32String(buffer.getText(0, TextLength())); }
};

} // namespace

class TestUndo : public QObject {
    Q_OBJECT
private slots:
    // Records 5, 7, 7 (7 on top): a group is undone top first and redone in push order.
    void groupsUndoneAndRedoneTogether()
    {
        FakeEditor ed;
        ed.type(U"one ", 5);
        ed.type(U"two", 7);
        ed.eventID = 7;
        ed.Remove_private(0, 4, true); // "two", caret 3
        QCOMPARE(ed.text(), QStringLiteral("two"));
        ed.undoingDuringEdit.clear();

        ed.undo->Undo();
        QCOMPARE(ed.text(), QStringLiteral("one "));
        QCOMPARE(ed.undoingDuringEdit, (QList<bool>{true, true}));
        QVERIFY(!ed.undo->IsUndoing());
        QVERIFY(ed.undo->CanUndo());
        QVERIFY(ed.undo->CanRedo());
        QCOMPARE(ed.caret, 4); // where it was before "two" was typed

        ed.undo->Undo();
        QCOMPARE(ed.text(), QString());
        QVERIFY(!ed.undo->CanUndo());

        ed.undo->Redo();
        QCOMPARE(ed.text(), QStringLiteral("one "));
        QCOMPARE(ed.caret, 4);
        // In the wrong order the deletion of "one " would run first and the insertion after
        // it would fall outside the text.
        ed.undo->Redo();
        QCOMPARE(ed.text(), QStringLiteral("two"));
        QCOMPARE(ed.caret, 3); // after "two", moved back by the deleted length
        QVERIFY(!ed.undo->CanRedo());
        QVERIFY(ed.undo->CanUndo());
        QVERIFY(!ed.undo->IsUndoing());
    }

    void idZeroIsUndoneOneAtATime()
    {
        FakeEditor ed;
        ed.type(U"a", 0);
        ed.type(U"b", 0);
        ed.type(U"c", 0);
        ed.undo->Undo();
        QCOMPARE(ed.text(), QStringLiteral("ab"));
        ed.undo->Undo();
        QCOMPARE(ed.text(), QStringLiteral("a"));
        ed.undo->Redo();
        QCOMPARE(ed.text(), QStringLiteral("ab"));
        QVERIFY(ed.undo->CanRedo());
    }

    void explicitIdMovesOnlyAMatchingTop()
    {
        FakeEditor ed;
        ed.type(U"a", 3);
        ed.type(U"b", 4);
        ed.undo->Undo(3);
        QCOMPARE(ed.text(), QStringLiteral("ab"));
        QVERIFY(!ed.undo->CanRedo());
        ed.undo->Undo(4);
        QCOMPARE(ed.text(), QStringLiteral("a"));
        ed.undo->Redo(3);
        QCOMPARE(ed.text(), QStringLiteral("a"));
        ed.undo->Redo(4);
        QCOMPARE(ed.text(), QStringLiteral("ab"));
    }

    // Each step: p = type a character (new id), s = saved, u = Undo, r = Redo, x = Reset.
    void dirtyState_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("dirty"); // IsDirty after each step
        QTest::newRow("saved, edit, undo, redo") << "spur" << "0101";
        QTest::newRow("saved after edit, undo past it") << "psur" << "1010";
        QTest::newRow("push after undo keeps the count") << "ppupuu" << "111110";
        QTest::newRow("undo and redo on empty stacks") << "ur" << "00";
        QTest::newRow("reset after undos") << "pppuux" << "111110";
    }
    void dirtyState()
    {
        QFETCH(QString, steps);
        QFETCH(QString, dirty);
        FakeEditor ed;
        int id = 0;
        for (int i = 0; i < steps.size(); ++i) {
            switch (steps[i].toLatin1()) {
            case 'p': ed.type(U"x", ++id); break;
            case 's': ed.undo->ResetDirtyFlag(); break;
            case 'u': ed.undo->Undo(); break;
            case 'r': ed.undo->Redo(); break;
            case 'x': ed.undo->Reset(); break;
            }
            QVERIFY2(ed.undo->IsDirty() == (dirty[i] == u'1'), qPrintable(steps.left(i + 1)));
        }
        if (steps.endsWith(u'x')) {
            QVERIFY(!ed.undo->CanUndo());
            QVERIFY(!ed.undo->CanRedo());
        }
    }

    void pushIsIgnoredWhileDisabledOrNil()
    {
        FakeEditor ed;
        ed.type(U"a", 1);
        ed.undo->Undo();
        ed.undo->Push(nullptr);
        QVERIFY(ed.undo->CanRedo());
        QVERIFY(!ed.undo->IsDirty());

        ed.undo->setEnabled(false);
        QVERIFY(!ed.undo->CanRedo());
        ed.undo->Redo(); // does nothing while disabled
        QCOMPARE(ed.text(), QString());
        ed.type(U"b", 2); // not recorded
        QVERIFY(!ed.undo->IsDirty());

        ed.undo->setEnabled(true);
        QVERIFY(ed.undo->CanRedo()); // the kept record is back
        QVERIFY(!ed.undo->CanUndo());
        ed.type(U"c", 3);
        QVERIFY(!ed.undo->CanRedo()); // a push empties the redo stack
        ed.undo->Undo();
        QCOMPARE(ed.text(), QStringLiteral("b"));
    }

    // A replay that raises reaches the caller; the record has already moved and been
    // counted, and the manager goes on recording and replaying.
    void failingReplayLeavesManagerUsable()
    {
        FakeEditor ed;
        ed.buffer.setText(U"abc");
        ed.undo->Push(std::make_shared<UndoableReplace>(&ed, 50, U"", U"x", 0, 9));
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, ed.undo->Undo());
        QVERIFY(!ed.undo->IsUndoing());
        QVERIFY(!ed.undo->CanUndo());
        QVERIFY(ed.undo->CanRedo());
        QVERIFY(!ed.undo->IsDirty());

        ed.caret = 3;
        ed.type(U"d", 1);
        QVERIFY(ed.undo->CanUndo());
        QVERIFY(!ed.undo->CanRedo());
        ed.undo->Undo();
        QCOMPARE(ed.text(), QStringLiteral("abc"));
    }

    void caretAfterReplayIsLimitedToText_data()
    {
        QTest::addColumn<int>("oldCaret");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 3 << 3;
        QTest::newRow("past the end") << 99 << 5;
        QTest::newRow("negative") << -4 << 0;
    }
    void caretAfterReplayIsLimitedToText()
    {
        QFETCH(int, oldCaret);
        QFETCH(int, expected);
        {
            FakeEditor ed;
            ed.buffer.setText(U"xy");
            ed.undo->Push(std::make_shared<UndoableDelete>(&ed, 2, U"abc", oldCaret, 0));
            ed.undo->Undo();
            QCOMPARE(ed.text(), QStringLiteral("xyabc"));
            QCOMPARE(ed.selStartsSet, QList<int32_t>{expected});
        }
        {
            FakeEditor ed;
            ed.buffer.setText(U"xyabc");
            ed.undo->Push(std::make_shared<UndoableReplace>(&ed, 2, U"", U"abc", oldCaret, 0));
            ed.undo->Undo();
            ed.undo->Redo();
            QCOMPARE(ed.text(), QStringLiteral("xyabc"));
            QCOMPARE(ed.selStartsSet, (QList<int32_t>{std::min(std::max(0, oldCaret), 2), 5}));
        }
    }

    // Records never keep their editor alive; once it is gone they still move and count.
    void recordsOfAFreedEditorDoNothing()
    {
        auto manager = std::make_shared<UndoManager>();
        auto ed = std::make_unique<FakeEditor>();
        ed->undo = manager;
        ed->type(U"abc", 1);
        ed->eventID = 2;
        ed->Remove_private(0, 1, false);
        ed.reset();

        manager->Undo();
        QVERIFY(manager->CanRedo());
        QVERIFY(manager->IsDirty());
        manager->Undo();
        QVERIFY(!manager->IsDirty());
        manager->Redo();
        manager->Redo();
        QVERIFY(manager->IsDirty());
        QVERIFY(!manager->CanRedo());
    }
};

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
