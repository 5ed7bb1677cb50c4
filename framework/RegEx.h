#pragma once
// Regular expressions (Perl-compatible, PCRE2 with 32-bit code units) over UTF-32 text.
// Every position is a character offset in the searched text.
//
// An expression object keeps its search pattern, its options, the text it searched last and
// the search start position, so a search can be continued where the last match ended:
//
//     fw::RegEx re;
//     re.setSearchPattern(U"\\w+");
//     for (auto m = re.Search(text); m; m = re.Search())
//         use(m->SubExpressionStart(0), m->SubExpressionString(0));
//
// Search(text) keeps its own copy of the text. A caller that searches one text many times
// (the highlighting searches each line with several expressions) hands it over once as a
// shared_ptr instead: nothing is copied, and matches refer to that same text. A part of a
// shared text can be searched as a text of its own in the same way (the highlighting scans
// what a context covers): the engine sees nothing outside the part, and positions count from
// its start.
//
// Semantics:
// - Options default to the engine's defaults: case is ignored, a dot matches no line end.
//   Line ends are CR, LF and CR LF (so "$" also matches before a final CR). "^" and "$" match
//   at the start and end of the text only; \w, \d and \b know ASCII only, while ignoring case
//   works for all letters.
// - The leftmost match wins; among alternatives at one position the first listed wins.
// - After a match, SearchStartPosition lies just after it. A search that finds nothing leaves
//   SearchStartPosition where that search began. Changing the pattern or the options keeps the
//   text and SearchStartPosition, so a search with another pattern can go on from there.
// - The same empty match is never found twice: after an empty match at p, a search of the same
//   text from p may still find a non-empty match starting at p, otherwise it goes on from the
//   next character. This holds until a non-empty match or a search in another text.
// - A pattern is compiled when it is first searched with; one that does not compile raises
//   RegExException there, with the engine's message and the offset in the pattern. A search
//   that the engine gives up (too much backtracking, as in "(a+)+$" on a long text, or any
//   other engine error) raises RegExException too, so a bad user pattern cannot freeze the GUI;
//   for one of the engine's limits it is a RegExLimitException.
// - Code points that are not valid characters (lone surrogates, values above U+10FFFF) are
//   never matched by anything, but they are searched past without error.
// - Compiled code is shared between all objects through a small cache keyed by pattern and
//   options. Objects and matches belong to one thread at a time.
// - The engine's match limit counts backtracking per start position, so one search over a long
//   text may still run for seconds (each position just under the limit). Where that must not
//   happen (the highlighting of one line) a RegExBudget bounds the whole series of searches.

#include "framework/Exception.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct RegExCode; // compiled code, shared through the cache

struct RegExOptions {
    bool CaseSensitive = false;
    bool DotMatchAll = false; // a dot also matches CR and LF
};

// One match: sub-expression 0 is the whole match, i the capture group numbered i.
// Accessors are inline, and a match is small and made without a heap block: the highlighting
// reads several groups of every match of every line, and makes, empties and moves matches
// about (an empty std::optional of one is cleared whole). Of a combined pattern's many groups
// only one alternative's take part, so the groups before the first that did are not kept
// (they took no part), and those from it on are kept in place up to kInlineGroups.
class RegExMatch {
public:
    // Leaves the offsets uninitialised: a search fills what it reports, and zeroing them on
    // every match would cost more than the rest of the bookkeeping.
    RegExMatch() {}
    RegExMatch(const RegExMatch &other) { copyFrom(other); }
    RegExMatch(RegExMatch &&other) noexcept { moveFrom(other); }
    RegExMatch &operator=(const RegExMatch &other)
    {
        if (this != &other) {
            delete[] heap_;
            heap_ = nullptr;
            count_ = 0; // holds nothing should the copy fail
            copyFrom(other);
        }
        return *this;
    }
    RegExMatch &operator=(RegExMatch &&other) noexcept
    {
        if (this != &other) {
            delete[] heap_;
            moveFrom(other);
        }
        return *this;
    }
    ~RegExMatch() { delete[] heap_; }

    // One more than the number of the highest-numbered group that took part in the match.
    int SubExpressionCount() const { return count_; }
    // Text of sub-expression i; empty for a group that took no part.
    // i outside 0 .. SubExpressionCount() - 1 raises OutOfBoundsException.
    std::u32string SubExpressionString(int i) const;
    // Start of sub-expression i in the searched text; -1 for a group that took no part.
    int SubExpressionStart(int i) const
    {
        checkIndex(i);
        return offsetsOf(i)[0];
    }
    // Length of sub-expression i; 0 for a group that took no part.
    int SubExpressionLength(int i) const
    {
        checkIndex(i);
        const int *pair = offsetsOf(i);
        const int start = pair[0];
        const int end = pair[1];
        return start < 0 || end <= start ? 0 : end - start;
    }

private:
    friend class RegEx;
    // Kept small enough that making an empty optional of a match needs no loop.
    static constexpr int kInlineGroups = 3;
    static constexpr int kUnset[2] = {-1, -1};

    void checkIndex(int i) const
    {
        if (unsigned(i) >= unsigned(count_))
            throwOutOfBounds(i);
    }
    [[noreturn]] void throwOutOfBounds(int i) const;
    // The offsets kept of groups first_ .. count_ - 1.
    int stored() const { return count_ > first_ ? 2 * (count_ - first_) : 0; }
    const int *groups() const { return heap_ ? heap_ : inline_; }
    // Start and end of sub-expression i (0 <= i < count_).
    const int *offsetsOf(int i) const
    {
        if (i == 0)
            return whole_;
        if (i < first_)
            return kUnset;
        return groups() + 2 * (i - first_);
    }
    // Where a new match (made empty) keeps the offsets of groups first .. count - 1.
    int *keep(int first, int count);
    void copyFrom(const RegExMatch &other);
    // Copied as bytes: what a match left unset is never read.
    void moveFrom(RegExMatch &other) noexcept
    {
        text_ = std::move(other.text_);
        base_ = other.base_;
        count_ = other.count_;
        first_ = other.first_;
        std::memcpy(whole_, other.whole_, sizeof whole_);
        std::memcpy(inline_, other.inline_, sizeof inline_);
        heap_ = other.heap_;
        other.heap_ = nullptr;
        other.count_ = 0;
    }

    std::shared_ptr<const std::u32string> text_;
    int *heap_ = nullptr; // the groups' offsets when more than fit in place; owned
    int base_ = 0;        // where the searched part starts in *text_
    int count_ = 0;
    int first_ = 1;       // groups 1 .. first_ - 1 took no part
    int whole_[2];        // start and end of the whole match
    // Start and end of each group from first_ on, -1 when unset (unless in heap_).
    int inline_[2 * kInlineGroups];
};

// A search the engine gave up at one of its own limits (steps, depth, memory, JIT stack): the
// pattern needs too much work for this text, it is not wrong as such.
class RegExLimitException : public RegExException {
public:
    using RegExException::RegExException;
    QString className() const override { return QStringLiteral("RegExLimitException"); }
};

// A search given up because the RegExBudget installed around it was spent.
class RegExBudgetException : public RegExException {
public:
    using RegExException::RegExException;
    QString className() const override { return QStringLiteral("RegExBudgetException"); }
};

// A work allowance for the searches (Search and matches) that this thread makes while the
// budget lives; with budgets inside each other every one of them pays. It is counted in engine
// steps, never in time, so the same searches over the same text always end the same way:
//   - every start position a search passes costs 16 steps (a rest of the text shorter than any
//     match is not searched and costs nothing);
//   - a position that needs more is looked at alone with a doubled step limit until it ends,
//     each attempt costing its limit (up to the engine's own match limit per position);
//   - the engine counts a step once however many characters it runs over (a repeat of one
//     character, a back-reference), so steps that run far are paid for as well: the engine is
//     shown 256 characters beyond the first position not yet known to fail, a position looked
//     at alone is shown 64 and each of its attempts costs its limit once per 2 characters of
//     them, and an attempt that runs further has what it runs over counted as it runs (a step
//     per 2 characters, and one per item the engine tries).
// So ordinary patterns cost a little more than 16 steps per character searched, a pattern that
// backtracks costs what it backtracks, and one whose steps run over the same characters again
// and again (a back-reference to a long capture, tried at every step back) costs what it runs
// over. A search that cannot be paid for raises RegExBudgetException (the budget then stays
// spent). Budgets must not live across a fiber switch: the work between creating and
// destroying one must not yield.
class RegExBudget {
public:
    explicit RegExBudget(std::int64_t steps);
    ~RegExBudget();
    RegExBudget(const RegExBudget &) = delete;
    RegExBudget &operator=(const RegExBudget &) = delete;

    std::int64_t remaining() const { return remaining_; }
    bool spent() const { return remaining_ < 0; }
    // How far into their texts the searches it paid for were shown (an end position, counted
    // in the text handed to Search; a part counts where it lies in it): no search looked at
    // what lies from there on, so its answers hold for any text that agrees up to there.
    std::int64_t reach() const { return reach_; }
    // No search it paid for looked further back than this before the position it started at.
    std::int64_t lookBack() const { return lookBack_; }
    // A series of searches that still had this much left decided everything as it would have
    // with any larger budget: no check of a search wants more than this beyond what it charges.
    static std::int64_t steadyAbove();
    // Charges work done elsewhere: what searches made before, on a text that agrees with this
    // one, cost (a highlighting taken up in the middle of a line pays for the part before).
    void pay(std::int64_t steps) { remaining_ -= steps; }
    // Sets reach, for a caller that keeps apart the reach of some of the searches.
    void setReach(std::int64_t reach) { reach_ = reach; }

private:
    friend struct RegExBudgetAccess;
    std::int64_t remaining_;
    std::int64_t reach_ = 0;
    std::int64_t lookBack_ = 0;
    RegExBudget *outer_;
};

class RegEx {
public:
    RegEx();

    RegExOptions Options;
    // Where Search() without a text begins; just after the match after a successful search.
    int SearchStartPosition = 0;

    const std::u32string &SearchPattern() const { return pattern_; }
    void setSearchPattern(std::u32string pattern);
    // The same with a form of it that the caller knows to match exactly the same texts with
    // the same groups at less cost: searches run the form. A form that does not compile is
    // dropped for the pattern, so errors name the pattern as written.
    void setSearchPattern(std::u32string pattern, std::u32string form);
    // A form of the searched one (the form, or the pattern) with look-aheads that only spare
    // the engine attempts it would fail (firstCharacterGuard): the same matches and groups, and
    // with the JIT the same count of steps. Run for a search whose rest the engine is shown
    // whole; every other run (windows, probes, counted forms) stays on the searched form, so
    // what searches are charged is unchanged. Dropped when it does not compile.
    void setQuickForm(std::u32string form);

    // Searches text from start (a start past the text's end finds nothing).
    std::optional<RegExMatch> Search(const std::u32string &text, int start = 0);
    // The same without a copy: the object keeps a reference to text (nullptr is the empty
    // text). The text must not change while it is referred to.
    std::optional<RegExMatch> Search(const std::shared_ptr<const std::u32string> &text, int start = 0);
    // The same over text[offset, offset + length) as a text of its own (both must lie inside
    // text): positions, SearchStartPosition and matches count from offset. Two parts are the
    // same text when their characters are.
    std::optional<RegExMatch> Search(const std::shared_ptr<const std::u32string> &text, int offset,
                                     int length, int start);
    // Continues in the last searched text (the empty text at first) from SearchStartPosition.
    std::optional<RegExMatch> Search();
    // The match that the caller knows Search(text, offset, length, start) would find: at start
    // itself, length characters long, with groups 1 .. groups each covering just the same and
    // no later group taking part. It is made without running the engine, and leaves this object,
    // and pays and reaches under the installed budgets, as that search would. Empty, having
    // done nothing, when that search would not be paid for by its first simple run; the caller
    // then searches. Compiles and raises as Search does.
    std::optional<RegExMatch> matchAtStart(const std::shared_ptr<const std::u32string> &text, int offset,
                                           int length, int start, int matchLength, int groups);
    // The same for a caller that needs only where the match ends: false, having done nothing,
    // where matchAtStart would answer empty; else this object is left, and the budgets paid,
    // as by matchAtStart, and SearchStartPosition tells the match's end.
    bool passMatchAtStart(const std::shared_ptr<const std::u32string> &text, int offset, int length, int start,
                          int matchLength);
    // A look-ahead "(?=[...])" for the characters a match of pattern (with options) can begin
    // with, by the engine's own set of them; empty when it has none, or when pattern could
    // mean something else inside a larger one (numbered references, recursion, conditions,
    // verbs, callouts). Put before an alternative of a larger pattern, it changes no match
    // and no group, and spares trying it where it cannot begin.
    static std::u32string firstCharacterGuard(const std::u32string &pattern, RegExOptions options);
    // A set of characters as the engine keeps a first-character set: bit c for c below 255,
    // bit 255 for 255 and everything beyond it.
    struct CharacterSet {
        std::array<uint8_t, 32> bits{};
        bool has(uint32_t c) const { return bits[std::min<uint32_t>(c, 255) / 8] & (1u << (std::min<uint32_t>(c, 255) % 8)); }
        bool empty() const;
        CharacterSet &operator|=(const CharacterSet &other);
        CharacterSet &operator&=(const CharacterSet &other);
        CharacterSet operator~() const;
        bool contains(const CharacterSet &other) const; // every member of other is one of these
        bool operator==(const CharacterSet &) const = default;
    };
    // The set firstCharacterGuard tests for, and where it gives none for one first character
    // that is a letter, that letter in both cases and everything beyond Latin-1; nothing where
    // the engine has no set.
    static std::optional<CharacterSet> firstCharacters(const std::u32string &pattern, RegExOptions options);
    // The characters \w matches (as \b tells words apart).
    static const CharacterSet &wordCharacters();
    // Whether item, one character class ("[...]") or escape ("\w"), matches every word
    // character; false for anything else.
    static bool matchesEveryWordCharacter(const std::u32string &item, RegExOptions options);
    // A start for a whole alternation whose alternatives can begin right after a word character
    // only with one of afterWord: "(?:(?<!\w)|(?=[...]))". Inside words, where most characters
    // of a text are, the engine then tries no alternative at all. It changes no match and no
    // group. Empty when afterWord holds every word character, so it would spare nothing.
    static std::u32string afterWordGuard(const CharacterSet &afterWord);
    // The first position from start on in text[offset, offset + length) where the engine
    // would begin an attempt, by its set of the characters a match can begin with: length
    // when there is none, so nothing matches; -1 when the engine has no such set. A caller
    // that knows what matches at that position knows what Search(text, offset, length, start)
    // finds (matchAfter). Compiles and raises as Search does.
    int firstPossibleStart(const std::shared_ptr<const std::u32string> &text, int offset, int length, int start);
    // matchAtStart and passMatchAtStart for a search begun at searchFrom that the caller knows
    // to find its match at start (searchFrom <= start): paid as that search would be. Left to
    // the caller (empty, false) where the search would not find it by its first simple run.
    std::optional<RegExMatch> matchAfter(const std::shared_ptr<const std::u32string> &text, int offset, int length,
                                         int searchFrom, int start, int matchLength, int groups);
    bool passMatchAfter(const std::shared_ptr<const std::u32string> &text, int offset, int length, int searchFrom,
                        int start, int matchLength);
    // Whether the pattern matches somewhere in text, searched from its start. Uses no search
    // state and keeps nothing: the last searched text and SearchStartPosition stay as they
    // were. Compiles and raises exactly as Search does.
    bool matches(std::u32string_view text);
    // Whether a match starts at a position in [from, before) of text: the search matches()
    // makes, begun at from, with the whole search's answer for those positions (what lies before
    // from is seen too). It runs under a budget (a boundless one when none is installed) and
    // stops near before; an attempt that runs far is shown a doubling window, not the rest of
    // the text, so the reach stays within about twice what the attempts read. A pattern with
    // \G anchors it at from.
    bool matchStartsIn(std::u32string_view text, std::size_t from, std::size_t before);
    // The pattern holds \G: a search begun elsewhere than at the text's start is not a part
    // of the whole search.
    bool anchorsAtSearchStart() const { return keepsStart_; }
    // Lets go of the last searched text: as after a search of the empty text that found
    // nothing, without running the engine. The pattern and its compiled code stay.
    void forgetText();

private:
    const RegExCode &compiled();
    const RegExCode &compileNow(); // compiled() when the code at hand does not serve
    // One engine run over subject from start, under the installed budget when there is one;
    // answers as the engine does, the offsets left in this thread's match data.
    // With startBefore, a match starting from there on counts as none (a budgeted search stops
    // there).
    int run(const RegExCode &c, std::u32string_view subject, std::size_t start, uint32_t options,
            std::size_t startBefore = SIZE_MAX, bool tightReach = false);

    // What every search reads comes first, together.
    std::shared_ptr<const std::u32string> text_;
    std::u32string_view subject_; // the part of *text_ that is searched (all of it but for parts)
    int emptyMatchAt_ = -1; // end of the last match in subject_ when that match was empty
    unsigned codeOptions_ = 0;
    std::shared_ptr<const RegExCode> code_; // for pattern_ with codeOptions_
    const RegExCode *quickRun_ = nullptr; // what quick() answered for code_, once asked
    bool runsForm_ = false; // code_ was made from form_
    // pattern_ holds \G (a budgeted search must then keep starting where it was asked to);
    // found when the pattern is set, not at every search: combined patterns are long.
    bool keepsStart_ = false;

    std::u32string pattern_;
    std::u32string form_; // empty: none
    const std::u32string &source() const { return runsForm_ ? form_ : pattern_; }
    // The other forms of the pattern that a budgeted search runs, each made when first
    // needed; probeCalloutEnd_ is where the engine reports the probe forms' own callout.
    std::array<std::shared_ptr<const RegExCode>, 9> forms_;
    std::size_t probeCalloutEnd_ = 0;
    void forgetForms();
    std::u32string quickForm_; // empty: none
    std::shared_ptr<const RegExCode> quickCode_;
    // The code of the quick form when it can stand for c (the compiled code), else c.
    const RegExCode &quick(const RegExCode &c);
    const RegExCode *makeForm(std::size_t form); // null when it does not compile
    // Switches to the part of text (kept shared) that later searches continue in.
    void setSubject(const std::shared_ptr<const std::u32string> &text, std::u32string_view part);
    [[gnu::noinline]] void switchSubject(const std::shared_ptr<const std::u32string> &text, std::u32string_view part);
    // Pays cost under every installed budget for a match made without the engine, as
    // budgetedRun's first run would: false, paying nothing, where that run would not answer.
    [[gnu::noinline]] bool chargeMadeMatch(int offset, std::size_t partSize, int searchFrom, int start,
                                           std::int64_t cost);

};

} // namespace fw
