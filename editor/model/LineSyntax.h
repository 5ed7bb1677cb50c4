#pragma once
// What a line asks of a syntax definition when it highlights itself. The definitions live a
// layer above the text model, so the model knows them only through this interface; the
// contexts they carry from line to line stay opaque here (stored, compared, handed back).

#include "editor/model/ShortLineMemo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HighlightContext;
class TextSegments;
namespace fw {
class Dictionary;
}

// Where the highlighting of a long line can be taken up again after an edit further on: the
// definition's walk over the line between two of its matches, possibly inside the covers of
// some contexts' matches (a comment that runs to the line's end, say).
//
// One cover the walk stands in: the match that started it, how it was found, and the walk over
// what it covers. The search that found the match and the context's end search are made again
// when the walk is taken up (they may have read the changed text), and must find the match
// at the same place; what the level covers may then end elsewhere.
struct LineResumeLevel {
    HighlightContext *context = nullptr; // null: the open context the line starts in
    int32_t searchFrom = 0;  // where that search began, in what the level above searches
    int32_t group = 0;       // which of the level above's contexts it found
    int32_t matchStart = 0;  // the match as found, in what the level above searches
    int32_t matchLength = 0;
    int32_t segments = 0;    // the line's segments made before the cover
    int32_t placeholders = 0;
    int64_t spentBefore = 0; // of the line's work allowance, before that search
    int64_t spentAfter = 0;  // ... and after it and the end search
    int32_t coveredEnd = 0;  // where what it covers ends (a line position)
    int32_t from = 0;        // the context's own walk: where its next search starts,
    int32_t last = 0;        // the end of what its segments cover (in what it covers),
    bool found = false;      // and whether it found a nested match
    bool endless = false;    // its end search found no end: it covers to the end of its text
};

struct LineResumePoint {
    int32_t from = 0;         // where the walk goes on (a line position)
    int32_t segments = 0;     // the line's segments made before it, placeholders included
    int32_t placeholders = 0; // of those, the placeholders
    int64_t spent = 0;        // of the line's work allowance
    int64_t reach = 0;        // no search before it that is not made again looked from here on
    std::shared_ptr<HighlightContext> open; // the context left open so far
    std::vector<LineResumeLevel> levels;    // the covers it stands in, outermost first
};

// The last highlighting of a line that an edit changed since, for a walk over the new text to
// join past the edit: from where the walk stands between two matches as the old one stood at
// one of its points, the rest is the old one's, moved.
struct LineResumeBefore {
    std::vector<LineResumePoint> points;
    std::shared_ptr<HighlightContext> end; // the context it left open at the line's end
    int64_t spent = -1;       // what it spent of its work allowance (-1: it ran out)
    int64_t lookBack = 0;     // how far back its searches may have looked
    int32_t placeholders = 0; // in its segments
    int32_t shift = 0;        // the edit's length: new positions past it are old ones plus this
    int32_t changedFrom = 0;  // the texts agree before here
    int32_t unchangedFrom = 0; // the new text from here on is the old one's, moved
};

// The resume points of one line's last highlighting, in line order; where that highlighting
// was taken up (-1: it walked from the line's start).
struct LineResume {
    std::vector<LineResumePoint> points;
    int32_t resumedFrom = -1;
    // What the walk spent of its allowance (-1: it ran out), and how far back its searches (and
    // those of a walk it joined) may have looked.
    int64_t spent = -1;
    int64_t lookBack = 0;
    // Given by the caller for one walk: the last highlighting, which it may join. It then ends
    // at the point joinedAt of before, leaving the segments from there on (and the CR's) to
    // the caller; -1 when it walked to the end.
    const LineResumeBefore *before = nullptr;
    int32_t joinedAt = -1;
};

// Where the symbol scan of a long line can be taken up again after an edit further on: the
// scan's matches in order, and points after some of them where the next search began, each
// with how far the searches before it looked (a position; none looked from there on).
struct SymbolScanMatch {
    int32_t start = 0;
    int32_t length = 0;
    int32_t kind = 0;
};

struct SymbolScanPoint {
    int32_t from = 0;    // where the next search began
    int32_t matches = 0; // the matches before it
    int32_t kind = 0;    // the kind carried on to a match whose groups tell none
    int64_t reach = 0;
};

struct SymbolScanResume {
    std::vector<SymbolScanMatch> matches;
    std::vector<SymbolScanPoint> points;
    int32_t length = 0;  // of the text scanned
    int32_t resumedFrom = -1; // where the scan was taken up (-1: at the start)
    int32_t joinedAt = -1;    // where it joined the scan before an edit, in the text scanned
    int64_t lookBack = 0;     // how far back its searches (and those it took over) may have looked
    int32_t kinds = 0;   // the definition's symbol kinds then
    // The symbols of the matches before the point it was taken up at (the next key at the end
    // of the line takes it up there again); null when there were none.
    int32_t keptMatches = -1;
    std::shared_ptr<const fw::Dictionary> kept;
};

// Where a block-marker question about a long line can be taken up after an edit further on:
// the marker asked, and points before which no match of it starts, each with how far the
// searches before it looked (a position; none looked from there on) and the work they spent.
struct MarkerScanPoint {
    int32_t from = 0;
    int64_t reach = 0;
    int64_t spent = 0;
};

struct MarkerScan {
    std::u32string marker; // empty: the question was asked whole, or not at all
    int32_t length = 0;    // of the text asked
    int32_t resumedFrom = -1; // where the question was taken up (-1: at the start)
    std::vector<MarkerScanPoint> points;
};

struct BlockMarkerResume {
    MarkerScan start;
    MarkerScan end;
};

class LineSyntax {
public:
    LineSyntax() = default;
    // A copy is another definition, with a token of its own.
    LineSyntax(const LineSyntax &) {}
    LineSyntax &operator=(const LineSyntax &) { return *this; }
    virtual ~LineSyntax() = default;

    // Lives as long as the definition: a line keeps it weakly with the resume points made by
    // it, so that points are never taken up by another definition.
    const std::shared_ptr<const char> &resumeToken() const { return resumeToken_; }

    // Whether what this definition gives a line (segments, open context, symbols, block
    // marks) depends on nothing but the line's text and the context it starts in, and never
    // changes while lines are highlighted with it: short lines' highlightings are then kept
    // in its memo and given again to lines of the same text. By default they are not.
    virtual bool memoizesShortLines() const { return false; }
    // Made at the first use; a copy of the definition starts with an empty one.
    ShortLineMemo &shortLineMemo() const
    {
        if (!memo_)
            memo_ = std::make_unique<ShortLineMemo>();
        return *memo_;
    }

    // Appends the segments of text (one line followed by one CR) to segments, each
    // placeholder to both of its lists (appendPlaceholder); starts inside openContext when it
    // is not null. Returns the context still open at the end of the text, or null. The last
    // segment appended is always the one of the added CR.
    virtual std::shared_ptr<HighlightContext> Highlight(const std::u32string &text, TextSegments &segments,
                                                        std::shared_ptr<HighlightContext> openContext) = 0;
    // The same for a text the caller holds shared; an implementation that searches it in
    // place saves a copy per line. By default the text goes to the form above.
    virtual std::shared_ptr<HighlightContext> Highlight(const std::shared_ptr<const std::u32string> &text,
                                                        TextSegments &segments,
                                                        std::shared_ptr<HighlightContext> openContext)
    {
        return Highlight(*text, segments, std::move(openContext));
    }
    // Highlight for a long line whose segments list holds that line's alone, keeping resume
    // points about every `every` characters in resume. With at, the index of a point that
    // resumableAt gave for the line's new text, the walk is taken up there: segments then
    // hold just the segments made before it (the caller cut them back), and the points after
    // it are dropped; resume.resumedFrom tells where it was taken up, or -1 when it was
    // refused and the segments were made anew from the start. The result, segments and points
    // are those of a walk from the start. By default there are no points, and the line is
    // highlighted whole.
    virtual std::shared_ptr<HighlightContext> HighlightResuming(const std::shared_ptr<const std::u32string> &text,
                                                                TextSegments &segments,
                                                                std::shared_ptr<HighlightContext> openContext,
                                                                LineResume &resume, int32_t at, int32_t every)
    {
        (void)every, (void)at; // resumableAt gives no point
        resume.points.clear();
        resume.resumedFrom = -1;
        return Highlight(text, segments, std::move(openContext));
    }
    // The last point of resume that a text of size characters (the CR included), equal to the
    // one its points were made on before position changedFrom, may be taken up at: no search
    // before it that is not made again looked at the changed text. -1 when there is none.
    // Taking it up may still be refused (a search made again finds another match, or the new
    // text's work allowance would decide otherwise): the line is then walked from its start.
    virtual int32_t resumableAt(const LineResume &resume, int32_t changedFrom, size_t size) const
    {
        (void)resume, (void)changedFrom, (void)size;
        return -1;
    }

    // Lets go of the texts that its searches keep referring to, so that their owner may change
    // them. By default it keeps none.
    virtual void forgetTexts() {}

    // The indent of the first block-start marker when the line matches it, else 0.
    virtual int IsBlockStart(std::u32string_view text) const = 0;
    // The line matches the first block-end marker.
    virtual bool IsBlockEnd(std::u32string_view text) const = 0;
    // Both of them, asked of the same line in that order (a definition may read the line once).
    virtual void BlockMarks(std::u32string_view text, int &blockStart, bool &blockEnd) const
    {
        blockStart = IsBlockStart(text);
        blockEnd = IsBlockEnd(text);
    }
    // IsBlockStart and IsBlockEnd for a long line, each asked of about every `every` positions
    // in turn, keeping in after where it may be taken up again. With before, what the
    // questions about the line's text before an edit at changedFrom kept, each is taken up at
    // its last point that no search before it could have read the changed text from. The
    // answers are those of questions asked from the start. By default nothing is kept.
    virtual void BlockMarkersResuming(std::u32string_view text, const BlockMarkerResume *before,
                                      int32_t changedFrom, BlockMarkerResume &after, int32_t every,
                                      int &blockStart, bool &blockEnd) const
    {
        (void)before, (void)changedFrom, (void)every;
        after = BlockMarkerResume();
        blockStart = IsBlockStart(text);
        blockEnd = IsBlockEnd(text);
    }
    // The symbols of the line: name -> document symbol; null when there are none (never an
    // empty dictionary).
    virtual std::shared_ptr<fw::Dictionary> ScanSymbols(const std::u32string &text) const = 0;
    // The same for the first length characters of a text held shared (see the shared form of
    // Highlight): the line's own text inside the one handed to Highlight.
    virtual std::shared_ptr<fw::Dictionary> ScanSymbols(const std::shared_ptr<const std::u32string> &text,
                                                        int32_t length) const
    {
        return ScanSymbols(text->substr(0, size_t(length)));
    }
    // ScanSymbols for a long line, keeping in after where the scan may be taken up again
    // about every `every` characters. With before, what the scan of the line's text before
    // an edit at changedFrom kept, the scan is taken up at its last point that no search
    // before it could have read the changed text from; the result is that of a whole scan.
    // When the text from unchangedFrom on is before's from unchangedFrom - shift on, the scan
    // may also join before's past the edit, where the two stand alike.
    // By default nothing is kept and the line is scanned whole.
    virtual std::shared_ptr<fw::Dictionary> ScanSymbolsResuming(const std::shared_ptr<const std::u32string> &text,
                                                                int32_t length, const SymbolScanResume *before,
                                                                int32_t changedFrom, int32_t unchangedFrom,
                                                                int32_t shift, SymbolScanResume &after,
                                                                int32_t every) const
    {
        (void)before, (void)changedFrom, (void)unchangedFrom, (void)shift, (void)every;
        after = SymbolScanResume();
        return ScanSymbols(text, length);
    }

private:
    std::shared_ptr<const char> resumeToken_ = std::make_shared<const char>();
    mutable std::unique_ptr<ShortLineMemo> memo_;
};
