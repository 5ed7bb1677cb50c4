#include "editor/model/UndoManager.h"
#include "framework/CooperativeThread.h"

namespace {
// Marks the manager as replaying for one record, and clears the mark however the replay
// ends: a replay that raises must not leave every later push ignored.
class Replaying {
public:
    explicit Replaying(bool &flag) : flag_(flag) { flag_ = true; }
    ~Replaying() { flag_ = false; }
    Replaying(const Replaying &) = delete;
    Replaying &operator=(const Replaying &) = delete;

private:
    bool &flag_;
};
} // namespace

// Menu items compute their enabled state when their menu opens, so the stacks changing
// needs no call to refresh them.

void UndoManager::Push(std::shared_ptr<UndoableAction> action)
{
    if (undoing || !mEnabled || !action)
        return;
    addActionToUndoStack(std::move(action));
    RedoStack.clear();
}

void UndoManager::Undo()
{
    if (!CanUndo())
        return;
    Undo(UndoStack.back()->EventID());
}

void UndoManager::Undo(int32_t eventID)
{
    if (!CanUndo())
        return;
    for (;;) {
        bool moved = false;
        {
            Replaying replaying(undoing);
            if (UndoStack.back()->EventID() == eventID) {
                std::shared_ptr<UndoableAction> action = UndoStack.back();
                UndoStack.pop_back();
                addActionToRedoStack(action);
                moved = true;
                action->Undo();
            }
        }
        // Other threads get their turn here, with undoing already cleared.
        fw::Yield();
        if (!moved || eventID == 0 || !CanUndo())
            break;
    }
}

void UndoManager::Redo()
{
    if (!CanRedo())
        return;
    Redo(RedoStack.back()->EventID());
}

void UndoManager::Redo(int32_t eventID)
{
    if (!CanRedo())
        return;
    for (;;) {
        bool moved = false;
        {
            Replaying replaying(undoing);
            if (RedoStack.back()->EventID() == eventID) {
                std::shared_ptr<UndoableAction> action = RedoStack.back();
                RedoStack.pop_back();
                addActionToUndoStack(action);
                moved = true;
                action->Redo();
            }
        }
        fw::Yield();
        if (!moved || eventID == 0 || !CanRedo())
            break;
    }
}

void UndoManager::Reset()
{
    UndoStack.clear();
    RedoStack.clear();
    undoStackIndex = 0;
    undoing = false;
}

void UndoManager::addActionToRedoStack(std::shared_ptr<UndoableAction> action)
{
    RedoStack.push_back(std::move(action));
    --undoStackIndex;
}

void UndoManager::addActionToUndoStack(std::shared_ptr<UndoableAction> action)
{
    UndoStack.push_back(std::move(action));
    ++undoStackIndex;
}
