#pragma once
// One syntactic element of a language (a comment, a string, a group of keywords, a number, a
// placeholder): its name, colours and font styles, the expressions that recognise it and the
// contexts nested inside it. A context splits the text a match of it covers into styled
// segments and placeholders.
//
// Building (the syntax-definition reader): construct, set the properties, addKeyword /
// addRegEx / addSubContext, then hand the context to its parent's addSubContext or to the
// definition's addContext, which read its ContextRegEx (and so fix its cached expression) and
// give it the placeholder context. After that nothing changes but the search state of the
// scanners.
//
// The context's own expression (ContextRegEx), first rule that applies:
//   StartRegEx not empty -> StartRegEx; EntryRegEx not empty -> EntryRegEx;
//   keywords -> "\b(" + keywords joined by "|" + ")\b" (keywords are expressions, unescaped);
//   regexes -> "(" + regexes joined by "|" + ")";
//   otherwise the alternation of the nested contexts' expressions (possibly "").
// The last three are cached on first use: anything added later changes searchPattern only.
//
// Nested contexts are found with one combined expression, searchPattern: each nested
// context's expression in a capture group, joined by "|", in the order added (the
// "fieldwhitespace" context first, the placeholder context last). subExpressionIndex holds the
// wrapping group number of each, counted with syntaxMatching::countCaptureGroups. The scanner
// runs it in the form made of the nested contexts' searchFormRegEx, which finds the same,
// while each nested expression stays in its group (syntaxMatching::staysInItsGroup).
//
// Offsets are characters (code points): the engine works on UTF-32 text, so the engine's
// positions need no conversion.
//
// Sharing: one definition and its contexts serve every editor that shows it, and the
// scanners keep search state; highlighting runs on the GUI thread and one line's highlighting
// never yields, so two highlightings never interleave. An expression the engine rejects
// raises fw::RegExException out of highlight; nothing here catches it.

#include "editor/model/Color.h"
#include "editor/model/LineSyntax.h"
#include "editor/model/TextPlaceholder.h"
#include "editor/model/TextSegment.h"
#include "editor/model/TextSegments.h"
#include "framework/RegEx.h"
#include "framework/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw {
struct XmlNode;
}

class HighlightContext : public fw::Object {
public:
    // A line's segments, with its placeholders (appendPlaceholder puts one in both lists).
    using Segments = TextSegments;

    // How deep a file may nest contexts (a top-level context is at depth 1). Loading, writing,
    // highlighting and releasing a context tree each recurse once per level, so a file cannot
    // be allowed to choose the depth; real languages need a handful of levels.
    static constexpr int MaxNesting = 32;
    // How much one expression that a scanner searches may hold: the combined expression of the
    // contexts at one level (or of the symbol kinds), an end expression, a marker. The engine's
    // work at each step grows with the capture groups (beyond what a line's budget counts), and
    // compiling with the length, so a file over either is refused when read. Real languages use
    // a few dozen groups and a few thousand characters at one level.
    static constexpr int MaxGroups = 500;
    static constexpr size_t MaxExpressionLength = 131072;

    // Name and expression of the whitespace context that starts every context of a file's
    // tree: one space, tab, LF, or CR with an optional LF.
    static const std::u32string WhitespaceName;
    static const std::u32string WhitespaceRegEx;

    // caseSensitive: the scanner's option (a dot always matches line ends too).
    // whitespaceContext: start with a nested "fieldwhitespace" context.
    explicit HighlightContext(bool caseSensitive = false, bool whitespaceContext = false);

    std::u32string Name;
    Color HighlightColor = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    std::u32string StartRegEx;
    std::u32string EndRegEx;
    std::u32string EntryRegEx;
    // True only for the definition's placeholder context: it is never asked to cover text,
    // its matches become TextPlaceholders.
    bool isPlaceholder = false;

    Color BackgroundColor() const { return mBackgroundcolor; }
    // 0 means none. Also colours a leading "fieldwhitespace" context, so white space inside
    // this context is drawn on the same background.
    void setBackgroundColor(Color value);
    bool HasBackgroundColor() const { return mHasbackgroundcolor; }

    const std::shared_ptr<HighlightContext> &PlaceholderContextDef() const
    {
        return mPlaceholderContextDef;
    }
    // Only the first non-nil value counts: it is added as the last nested context, and given
    // in turn to every nested context, so placeholders are found at every depth.
    void setPlaceholderContextDef(std::shared_ptr<HighlightContext> context);

    // Empty texts and nil are ignored.
    void addKeyword(std::u32string keyword);
    void addRegEx(std::u32string expression);
    void addSubContext(std::shared_ptr<HighlightContext> context);

    std::u32string ContextRegEx() const;
    // ContextRegEx in a form that matches the same texts with the same groups when searched
    // with (caseSensitive) or without case, at less cost to the engine: a keyword list of plain
    // words, searched with case, as a tree of their shared beginnings. The combined patterns
    // are searched in such forms; ContextRegEx itself stays as described.
    std::u32string searchFormRegEx(bool caseSensitive) const;
    // The nested contexts in order, without any named "fieldwhitespace" (in any case).
    std::vector<std::shared_ptr<HighlightContext>> Contexts() const;
    // Its scanners, and those of the nested contexts, let go of the texts they searched last.
    void forgetTexts();
    // Appends this context's keywords, then those of the nested contexts, depth first.
    void ListKeywords(std::vector<std::u32string> &list) const;

    // The bookkeeping of a walk over a long line that keeps resume points, or is taken up at
    // one (LineSyntax.h). A cover that gets it notes the levels it stands in and keeps points
    // in its own walk; one that is taken up finds its level in start.
    struct Walk {
        fw::RegExBudget *budget = nullptr;
        int64_t allowance = 0;
        LineResume *resume = nullptr; // where points go
        int32_t every = 0;
        int64_t lastPoint = 0;        // the line position of the last point kept
        std::vector<LineResumeLevel> levels; // the covers the walk stands in, outermost first
        std::vector<int64_t> setAside;       // the reach of each one's own two searches
        // The level the next cover opens: its search, as its caller made it.
        LineResumeLevel next;
        int64_t reachBeforeNext = 0;
        // Taking up: the point, how many of its levels were entered, and how much of what the
        // walk from the start spent up to there is paid for.
        const LineResumePoint *start = nullptr;
        size_t entered = 0;
        int64_t paid = 0;
        // The level whose search or end search runs while taking up (-1: none); the segments
        // are cut back to its own when the budget runs out there.
        int32_t remaking = -1;

        int64_t spent() const { return allowance - budget->remaining(); }
        // Pays for what the walk from the start spent up to oldSpent, beyond what is paid for;
        // refuses when what is left would not decide as it did there.
        void payUpTo(int64_t oldSpent);
        // Before a search at a level: what the level it may find starts from.
        void beforeSearch(const Segments &segments)
        {
            next.segments = segments.size();
            next.placeholders = int32_t(segments.placeholders().size());
            next.spentBefore = spent();
            reachBeforeNext = budget->reach();
        }
        // Keeps a point at line position from, when one is due.
        void maybeKeep(int64_t from, const Segments &segments, const std::shared_ptr<HighlightContext> &open);
        // The last highlighting of the line, when the walk may join it (see LineResumeBefore),
        // and the first of its points not yet passed.
        const LineResumeBefore *before = nullptr;
        size_t beforeAt = 0;
        // Taking up: where the covers the point stands in end now, and whether they found no
        // end, outermost first.
        std::vector<std::pair<int32_t, bool>> remade;
        // At line position from, between two matches after one that was not empty: when the
        // old walk stood alike there, its points from there on are taken over, moved, and
        // the walk ends.
        bool join(int64_t from, const Segments &segments, const std::shared_ptr<HighlightContext> &open);
    };
    // Taking up a point was refused: the line is walked from its start instead.
    struct Refused {};
    // The walk joined the one before the edit (Walk::join): it ends there.
    struct Joined {};

    // Covers one match of this context: text[matchStart, matchStart + matchLength) of the
    // text that scanner searched, where text starts at line position textOffset. Appends the
    // segments (line positions, in line order) and placeholders (each to both lists).
    // A context with StartRegEx (not blank) and EndRegEx extends the match to the end of the
    // first EndRegEx match after it (searched with scanner's options), or to the end of text
    // when there is none and then answers True: it stays open at the end of the line.
    // On return scanner.SearchStartPosition lies after what was covered.
    // With walk, the cover keeps points and levels (walk->next being the level it opens), or
    // is taken up at walk->start.
    bool highlight(const std::shared_ptr<const std::u32string> &text, int textOffset,
                   int matchStart, int matchLength, fw::RegEx &scanner, Segments &segments,
                   Walk *walk = nullptr)
    {
        return cover(text, 0, int(text->size()), textOffset, matchStart, matchLength, scanner, segments, walk);
    }

    // File form (see SyntaxFile.h for the values). Fills this context, just constructed, from
    // a highlightContext element: attributes name, highlightColor, backgroundColor (only when
    // not empty), bold, italic, underline; children startRegEx, endRegEx, entryRegEx (the last
    // one counts), keywords and regExes (every item but comments, whatever its name; the
    // lists add up), and nested highlightContext elements, made with this context's case
    // sensitivity and a whitespace context and added when complete. Other children are
    // ignored. An element without the text it should hold, or contexts nested deeper than
    // MaxNesting (depth is this context's own), or expressions over MaxGroups or
    // MaxExpressionLength, raise fw::UnsupportedFormatException; the context keeps what was
    // read before.
    void LoadFromXmlNode(const fw::XmlNode &node, int depth = 1);
    // Appends this context to parent as a highlightContext element laid out at depth level,
    // with its nested contexts but without "fieldwhitespace" and placeholder contexts.
    void appendToXMLNode(fw::XmlNode &parent, int level) const;

    // The combined expression of the nested contexts and its bookkeeping, read-only.
    const std::u32string &searchPattern() const { return searchPattern_; }
    // The form the scanner runs searchPattern in; empty when it runs it as written (a nested
    // expression that does not stay in its group could carry an option past it, and the
    // forms after it would then be searched under it).
    std::u32string searchForm() const { return formsApart_ ? searchForm_ : std::u32string(); }
    const std::vector<int> &subExpressionIndex() const { return subExpressionIndex_; }
    int subExpressionCount() const { return subExpressionCount_; }
    // Raises fw::UnsupportedFormatException when an expression searched with this context (its
    // nested contexts' combined one, its end expression) is over MaxGroups or
    // MaxExpressionLength; with nested, the same for every context below it.
    void checkSize(bool nested) const;
    const std::vector<std::u32string> &keywords() const { return keywords_; }
    const std::vector<std::u32string> &regexes() const { return regexes_; }

    // A placeholder covering a match of a placeholder context: its label is the match's
    // last sub-expression that took part (the whole match when the expression has no group).
    // Offsets in the match are shifted by textOffset. An empty match makes none.
    static void appendPlaceholder(const HighlightContext &placeholderContext,
                                  const fw::RegExMatch &match, int textOffset,
                                  Segments &segments);

    // Whether a combined pattern (and the form it is run in, when given) begins with the
    // whitespace context's alternative. A search of it from white space then finds that white
    // space, in that alternative: most matches of a line are single blanks, and they are made
    // without the engine.
    static bool leadsWithWhitespace(std::u32string_view pattern, std::u32string_view form);
    // The match scanner's search of such a pattern in text[offset, offset + length) from start
    // would make when white space stands at start; empty otherwise (the caller searches).
    static std::optional<fw::RegExMatch> whitespaceMatch(fw::RegEx &scanner,
                                                         const std::shared_ptr<const std::u32string> &text,
                                                         int offset, int length, int start);
    // The same when white space stands where the first match from start may begin (by the
    // engine's set of first characters), with nothing that could match before it: the next
    // blank after a word in a comment, say.
    static std::optional<fw::RegExMatch> whitespaceMatchAhead(fw::RegEx &scanner,
                                                              const std::shared_ptr<const std::u32string> &text,
                                                              int offset, int length, int start);
    // whitespaceMatch and whitespaceMatchAhead for a caller that needs only where the match
    // lies: its length (0 where they answer empty, having done nothing), and from the second
    // its start in at. scanner is left, and the budgets paid, as by them.
    static int passWhitespace(fw::RegEx &scanner, const std::shared_ptr<const std::u32string> &text, int offset,
                              int length, int start);
    static int passWhitespaceAhead(fw::RegEx &scanner, const std::shared_ptr<const std::u32string> &text,
                                   int offset, int length, int start, int &at);
    // Whether a match of this context is covered as one piece: nothing searched inside it, no
    // end looked for, no placeholder.
    bool coversAsOnePiece() const;
    // Whether highlight, without a walk, would cover a text of length characters as one piece:
    // coversAsOnePiece, or its nested searches have shown that they find nothing in so short
    // a text without running the engine (then they are not made).
    bool coversWhole(int length) const
    {
        // The nested search of such a text is the one cover skips (learnt from its searches).
        return !isPlaceholder && (EndRegEx.empty() || blankStart())
            && (searchPattern_.empty() || (!leadsWithWhitespace_ && !nestedEmptyMatch_ && length < nestedMissesBelow_));
    }
    // Whether text[offset + start] is a character the whitespace alternative matches alone, with
    // start inside the part of length characters: anything else is no match of it there.
    static bool blankAt(const std::u32string &text, int offset, int length, int start)
    {
        if (start < 0 || start >= length)
            return false;
        const char32_t c = text[size_t(offset + start)];
        return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
    }
    // Covers piece, at line position at, as highlight without a walk would when coversWhole
    // holds for its length (one segment of its kind); false, having done nothing, otherwise.
    bool coverAsWhole(Segments &segments, int at, std::u32string_view piece) const
    {
        if (!coversWhole(int(piece.size())))
            return false;
        appendPiece(segments, at, piece);
        return true;
    }
    // After a match of the whitespace alternative that ended at start, the white space that
    // follows it: each character (CR LF as one) is the match the next search would make
    // (whitespaceMatch), covered by whitespace, at textOffset + its position; the run stops
    // before a character that whitespace would not cover whole (coversWhole). scanner is left,
    // and the budgets paid, as by those searches; answers where the last ends (start when none
    // was made). Indents are long runs of single-character matches.
    static int coverWhitespaceRun(const HighlightContext &whitespace, fw::RegEx &scanner,
                                  const std::shared_ptr<const std::u32string> &text, int offset, int length,
                                  int start, int textOffset, Segments &segments);

private:
    bool blankStart() const; // StartRegEx holds nothing but white space
    // highlight over the part text[partStart, partStart + partLength) that scanner searched
    // as a text of its own; matchStart is counted in that part.
    bool cover(const std::shared_ptr<const std::u32string> &text, int partStart, int partLength,
               int textOffset, int matchStart, int matchLength, fw::RegEx &scanner,
               Segments &segments, Walk *walk);
    std::u32string subContextRegEx() const;
    void fixSubExpressionCount(const std::u32string &expression);
    // Inline, as the segment appends: every match of every line ends in one of these.
    void appendTextSegment(Segments &segments, int offset, int length) const
    {
        segments.append(offset, length, TextSegment::TypeText, HighlightColor, mBackgroundcolor, Bold, Italic,
                        Underline);
    }
    // One segment for a piece at line position at: a space, tab or line end of its own kind
    // (this context's colours, no style), anything else text; nothing for an empty piece.
    void appendPiece(Segments &segments, int at, std::u32string_view piece) const
    {
        const int matchLength = int(piece.size());
        if (matchLength == 0)
            return;
        int type = TextSegment::TypeText;
        const char32_t first = piece[0];
        if (matchLength == 1 && first == U' ')
            type = TextSegment::TypeSpace;
        else if (matchLength == 1 && first == U'\t')
            type = TextSegment::TypeTab;
        else if ((matchLength == 1 && (first == U'\n' || first == U'\r'))
                 || (matchLength == 2 && first == U'\r' && piece[1] == U'\n'))
            type = TextSegment::TypeLineEnd;
        if (type == TextSegment::TypeText)
            appendTextSegment(segments, at, matchLength);
        else
            segments.append(at, matchLength, type, HighlightColor, mBackgroundcolor, false, false, false);
    }

    Color mBackgroundcolor = 0;
    bool mHasbackgroundcolor = false;
    std::shared_ptr<HighlightContext> mPlaceholderContextDef;

    std::vector<std::u32string> keywords_;
    std::vector<std::u32string> regexes_;
    std::vector<std::shared_ptr<HighlightContext>> subContexts_;
    std::vector<int> subExpressionIndex_;
    int subExpressionCount_ = 0;
    std::u32string searchPattern_;
    std::u32string searchForm_; // searchPattern_ from the nested contexts' search forms
    bool formsApart_ = true;    // every nested context's expression stays in its group
    bool leadsWithWhitespace_ = false; // see leadsWithWhitespace
    fw::RegEx scanner_;    // searchPattern_ over the covered text, run as searchForm_
    fw::RegEx endScanner_; // EndRegEx, with the caller's options
    // What the nested searches of a whole covered text showed: one of a text shorter than
    // nestedMissesBelow_ finds nothing without running the engine (the pattern needs more),
    // one of nestedRunsFrom_ characters or more ran it; and whether one found an empty match.
    int32_t nestedMissesBelow_ = 0;
    int32_t nestedRunsFrom_ = INT32_MAX;
    bool nestedEmptyMatch_ = false;
    mutable std::u32string _contextRegEx;
    mutable std::u32string _keywordTree; // of the keywords _contextRegEx was made from; empty if none
    mutable std::u32string _subContextRegEx;
};
