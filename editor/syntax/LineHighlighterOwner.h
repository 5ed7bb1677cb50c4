#pragma once
// What the background highlighter asks of the editor that owns it. The editor control lives in
// a layer above, so the highlighter knows it only through this interface; its answers to the
// highlighter's messages come through the message bus (the editor registers for messages
// whose type is the highlighter).
//
// The highlighter holds its owner weakly: it sees through life() whether the editor is still
// there. An editor that goes away kills its running highlighter first, so a pass never
// outlives the editor it found.

#include "editor/model/ModifiedLineRange.h"

#include <cstdint>
#include <memory>

class LineHighlighterOwner {
public:
    LineHighlighterOwner() = default;
    // A copy is another editor with a life of its own.
    LineHighlighterOwner(const LineHighlighterOwner &) {}
    LineHighlighterOwner &operator=(const LineHighlighterOwner &) { return *this; }
    virtual ~LineHighlighterOwner() = default;

    // The lines on screen, read afresh at every step of a pass; the editor moves it as it
    // paints and restarts its cursor when the view scrolls.
    virtual std::shared_ptr<ModifiedLineRange> VisibleLineRange() = 0;
    // The line holding the caret.
    virtual int32_t CaretLine() const = 0;
    // After a pass the changed lines are re-indented (code 3).
    virtual bool KeepEntireTextIndented() const = 0;
    // Indentation is drawn as a pixel offset instead of being stored as tabs.
    virtual bool IndentVisually() const = 0;
    // Number of lines of the editor's line table.
    virtual int32_t LineCount() const = 0;
    // The editor's undo manager is replaying an undo or a redo.
    virtual bool IsUndoing() const = 0;
    // Code blocks can be folded.
    virtual bool EnableLineFoldings() const = 0;
    // Marks the line for repainting at the next paint.
    virtual void InvalidateLine(int32_t line) = 0;

    // Expires with the editor.
    std::weak_ptr<const char> life() const { return life_; }

private:
    std::shared_ptr<const char> life_ = std::make_shared<const char>();
};
