#pragma once
// The record of one deletion. Undo inserts the text again and puts the caret back where it
// was before the deletion; Redo deletes it again. Both do nothing once the editor is gone.

#include "editor/model/UndoEditor.h"
#include "editor/model/UndoableAction.h"

#include <string>

class UndoableDelete : public UndoableAction {
public:
    UndoableDelete(UndoEditor *owner, int32_t offset, std::u32string text, int32_t oldCaretPos,
                   int32_t eventID);

    int32_t EventID() const override { return EventDesc; }
    void setEventID(int32_t value) override { EventDesc = value; }
    void Redo() override;
    void Undo() override;

protected:
    int32_t EventDesc = 0;

private:
    UndoEditor *owner() const { return Reference.get(); }

    int32_t offset;
    int32_t oldCaretPos;
    UndoEditorRef Reference;
    std::u32string text;
};
