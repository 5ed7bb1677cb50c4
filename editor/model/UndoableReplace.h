#pragma once
// The record of one replacement (an insertion replaces "", a deletion puts ""). Undo puts
// the original text back and the caret where it was before; Redo makes the replacement
// again, leaving the caret after the new text. Both do nothing once the editor is gone.

#include "editor/model/UndoEditor.h"
#include "editor/model/UndoableAction.h"

#include <string>

class UndoableReplace : public UndoableAction {
public:
    UndoableReplace(UndoEditor *owner, int32_t offset, std::u32string originalText,
                    std::u32string text, int32_t oldCaretPos, int32_t eventID);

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
    std::u32string originalText;
    UndoEditorRef Reference;
    std::u32string text;
};
