#pragma once
// One line of an editor's text: a segment whose Offset is absolute in the text and whose
// Length includes the line's delimiter (delimiterLength characters: 2 for CR LF, 1 for CR or
// LF, 0 on the last line). Besides its range it carries what drawing and reasoning about the
// line need: its segments (words) and placeholders, the highlight context still open at its
// end, its block marks, folding state, visual indent, gutter icon, symbols and dirty flag.
//
// Lines live in shared_ptrs: the line table holds them, and a queued message or the editor's
// symbol lists may still hold one after the table dropped it.
//
// The segments are built on demand: by Highlight (with or without a syntax definition) or by
// ParseLine, the plain split at spaces, tabs and line ends. Either way they always start from
// empty lists, so they reflect the text at the time they were built.

#include "editor/model/CharSelection.h"
#include "editor/model/TextPlaceholder.h"
#include "editor/model/TextSegment.h"
#include "framework/Dictionary.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class GapBuffer;
class HighlightContext;
class LineSyntax;

class TextLine : public TextSegment {
public:
    // A visible, unfolded, clean line with no segments yet.
    TextLine(int32_t offset, int32_t length, int32_t delimiterLength, int32_t tabWidth,
             int32_t indent, int32_t continuedFromLine);

    // The context still open at the end of the line; null when none. Written by Highlight.
    std::shared_ptr<HighlightContext> Context;
    int32_t delimiterLength = 0;
    // The line starts a block that is folded.
    bool folded = false;
    // Gutter icon, set by the editor; a null image when there is none.
    QImage icon;
    bool isBlockEnd = false;
    bool isBlockStart = false;
    // The line that this one continues (used by indentation); -1 = none.
    int32_t isContinuedFromLine = -1;
    // The line's Length changed since the table last cleared the flag.
    bool isDirty = false;
    // name -> document symbol, as the syntax definition found them; null when none were
    // scanned (never an empty dictionary).
    std::shared_ptr<fw::Dictionary> LineSymbols;
    // Visual indent in pixels, added to the line's x position when drawing.
    int32_t indent = 0;
    // False while the line is hidden inside a folded block.
    bool visible = true;

    // TABCHAR becomes n spaces ("" for n < 1) and every segment is measured again.
    void setTabWidth(int32_t n);

    // Rebuilds segments, placeholders, open context, block marks and symbols through the
    // definition, starting inside openContext; returns the context left open at the end.
    // A line of length 0 gets no segments and returns null; without a definition the line
    // is split plainly (ParseLine) and null is returned. In both cases Context and the block
    // marks keep their values.
    std::shared_ptr<HighlightContext> Highlight(LineSyntax *definition, const GapBuffer &buffer,
                                                const std::shared_ptr<HighlightContext> &openContext,
                                                Color defaultColor);

    // For every segment with a background colour, in order, appends a range of that colour
    // (absolute offset, lineIndex as start and end line) to list.
    void AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int32_t lineIndex) const;

    bool HasPlaceholders() const { return !placeholders.empty(); }
    // offset is absolute. The first placeholder whose InRange holds for it (its start is not
    // inside it); null when none.
    std::shared_ptr<TextPlaceholder> PlaceholderForOffset(int32_t offset) const;
    // offset is absolute. The first placeholder that starts after offset; null when none.
    std::shared_ptr<TextPlaceholder> NextPlaceholderFromOffset(int32_t offset) const;

    // The line's Width (accumulated by its last painting) as a whole number.
    int32_t TotalWidth() const;
    int32_t ScreenWidth() const { return TotalWidth(); }

protected:
    // Rebuilds words by splitting the line at spaces, tabs and line ends (CR LF is one line
    // end); the pieces cover the line without gaps, none empty, all in colour. Leaves
    // placeholders, Context, the block marks, highlighted and LineSymbols alone.
    void ParseLine(const GapBuffer &buffer, Color colour);

    // Marks the line dirty.
    void LengthChanged() override;

    // True after Highlight ran with a definition: painting then takes each segment's colour.
    bool highlighted = false;
    // The show-invisibles flag of the last painting.
    bool showInvisible = false;
    // What a tab is drawn as: tab-width spaces.
    QString TABCHAR;
    // The segments in line order, placeholders included.
    std::vector<std::shared_ptr<TextSegment>> words;

private:
    // Appends the segment unless it is empty.
    void addWord(std::shared_ptr<TextSegment> segment);

    // The placeholders in line order; each is also in words.
    std::vector<std::shared_ptr<TextPlaceholder>> placeholders;
};
