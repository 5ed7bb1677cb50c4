// Indentation: one line at a time from the syntax definition's block and continuation markers,
// either as tab characters written into the text (undoable, joining the open undo group) or as
// a pixel offset kept in the line (IndentVisually).

#include "editor/field/CustomEditField.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/CooperativeThread.h"

#include <algorithm>

// Leading white-space characters of text, by the same class the character scanners use, so the
// trimmed white space and the reference line's white space always agree.
int32_t CustomEditField::leadingWhitespace(std::u32string_view text)
{
    int32_t n = 0;
    while (n < int32_t(text.size()) && IsWhitespace(text.substr(std::size_t(n), 1)))
        ++n;
    return n;
}

// ---- indentation --------------------------------------------------------------------------------

std::shared_ptr<TextLine> CustomEditField::remarkBlocks(int32_t index, const std::shared_ptr<TextLine> &before)
{
    std::shared_ptr<TextLine> line = lines() ? lines()->getLine(index) : nullptr;
    // A rewritten line is a new line object without block marks until the highlighter comes
    // by; the block ends below it, indented next, must still find it.
    if (line && line != before)
        if (LineHighlighter *highlighter = highLighter())
            highlighter->HighlightLine(index, nullptr);
    return line;
}

void CustomEditField::openIndentUndoGroup()
{
    if (CurrentEventID <= 0)
        startUndoGroup();
}

bool CustomEditField::IndentLine_private(int32_t index, bool replace)
{
    LineManager *table = lines();
    std::shared_ptr<TextLine> line = table ? table->getLine(index) : nullptr;
    if (!line)
        return true;
    if (!mSyntaxDefinition) {
        line->indent = 0;
        return false;
    }
    GapBuffer &buffer = *TextStorage();
    // The line without its own ending (whichever it is, so a CR of a CR LF line in an LF
    // document is never taken for white space).
    std::u32string text = buffer.getText(line->StartOffset(), line->Length() - line->delimiterLength);
    int32_t white = leadingWhitespace(text);
    std::u32string_view trimmed = std::u32string_view(text).substr(std::size_t(white));
    bool changed = false;

    if (replace && white > 0 && mIndentVisually) {
        openIndentUndoGroup();
        Replace_private(line->StartOffset(), white, U"", CurrentEventID, true, true);
        line = remarkBlocks(index, line);
        if (!line)
            return true;
        text = std::u32string(trimmed);
        trimmed = text;
        white = 0;
        changed = true;
    }

    std::shared_ptr<TextLine> reference;
    std::u32string prefix;
    if (mSyntaxDefinition->IsBlockEnd(trimmed)) {
        // A block end lines up with the start of the block it closes.
        reference = table->getLine(table->previousBlockStartLine(index, false));
    } else {
        int32_t levels = 0;
        reference = table->getLine(index - 1);
        if (reference) {
            const std::u32string above = buffer.getText(reference->StartOffset(), reference->Length());
            const int32_t continuation = mSyntaxDefinition->IsLineContinuation(above);
            if (continuation >= 1) {
                if (reference->isContinuedFromLine < 0) {
                    levels = continuation;
                    line->isContinuedFromLine = index - 1;
                } else {
                    // Every further line of a statement goes like its second line.
                    line->isContinuedFromLine = reference->isContinuedFromLine;
                }
            } else {
                if (reference->isContinuedFromLine >= 0)
                    // The first line after a statement goes back to the statement's level.
                    reference = table->getLine(reference->isContinuedFromLine);
                else
                    levels = mSyntaxDefinition->IsBlockStart(above);
                line->isContinuedFromLine = -1;
            }
        } else {
            // The first line continues nothing.
            line->isContinuedFromLine = -1;
        }
        if (mIndentVisually) {
            const int32_t target = reference ? reference->indent + levels * IndentPixels : 0;
            if (target != line->indent) {
                line->indent = target;
                changed = true;
            }
            return changed;
        }
        prefix = indentStr(levels);
    }

    if (mIndentVisually) {
        const int32_t target = reference ? reference->indent : 0;
        if (target != line->indent) {
            line->indent = target;
            changed = true;
        }
        return changed;
    }

    line->indent = 0;
    const std::u32string old = text.substr(0, std::size_t(white));
    std::u32string indentation;
    if (reference) {
        const std::u32string above = buffer.getText(reference->StartOffset(),
                                                    reference->Length() - reference->delimiterLength);
        indentation = above.substr(0, std::size_t(leadingWhitespace(above)));
    }
    indentation += prefix;
    if (!replace)
        indentation += old;
    if (indentation != old) {
        openIndentUndoGroup();
        Replace_private(line->StartOffset(), white, indentation, CurrentEventID, true, true);
        remarkBlocks(index, line);
        changed = true;
    }
    return changed;
}

std::u32string CustomEditField::indentStr(int32_t n)
{
    return n <= 0 ? std::u32string() : std::u32string(std::size_t(n), U'\t');
}

void CustomEditField::ReindentText()
{
    ReindentText(0, LineCount() - 1);
}

void CustomEditField::ReindentText(int32_t first, int32_t last)
{
    if (!lines())
        return;
    openIndentUndoGroup();
    mIgnorerepaint = true;
    bool changed = false;
    // Lines past the end have nothing to indent; a long range must not keep the GUI busy.
    last = std::min(last, LineCount() - 1);
    for (int32_t line = std::max(0, first); line <= last; ++line) {
        if (IndentLine_private(line, true)) {
            InvalidateLine(line);
            changed = true;
        }
        fw::Yield();
    }
    mIgnorerepaint = false;
    if (changed)
        Highlight();
}

void CustomEditField::ReindentLinesFrom(int32_t first, int32_t last)
{
    openIndentUndoGroup();
    mIgnorerepaint = true;
    bool handled = false;
    for (int32_t line = first; line <= LineCount() - 1; ++line) {
        const bool changed = IndentLine_private(line, !mIndentVisually);
        // Past the asked range the re-indent goes on only while lines keep changing.
        if (!changed && line > last)
            break;
        InvalidateLine(line);
        handled = true;
        if (!mKeepEntireTextIndented)
            break;
        fw::Yield();
    }
    mIgnorerepaint = false;
    if (handled) {
        Highlight();
        Redraw();
    }
}
