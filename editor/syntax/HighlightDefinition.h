#pragma once
// One loaded syntax definition, one language: its name, the colour of plain text, its case
// sensitivity, its top-level highlight contexts (the built-in "fieldwhitespace" context first,
// made by the constructor), its optional placeholder context, its block-start, block-end and
// line-continuation markers and its symbol kinds.
//
// Building: construct, then LoadFromXml (file or text) once. The reader sets Name, the
// markers (the three public dictionaries: key = expression text, value = indent as a number;
// blockEndDef values are not read), setPlaceholderContextDef and then addContext with it,
// DefaultColor, setCaseSensitive (before the contexts are made), addContext for each context,
// addSymbol for each symbol kind. After that a definition does not change; it is shared
// (std::shared_ptr) by every syntax list row and editor that shows it.
//
// The file (".lst", UTF-8 XML; values as SyntaxFile.h describes):
//   <highlightDefinition version="1.2">        root, matched without regard to case; a
//                                              version above 1.2 is refused
//     <name>C++</name>
//     <blockStartMarker indent="1">\{</blockStartMarker>     repeatable, as the two below
//     <blockEndMarker>\}</blockEndMarker>
//     <lineContinuationMarker indent="1">\\$</lineContinuationMarker>
//     <symbols><symbol type="Class"><entryRegEx>..</entryRegEx></symbol></symbols>
//     <placeholders highlightColor="#FF" bold="true">\{\{(\w+)\}\}</placeholders>
//     <contexts defaultColor="#0" caseSensitive="yes"> <highlightContext ...> </contexts>
//   </highlightDefinition>
// Unknown elements and attributes are ignored; comments and other non-element nodes
// directly inside symbols and contexts are skipped. ToXML writes this layout: every element
// on a line of its own, indented by one tab per depth; only the first marker of each kind,
// and a block-end marker only together with a block-start marker.
//
// Highlighting: Highlight(line text + one CR, segments, open context) finds the
// next context anywhere in the line with one combined expression (searchPattern; among
// alternatives matching at one place the first added wins), hands each match to that
// context's highlight and fills the gaps with text segments in DefaultColor. The segments
// cover the whole text in line order; the last one is the added CR's. (The scanner runs
// searchPattern in the form made of the contexts' searchFormRegEx, which finds the same.) It
// answers the context still open at the end of the line (only a top-level multi-line
// context), which the caller stores and passes back for the next line, or nullptr.
//
// Offsets are characters (code points) of the UTF-32 text: the engine's positions are
// already characters.
//
// Work is bounded: the searches of one line's Highlight, and of each marker question, share a
// fw::RegExBudget that grows with the line's length. A line that spends it (a pattern that
// backtracks wildly, "(a+)+$" on a long line), or a search that meets the engine's own limit
// at one position ("(a+)+b" on a long run of "a"), keeps what was highlighted so far, the rest
// is split plainly and nothing is left open; a marker question answers no match. The
// definition's problem is told to the user once per definition (reportProblem), not as an
// error of the program. How much one step of a search may cost is bounded when the file is
// read (HighlightContext::MaxGroups, MaxExpressionLength).
//
// One definition's scanners keep search state: all highlighting runs on the GUI thread and a
// line's Highlight never yields, so two highlightings never interleave. ScanSymbols and the
// marker questions use expression objects of their own and keep no search state (ScanSymbols
// takes a copy of one compiled at its first call, kept until a symbol kind is added, from a
// pool of such copies; each marker kind keeps its compiled first marker). Expressions are
// not checked when added: one the engine rejects raises fw::RegExException from the search
// that uses it, and that reaches the caller.

#include "editor/syntax/DocumentSymbol.h"
#include "editor/syntax/HighlightContext.h"
#include "editor/syntax/SymbolWords.h"
#include "editor/syntax/SymbolsDefinition.h"
#include "editor/model/LineSyntax.h"
#include "framework/Dictionary.h"
#include "framework/RegEx.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileInfo;

class HighlightDefinition : public fw::Object, public LineSyntax {
public:
    using Segments = HighlightContext::Segments;

    HighlightDefinition();

    std::u32string Name;
    Color DefaultColor = 0; // text colour of what no context covers

    bool CaseSensitive() const { return _caseSensitive; }
    // Also the option of the line scanner; contexts take theirs from their constructor.
    void setCaseSensitive(bool value);

    // The placeholder context; only stored here: the reader then adds it with addContext.
    const std::shared_ptr<HighlightContext> &PlaceholderContextDef() const
    {
        return mPlaceholderContextDef;
    }
    void setPlaceholderContextDef(std::shared_ptr<HighlightContext> context)
    {
        mPlaceholderContextDef = std::move(context);
    }

    // Markers; only the first key of each (in insertion order) is ever searched.
    fw::Dictionary blockStartDef;
    fw::Dictionary blockEndDef;
    fw::Dictionary lineContinuationDef;

    // Appends a top-level context (nil is ignored). Unless it is the placeholder context
    // itself it first receives the placeholder context of this moment, so a context added
    // before the placeholder context never recognises placeholders.
    void addContext(std::shared_ptr<HighlightContext> context);
    // Appends a symbol kind (nil is ignored).
    void addSymbol(std::shared_ptr<SymbolsDefinition> kind);

    // Appends the segments and placeholders of one line (see the header comment); open is the
    // context the previous line left open, or nullptr. The shared form avoids copying text.
    std::shared_ptr<HighlightContext> Highlight(const std::shared_ptr<const std::u32string> &text,
                                                Segments &segments,
                                                std::shared_ptr<HighlightContext> open) override;
    std::shared_ptr<HighlightContext> Highlight(const std::u32string &text, Segments &segments,
                                                std::shared_ptr<HighlightContext> open) override;
    // A point is kept after a match that is not empty (the scanner then carries no memory of
    // an empty match on), at least every characters after the last one.
    std::shared_ptr<HighlightContext> HighlightResuming(const std::shared_ptr<const std::u32string> &text,
                                                        Segments &segments, std::shared_ptr<HighlightContext> open,
                                                        LineResume &resume, int32_t at, int32_t every) override;
    int32_t resumableAt(const LineResume &resume, int32_t changedFrom, size_t size) const override;
    void forgetTexts() override;
    // A definition is complete before lines are highlighted with it, and its answers rest on
    // the line alone (the work allowance of a line too: it counts engine steps).
    bool memoizesShortLines() const override { return true; }

    // The marker questions search the line (its own delimiter included) with the first marker
    // of their kind, ignoring case whatever CaseSensitive says, with a new expression object.
    // IsBlockStart and IsLineContinuation answer that marker's indent (rounded to a whole
    // number) when it matches, else 0: a marker with indent 0 cannot be told from no match.
    int IsBlockStart(std::u32string_view lineText) const override;
    bool IsBlockEnd(std::u32string_view lineText) const override;
    void BlockMarks(std::u32string_view lineText, int &blockStart, bool &blockEnd) const override;
    // IsBlockEnd asked on the first characters of a longer line alone: nothing when the answer
    // depends on what follows them. A long line is asked this way first.
    std::optional<bool> IsBlockEndAtStart(std::u32string_view start) const;
    // How many characters of a long line the marker questions look at first.
    static constexpr size_t kMarkerStart = 4096;
    void BlockMarkersResuming(std::u32string_view text, const BlockMarkerResume *before, int32_t changedFrom,
                              BlockMarkerResume &after, int32_t every, int &blockStart,
                              bool &blockEnd) const override;
    int IsLineContinuation(std::u32string_view lineText) const;
    // The first line-continuation marker's indent, 0 when there is none.
    int LineContinuationIndent() const;
    // At least one block-start and one block-end marker.
    bool SupportsCodeBlocks() const;

    // The top-level contexts in order, without any named "fieldwhitespace" (in any case).
    std::vector<std::shared_ptr<HighlightContext>> Contexts() const;
    // All keywords of all contexts, sorted by code point; duplicates stay.
    std::vector<std::u32string> Keywords() const;
    // "(" + every top-level context's expression joined by "|" + ")".
    std::u32string syntaxRegEx() const;

    // The symbols of one line's text: a dictionary from name to DocumentSymbol (see
    // DocumentSymbol.h), nullptr when there are none. Matching ignores case whatever
    // CaseSensitive says; a later symbol of the same name replaces an earlier one's value.
    std::shared_ptr<fw::Dictionary> ScanSymbols(const std::u32string &text) const override;
    std::shared_ptr<fw::Dictionary> ScanSymbols(const std::shared_ptr<const std::u32string> &text,
                                                int32_t length) const override;
    std::shared_ptr<fw::Dictionary> ScanSymbolsResuming(const std::shared_ptr<const std::u32string> &text,
                                                        int32_t length, const SymbolScanResume *before,
                                                        int32_t changedFrom, int32_t unchangedFrom, int32_t shift,
                                                        SymbolScanResume &after, int32_t every) const override;

    // Reads the definition from a ".lst" file (UTF-8). False when no file is given, it cannot
    // be opened, or its text is refused.
    bool LoadFromXml(const QFileInfo &file);
    // Reads the definition from the text of such a file. False, without a message, when the
    // text is not well-formed XML, the root is not highlightDefinition (a comment or
    // instruction before it counts as the root; an XML declaration does not), the version is
    // above 1.2, or an element has no text where one is read. What was read before a failure
    // stays: callers drop such a definition. Other cooperative threads get turns in between.
    // Contexts nested deeper than HighlightContext::MaxNesting, and expressions over
    // HighlightContext::MaxGroups or MaxExpressionLength, are refused as well; a file of
    // thousands of contexts at one level is refused soon after the limit is passed. A file
    // that is not valid UTF-8 is refused too.
    bool LoadFromXml(const QString &text);
    // Why the last LoadFromXml answered False, in words; empty after one that succeeded.
    const QString &loadError() const { return mLoadError; }
    // Whether that failure was one of our own limits (not valid UTF-8, nested too deep,
    // expressions too large to search) rather than the format's rules: only such a refusal
    // is told to the user, a file the format itself rejects is left out without a word.
    bool refusedByLimit() const { return mRefusedByLimit; }
    // The file the definition was read from, when it was: messages about it name the file.
    QString sourceFile;
    // Tells the user of a problem of this definition met while highlighting, once for the
    // definition whatever else goes wrong later: a plain message, shown from the main loop,
    // of "The syntax definition "Name" (file) " followed by what (what the definition does).
    void reportProblem(const QString &what) const;
    // The definition as the text of a ".lst" file. Raises fw::UnsupportedFormatException for
    // a character that XML cannot hold.
    QString ToXML() const;
    // Writes ToXML into the file, replacing it atomically: on any failure the file is left
    // as it was. False when no file is given or the text or the file cannot be written.
    bool SaveAsXml(const QFileInfo &file) const;

    // The combined expressions and their bookkeeping, read-only.
    const std::u32string &searchPattern() const { return searchPattern_; }
    // The form the scanner runs searchPattern in; empty when it runs it as written.
    std::u32string searchForm() const { return _caseSensitive ? caseSensitiveForm() : std::u32string(); }
    // The searched form with each alternative after the first behind a look-ahead for the
    // characters it can begin with (fw::RegEx::setQuickForm), the whole behind
    // fw::RegEx::afterWordGuard where that spares attempts; empty where there is no form.
    std::u32string quickForm() const;
    const std::vector<int> &subExpressionIndex() const { return subExpressionIndex_; }
    const std::vector<std::shared_ptr<SymbolsDefinition>> &Symbols() const { return Symbols_; }
    const std::u32string &symbolPattern() const { return symbolPattern_; }
    const std::vector<int> &symbolIndex() const { return symbolIndex_; }

private:
    static QString bool2YN(bool value);
    static bool YN2Bool(const QString &text);
    void readPlaceholders(const fw::XmlNode &node);
    void readContexts(const fw::XmlNode &node);
    // Raises fw::UnsupportedFormatException when an expression that a scanner of the definition
    // searches is over HighlightContext::MaxGroups or MaxExpressionLength.
    void checkSize() const;

    void fixSubExpressionCount(const std::u32string &expression);
    // caseSensitiveForm_, or empty when a context's expression could carry something past its
    // own group (an option that would then apply to the forms after it).
    std::u32string caseSensitiveForm() const { return formsApart_ ? caseSensitiveForm_ : std::u32string(); }
    void fixSymbolCount(const std::u32string &expression);
    void appendTextSegment(Segments &segments, int offset, int length) const;
    // Compiles symbolScanner_ and makes symbolWords_; raises when the kinds' pattern is
    // invalid.
    void compileSymbolScanner() const;
    // The symbol scan, taken up from before and keeping points in after when after is given.
    std::shared_ptr<fw::Dictionary> scanSymbols(const std::shared_ptr<const std::u32string> &text, int32_t length,
                                                const SymbolScanResume *before, int32_t changedFrom,
                                                SymbolScanResume *after, int32_t every, int32_t unchangedFrom = INT32_MAX,
                                                int32_t shift = 0) const;
    // Highlight, taken up at point at of resume when it is given (the walk from the start when
    // that is refused), keeping points in resume when it is given.
    std::shared_ptr<HighlightContext> highlightWithBudget(const std::shared_ptr<const std::u32string> &text,
                                                          Segments &segments, std::shared_ptr<HighlightContext> open,
                                                          LineResume *resume, int32_t at, int32_t every);
    // One walk under the line's budget, from start when it is given; raises
    // HighlightContext::Refused when taking it up is refused.
    std::shared_ptr<HighlightContext> walkLine(const std::shared_ptr<const std::u32string> &text, Segments &segments,
                                               std::shared_ptr<HighlightContext> open, const LineResumePoint *start,
                                               LineResume *resume, int32_t every);
    // Highlight without its budget; with walk, keeping points or taken up at walk->start.
    std::shared_ptr<HighlightContext> highlightLine(const std::shared_ptr<const std::u32string> &text,
                                                    Segments &segments, std::shared_ptr<HighlightContext> open,
                                                    HighlightContext::Walk *walk);
    // text from from on as a definition without contexts splits it: spaces, tabs and line ends
    // of their own kinds, the rest text in DefaultColor.
    void appendPlainSplit(Segments &segments, std::u32string_view text, int from) const;
    // The work (fw::RegExBudget steps) that the searches of one line of that many characters
    // may take, for its highlighting and again for each marker question.
    static std::int64_t lineBudget(std::size_t characters);
    // Hands the error of a spent budget to the application once for this definition.
    void reportBudgetSpent() const;

    QString mLoadError;
    bool mRefusedByLimit = false;
    mutable bool problemReported_ = false;
    bool _caseSensitive = false;
    std::shared_ptr<HighlightContext> mPlaceholderContextDef;
    std::vector<std::shared_ptr<HighlightContext>> subContexts_;
    std::vector<int> subExpressionIndex_;
    int subExpressionCount_ = 0;
    std::u32string searchPattern_;
    // searchPattern_ from the contexts' search forms with case; the scanner runs it while
    // CaseSensitive holds.
    std::u32string caseSensitiveForm_;
    std::u32string quickForm_;
    // What the alternatives can begin with right after a word character; nothing once one of
    // them has no set of first characters.
    std::optional<fw::RegEx::CharacterSet> afterWordStarts_ = fw::RegEx::CharacterSet();
    bool formsApart_ = true; // every context's expression stays in its group
    bool leadsWithWhitespace_ = false; // HighlightContext::leadsWithWhitespace, for the scanner
    fw::RegEx scanner_; // searchPattern_ over each line; its pattern never changes otherwise
    std::vector<std::shared_ptr<SymbolsDefinition>> Symbols_;
    std::u32string symbolPattern_;
    std::vector<std::u32string> symbolExpressions_; // the kinds' expressions symbolPattern_ joins
    std::vector<int> symbolIndex_;
    int symbolCount_ = 0;
    mutable std::shared_ptr<const fw::RegEx> symbolScanner_; // compiled symbolPattern_, never searched again
    // Copies of symbolScanner_ that no scan is using, each left as symbolScanner_ is. A scan
    // takes one (or makes one when none is left: another scan is waiting at a yield) and puts
    // it back when it ends, so the long combined pattern is not copied for every line.
    mutable std::vector<std::unique_ptr<fw::RegEx>> idleSymbolScanners_;
    // What a line must hold for the kinds to match, made with symbolScanner_: a plain scan
    // searches no other line.
    mutable SymbolWords symbolWords_;
    int symbolKindsAdded_ = 0; // a scanner taken before a kind was added does not go back

    // The first marker of one kind as resolved from its dictionary: its expression, compiled
    // once for the text it was made from (a marker question only tests it: no search state),
    // and its value. It is resolved again only when the dictionary's revision moved, so a
    // question makes no text and looks nothing up.
    struct MarkerExpression {
        bool resolved = false;
        std::uint64_t revision = 0;
        bool present = false; // the dictionary holds a marker
        bool made = false;    // expression was made from marker
        QString marker;
        fw::RegEx expression;
        // A character every match holds (syntaxMatching::requiredCharacter), 0 for none; and
        // whether the expression was compiled, so that a line without it need not be searched.
        char32_t required = 0;
        bool compiled = false;
        int indent = 0; // the marker's value as a whole number
    };
    // cache brought up to date with markers.
    static MarkerExpression &resolved(const fw::Dictionary &markers, MarkerExpression &cache)
    {
        if (cache.resolved && cache.revision == markers.revision())
            return cache;
        return resolve(markers, cache);
    }
    static MarkerExpression &resolve(const fw::Dictionary &markers, MarkerExpression &cache);
    // The marker when the first of markers matches the line, else nullptr.
    const MarkerExpression *firstMarkerMatch(const fw::Dictionary &markers, MarkerExpression &cache,
                                             std::u32string_view lineText) const;
    // The answer of a resolved marker for the line, given whether the line holds the character
    // the marker requires (read only when it requires one).
    const MarkerExpression *answer(MarkerExpression &marker, std::u32string_view lineText, bool holdsRequired) const;
    // Whether a resolved marker that is present matches; told (when given) says whether the
    // answer for the start of a longer line given alone holds for the whole line (the search
    // looked at less than the start, and was not cut short).
    bool markerMatch(MarkerExpression &marker, std::u32string_view text, bool *told) const;
    // The first marker asked of text position range by range (see BlockMarkersResuming).
    const MarkerExpression *markerScan(const fw::Dictionary &markers, MarkerExpression &cache,
                                       std::u32string_view text, const MarkerScan *before, int32_t changedFrom,
                                       MarkerScan &after, int32_t every) const;
    mutable MarkerExpression blockStartExpression_;
    mutable MarkerExpression blockEndExpression_;
    mutable MarkerExpression lineContinuationExpression_;
};
