#pragma once
// The undo and redo stacks of one editor. The editor pushes a record for each change it
// makes; Undo and Redo replay the top record, or the run of top records that share its
// non-zero event id, and move them to the other stack (before replaying them). While a
// record is replayed, pushes are ignored, so a replay makes no new records.
//
// The dirty counter (undoStackIndex) goes up by 1 for each accepted push and each record
// redone, down by 1 for each record undone, and is 0 after Reset and ResetDirtyFlag: the
// text is in its saved state exactly when it is 0. Emptying the redo stack in Push leaves
// it alone.
//
// A replay that raises leaves Undo/Redo at once: the record is already on the other stack
// and counted, and the manager is no longer "undoing".

#include "editor/model/UndoableAction.h"

#include <cstdint>
#include <memory>
#include <vector>

class UndoManager {
public:
    UndoManager() = default;
    virtual ~UndoManager() = default;

    // Ignored while replaying, while disabled, or for a null action; empties the redo stack.
    virtual void Push(std::shared_ptr<UndoableAction> action);

    // The top record and, when its id is not 0, every record directly below that shares it.
    virtual void Undo();
    // Top records while they carry eventID (at most one for 0); nothing when the top record
    // carries another id.
    virtual void Undo(int32_t eventID);
    // The mirrors of Undo on the redo stack: a group comes back in the order it was pushed.
    virtual void Redo();
    virtual void Redo(int32_t eventID);

    // Forgets every record; clean and not replaying.
    virtual void Reset();
    // The text was saved: clean from here, the records stay.
    virtual void ResetDirtyFlag() { undoStackIndex = 0; }
    virtual bool IsDirty() const { return undoStackIndex != 0; }
    // True while a record's Undo or Redo runs.
    virtual bool IsUndoing() const { return undoing; }

    bool CanUndo() const { return mEnabled && !UndoStack.empty(); }
    bool CanRedo() const { return mEnabled && !RedoStack.empty(); }
    // Switching off keeps the records; they come back when switched on again.
    bool Enabled() const { return mEnabled; }
    void setEnabled(bool value) { mEnabled = value; }

protected:
    virtual void addActionToRedoStack(std::shared_ptr<UndoableAction> action);
    virtual void addActionToUndoStack(std::shared_ptr<UndoableAction> action);

    // The tops are the last elements.
    std::vector<std::shared_ptr<UndoableAction>> RedoStack;
    bool undoing = false;
    std::vector<std::shared_ptr<UndoableAction>> UndoStack;
    int32_t undoStackIndex = 0;

private:
    bool mEnabled = true;
};
