#pragma once
// The editor control as its undo records see it: the few operations a record calls to replay
// its change. The control implements it; records hold it through UndoEditorRef, which
// never keeps the control alive and answers nullptr once it is gone.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

class UndoEditor {
public:
    UndoEditor() = default;
    // A copy is another editor, with a life token of its own.
    UndoEditor(const UndoEditor &) {}
    UndoEditor &operator=(const UndoEditor &) { return *this; }
    virtual ~UndoEditor() = default;

    // Inserts text at offset through Replace_private(offset, 0, text, -1, false, false).
    virtual void Insert(int32_t offset, std::u32string_view text) = 0;
    // The single deletion path: removes length characters at offset; with moveCaret the
    // caret ends at SelStart - length.
    virtual void Remove_private(int32_t offset, int32_t length, bool moveCaret) = 0;
    // The single replacement path; eventID -1 means the editor's current event id. Without
    // keepSelection the caret ends right after the new text.
    virtual void Replace_private(int32_t offset, int32_t length, std::u32string_view text,
                                 int32_t eventID, bool keepSelection,
                                 bool noBracketHighlight) = 0;
    // Collapses the selection to a caret at value.
    virtual void setSelStart(int32_t value) = 0;
    virtual int32_t CaretPos() const = 0;
    virtual int32_t TextLength() const = 0;

private:
    friend class UndoEditorRef;
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

// A weak reference to an editor.
class UndoEditorRef {
public:
    UndoEditorRef() = default;
    explicit UndoEditorRef(UndoEditor *editor)
        : editor_(editor), life_(editor ? std::weak_ptr<char>(editor->life_) : std::weak_ptr<char>())
    {
    }

    // The editor, or nullptr when there was none or it has been destroyed.
    UndoEditor *get() const { return life_.expired() ? nullptr : editor_; }

private:
    UndoEditor *editor_ = nullptr;
    std::weak_ptr<char> life_;
};

// pos limited to 0 .. the editor's TextLength: where a record puts the caret after a replay.
inline int32_t caretInText(int32_t pos, const UndoEditor &editor)
{
    return std::min(std::max(0, pos), editor.TextLength());
}
