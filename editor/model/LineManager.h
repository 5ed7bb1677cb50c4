#pragma once
// The line table of one editor: the TextLines that cut the text of its GapBuffer into lines,
// kept up to date edit by edit. Line 0 starts at 0, each line starts where the one before
// ends, every line but the last ends with its delimiter (CR LF, CR or LF, counted in its
// Length) and the last has none; a text ending with a delimiter has an empty last line, and
// the empty text has one empty line.
//
// The editor changes its buffer first and then calls replace (insert, remove) here with the
// same arguments; the table reads the buffer but never writes it. It tells the editor what
// changed through the message bus; each message has the table as type and sender (a plain,
// non-owning reference: the editor unregisters before it drops the table), the code in
// Info(1) and its arguments in Info(2) and Info(3):
//   1  line count changed     Info(2) = Count
//   2  lines changed          Info(2) = first line, Info(3) = number of lines
//   3  longest line changed   Info(2) = index of the longest line (may be -1)
//   4  line symbols removed   Info(2) = a dictionary whose keys are the lines (TextLine
//                             objects) that carried symbols; sent at once for at most 3
//                             examined lines, through the queue for more
//   5  lines moved            Info(2) = the first line after the lines an edit rebuilt, as
//                             numbered before the edit; Info(3) = how far it and every line
//                             after it moved (the change of Count). Sent only when the count
//                             changed, just before the code 2 of the rebuilt lines, so that
//                             the editor can move what it keeps by line number (the dirty
//                             runs, and the one the highlighter works) before it adds them.
// Codes 1 to 3 and 5 are always sent at once, on the caller's thread. An edit sends its code
// 2 once the table is whole again (offsets and carried context in place).
//
// The lines live in a LineList: runs of lines whose offsets an edit moves lazily (each line's
// StartOffset adds the shift pending for its run), so an edit costs the same on a text of any
// size, and the longest line is found from the runs' own longest lengths. Nothing in the
// table's edits loops over the lines after the edit, so an edit does not yield.
//
// Typing or deleting one character that is not a line end takes a shortcut: one line's length
// changes and the lines after it move, with no text read and no line made. Deleting one
// line end, or one character of one, joins the lines it touches in place: the first keeps its
// object (and so its icon) and is marked dirty, and lineEnding stays. Everything else (line ends typed, pastes, removals across
// lines, and single characters that would split a CR LF pair) rebuilds the touched lines from
// the buffer, so the table always equals a fresh scan of the text. The last line that an edit
// rebuilds or joins takes the highlight context that was open at the end of the old lines, so
// the highlighter can tell whether the lines after it must follow.
//
// Folding. Blocks are not stored: they are matched on demand from the isBlockStart and
// isBlockEnd marks that the highlighter sets, with a nesting counter (a line with both marks
// closes one block and opens the next). A folded block has folded set on its start line, which
// stays visible, and visible cleared on every line after it up to and including its end line;
// a nested block keeps its own folded flag while hidden. Screen rows are the visible lines
// counted from the top. Before an edit rebuilds or joins lines, the folded or hidden lines
// among them are unfolded, so no body line stays hidden without its fold; when the highlighter
// changes the marks of a folded or hidden line, refreshFolding opens a fold whose block no
// longer closes and hides exactly the bodies of the folds that remain.

#include "editor/model/LineManagerLines.h"
#include "editor/model/TextLine.h"
#include "framework/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class GapBuffer;
class Message;

class LineManager : public fw::Object {
public:
    // An empty table over buffer; lineEnding starts as LF.
    LineManager(std::shared_ptr<GapBuffer> buffer, int32_t tabWidth);
    // The messages name the table by its address.
    LineManager(const LineManager &) = delete;
    LineManager &operator=(const LineManager &) = delete;

    // The text's line delimiter, the one the editor inserts for Return: CR, LF or CR LF. Each
    // scan that finds a line break makes it the first delimiter of the text scanned (the whole
    // text for setText, the rebuilt lines for an edit that inserts or removes more than one
    // character); LF again after clear.
    std::u32string lineEnding;

    // Number of lines, hidden ones included; 0 before the first setText.
    int32_t Count() const { return static_cast<int32_t>(lines.size()); }

    int32_t TabWidth() const { return mTabwidth; }
    // Stores n and passes it to every line.
    void setTabWidth(int32_t n);

    // Rebuilds the table for the first length characters of the buffer. Sends code 3 for
    // each new longest line met, code 2 (0, Count), code 1, then code 3 once more.
    void setText(int32_t length);
    // Empties the table (reporting the symbols of its lines).
    void clear();
    // Follows the edit that replaced the length characters at offset by text in the buffer;
    // the table must describe the text as it was before that edit.
    void replace(int32_t offset, int32_t length, std::u32string_view text);
    void insert(int32_t offset, std::u32string_view text) { replace(offset, 0, text); }
    void remove(int32_t offset, int32_t length) { replace(offset, length, {}); }

    // The line at index; null outside the table.
    std::shared_ptr<TextLine> getLine(int32_t index) const;
    // The context open at the end of the line at index, read without making the line's
    // object; null outside the table.
    std::shared_ptr<HighlightContext> contextOf(int32_t index) const
    {
        return index < 0 || index >= Count() ? nullptr : lines.contextOf(index);
    }
    // The line's object when it has one, else null; makes none.
    std::shared_ptr<TextLine> existingLine(int32_t index) const
    {
        return index < 0 || index >= Count() ? nullptr : lines.heldObject(index);
    }
    // Where the line at index starts, read without making its object; 0 outside the table.
    int32_t lineStart(int32_t index) const { return index < 0 || index >= Count() ? 0 : lines.startOf(index); }
    // The Length of the line at index, read without making its object; 0 outside the table.
    int32_t lineLength(int32_t index) const { return index < 0 || index >= Count() ? 0 : lines.lengthOf(index); }
    // The block marks of the line at index, from its object or its packed state, making no
    // object; none outside the table.
    std::pair<bool, bool> blockMarksOf(int32_t index) const
    {
        if (index < 0 || index >= Count())
            return {false, false};
        const LineList::Marks m = lines.peek(index);
        return {m.isBlockStart, m.isBlockEnd};
    }
    // Stores a highlighting of the line at index, which has no object, packed (see
    // LineList::storeHighlighting); false, changing nothing, when it needs the object.
    bool storeHighlighting(int32_t index, const TextSegments &segments, const std::shared_ptr<HighlightContext> &context,
                           bool blockStart, bool blockEnd)
    {
        return index >= 0 && index < Count() && lines.storeHighlighting(index, segments, context, blockStart, blockEnd);
    }
    // The line holding the character offset: a line's start, inside it or on its delimiter
    // gives that line. 0 for offset 0; for offset = adjust + the text's length the last line
    // (Count when it had a delimiter, 0 for an empty table); -1 for a negative offset.
    int32_t getLineNumberForOffset(int32_t offset, int32_t adjust) const;

    // The longest line (delimiter counted): of equal lengths the one recorded first stays.
    std::shared_ptr<TextLine> getLongestLine() const;
    int32_t LongestLineIdx() const { return longestLineIndex; }
    // Finds the longest line again (the first of the greatest length); sends code 3 when
    // there is one.
    void rescanLengths();

    // What the table holds for its lines now: how many have an object (the others are packed
    // or plain, see LineManagerLines.h), and the room of the packed segments in bytes.
    int32_t ObjectCount() const { return lines.objectCount(); }
    int64_t PackedBytes() const { return lines.packedBytes(); }
    // The line objects the table made so far, the ones made again for packed lines included.
    int64_t ObjectsMade() const { return lines.objectsMade(); }
    // The packed segments are being moved into fresh chunks a slice at a time, and the most
    // segments one slice moved so far (see LineManagerLines.h).
    bool PackedCompacting() const { return lines.compacting(); }
    int32_t MostPackedMovedInASlice() const { return lines.mostMovedInASlice(); }

    // Sends code 2 (0, Count), so every line is highlighted again.
    void MarkAllLinesAsChanged();
    // Clears isDirty on every line; sends nothing.
    void clearDirtyLines();

    // --- folding (line loops that show or hide lines yield after each line) ---------------

    // Folds the block of line when it is unfolded, unfolds it when folded; line may be the
    // block's start or its end. Unfolding keeps the bodies of folded nested blocks hidden.
    // Sends code 1 and returns the block's start line; -1 when nothing was toggled: no such
    // line, no block mark, or no matching line (the unmatched mark is then cleared).
    int32_t toggleLineFolding(int32_t line);
    // Folds every block that is not folded, outer blocks first.
    void foldAll();
    // Shows every line and clears every folded flag; code 1 when the visible lines changed.
    void unfoldAll();
    // Unfolds the folded lines from line upwards until a visible line is reached (that one
    // included when it is folded).
    void revealLine(int32_t line);
    // The end of the block that line opens (anyLine false: line must be a block start), or
    // with anyLine the first block end at depth 0 after line; -1 when none.
    int32_t nextBlockEndLine(int32_t line, bool anyLine) const;
    // The mirror image: the start of the block that line closes (anyLine false: line must be
    // a block end), or with anyLine the first block start at depth 0 before line; -1 when none.
    int32_t previousBlockStartLine(int32_t line, bool anyLine) const;
    // After the block marks of line changed (the highlighter calls it): opens every fold
    // around the line whose block no longer closes, or closes only at a shown line, and shows
    // or hides the lines there so that exactly the bodies of folded blocks are hidden. Does
    // nothing for a shown line that is not folded; sends code 1 when it changed something.
    void refreshFolding(int32_t line);
    // Number of lines hidden by folding; counted again after a change of folding.
    int32_t invisibleLines() const;
    // The nearest visible line at or after line (none: previousVisibleLine), at or before
    // line (none: -1). line itself while nothing is hidden.
    int32_t nextVisibleLine(int32_t line) const;
    int32_t previousVisibleLine(int32_t line) const;
    // The line shown at the 0-based screen row. Past the last visible line: Count - 1 while
    // lines are hidden, else row itself (nothing is hidden: rows are lines).
    int32_t getNumberOfLinesNeededToView(int32_t row) const;
    // The screen row of line; for a hidden line the row of the nearest visible line above.
    int32_t getNumberOfVisibleLinesUpToLine(int32_t line) const;

protected:
    // Empties the row memos and counts the hidden lines.
    int32_t calcInvisibleLines() const;

    // Put the line at the end, or at index; a line longer than the longest becomes the
    // longest (code 3).
    // A line without an object, or (insertLine with a line) the given object.
    void appendLine(int32_t offset, int32_t length, int32_t delimiter);
    void insertLine(int32_t index, int32_t offset, int32_t length, int32_t delimiter,
                    std::shared_ptr<TextLine> line = nullptr);
    // Reports the line's symbols and removes it.
    void removeLine(int32_t index);
    // Removes lines from .. to - 1 (a negative from, and a to below 1, count from the end).
    void RemoveLineSlice(int32_t from, int32_t to);
    // Sends code 4 for the lines first .. last that carry symbols (none: no message).
    void RemoveLineSymbols(int32_t first, int32_t last);
    // Builds lines for offset .. offset + length - 1 of the buffer from index on; the text
    // after the last delimiter becomes a line only when no line follows. Returns how many it
    // made; the caller reports them.
    int32_t createLines(int32_t index, int32_t offset, int32_t length, int32_t indent, int32_t continuedFromLine);
    // Moves the lines from index on so that the first starts at start (they keep their places
    // relative to each other). Lazy: the store applies the move to one run of lines and keeps
    // it pending for the others, which their StartOffset adds on read.
    void fixOffsets(int32_t index, int32_t start);
    // Sets the Length of the line at index (marking it dirty when it changes).
    void setLineLength(int32_t index, int32_t length);
    // How many lines, from line on, removing length characters at offset touches (a removal
    // of a line's delimiter also touches the line after it).
    int32_t getNumberOfAffectedLines(int32_t line, int32_t offset, int32_t length) const;
    // Binary search: the last line whose Offset is at most offset; -1 for an empty table or
    // an offset before line 0.
    int32_t findLineNumberForOffset(int32_t offset) const;

    void NotifyLineCountChanged();
    void NotifyLineChangedRange(int32_t first, int32_t count);
    // Code 5, when delta is not 0.
    void NotifyLinesMoved(int32_t after, int32_t delta);
    void NotifyMaxLineLengthChanged(int32_t index);

    int32_t TextLength() const;

private:
    // Appends the length and delimiter length of each line of text; sets lineEnding.
    void FindLineLengths(std::u32string_view text, std::vector<int32_t> &lengths, std::vector<int32_t> &delimiters);
    // An empty message from the table (a new one, or the last one when nobody kept it).
    std::shared_ptr<Message> newMessage();
    void send(int32_t code, const fw::Variant &a, const fw::Variant &b = {});
    // The text of the buffer ends a line with a lone CR just before position.
    bool endsWithLoneCR(int32_t line) const;
    // The end of every edit: the longest line found again when needed, code 1 when the
    // number of lines changed.
    void finishEdit(int32_t countBefore);
    // After removed characters (a line end, or one character of one) were taken out of
    // lines first .. last: scans them again and keeps their objects for the lines that remain
    // (the first keeps its icon, indent and marks, and is marked dirty); the last of them
    // takes the context open at the old end. lineEnding is left to the caller.
    void joinLines(int32_t first, int32_t last, int32_t removed);
    // Before lines first .. last are rebuilt: unfolds what hides or folds any of them.
    void unfoldForRebuild(int32_t first, int32_t last);
    // Forgets the row memos (the rows moved, the hidden lines did not change).
    void forgetRows() const;

    LineList lines;
    int32_t longestLineIndex = 0;
    int32_t longestLineLength = 0;
    int32_t mTabwidth = 0;
    bool needsLongestRescan = false;
    std::shared_ptr<GapBuffer> TextStorage;
    // Hidden lines; -1 = count again at the next read (which empties the row memos).
    mutable int32_t currentInvisibleLines = -1;
    // Memos of getNumberOfLinesNeededToView (row -> line) and getNumberOfVisibleLinesUpToLine
    // (line -> row) while lines are hidden: the editor asks for every row it paints.
    mutable std::unordered_map<int32_t, int32_t> neededCache;
    mutable std::unordered_map<int32_t, int32_t> visibleCache;
    fw::Variant self; // type and sender of the messages
    std::shared_ptr<Message> lastMessage;
};
