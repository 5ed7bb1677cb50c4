#pragma once
// One change that the undo manager can replay both ways. Records that belong to one user
// action share a non-zero event id and are undone and redone together; id 0 stands alone.

#include <cstdint>

class UndoableAction {
public:
    virtual ~UndoableAction() = default;

    virtual int32_t EventID() const = 0;
    virtual void setEventID(int32_t value) = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
};
