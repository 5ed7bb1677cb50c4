#include "editor/syntax/HighlightContext.h"

#include "editor/syntax/MatchGroups.h"
#include "editor/syntax/SyntaxFile.h"
#include "framework/CooperativeThread.h"
#include "framework/Exception.h"

#include <QChar>

#include <algorithm>
#include <limits>

using namespace syntaxMatching;

const std::u32string HighlightContext::WhitespaceName = U"fieldwhitespace";
const std::u32string HighlightContext::WhitespaceRegEx = U"([ ]|\\t|\\x0A|(?:\\x0D\\x0A?))";

HighlightContext::HighlightContext(bool caseSensitive, bool whitespaceContext)
{
    scanner_.Options.CaseSensitive = caseSensitive;
    scanner_.Options.DotMatchAll = true;
    if (whitespaceContext) {
        auto whitespace = std::make_shared<HighlightContext>(false, false);
        whitespace->EntryRegEx = WhitespaceRegEx;
        whitespace->Name = WhitespaceName;
        addSubContext(std::move(whitespace));
    }
}

void HighlightContext::setBackgroundColor(Color value)
{
    mBackgroundcolor = value;
    if (!subContexts_.empty() && equalIgnoringCase(subContexts_.front()->Name, WhitespaceName))
        subContexts_.front()->setBackgroundColor(value);
    mHasbackgroundcolor = value != 0;
}

void HighlightContext::setPlaceholderContextDef(std::shared_ptr<HighlightContext> context)
{
    if (mPlaceholderContextDef)
        return;
    mPlaceholderContextDef = context;
    addSubContext(context);
    for (const auto &nested : subContexts_)
        if (nested != context)
            nested->setPlaceholderContextDef(context);
}

void HighlightContext::addKeyword(std::u32string keyword)
{
    if (!keyword.empty())
        keywords_.push_back(std::move(keyword));
}

void HighlightContext::addRegEx(std::u32string expression)
{
    if (!expression.empty())
        regexes_.push_back(std::move(expression));
}

void HighlightContext::addSubContext(std::shared_ptr<HighlightContext> context)
{
    if (!context)
        return;
    subContexts_.push_back(context);
    const std::u32string expression = context->ContextRegEx();
    syntaxMatching::appendAlternative(searchPattern_, subExpressionIndex_, subExpressionCount_, expression);
    fixSubExpressionCount(expression);
    if (!searchForm_.empty())
        searchForm_ += U'|';
    searchForm_ += U'(' + context->searchFormRegEx(scanner_.Options.CaseSensitive) + U')';
    formsApart_ = formsApart_ && staysInItsGroup(expression);
    // Set once here: highlighting never changes this scanner's pattern.
    scanner_.setSearchPattern(searchPattern_, searchForm());
    nestedMissesBelow_ = 0;
    nestedRunsFrom_ = INT32_MAX;
    nestedEmptyMatch_ = false;
    leadsWithWhitespace_ = leadsWithWhitespace(searchPattern_, searchForm());
}

bool HighlightContext::leadsWithWhitespace(std::u32string_view pattern, std::u32string_view form)
{
    // appendAlternative wraps the whitespace expression, whose one group is its whole match.
    static const std::u32string lead = U'(' + WhitespaceRegEx + U')';
    const auto leads = [](std::u32string_view p) {
        return p.substr(0, lead.size()) == lead && (p.size() == lead.size() || p[lead.size()] == U'|');
    };
    return leads(pattern) && (form.empty() || leads(form));
}

namespace {

// The length of the whitespace alternative's match at start of text[offset, offset + length);
// 0 when none. The part is a text of its own: a CR at its end is one, whatever follows it.
int whitespaceLength(const std::u32string &text, int offset, int length, int start)
{
    if (start < 0 || start >= length)
        return 0;
    const char32_t *at = text.data() + offset + start;
    if (*at == U' ' || *at == U'\t' || *at == U'\n')
        return 1;
    if (*at == U'\r')
        return start + 1 < length && at[1] == U'\n' ? 2 : 1;
    return 0;
}

// The allowance of a budget that only tells whether a search was charged at all.
constexpr std::int64_t kProbeSteps = std::numeric_limits<std::int64_t>::max() / 4;

// trimmed(text).empty(), without making the copy: asked for every match of some contexts.
bool blank(std::u32string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return QChar::isSpace(c); });
}

} // namespace

int HighlightContext::passWhitespace(fw::RegEx &scanner, const std::shared_ptr<const std::u32string> &text,
                                     int offset, int length, int start)
{
    const int matched = text ? whitespaceLength(*text, offset, length, start) : 0;
    return matched > 0 && scanner.passMatchAtStart(text, offset, length, start, matched) ? matched : 0;
}

int HighlightContext::passWhitespaceAhead(fw::RegEx &scanner, const std::shared_ptr<const std::u32string> &text,
                                          int offset, int length, int start, int &at)
{
    at = text ? scanner.firstPossibleStart(text, offset, length, start) : -1;
    const int matched = at >= start ? whitespaceLength(*text, offset, length, at) : 0;
    return matched > 0 && scanner.passMatchAfter(text, offset, length, start, at, matched) ? matched : 0;
}

std::optional<fw::RegExMatch> HighlightContext::whitespaceMatch(fw::RegEx &scanner,
                                                                const std::shared_ptr<const std::u32string> &text,
                                                                int offset, int length, int start)
{
    const int matched = text ? whitespaceLength(*text, offset, length, start) : 0;
    if (matched == 0)
        return std::nullopt;
    // The alternative's group and the one inside it both hold the whole match.
    return scanner.matchAtStart(text, offset, length, start, matched, 2);
}

std::optional<fw::RegExMatch> HighlightContext::whitespaceMatchAhead(fw::RegEx &scanner,
                                                                     const std::shared_ptr<const std::u32string> &text,
                                                                     int offset, int length, int start)
{
    const int at = text ? scanner.firstPossibleStart(text, offset, length, start) : -1;
    const int matched = at >= start ? whitespaceLength(*text, offset, length, at) : 0;
    if (matched == 0)
        return std::nullopt;
    return scanner.matchAfter(text, offset, length, start, at, matched, 2);
}

bool HighlightContext::coversAsOnePiece() const
{
    return !isPlaceholder && searchPattern_.empty() && (EndRegEx.empty() || blank(StartRegEx));
}

bool HighlightContext::blankStart() const
{
    return blank(StartRegEx);
}

int HighlightContext::coverWhitespaceRun(const HighlightContext &whitespace, fw::RegEx &scanner,
                                         const std::shared_ptr<const std::u32string> &text, int offset, int length,
                                         int start, int textOffset, Segments &segments)
{
    if (!text || start < 0)
        return start;
    // Nothing is covered inside the run, so what the context would cover whole stays as it is.
    const bool wholeSingle = whitespace.coversWhole(1);
    const bool wholePair = whitespace.coversWhole(2);
    const char32_t *part = text->data() + offset;
    // Each character is classified once: its match length and the kind appendPiece gives it.
    while (start < length) {
        const char32_t c = part[start];
        int matched = 1;
        int type = TextSegment::TypeLineEnd;
        if (c == U' ')
            type = TextSegment::TypeSpace;
        else if (c == U'\t')
            type = TextSegment::TypeTab;
        else if (c == U'\r')
            matched = start + 1 < length && part[start + 1] == U'\n' ? 2 : 1;
        else if (c != U'\n')
            break;
        if (!(matched == 1 ? wholeSingle : wholePair)
            || !scanner.passMatchAtStart(text, offset, length, start, matched))
            break;
        segments.append(textOffset + start, matched, type, whitespace.HighlightColor, whitespace.mBackgroundcolor,
                        false, false, false);
        start += matched;
    }
    return start;
}

void HighlightContext::fixSubExpressionCount(const std::u32string &expression)
{
    subExpressionCount_ += countCaptureGroups(expression);
}

namespace {

std::u32string joined(const std::vector<std::u32string> &parts)
{
    std::u32string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += U'|';
        out += parts[i];
    }
    return out;
}

} // namespace

std::u32string HighlightContext::ContextRegEx() const
{
    if (!StartRegEx.empty())
        return StartRegEx;
    if (!EntryRegEx.empty())
        return EntryRegEx;
    if (!_contextRegEx.empty())
        return _contextRegEx;
    if (!keywords_.empty()) {
        _contextRegEx = U"\\b(" + joined(keywords_) + U")\\b";
        _keywordTree = syntaxMatching::wordTree(keywords_);
    } else if (!regexes_.empty())
        _contextRegEx = U"(" + joined(regexes_) + U")";
    else
        _contextRegEx = subContextRegEx();
    return _contextRegEx;
}

std::u32string HighlightContext::searchFormRegEx(bool caseSensitive) const
{
    std::u32string expression = ContextRegEx();
    // Only words matched with case: without it a word may match text of other lengths
    // (U+212A is a k), and which of two such words wins would depend on their order.
    if (caseSensitive && StartRegEx.empty() && EntryRegEx.empty() && !_keywordTree.empty())
        return U"\\b(" + _keywordTree + U")\\b";
    return expression;
}

std::u32string HighlightContext::subContextRegEx() const
{
    if (!_subContextRegEx.empty() || subContexts_.empty())
        return _subContextRegEx;
    std::vector<std::u32string> expressions;
    for (const auto &nested : subContexts_)
        expressions.push_back(nested->ContextRegEx());
    _subContextRegEx = U"(" + joined(expressions) + U")";
    return _subContextRegEx;
}

std::vector<std::shared_ptr<HighlightContext>> HighlightContext::Contexts() const
{
    std::vector<std::shared_ptr<HighlightContext>> out;
    for (const auto &nested : subContexts_)
        if (!equalIgnoringCase(nested->Name, WhitespaceName))
            out.push_back(nested);
    return out;
}

void HighlightContext::forgetTexts()
{
    scanner_.forgetText();
    endScanner_.forgetText();
    // The placeholder context is nested everywhere and nests nothing itself.
    for (const auto &nested : subContexts_)
        if (nested.get() != this)
            nested->forgetTexts();
}

void HighlightContext::ListKeywords(std::vector<std::u32string> &list) const
{
    list.insert(list.end(), keywords_.begin(), keywords_.end());
    for (const auto &nested : subContexts_)
        nested->ListKeywords(list);
}

void HighlightContext::appendPlaceholder(const HighlightContext &placeholderContext,
                                         const fw::RegExMatch &match, int textOffset,
                                         Segments &segments)
{
    if (match.SubExpressionLength(0) == 0)
        return; // an empty match covers nothing: no box of no width
    const int label = match.SubExpressionCount() - 1;
    auto placeholder = std::make_shared<TextPlaceholder>(
        textOffset + match.SubExpressionStart(0), match.SubExpressionLength(0),
        textOffset + match.SubExpressionStart(label), match.SubExpressionLength(label),
        placeholderContext.HighlightColor, placeholderContext.mBackgroundcolor,
        placeholderContext.Bold, placeholderContext.Italic, placeholderContext.Underline);
    segments.appendPlaceholder(std::move(placeholder));
}

void HighlightContext::Walk::payUpTo(int64_t oldSpent)
{
    budget->pay(oldSpent - paid);
    paid = oldSpent;
    if (budget->remaining() < fw::RegExBudget::steadyAbove())
        throw Refused();
}

void HighlightContext::Walk::maybeKeep(int64_t from, const Segments &segments,
                                       const std::shared_ptr<HighlightContext> &open)
{
    if (!resume || from - lastPoint < every)
        return;
    LineResumePoint point;
    point.from = int32_t(from);
    point.segments = segments.size();
    point.placeholders = int32_t(segments.placeholders().size());
    point.spent = spent();
    point.reach = budget->reach();
    point.open = open;
    point.levels = levels;
    resume->points.push_back(std::move(point));
    lastPoint = from;
}

bool HighlightContext::Walk::join(int64_t from, const Segments &segments, const std::shared_ptr<HighlightContext> &open)
{
    // The old walk past the point read nothing before where the texts agree, so it made
    // the same searches there as this walk would; its budget never came near the end, nor
    // would this one's.
    if (!before || !resume || start || from - before->lookBack < before->unchangedFrom)
        return false;
    const std::vector<LineResumePoint> &old = before->points;
    const int64_t shift = before->shift;
    const int64_t there = from - shift;
    while (beforeAt < old.size() && old[beforeAt].from < there)
        ++beforeAt;
    if (beforeAt >= old.size() || old[beforeAt].from != there)
        return false;
    const LineResumePoint &p = old[beforeAt];
    if (p.levels.size() != levels.size() || p.open != open || p.placeholders != before->placeholders
        || budget->remaining() - (before->spent - p.spent) < fw::RegExBudget::steadyAbove())
        return false;
    // An old line position, in the new text.
    const int64_t unchangedOld = int64_t(before->unchangedFrom) - shift;
    const auto moved = [&](int64_t position) { return position >= unchangedOld ? position + shift : position; };
    // The covers it stands in alike: the same contexts over the same text, ending alike.
    std::vector<int64_t> startsOld;
    std::vector<int64_t> startsNew;
    for (size_t i = 0, n = levels.size(); i < n; ++i) {
        const LineResumeLevel &o = p.levels[i];
        const LineResumeLevel &m = levels[i];
        const int64_t startOld = (i ? startsOld.back() : 0) + o.matchStart;
        const int64_t startNew = (i ? startsNew.back() : 0) + m.matchStart;
        if (o.context != m.context || o.group != m.group || o.found != m.found || o.endless != m.endless
            || int64_t(m.coveredEnd) != int64_t(o.coveredEnd) + shift
            || !(startOld < before->changedFrom ? startNew == startOld
                                                : startOld >= unchangedOld && startNew == startOld + shift))
            return false;
        startsOld.push_back(startOld);
        startsNew.push_back(startNew);
    }
    const int32_t segmentsMoved = segments.size() - p.segments;
    const int64_t paid = spent() - p.spent;
    const int64_t reach = budget->reach();
    const auto placeholders = int32_t(segments.placeholders().size());
    for (size_t i = beforeAt; i < old.size(); ++i) {
        const LineResumePoint &q = old[i];
        LineResumePoint point = q;
        point.from = int32_t(q.from + shift);
        point.segments += segmentsMoved;
        point.placeholders = placeholders;
        point.spent += paid;
        point.reach = std::max(q.reach + shift, reach);
        // Its covers: those it shares with the point joined at are this walk's; the others
        // start past it, their positions moved.
        int64_t startOld = 0;
        int64_t startNew = 0;
        bool shared = true;
        for (size_t j = 0; j < q.levels.size(); ++j) {
            const LineResumeLevel &o = q.levels[j];
            LineResumeLevel &l = point.levels[j];
            const int64_t parentOld = startOld;
            const int64_t parentNew = startNew;
            startOld += o.matchStart;
            shared = shared && j < p.levels.size() && o.segments == p.levels[j].segments
                && o.coveredEnd == p.levels[j].coveredEnd && o.context == p.levels[j].context;
            if (shared) {
                l = levels[j];
                startNew = startsNew[j];
            } else {
                l.searchFrom = int32_t(moved(parentOld + o.searchFrom) - parentNew);
                l.matchStart = int32_t(moved(startOld) - parentNew);
                startNew = parentNew + l.matchStart;
                l.coveredEnd = int32_t(o.coveredEnd + shift);
                l.segments += segmentsMoved;
                l.placeholders = placeholders;
                l.spentBefore += paid;
                l.spentAfter += paid;
            }
            // Where its own walk stands, unless the next cover is the one the point joined
            // at stands in too (then this walk's own).
            const bool nextShared = shared && j + 1 < q.levels.size() && j + 1 < p.levels.size()
                && q.levels[j + 1].segments == p.levels[j + 1].segments
                && q.levels[j + 1].coveredEnd == p.levels[j + 1].coveredEnd
                && q.levels[j + 1].context == p.levels[j + 1].context;
            if (!nextShared) {
                l.from = int32_t(moved(startOld + o.from) - startNew);
                l.last = int32_t(moved(startOld + o.last) - startNew);
                l.found = o.found;
            }
        }
        resume->points.push_back(std::move(point));
    }
    resume->joinedAt = int32_t(beforeAt);
    resume->spent = before->spent + paid;
    resume->lookBack = std::max(before->lookBack, budget->lookBack());
    return true;
}

bool HighlightContext::cover(const std::shared_ptr<const std::u32string> &text, int partStart,
                             int partLength, int textOffset, int matchStart, int matchLength,
                             fw::RegEx &scanner, Segments &segments, Walk *walk)
{
    bool open = false;
    const std::u32string_view part = std::u32string_view(*text).substr(size_t(partStart), size_t(partLength));
    // Taken up at a point that stands in this cover: its level (the caller made its search again).
    const LineResumeLevel *taken = walk && walk->start && walk->entered < walk->start->levels.size()
        ? &walk->start->levels[walk->entered++]
        : nullptr;

    if (!EndRegEx.empty() && !blank(StartRegEx)) {
        // The end is searched in the caller's text with the caller's options; a scanner of
        // our own keeps the caller's pattern (and its compiled code) untouched.
        endScanner_.Options = scanner.Options;
        if (endScanner_.SearchPattern() != EndRegEx)
            endScanner_.setSearchPattern(EndRegEx);
        if (const auto end = endScanner_.Search(text, partStart, partLength, matchStart + matchLength)) {
            const int endPosition = end->SubExpressionStart(0) + end->SubExpressionLength(0);
            matchLength = endPosition - matchStart;
            scanner.SearchStartPosition = endPosition;
        } else {
            matchLength = partLength - matchStart;
            scanner.SearchStartPosition = partLength;
            open = true;
        }
    }

    // The level this cover opens. The search that found its match and the end search may
    // look far ahead (a comment to the line's end): they are made again when a point inside
    // is taken up, so what they looked at is kept apart from the points inside.
    size_t level = 0;
    if (walk) {
        level = walk->levels.size();
        walk->levels.push_back(walk->next);
        walk->levels.back().spentAfter = walk->spent();
        walk->levels.back().coveredEnd = partStart + matchStart + matchLength;
        walk->levels.back().endless = open;
        if (taken)
            walk->remade.push_back({walk->levels.back().coveredEnd, open});
        walk->setAside.push_back(walk->budget->reach());
        walk->budget->setReach(walk->reachBeforeNext);
        if (taken) {
            walk->paid = taken->spentAfter;
            walk->remaking = -1;
        }
    }

    const int at = textOffset + matchStart; // line position of the covered text

    if (!searchPattern_.empty()) {
        // The covered text is searched as a text of its own, as the nested expressions
        // (anchors, look-arounds) expect; it stays a part of the shared text, uncopied.
        const int coveredStart = partStart + matchStart;
        const std::u32string_view covered = part.substr(size_t(matchStart), size_t(matchLength));
        int last = 0;
        bool found = false;
        int from = 0;
        // One nested match: the text before it, then what it covers.
        // The match is given for a placeholder only: white space matched without the engine
        // has none, and never is one.
        const auto coverNestedAt = [&](int start, int length, const fw::RegExMatch *match, int k, int searchFrom,
                                       bool gap) {
            if (gap && start - last > 0)
                appendTextSegment(segments, at + last, start - last);
            HighlightContext &nested = *subContexts_[size_t(k)];
            if (nested.isPlaceholder) {
                appendPlaceholder(nested, *match, at, segments);
            } else {
                if (walk) {
                    walk->levels[level].found = true;
                    LineResumeLevel &next = walk->next;
                    next.context = &nested;
                    next.searchFrom = searchFrom;
                    next.group = k;
                    next.matchStart = start;
                    next.matchLength = length;
                }
                // A piece it covers whole (a blank, mostly) needs no cover of its own.
                if (walk || !nested.coverAsWhole(segments, at + start, covered.substr(size_t(start), size_t(length))))
                    nested.cover(text, coveredStart, matchLength, at, start, length, scanner_, segments,
                                 walk); // a nested context never stays open
            }
            // After an empty match the engine moves on by itself, so the loop ends.
            last = scanner_.SearchStartPosition;
            if (walk) {
                LineResumeLevel &mine = walk->levels[level];
                mine.from = mine.last = last;
                mine.found = true;
                if (length > 0) {
                    if (walk->join(int64_t(at) + last, segments, nullptr))
                        throw Joined();
                    walk->maybeKeep(int64_t(at) + last, segments, nullptr);
                }
            }
        };
        const auto coverNested = [&](const fw::RegExMatch &match, int k, int searchFrom, bool gap) {
            coverNestedAt(match.SubExpressionStart(0), match.SubExpressionLength(0), &match, k, searchFrom, gap);
        };
        if (taken) {
            // What it covers may end elsewhere now; that end matters only to a search that
            // looked as far.
            const int64_t coveredEnd = int64_t(coveredStart) + matchLength;
            if (coveredEnd != taken->coveredEnd
                && walk->start->reach >= std::min<int64_t>(coveredEnd, taken->coveredEnd))
                throw Refused();
            scanner_.forgetText();
            from = last = taken->last;
            found = taken->found;
            if (walk->entered < walk->start->levels.size()) {
                // The point stands deeper: the search that found the match it stands in is
                // made again, and must find the same.
                const LineResumeLevel &inner = walk->start->levels[walk->entered];
                walk->payUpTo(inner.spentBefore);
                walk->beforeSearch(segments);
                walk->next.segments = inner.segments;
                walk->next.placeholders = inner.placeholders;
                walk->remaking = int32_t(level) + 1;
                const std::optional<fw::RegExMatch> match =
                    scanner_.Search(text, coveredStart, matchLength, inner.searchFrom);
                nestedEmptyMatch_ = nestedEmptyMatch_ || (match && match->SubExpressionLength(0) == 0);
                const int group = match ? groupEqualToMatch(*match, covered) : -1;
                const int k = group <= 0 ? group : positionOfGroup(subExpressionIndex_, group);
                if (!match || k != inner.group || match->SubExpressionStart(0) != inner.matchStart
                    || subContexts_[size_t(k)].get() != inner.context || !matchWithin(*match, covered.size()))
                    throw Refused();
                found = true;
                coverNested(*match, k, inner.searchFrom, false);
            } else {
                // The point stands here: the walk goes on as it went on from it.
                walk->payUpTo(walk->start->spent);
                walk->start = nullptr;
            }
            from = scanner_.SearchStartPosition = last;
        }
        const bool whitespaceRuns = !walk && leadsWithWhitespace_ && !subContexts_.empty() && subContexts_[0]->coversWhole(1);
        // White space the search would find is covered without making a match; a whitespace
        // context that became the placeholder one is left to the search, which finds the same.
        const bool whitespaceFirst = leadsWithWhitespace_ && !subContexts_.empty() && !subContexts_[0]->isPlaceholder;
        // Each match is made in place: a match is a few hundred bytes, not worth copying.
        for (;; from = scanner_.SearchStartPosition) {
            if (walk)
                walk->beforeSearch(segments);
            if (whitespaceFirst) {
                int start = from;
                int matched = 0;
                // Only a blank here can be matched here; runs of them are covered at once.
                if (blankAt(*text, coveredStart, matchLength, from)) {
                    if (whitespaceRuns) {
                        const int past = coverWhitespaceRun(*subContexts_[0], scanner_, text, coveredStart,
                                                            matchLength, from, at, segments);
                        if (past != from) {
                            found = true;
                            last = past;
                            continue;
                        }
                    }
                    matched = passWhitespace(scanner_, text, coveredStart, matchLength, from);
                }
                if (!matched && !walk)
                    matched = passWhitespaceAhead(scanner_, text, coveredStart, matchLength, from, start);
                if (matched) {
                    found = true;
                    coverNestedAt(start, matched, nullptr, 0, from, true);
                    continue; // the blanks after it, from the top
                }
            }
            // A whole text shorter than any nested match (learnt below): the search would find
            // nothing without running the engine, and leave the scanner as it is but for the
            // text, which every later search sets anew. One that found an empty match before
            // remembers it in that text, so then the search is made.
            const bool whole = !walk && from == 0;
            if (whole && matchLength < nestedMissesBelow_ && !nestedEmptyMatch_)
                break;
            // A search that ran the engine is charged: one that is not, found nothing by the
            // length alone, and so would any shorter text.
            const bool probing = whole && matchLength < nestedRunsFrom_;
            std::optional<fw::RegExBudget> probe;
            if (probing)
                probe.emplace(kProbeSteps);
            const std::optional<fw::RegExMatch> match = scanner_.Search(text, coveredStart, matchLength, from);
            if (probing) {
                if (probe->remaining() != kProbeSteps)
                    nestedRunsFrom_ = matchLength;
                else if (!match)
                    nestedMissesBelow_ = std::max(nestedMissesBelow_, matchLength + 1);
                probe.reset();
            }
            nestedEmptyMatch_ = nestedEmptyMatch_ || (match && match->SubExpressionLength(0) == 0);
            if (!match)
                break;
            const int group = groupEqualToMatch(*match, covered);
            const int k = group == 0 ? 0 : positionOfGroup(subExpressionIndex_, group);
            if (k < 0 || !matchWithin(*match, covered.size()))
                break; // a miscounted group or a match outside the text: the rest becomes one segment
            found = true;
            coverNested(*match, k, from, true);
            // The white space after it goes by without a search for each character (at the top).
        }
        // Nothing nested inside: the covered text is one piece, and white space keeps its kind
        // (a whitespace context that was given the placeholder context lands here).
        if (!found)
            appendPiece(segments, at, covered);
        else if (matchLength - last > 0)
            appendTextSegment(segments, at + last, matchLength - last);
    } else {
        appendPiece(segments, at, part.substr(size_t(matchStart), size_t(matchLength)));
    }
    if (walk) {
        // Leaving the level: the points after it rest on its searches too.
        walk->budget->setReach(std::max(walk->budget->reach(), walk->setAside.back()));
        walk->setAside.pop_back();
        walk->levels.pop_back();
    }
    return open;
}

void HighlightContext::LoadFromXmlNode(const fw::XmlNode &node, int depth)
{
    using namespace syntaxFile;
    if (depth > MaxNesting)
        throw fw::UnsupportedFormatException(
            QStringLiteral("Highlight contexts are nested more than %1 levels deep.").arg(MaxNesting));
    Name = node.attribute(QStringLiteral("name")).toStdU32String();
    HighlightColor = readColor(node.attribute(QStringLiteral("highlightColor")));
    const QString background = node.attribute(QStringLiteral("backgroundColor"));
    if (!background.isEmpty())
        setBackgroundColor(readColor(background));
    readStyles(node, Bold, Italic, Underline);

    for (const fw::XmlNode &child : node.children) {
        if (isElementNamed(child, QStringLiteral("startRegEx"))) {
            StartRegEx = elementText(child);
        } else if (isElementNamed(child, QStringLiteral("endRegEx"))) {
            EndRegEx = elementText(child);
        } else if (isElementNamed(child, QStringLiteral("entryRegEx"))) {
            EntryRegEx = elementText(child);
        } else if (isElementNamed(child, QStringLiteral("keywords"))) {
            for (const fw::XmlNode &item : child.children) {
                if (!isSkippedItem(item))
                    addKeyword(elementText(item));
                fw::Yield();
            }
        } else if (isElementNamed(child, QStringLiteral("regExes"))) {
            for (const fw::XmlNode &item : child.children) {
                if (!isSkippedItem(item))
                    addRegEx(elementText(item));
                fw::Yield();
            }
        } else if (isElementNamed(child, QStringLiteral("highlightContext"))) {
            auto nested = std::make_shared<HighlightContext>(scanner_.Options.CaseSensitive, true);
            nested->LoadFromXmlNode(child, depth + 1);
            addSubContext(std::move(nested));
            // At once: each context added makes the combined expression anew, so a file of
            // thousands of them would take long before it is refused.
            checkSize(false);
        }
        fw::Yield();
    }
    checkSize(false);
}

void HighlightContext::checkSize(bool nested) const
{
    const auto where = [this](const char *what) {
        return QString::fromLatin1(what).arg(QString::fromStdU32String(Name));
    };
    syntaxFile::checkExpressionSize(where("the contexts nested in \"%1\""), subExpressionCount_,
                                    std::max(searchPattern_.size(), searchForm_.size()));
    if (!EndRegEx.empty())
        syntaxFile::checkExpressionSize(where("the end expression of \"%1\""),
                                        syntaxMatching::countCaptureGroups(EndRegEx), EndRegEx.size());
    if (nested)
        for (const auto &context : subContexts_)
            context->checkSize(true);
}

void HighlightContext::appendToXMLNode(fw::XmlNode &parent, int level) const
{
    using namespace syntaxFile;
    fw::XmlNode element = fw::XmlNode::element(QStringLiteral("highlightContext"));
    element.setAttribute(QStringLiteral("name"), QString::fromStdU32String(Name));
    element.setAttribute(QStringLiteral("highlightColor"), colorText(HighlightColor));
    if (mHasbackgroundcolor)
        element.setAttribute(QStringLiteral("backgroundColor"), colorText(mBackgroundcolor));
    writeStyles(element, Bold, Italic, Underline);

    if (!StartRegEx.empty())
        IndentNode(element, textElement(QStringLiteral("startRegEx"), StartRegEx), level + 1, false);
    if (!EndRegEx.empty())
        IndentNode(element, textElement(QStringLiteral("endRegEx"), EndRegEx), level + 1, false);
    if (!EntryRegEx.empty())
        IndentNode(element, textElement(QStringLiteral("entryRegEx"), EntryRegEx), level + 1, false);

    auto appendList = [&](const QString &name, const std::vector<std::u32string> &items) {
        if (items.empty())
            return;
        fw::XmlNode list = fw::XmlNode::element(name);
        for (const std::u32string &item : items) {
            IndentNode(list, textElement(QStringLiteral("string"), item), level + 2, false);
            fw::Yield();
        }
        IndentNode(element, std::move(list), level + 1, true);
    };
    appendList(QStringLiteral("keywords"), keywords_);
    appendList(QStringLiteral("regExes"), regexes_);

    for (const auto &nested : subContexts_) {
        if (nested->isPlaceholder || equalIgnoringCase(nested->Name, WhitespaceName))
            continue;
        nested->appendToXMLNode(element, level + 1);
        fw::Yield();
    }
    IndentNode(parent, std::move(element), level, true);
}
