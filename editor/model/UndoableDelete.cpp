/*
 * Replays a deletion by position alone, so each direction needs the text as the opposite one left
 * it.
 */
#include "editor/model/UndoableDelete.h"

UndoableDelete::UndoableDelete(UndoEditor *owner, int32_t offset, std::u32string text,
                               int32_t oldCaretPos, int32_t eventID)
    : offset(offset), oldCaretPos(oldCaretPos), Reference(owner), text(std::move(text))
{
    setEventID(eventID);
}

void UndoableDelete::Undo()
{
    UndoEditor *editor = owner();
    if (!editor)
        return;
    editor->Insert(offset, text);
    editor->setSelStart(caretInText(oldCaretPos, *editor));
}

void UndoableDelete::Redo()
{
    UndoEditor *editor = owner();
    if (!editor)
        return;
    // The stored text gives only the length here: with "abc" at offset 5, the three characters 5
    // to 7 go.
    editor->Remove_private(offset, static_cast<int32_t>(text.size()), true);
    editor->setSelStart(caretInText(editor->CaretPos(), *editor));
}
