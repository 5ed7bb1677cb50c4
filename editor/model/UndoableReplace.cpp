/*
 * Swaps two stored texts at one offset; each direction overwrites as many characters as the other
 * one put there.
 */
#include "editor/model/UndoableReplace.h"

UndoableReplace::UndoableReplace(UndoEditor *owner, int32_t offset, std::u32string originalText,
                                 std::u32string text, int32_t oldCaretPos, int32_t eventID)
    : offset(offset), oldCaretPos(oldCaretPos), originalText(std::move(originalText)),
      Reference(owner), text(std::move(text))
{
    setEventID(eventID);
}

void UndoableReplace::Undo()
{
    UndoEditor *editor = owner();
    if (!editor)
        return;
    // With "ab" replaced by "xyz" at offset 4, the three characters from 4 on become "ab" again.
    editor->Replace_private(offset, static_cast<int32_t>(text.size()), originalText, -1, false,
                            false);
    editor->setSelStart(caretInText(oldCaretPos, *editor));
}

void UndoableReplace::Redo()
{
    UndoEditor *editor = owner();
    if (!editor)
        return;
    editor->Replace_private(offset, static_cast<int32_t>(originalText.size()), text, -1, false,
                            false);
    // The caret is read after the edit, so oldCaretPos plays no part here.
    editor->setSelStart(caretInText(editor->CaretPos(), *editor));
}
