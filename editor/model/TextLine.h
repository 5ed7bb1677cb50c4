#pragma once
// One line of an editor's text: a segment whose offset (StartOffset) is absolute in the text
// and whose Length includes the line's delimiter (delimiterLength characters: 2 for CR LF, 1
// for CR or LF, 0 on the last line). Besides its range it carries what drawing and reasoning about the
// line need: its segments (words) and placeholders, the highlight context still open at its
// end, its block marks, folding state, visual indent, gutter icon, symbols and dirty flag.
//
// Lines live in shared_ptrs: the line table holds them, and a queued message or the editor's
// symbol lists may still hold one after the table dropped it. The table drops the object of a
// line that holds only what highlighting left once nobody else holds it, keeping that state
// packed, and makes a new object with it when the line is asked for again
// (LineManagerLines.h): keep the shared_ptr, not a reference, across a yield.
//
// The segments are built on demand: by Highlight (with or without a syntax definition) or by
// ParseLine, the plain split at spaces, tabs and line ends. Either way they always start from
// empty lists, so they reflect the text at the time they were built.
//
// A large text has many lines, so a line keeps little of its own: its segments and
// placeholders in one compact list (TextSegments.h), the tab text as the tab width, and the
// gutter icon apart, made when one is set.

#include "editor/model/CharSelection.h"
#include "editor/model/LineSyntax.h"
#include "editor/model/TextPlaceholder.h"
#include "editor/model/TextSegment.h"
#include "editor/model/TextSegments.h"

#include <QImage>
#include <QString>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GapBuffer;
class HighlightContext;
namespace fw {
class Dictionary;
class Graphics;
}

class TextLine : public TextSegment {
public:
    // A visible, unfolded, clean line with no segments yet.
    TextLine(int32_t offset, int32_t length, int32_t delimiterLength, int32_t tabWidth,
             int32_t indent, int32_t continuedFromLine);

    // Where the line starts in the text. A line table moves the lines after an edit lazily:
    // a line of a table stores its offset less a shift pending for its run of lines, which
    // this adds (see LineList). Read a line's offset only through these.
    int32_t StartOffset() const { return Offset + (run ? (*run->shifts)[static_cast<std::size_t>(run->index)] : 0); }
    int32_t EndOffset() const { return StartOffset() + Length(); }
    bool InRange(int32_t index) const override
    {
        const int32_t start = StartOffset();
        return start <= index && index < int64_t(start) + Length();
    }

    // The pending shift of a line table's run of lines: shifts[index].
    struct RunShift {
        const std::vector<int32_t> *shifts = nullptr;
        int32_t index = 0;
    };

    // The context still open at the end of the line; null when none. Written by Highlight.
    std::shared_ptr<HighlightContext> Context;
    int32_t delimiterLength = 0;
    // The line starts a block that is folded.
    bool folded = false;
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

    // Gutter icon, set by the editor; a null image when there is none.
    const QImage &icon() const;
    void setIcon(const QImage &picture);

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

    // What a definition gives the text of a line shorter than kResumeFrom (and not empty),
    // found apart from any line object, so that a line without one needs none made: the
    // segments go to segments (emptied first), the rest comes back. Highlight of such a line is
    // highlightShort and takeHighlighting. The symbol scan yields; nothing after it does, so
    // segments is filled only once no yield is left.
    struct Highlighting {
        std::shared_ptr<HighlightContext> context;
        bool blockStart = false;
        bool blockEnd = false;
        std::shared_ptr<fw::Dictionary> symbols;
    };
    // A caller that hands over a definition it does not hold itself takes hold of it here,
    // before the first yield: a line given again by the memo never yields and never needs it.
    struct Hold {
        virtual void take() = 0;

    protected:
        ~Hold() = default;
    };
    static Highlighting highlightShort(LineSyntax &definition, const GapBuffer &buffer, int32_t start, int32_t length,
                                       const std::shared_ptr<HighlightContext> &openContext, TextSegments &segments,
                                       Hold *hold = nullptr);
    // Takes what highlightShort gave for this line's text now as its highlighting, the segments
    // taken over from segments (left empty), as Highlight leaves it.
    void takeHighlighting(Highlighting result, TextSegments &segments);

    // A line this long keeps the resume points of its highlighting (LineSyntax.h), about every
    // kResumeEvery characters: after an edit it is highlighted again from the last point that
    // the changed text cannot have touched, its segments before that point kept as they are
    // (measured widths included).
    static constexpr int32_t kResumeFrom = 8192;
    static constexpr int32_t kResumeEvery = 2048;
    // Where the walk of the last Highlight with a definition began (0: the line's start).
    int32_t highlightedFrom() const { return highlightedFrom_; }
    // ... and where it ended: the line's length, or where it joined the walk before the edit.
    int32_t highlightedTo() const { return highlightedTo_; }
    // The resume points of the last highlighting; null when it kept none.
    const LineResume *resumePoints() const { return resume_ ? &resume_->points : nullptr; }
    // A long line whose colours, block marks and symbols are those of its text now, highlighted
    // by definition from open (nothing changed since).
    bool highlightCurrent(const LineSyntax *definition, const std::shared_ptr<HighlightContext> &open) const
    {
        return definition && highlighted && resume_ && resume_->symbols && changedFrom == INT32_MAX
            && resume_->open == open && resume_->textLength == Length()
            && resume_->definition.lock() == definition->resumeToken();
    }
    // Characters that plain splits of lines read so far (all lines of the program): what a
    // split of a line typed into costs, for tests.
    static int64_t plainSplitCharacters() { return plainSplitCharacters_; }
    // How many times Highlight coloured the line.
    int32_t highlightCount() const { return highlightCount_; }
    // Where the last symbol scan of a long line may be taken up; null when it kept nothing.
    const SymbolScanResume *symbolResume() const { return resume_ ? resume_->symbols.get() : nullptr; }
    // Where the last block-marker questions of a long line may be taken up; null when they kept
    // nothing.
    const BlockMarkerResume *markerResume() const { return resume_ ? resume_->markers.get() : nullptr; }

    // For every segment with a background colour, in order, appends a range of that colour
    // (absolute offset, lineIndex as start and end line) to list.
    void AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int32_t lineIndex) const;

    bool HasPlaceholders() const { return !words.placeholders().empty(); }
    // offset is absolute. The first placeholder whose InRange holds for it (its start is not
    // inside it); null when none.
    std::shared_ptr<TextPlaceholder> PlaceholderForOffset(int32_t offset) const;
    // offset is absolute. The first placeholder that starts after offset; null when none.
    std::shared_ptr<TextPlaceholder> NextPlaceholderFromOffset(int32_t offset) const;

    // The line's Width (accumulated by its last painting) as a whole number.
    int32_t TotalWidth() const;
    int32_t ScreenWidth() const { return TotalWidth(); }

    // ---- Painting and measuring (TextLinePainting.cpp)
    //
    // Each segment is drawn and measured as one string: a word its characters, a space " ",
    // a tab TABCHAR (no tab stops), a line end "¶" while invisibles are shown (else nothing),
    // a placeholder two spaces, its label, two spaces, inside a rounded box. Shown
    // invisibles draw "·" for a space and "➝" for a tab at the start of their room, all
    // three in the system highlight colour darkened by 50. Segment widths are cached with
    // the font name and size they were measured in (Width, lastFont, lastSize) and measured
    // again when those, the tab width or the show-invisibles flag change. A line without
    // segments is split plainly first. Nothing here yields.

    // Draws the line with its text from x + indent and its baseline at y. The selection is
    // absolute; a placeholder wholly inside it is drawn darker with its label inverted.
    // Without drawLeadingBlanks the blanks before the first word or placeholder take no
    // room at all. Segments off the drawing area are measured but not drawn. A folded line
    // gets foldedTrail 3 pixels after its text, centred on the text height (1 pixel lower);
    // the picture belongs to the editor's drawing helpers a layer above, so the editor hands
    // in EditFieldGlobals::BlockFoldedTrailImage() (null draws no marker). Width becomes the
    // sum of the widths processed; the segments after the first one that reaches past the
    // right edge of the drawing area are neither measured nor drawn.
    void Paint(const GapBuffer &buffer, fw::Graphics &g, double x, double y, Color textColor,
               bool showInvisibles, int32_t selStart, int32_t selLength, bool drawLeadingBlanks,
               const QImage *foldedTrail);

    // Draws the line on a printer page from x, first baseline at y, within wrapWidth pixels
    // of x; returns the rows used. Works on copies of the segments, so their caches stay as
    // painting left them. A segment wider than the whole width is cut to the characters that
    // fit, but keeps at least one; what cannot be cut (one character, a blank, a placeholder)
    // is printed whole, on a row of its own when the row already holds something. Without
    // wrap the rest of a cut segment is dropped and printing stops at the first segment that
    // does not fit the row; with wrap the rest goes on on new rows. Segment backgrounds and
    // placeholder boxes are drawn; indent shifts the drawing but not the wrapping.
    int32_t PrinterPaint(const GapBuffer &buffer, fw::Graphics &g, double x, double y, int32_t wrapWidth,
                         Color textColor, bool showInvisibles, bool wrap);

    // Width in g's font of the line's first upTo characters (relative to the line start; a
    // negative upTo is the whole line, which comes from the cached Width while the font is
    // unchanged and it is not 0). Only a word is measured in part: a blank or a placeholder
    // holding the position counts whole. Double: far out on a long line single precision
    // would step by whole pixels.
    double TextWidth(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, int32_t upTo);

    // The first position k (relative, 0 to Length()) whose TextWidth (..., k), as a whole
    // number (fw::toInt32), is at least x; -1 when even the whole line is narrower. Found by
    // halving between the width marks around x (the marks are made up to x first, once), so
    // it costs about the same wherever x lies. Assumes widths grow with the position.
    int32_t FirstOffsetReaching(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, int32_t x);

    // How far the width marks reach (relative offset; 0 without marks): the part of the line
    // whose widths need no measuring again.
    int32_t MarkedUpTo() const { return widthMarks ? widthMarks->marks.back().offset : 0; }

    // A long line keeps marks along its text: every kMarkEvery characters or so, where a
    // segment or a piece of a long word starts, the x measured up to there. A position's x is
    // then measured from the mark before it, and painting starts at the mark left of the view.
    // A word longer than kPiece characters is measured and drawn in pieces of about kPiece
    // characters from its start (a piece boundary is never put before a combining mark or
    // next to a joiner), so that no part of it needs measuring from the word's start. The sums
    // are kept in double precision: a line of millions of pixels would drift in single.
    static constexpr int32_t kPiece = 256;
    static constexpr int32_t kMarkEvery = 512;
    // Lines up to this long keep no marks.
    static constexpr int32_t kMarksFrom = 2048;

    // The text from offset (relative to the line start) on changed: the marks from there on
    // are forgotten, and none are made there until the segments are built again.
    void textChangedFrom(int32_t offset);
    // removed characters at offset (relative) were replaced by inserted ones (a key): the
    // marks past them are kept aside and, where the segments are built again as they were,
    // moved along with them when they are (by the characters and the width the edit added).
    void textEdited(int32_t offset, int32_t removed, int32_t inserted);

    // What stands for the character at index (relative to the line start) when measuring:
    // a space " ", a tab TABCHAR, CR or LF "¶" while invisibles are shown (else ""), any
    // other character itself.
    QString CharToDisplayAt(const GapBuffer &buffer, int32_t index, bool showInvisibles) const;

    // The segment under pixel x (from the left end of the first segment), by the widths the
    // last painting cached (added in double precision, as TextWidth adds them); on a boundary
    // the left one, outside the line the last one, null
    // when there are no segments. A word or blank comes as a copy (TextSegments.h), a
    // placeholder as the line's own object. Null too while a segment before x is unmeasured.
    std::shared_ptr<TextSegment> LocalSegmentForXPos(int32_t x) const;

    // The segments in line order, for reading (see TextSegments.h).
    const TextSegments &segments() const { return words; }

    // A digest of what the line's row shows of it besides its text: segments, styles,
    // colours, indent, fold and block marks, icon. Equal digests of the same text draw the same
    // row; none for a line with placeholders, whose looks live in objects of their own.
    std::optional<uint64_t> lookDigest() const;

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
    // The last painting stopped at the right edge of its area: Width is not the whole line's.
    bool widthPartial = false;
    // What a tab is drawn as: tab-width spaces.
    QString TABCHAR() const;
    // The segments in line order, placeholders included, and the placeholders in line order
    // (words.placeholders()); each placeholder is in both lists.
    TextSegments words;

private:
    friend class LineList;
    // Stored less the pending shift of run: read through StartOffset.
    using TextSegment::Offset;
    // The run of the line table holding the line; null outside a table.
    const RunShift *run = nullptr;

    // ParseLine's split, without the bookkeeping of the width marks. It yields on long
    // lines, so it builds apart and puts the segments in place whole: code that runs at a
    // yield (a key, a paint) never meets half a line. False when the text was edited
    // meanwhile; the segments are then left as they were. With keep, the first keep segments
    // stay and the split starts where they end. With last (below the segment count), the
    // split ends where segment last starts, moved by shift, and the segments from last on
    // stay, moved by shift.
    bool splitPlainly(const GapBuffer &buffer, Color colour, int32_t keep = 0, int32_t last = -1, int32_t shift = 0);

    int32_t mTabWidth = 0;
    std::unique_ptr<QImage> mIcon;
    static inline int64_t plainSplitCharacters_ = 0;

    // A mark: where a segment or a piece of a word starts (relative offset), the index of the
    // segment holding it, and the x up to there.
    // A mark moved past an edit is loose: its x, and that of the marks after it up to the next
    // loose one, is off by what the edit changed in width, found by measuring from the mark
    // before it (settleMarks) when a width past it is asked for.
    struct WidthMark {
        int32_t offset;
        int32_t segment;
        double x;
        bool loose = false;
    };
    struct WidthMarks {
        MeasuredFont font;
        std::vector<WidthMark> marks; // in line order, the first at offset 0
        int32_t loose = 0; // loose marks in marks
        // The marks past the edits since the segments were built, as that build had them.
        std::vector<WidthMark> tail;
    };
    std::unique_ptr<WidthMarks> widthMarks;
    // The resume points of the last highlighting, with the definition and open context it had.
    struct Resume {
        LineResume points;
        std::weak_ptr<const char> definition;
        std::shared_ptr<HighlightContext> open;
        // The text it highlighted (the line and a CR), and the line's length then.
        std::shared_ptr<std::u32string> text;
        int32_t textLength = 0;
        // Where the symbol scan of that text may be taken up; null while a scan is under way.
        std::shared_ptr<const SymbolScanResume> symbols;
        // Where its block-marker questions may be taken up.
        std::unique_ptr<BlockMarkerResume> markers;
    };
    std::unique_ptr<Resume> resume_;
    int32_t highlightedFrom_ = 0;
    int32_t highlightedTo_ = 0;
    int32_t highlightCount_ = 0;
    // The text changed from here on since the segments were last built (INT32_MAX: nothing).
    int32_t changedFrom = INT32_MAX;
    // With tailKnown, the text from changedTo on is that from changedTo - lengthDelta on when
    // the segments were built (the edits since were textEdited ones).
    bool tailKnown = true;
    // Some segment past changedFrom was measured (on text that is not its own) since.
    bool widthsBehind = false;
    int32_t changedTo = 0;
    int32_t lengthDelta = 0;
    // Counts the edits of this line's text, for work that yields to tell whether its copy
    // still holds.
    uint32_t textEdits_ = 0;

    // Width (double sum) of the first upTo characters, by the rules of TextWidth, from the
    // mark before upTo; marks are added as the walk goes past the last one.
    double widthUpTo(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, int32_t upTo,
                     const MeasuredFont &font);
    // The marks of this font, made when the line is long enough; null otherwise.
    WidthMarks *marksFor(const MeasuredFont &font);
    // After the segments were built anew from old: keeps the marks that still hold (the
    // widths of old may be taken over).
    void segmentsRebuilt(TextSegments &old);
    // The segments are those of the text now: the edits are taken in.
    void editsTakenIn();
    // The segments after an edit were built again; the last same of them are those from old on
    // of the build before it: the marks kept aside on them are moved along.
    void tailRebuilt(int32_t old, int32_t same);
    // The marks past the edits lie on the segments from this one on (of the build before
    // them); -1 when none are kept aside.
    int32_t tailSegment() const;
    // Ties the loose marks to those before them (see WidthMark).
    void settleMarks(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, const MeasuredFont &font);
    // Width of the first upTo characters from the mark start on, by the rules of TextWidth.
    // With made, the marks it passes (every kMarkEvery characters) are added to it.
    double walkWidth(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, const WidthMark &start,
                     int32_t upTo, const MeasuredFont &font, std::vector<WidthMark> *made);
    // The last mark whose x is at most x, the marks made up to there first; null without marks.
    const WidthMark *markBeforeX(const GapBuffer &buffer, fw::Graphics &g, double x);
    // Makes marks until the last one lies at or beyond x, or the line's end is measured.
    void marksReach(const GapBuffer &buffer, fw::Graphics &g, bool showInvisibles, double x, const MeasuredFont &font);
};
