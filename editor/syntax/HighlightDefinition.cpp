#include "editor/syntax/HighlightDefinition.h"

#include "editor/syntax/MatchGroups.h"
#include "editor/syntax/SyntaxFile.h"
#include "framework/Convert.h"
#include "framework/CooperativeThread.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"
#include "framework/SaveFile.h"
#include "framework/XmlNodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace syntaxMatching;

HighlightDefinition::HighlightDefinition()
{
    scanner_.Options.DotMatchAll = true;
    auto whitespace = std::make_shared<HighlightContext>(false, false);
    whitespace->EntryRegEx = HighlightContext::WhitespaceRegEx;
    whitespace->Name = HighlightContext::WhitespaceName;
    addContext(std::move(whitespace));
}

void HighlightDefinition::setCaseSensitive(bool value)
{
    _caseSensitive = value;
    scanner_.Options.CaseSensitive = value;
    scanner_.setSearchPattern(searchPattern_, searchForm());
    scanner_.setQuickForm(quickForm());
    leadsWithWhitespace_ = HighlightContext::leadsWithWhitespace(searchPattern_, searchForm());
}

void HighlightDefinition::addContext(std::shared_ptr<HighlightContext> context)
{
    if (!context)
        return;
    subContexts_.push_back(context);
    if (context != mPlaceholderContextDef)
        context->setPlaceholderContextDef(mPlaceholderContextDef);
    const std::u32string expression = context->ContextRegEx();
    syntaxMatching::appendAlternative(searchPattern_, subExpressionIndex_, subExpressionCount_, expression);
    fixSubExpressionCount(expression);
    if (!caseSensitiveForm_.empty())
        caseSensitiveForm_ += U'|';
    {
        const std::u32string form = context->searchFormRegEx(true);
        caseSensitiveForm_ += U'(' + form + U')';
        if (!quickForm_.empty())
            quickForm_ += U'|';
        // The first alternative, white space, fails at once anyway.
        if (subContexts_.size() > 1)
            quickForm_ += fw::RegEx::firstCharacterGuard(form, {true, true});
        quickForm_ += U'(' + form + U')';
        const auto afterWord = startsAfterWordCharacter(form, {true, true});
        if (afterWord && afterWordStarts_)
            *afterWordStarts_ |= *afterWord;
        else
            afterWordStarts_.reset();
    }
    formsApart_ = formsApart_ && staysInItsGroup(expression);
    scanner_.setSearchPattern(searchPattern_, searchForm());
    scanner_.setQuickForm(quickForm());
    leadsWithWhitespace_ = HighlightContext::leadsWithWhitespace(searchPattern_, searchForm());
}

std::u32string HighlightDefinition::quickForm() const
{
    if (!_caseSensitive || !formsApart_)
        return {};
    const std::u32string guard = afterWordStarts_ ? fw::RegEx::afterWordGuard(*afterWordStarts_) : std::u32string();
    return guard.empty() ? quickForm_ : guard + U"(?:" + quickForm_ + U')';
}

void HighlightDefinition::addSymbol(std::shared_ptr<SymbolsDefinition> kind)
{
    if (!kind)
        return;
    Symbols_.push_back(kind);
    syntaxMatching::appendAlternative(symbolPattern_, symbolIndex_, symbolCount_, kind->EntryRegex);
    symbolExpressions_.push_back(kind->EntryRegex);
    fixSymbolCount(kind->EntryRegex);
    symbolScanner_.reset();
    idleSymbolScanners_.clear();
    symbolWords_ = SymbolWords();
    ++symbolKindsAdded_;
}

void HighlightDefinition::fixSubExpressionCount(const std::u32string &expression)
{
    subExpressionCount_ += countCaptureGroups(expression);
}

void HighlightDefinition::fixSymbolCount(const std::u32string &expression)
{
    symbolCount_ += countCaptureGroups(expression);
}

void HighlightDefinition::appendTextSegment(Segments &segments, int offset, int length) const
{
    segments.append(offset, length, TextSegment::TypeText, DefaultColor, 0, false, false, false);
}

std::shared_ptr<HighlightContext>
HighlightDefinition::Highlight(const std::u32string &text, Segments &segments,
                               std::shared_ptr<HighlightContext> open)
{
    return Highlight(std::make_shared<const std::u32string>(text), segments, std::move(open));
}

std::int64_t HighlightDefinition::lineBudget(std::size_t characters)
{
    // Generous for any line that is read as code: at 16 steps per position searched, a line
    // may be searched over some 250,000 positions plus twice its length (the bundled
    // definitions take 16 to 34 steps per character, up to 90 on short lines deep inside
    // nested contexts). The fixed part also pays for a position that backtracks some tens of
    // thousands of steps, or one whose steps run over a few million characters. A runaway
    // pattern, or one that runs over the same characters again and again, spends it all in
    // some tens of milliseconds on a line of 400,000 characters.
    return 4'000'000 + 32 * std::int64_t(characters);
}

void HighlightDefinition::reportBudgetSpent() const
{
    reportProblem(QStringLiteral("takes too much work to highlight some lines: the rest of each such line is "
                                 "shown without colours."));
}

void HighlightDefinition::reportProblem(const QString &what) const
{
    if (problemReported_)
        return;
    problemReported_ = true;
    fw::MessageDialog message;
    message.message = QStringLiteral("The syntax definition \"%1\"").arg(QString::fromStdU32String(Name));
    if (!sourceFile.isEmpty())
        message.message += QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(sourceFile));
    message.message += QLatin1Char(' ') + what;
    // On the main loop: never in the middle of an edit or of a line's highlighting.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [message] { fw::dialogs().showMessage(message); }, Qt::QueuedConnection);
    else
        qWarning("%s", qPrintable(message.message));
}

void HighlightDefinition::appendPlainSplit(Segments &segments, std::u32string_view text, int from) const
{
    const int size = int(text.size());
    int run = from; // start of the text run before the next white space
    for (int i = from; i < size; ++i) {
        const char32_t c = text[size_t(i)];
        int type;
        int length = 1;
        if (c == U' ')
            type = TextSegment::TypeSpace;
        else if (c == U'\t')
            type = TextSegment::TypeTab;
        else if (c == U'\n' || c == U'\r') {
            type = TextSegment::TypeLineEnd;
            if (c == U'\r' && i + 1 < size && text[size_t(i) + 1] == U'\n')
                length = 2;
        } else
            continue;
        if (i > run)
            appendTextSegment(segments, run, i - run);
        segments.append(i, length, type, 0, 0, false, false, false);
        i += length - 1;
        run = i + 1;
    }
    if (size > run)
        appendTextSegment(segments, run, size - run);
}

std::shared_ptr<HighlightContext>
HighlightDefinition::Highlight(const std::shared_ptr<const std::u32string> &text,
                               Segments &segments,
                               std::shared_ptr<HighlightContext> open)
{
    return highlightWithBudget(text, segments, std::move(open), nullptr, -1, 0);
}

std::shared_ptr<HighlightContext>
HighlightDefinition::HighlightResuming(const std::shared_ptr<const std::u32string> &text, Segments &segments,
                                       std::shared_ptr<HighlightContext> open, LineResume &resume, int32_t at,
                                       int32_t every)
{
    return highlightWithBudget(text, segments, std::move(open), &resume, at, std::max(every, 1));
}

void HighlightDefinition::forgetTexts()
{
    scanner_.forgetText();
    for (const auto &context : subContexts_)
        context->forgetTexts();
}

int32_t HighlightDefinition::resumableAt(const LineResume &resume, int32_t changedFrom, size_t size) const
{
    for (auto i = std::ptrdiff_t(resume.points.size()) - 1; i >= 0; --i) {
        const LineResumePoint &p = resume.points[size_t(i)];
        if (p.reach <= changedFrom && size_t(p.from) < size)
            return int32_t(i);
    }
    return -1;
}

std::shared_ptr<HighlightContext>
HighlightDefinition::highlightWithBudget(const std::shared_ptr<const std::u32string> &text, Segments &segments,
                                         std::shared_ptr<HighlightContext> open, LineResume *resume, int32_t at,
                                         int32_t every)
{
    // The caller's text itself, not a copy of its pointer; a missing one is a new empty text.
    std::shared_ptr<const std::u32string> made;
    if (!text)
        made = std::make_shared<const std::u32string>();
    const std::shared_ptr<const std::u32string> &shared = text ? text : made;
    if (resume && at >= 0 && size_t(at) < resume->points.size()) {
        // The point is copied: the walk adds points after it as it goes.
        const LineResumePoint start = resume->points[size_t(at)];
        resume->points.resize(size_t(at) + 1);
        resume->resumedFrom = start.from;
        try {
            return walkLine(shared, segments, open, &start, resume, every);
        } catch (const HighlightContext::Refused &) {
        }
        segments.clear();
    }
    if (resume) {
        resume->points.clear();
        resume->resumedFrom = -1;
    }
    return walkLine(shared, segments, std::move(open), nullptr, resume, every);
}

std::shared_ptr<HighlightContext>
HighlightDefinition::walkLine(const std::shared_ptr<const std::u32string> &shared, Segments &segments,
                              std::shared_ptr<HighlightContext> open, const LineResumePoint *start,
                              LineResume *resume, int32_t every)
{
    // The segments of this line made before the walk, taken up or not.
    const int32_t first = segments.size() - (start ? start->segments : 0);
    const std::int64_t allowance = lineBudget(shared->size());
    // Every search of the line is paid from one budget; the line never yields meanwhile. Taken
    // up, it pays for what a walk from the start spent before the point as it goes.
    fw::RegExBudget budget(allowance);
    // The walk's bookkeeping only where points are kept or taken up: most lines need none.
    std::optional<HighlightContext::Walk> kept;
    HighlightContext::Walk *walk = nullptr;
    if (resume || start) {
        walk = &kept.emplace();
        walk->budget = &budget;
        walk->allowance = allowance;
        walk->resume = resume;
        walk->every = std::max(every, 1);
        walk->start = start;
        walk->lastPoint = start ? start->from : 0;
    }
    // The searches before the point looked as far as it says.
    if (start)
        budget.setReach(start->reach);
    if (resume) {
        resume->joinedAt = -1;
        // Joined only when the old walk ended well within its own allowance.
        const LineResumeBefore *before = resume->before;
        const std::int64_t oldSize = before ? std::int64_t(shared->size()) - before->shift : -1;
        if (before && before->spent >= 0 && oldSize >= 0
            && lineBudget(size_t(oldSize)) - before->spent >= fw::RegExBudget::steadyAbove())
            walk->before = before;
    }
    // What the searches before a point it was taken up at looked back, as far as known.
    const std::int64_t lookedBack = start && resume ? resume->lookBack : 0;
    // The points kept before the one taken up that stand in the covers it stood in: those
    // covers end as made again now, for a later walk to compare with.
    const auto coversRemade = [&] {
        if (!start || !resume)
            return;
        for (LineResumePoint &q : resume->points) {
            if (q.from > start->from)
                break;
            for (size_t j = 0; j < walk->remade.size() && j < q.levels.size() && j < start->levels.size(); ++j) {
                LineResumeLevel &l = q.levels[j];
                const LineResumeLevel &s = start->levels[j];
                if (l.segments != s.segments || l.context != s.context || l.matchStart != s.matchStart)
                    break;
                l.coveredEnd = walk->remade[j].first;
                l.endless = walk->remade[j].second;
            }
        }
    };
    try {
        std::shared_ptr<HighlightContext> end =
            highlightLine(shared, segments, std::move(open), walk);
        coversRemade();
        if (resume && resume->joinedAt < 0) {
            resume->spent = walk->spent();
            resume->lookBack = std::max(lookedBack, budget.lookBack());
        }
        return end;
    } catch (const HighlightContext::Joined &) {
        coversRemade();
        return resume->before->end;
    } catch (const fw::RegExBudgetException &) {
    } catch (const fw::RegExLimitException &) {
        // The engine's own limit at one position: the same runaway, met before the budget is.
    }
    if (resume) {
        resume->joinedAt = -1;
        resume->spent = -1;
    }
    // A search made again while taking up ran out: the walk from the start had the segments
    // made before it.
    if (walk && walk->remaking >= 0)
        segments.truncate(walk->next.segments, walk->next.placeholders);
    // What was done stays: the segments cover the line from its start without gaps.
    const int done = segments.size() > first ? segments.EndOffset(segments.size() - 1) : 0;
    appendPlainSplit(segments, *shared, done);
    reportBudgetSpent();
    return nullptr;
}

std::shared_ptr<HighlightContext>
HighlightDefinition::highlightLine(const std::shared_ptr<const std::u32string> &text, Segments &segments,
                                   std::shared_ptr<HighlightContext> open, HighlightContext::Walk *walk)
{
    std::shared_ptr<HighlightContext> result;
    int last = 0;
    // What context covers from the match on (the open context from the line's start, without
    // a match); gap: the text before the match is still to be added.
    // The match is given for a placeholder only: white space covered without the engine has
    // none, and never is one.
    const auto coverAt = [&](const std::shared_ptr<HighlightContext> &covering, int start, int length,
                             const fw::RegExMatch *match, bool gap) {
        HighlightContext &context = *covering;
        if (gap && start - last > 0)
            appendTextSegment(segments, last, start - last);
        if (context.isPlaceholder) {
            if (match) // never handed in as an open context, but a caller might
                HighlightContext::appendPlaceholder(context, *match, 0, segments);
        } else if (!walk && context.coverAsWhole(segments, start, std::u32string_view(*text).substr(size_t(start),
                                                                                                  size_t(length)))) {
            // a piece it covers whole (a blank, mostly): no cover of its own
        } else if (context.highlight(text, 0, start, length, scanner_, segments, walk)) {
            result = covering;
        }
        last = scanner_.SearchStartPosition;
    };
    const auto cover = [&](const std::shared_ptr<HighlightContext> &covering, const fw::RegExMatch *match, bool gap) {
        coverAt(covering, match ? match->SubExpressionStart(0) : 0, match ? match->SubExpressionLength(0) : 0, match,
                gap);
    };
    // The level a cover of a match found by a search from searchFrom opens.
    const auto nextLevel = [&](HighlightContext *context, int searchFrom, int k, const fw::RegExMatch *match) {
        LineResumeLevel &next = walk->next;
        next.context = context;
        next.searchFrom = searchFrom;
        next.group = k;
        next.matchStart = match ? match->SubExpressionStart(0) : 0;
        next.matchLength = match ? match->SubExpressionLength(0) : 0;
    };
    // The context of match, as the scanner's groups tell; -1 for a miscounted group or a match
    // reported outside the text (\K in a damaged pattern).
    const auto contextOf = [&](const fw::RegExMatch &match) {
        const int group = groupEqualToMatch(match, *text);
        const int k = group == 0 ? 0 : positionOfGroup(subExpressionIndex_, group);
        return k < 0 || !matchWithin(match, text->size()) ? -1 : k;
    };

    int from = 0;
    const LineResumePoint *start = walk ? walk->start : nullptr;
    if (start) {
        scanner_.forgetText();
        if (start->levels.empty()) {
            // Between two matches, after one that was not empty: the scanner remembers no
            // empty match.
            walk->payUpTo(start->spent);
            walk->start = nullptr;
            from = last = start->from;
            result = start->open;
        } else {
            // Inside the cover of a match (or of the open context): made again from its search.
            const LineResumeLevel &outer = start->levels.front();
            walk->payUpTo(outer.spentBefore);
            walk->beforeSearch(segments);
            walk->next.segments = outer.segments;
            walk->next.placeholders = outer.placeholders;
            walk->remaking = 0;
            if (!outer.context) {
                if (!open)
                    throw HighlightContext::Refused();
                nextLevel(nullptr, 0, -1, nullptr);
                scanner_.SearchStartPosition = 0;
                cover(open, nullptr, false);
            } else {
                const std::optional<fw::RegExMatch> match = scanner_.Search(text, outer.searchFrom);
                const int k = match ? contextOf(*match) : -1;
                if (k < 0 || k != outer.group || match->SubExpressionStart(0) != outer.matchStart
                    || subContexts_[size_t(k)].get() != outer.context)
                    throw HighlightContext::Refused();
                nextLevel(outer.context, outer.searchFrom, k, &*match);
                last = outer.matchStart;
                cover(subContexts_[size_t(k)], &*match, false);
                if (match->SubExpressionLength(0) > 0)
                    walk->maybeKeep(scanner_.SearchStartPosition, segments, result);
            }
            from = scanner_.SearchStartPosition;
        }
    } else if (open) {
        if (walk) {
            walk->beforeSearch(segments);
            nextLevel(nullptr, 0, -1, nullptr);
        }
        scanner_.SearchStartPosition = 0; // the open context moves it past what it covers
        cover(open, nullptr, true);
        from = scanner_.SearchStartPosition;
    }
    const bool whitespaceRuns = !walk && leadsWithWhitespace_ && !subContexts_.empty() && subContexts_[0]->coversWhole(1);
    // Each match is made in place: a match is a few hundred bytes, not worth copying around.
    // White space the search would find is covered without making a match (a whitespace
    // context that became the placeholder one is left to the search, which finds the same).
    const bool whitespaceFirst = leadsWithWhitespace_ && !subContexts_.empty() && !subContexts_[0]->isPlaceholder;
    for (;;) {
        if (walk)
            walk->beforeSearch(segments);
        // Only a blank here can be matched here; runs of them are covered at once.
        if (whitespaceFirst && !walk && HighlightContext::blankAt(*text, 0, int(text->size()), from)) {
            if (whitespaceRuns) {
                const int past = HighlightContext::coverWhitespaceRun(*subContexts_[0], scanner_, text, 0,
                                                                      int(text->size()), from, 0, segments);
                if (past != from) {
                    from = last = past;
                    continue;
                }
            }
            const int matched = HighlightContext::passWhitespace(scanner_, text, 0, int(text->size()), from);
            if (matched) {
                coverAt(subContexts_[0], from, matched, nullptr, true);
                from = scanner_.SearchStartPosition;
                continue; // the blanks after it, from the top
            }
        }
        // Restarted in the same text object: the engine keeps its empty-match state and
        // moves past an empty match, so the loop ends.
        // Made where it is kept: a match is a few hundred bytes.
        const bool whitespaceAsked = leadsWithWhitespace_ && walk;
        std::optional<fw::RegExMatch> match = whitespaceAsked
            ? HighlightContext::whitespaceMatch(scanner_, text, 0, int(text->size()), from)
            : scanner_.Search(text, from);
        int k = 0;
        if (!whitespaceAsked || !match) {
            if (whitespaceAsked)
                match = scanner_.Search(text, from);
            if (!match)
                break;
            k = contextOf(*match);
            if (k < 0)
                break; // the rest becomes one segment
        }
        if (walk)
            nextLevel(subContexts_[size_t(k)].get(), from, k, &*match);
        cover(subContexts_[size_t(k)], &*match, true);
        from = scanner_.SearchStartPosition;
        if (walk && match->SubExpressionLength(0) > 0) {
            if (walk->join(from, segments, result))
                throw HighlightContext::Joined();
            walk->maybeKeep(from, segments, result);
        }
        // The white space after it goes by without a search for each character (at the top).
    }

    if (int(text->size()) - last > 0)
        appendTextSegment(segments, last, int(text->size()) - last);
    return result;
}

namespace {

// Whether text holds a and whether it holds b, in one pass: the block questions ask it of
// every line. Four characters a step, the last step overlapping the one before, so a short
// line takes no character-by-character loop.
std::pair<bool, bool> holdsEach(std::u32string_view text, char32_t a, char32_t b)
{
    const char32_t *p = text.data();
    const size_t n = text.size();
#ifdef __SSE2__
    if (n >= 4) {
        const __m128i wantedA = _mm_set1_epi32(int(a));
        const __m128i wantedB = _mm_set1_epi32(int(b));
        __m128i foundA = _mm_setzero_si128();
        __m128i foundB = _mm_setzero_si128();
        const auto look = [&](size_t i) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            foundA = _mm_or_si128(foundA, _mm_cmpeq_epi32(x, wantedA));
            foundB = _mm_or_si128(foundB, _mm_cmpeq_epi32(x, wantedB));
        };
        size_t i = 0;
        while (i + 16 <= n) {
            look(i);
            look(i + 4);
            look(i + 8);
            look(i + 12);
            i += 16;
            // A long line that holds both need not be read to its end.
            if ((i & 63) == 0 && _mm_movemask_epi8(foundA) && _mm_movemask_epi8(foundB))
                return {true, true};
        }
        for (; i + 4 <= n; i += 4)
            look(i);
        if (i < n)
            look(n - 4);
        return {_mm_movemask_epi8(foundA) != 0, _mm_movemask_epi8(foundB) != 0};
    }
#endif
    bool hasA = false;
    bool hasB = false;
    for (size_t i = 0; i < n; ++i) {
        hasA |= p[i] == a;
        hasB |= p[i] == b;
    }
    return {hasA, hasB};
}

bool holds(std::u32string_view text, char32_t c)
{
    return holdsEach(text, c, c).first;
}

int toInt32(const fw::Variant &value)
{
    if (value.type() == fw::Variant::Type::Double) {
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        return int(std::clamp(std::round(d), double(INT_MIN), double(INT_MAX)));
    }
    return int(std::clamp<std::int64_t>(value.toInteger(), INT_MIN, INT_MAX));
}

} // namespace

HighlightDefinition::MarkerExpression &HighlightDefinition::resolve(const fw::Dictionary &markers,
                                                                    MarkerExpression &cache)
{
    cache.resolved = false;
    cache.present = markers.count() > 0;
    if (cache.present) {
        const fw::Variant &key = markers.key(0);
        const QString wanted = key.toString();
        // The same marker keeps its compiled expression.
        if (!cache.made || wanted != cache.marker) {
            cache.made = false;
            cache.expression = fw::RegEx();
            std::u32string pattern = wanted.toStdU32String();
            cache.required = requiredCharacter(pattern);
            cache.compiled = false;
            cache.expression.setSearchPattern(std::move(pattern));
            cache.marker = wanted;
            cache.made = true;
        }
        cache.indent = toInt32(markers.value(key));
    }
    cache.revision = markers.revision();
    cache.resolved = true;
    return cache;
}

// The first marker of markers matches the line: that marker, else nullptr.
const HighlightDefinition::MarkerExpression *HighlightDefinition::firstMarkerMatch(const fw::Dictionary &markers,
                                                                                   MarkerExpression &cache,
                                                                                   std::u32string_view lineText) const
{
    MarkerExpression &marker = resolved(markers, cache);
    return answer(marker, lineText, marker.present && marker.required && holds(lineText, marker.required));
}

// The expression keeps the engine's defaults: case ignored, a dot stops at line ends.
const HighlightDefinition::MarkerExpression *HighlightDefinition::answer(MarkerExpression &marker,
                                                                         std::u32string_view lineText,
                                                                         bool holdsRequired) const
{
    if (!marker.present)
        return nullptr;
    // Most lines lack a character the marker needs (a brace): they are not searched. The
    // expression is compiled first, so one the engine rejects still raises.
    if (marker.required) {
        if (!marker.compiled) {
            marker.expression.matches(std::u32string_view());
            marker.compiled = true;
        }
        if (!holdsRequired)
            return nullptr;
    }
    // A long line is asked at its start first: a marker anchored there looks no further.
    if (lineText.size() > 2 * kMarkerStart) {
        bool told = false;
        const bool matched = markerMatch(marker, lineText.substr(0, kMarkerStart), &told);
        if (told)
            return matched ? &marker : nullptr;
    }
    return markerMatch(marker, lineText, nullptr) ? &marker : nullptr;
}

bool HighlightDefinition::markerMatch(MarkerExpression &marker, std::u32string_view lineText, bool *told) const
{
    if (told)
        *told = false;
    fw::RegExBudget budget(lineBudget(lineText.size()));
    try {
        const bool matched = marker.expression.matches(lineText);
        // A search that looked at nothing may not have run at all (a text too short for it).
        if (told)
            *told = budget.reach() > 0 && budget.reach() < std::int64_t(lineText.size())
                && budget.remaining() > fw::RegExBudget::steadyAbove();
        return matched;
    } catch (const fw::RegExBudgetException &) {
        if (!told)
            reportBudgetSpent();
        return false; // as if the marker were not there
    } catch (const fw::RegExLimitException &) {
        if (!told)
            reportBudgetSpent();
        return false; // as above
    }
}

const HighlightDefinition::MarkerExpression *HighlightDefinition::markerScan(const fw::Dictionary &markers,
                                                                             MarkerExpression &cache,
                                                                             std::u32string_view text,
                                                                             const MarkerScan *before,
                                                                             int32_t changedFrom, MarkerScan &after,
                                                                             int32_t every) const
{
    after = MarkerScan();
    MarkerExpression &marker = resolved(markers, cache);
    if (!marker.present)
        return nullptr;
    fw::RegEx &expression = marker.expression;
    // \G holds only at the text's start: such a marker is asked whole.
    if (expression.anchorsAtSearchStart())
        return firstMarkerMatch(markers, cache, text);
    after.marker = marker.marker.toStdU32String();
    after.length = int32_t(text.size());
    const size_t size = text.size();
    const size_t step = size_t(std::max(every, 1));
    const std::int64_t allowance = lineBudget(size);
    fw::RegExBudget budget(allowance);
    size_t from = 0;
    std::int64_t reach = 0;
    if (before && before->marker == after.marker) {
        // The text agrees up to the change, and no search before the point met the old end.
        const std::int64_t agreed = std::min<std::int64_t>({changedFrom, std::int64_t(before->length) - 1,
                                                            std::int64_t(size)});
        for (auto p = before->points.rbegin(); p != before->points.rend(); ++p) {
            if (p->reach > agreed || size_t(p->from) > size)
                continue;
            after.points.assign(before->points.begin(), p.base());
            budget.pay(p->spent);
            from = size_t(p->from);
            reach = p->reach;
            after.resumedFrom = p->from;
            break;
        }
    }
    try {
        for (;;) {
            const size_t next = from + step;
            bool matched;
            {
                // Spends nothing of its own: it tells how far this search looked.
                fw::RegExBudget measure(std::numeric_limits<std::int64_t>::max() / 4);
                matched = expression.matchStartsIn(text, from, next);
                reach = std::max(reach, measure.reach());
            }
            if (matched)
                return &marker;
            // A match may start at the text's end too.
            if (next > size)
                return nullptr;
            from = next;
            after.points.push_back({int32_t(from), reach, allowance - budget.remaining()});
        }
    } catch (const fw::RegExBudgetException &) {
        reportBudgetSpent();
    } catch (const fw::RegExLimitException &) {
        reportBudgetSpent();
    }
    return nullptr; // as if the marker were not there
}

void HighlightDefinition::BlockMarkersResuming(std::u32string_view text, const BlockMarkerResume *before,
                                               int32_t changedFrom, BlockMarkerResume &after, int32_t every,
                                               int &blockStart, bool &blockEnd) const
{
    const MarkerExpression *start = markerScan(blockStartDef, blockStartExpression_, text,
                                               before ? &before->start : nullptr, changedFrom, after.start, every);
    blockStart = start ? start->indent : 0;
    blockEnd = markerScan(blockEndDef, blockEndExpression_, text, before ? &before->end : nullptr, changedFrom,
                          after.end, every)
        != nullptr;
}

std::optional<bool> HighlightDefinition::IsBlockEndAtStart(std::u32string_view start) const
{
    MarkerExpression &marker = resolved(blockEndDef, blockEndExpression_);
    if (!marker.present)
        return std::nullopt;
    bool told = false;
    const bool matched = markerMatch(marker, start, &told);
    return told ? std::optional<bool>(matched) : std::nullopt;
}

void HighlightDefinition::BlockMarks(std::u32string_view lineText, int &blockStart, bool &blockEnd) const
{
    MarkerExpression &start = resolved(blockStartDef, blockStartExpression_);
    MarkerExpression &end = resolved(blockEndDef, blockEndExpression_);
    // The characters both markers need, looked for in one pass (a marker that needs none, or
    // is not there, asks for the other's again).
    const char32_t startNeeds = start.present ? start.required : 0;
    const char32_t endNeeds = end.present ? end.required : 0;
    std::pair<bool, bool> held{false, false};
    if (startNeeds || endNeeds)
        held = holdsEach(lineText, startNeeds ? startNeeds : endNeeds, endNeeds ? endNeeds : startNeeds);
    // What answer would say at once is not asked of it.
    const auto plainNo = [](const MarkerExpression &marker, bool holds) {
        return !marker.present || (marker.required && marker.compiled && !holds);
    };
    const MarkerExpression *startMatch = plainNo(start, held.first) ? nullptr : answer(start, lineText, held.first);
    blockStart = startMatch ? startMatch->indent : 0;
    blockEnd = !plainNo(end, held.second) && answer(end, lineText, held.second) != nullptr;
}

int HighlightDefinition::IsBlockStart(std::u32string_view lineText) const
{
    const MarkerExpression *marker = firstMarkerMatch(blockStartDef, blockStartExpression_, lineText);
    return marker ? marker->indent : 0;
}

bool HighlightDefinition::IsBlockEnd(std::u32string_view lineText) const
{
    return firstMarkerMatch(blockEndDef, blockEndExpression_, lineText) != nullptr;
}

int HighlightDefinition::IsLineContinuation(std::u32string_view lineText) const
{
    const MarkerExpression *marker = firstMarkerMatch(lineContinuationDef, lineContinuationExpression_, lineText);
    return marker ? marker->indent : 0;
}

int HighlightDefinition::LineContinuationIndent() const
{
    if (lineContinuationDef.count() == 0)
        return 0;
    return toInt32(lineContinuationDef.value(lineContinuationDef.key(0)));
}

bool HighlightDefinition::SupportsCodeBlocks() const
{
    return blockStartDef.count() > 0 && blockEndDef.count() > 0;
}

std::vector<std::shared_ptr<HighlightContext>> HighlightDefinition::Contexts() const
{
    std::vector<std::shared_ptr<HighlightContext>> out;
    for (const auto &context : subContexts_)
        if (!equalIgnoringCase(context->Name, HighlightContext::WhitespaceName))
            out.push_back(context);
    return out;
}

std::vector<std::u32string> HighlightDefinition::Keywords() const
{
    std::vector<std::u32string> out;
    for (const auto &context : subContexts_)
        context->ListKeywords(out);
    std::sort(out.begin(), out.end());
    return out;
}

std::u32string HighlightDefinition::syntaxRegEx() const
{
    std::u32string out = U"(";
    for (size_t i = 0; i < subContexts_.size(); ++i) {
        if (i > 0)
            out += U'|';
        out += subContexts_[i]->ContextRegEx();
    }
    return out + U')';
}

std::shared_ptr<fw::Dictionary> HighlightDefinition::ScanSymbols(const std::u32string &text) const
{
    if (symbolPattern_.empty())
        return nullptr;
    if (!symbolScanner_)
        compileSymbolScanner();
    if (!symbolWords_.mayMatch(text))
        return nullptr;
    return ScanSymbols(std::make_shared<const std::u32string>(text), int32_t(text.size()));
}

std::shared_ptr<fw::Dictionary> HighlightDefinition::ScanSymbols(const std::shared_ptr<const std::u32string> &text,
                                                                 int32_t length) const
{
    return scanSymbols(text, length, nullptr, INT32_MAX, nullptr, 1);
}

std::shared_ptr<fw::Dictionary>
HighlightDefinition::ScanSymbolsResuming(const std::shared_ptr<const std::u32string> &text, int32_t length,
                                         const SymbolScanResume *before, int32_t changedFrom, int32_t unchangedFrom,
                                         int32_t shift, SymbolScanResume &after, int32_t every) const
{
    after = SymbolScanResume();
    return scanSymbols(text, length, before, changedFrom, &after, std::max(every, 1), unchangedFrom, shift);
}

void HighlightDefinition::compileSymbolScanner() const
{
    // Compiled once (the engine's defaults: case ignored, a dot stops at line ends); each
    // scan works on a copy, which shares the compiled code, so the long combined pattern is
    // not looked up again for every line. A search of the empty text compiles it (an invalid
    // pattern raises here, at the first scan, whatever the line); the empty match it may leave
    // behind only bars an empty match, which names no symbol anyway. The kinds usually share
    // a leading look-behind, which the form run tests once per position.
    fw::RegEx prototype;
    prototype.setSearchPattern(symbolPattern_, syntaxMatching::alternationWithSharedStart(symbolExpressions_));
    prototype.Search(std::u32string());
    symbolWords_ = SymbolWords(symbolExpressions_);
    symbolScanner_ = std::make_shared<const fw::RegEx>(std::move(prototype));
}

std::shared_ptr<fw::Dictionary> HighlightDefinition::scanSymbols(const std::shared_ptr<const std::u32string> &text,
                                                                 int32_t length, const SymbolScanResume *before,
                                                                 int32_t changedFrom, SymbolScanResume *after,
                                                                 int32_t every, int32_t unchangedFrom,
                                                                 int32_t shift) const
{
    if (symbolPattern_.empty())
        return nullptr;
    if (!symbolScanner_)
        compileSymbolScanner();
    // The first length characters, searched as a text of their own.
    const int32_t n = text ? int32_t(std::clamp<int64_t>(length, 0, int64_t(text->size()))) : 0;
    // Most lines hold none of the words the kinds look behind for, and so have no symbol. A
    // scan that keeps points searches all the same: it keeps how far its searches read.
    if (!before && !after && !symbolWords_.mayMatch(text ? std::u32string_view(*text).substr(0, size_t(n)) : U""))
        return nullptr;
    // The caller's text itself, not a copy of its pointer; a missing one is a new empty text.
    std::shared_ptr<const std::u32string> made;
    if (!text)
        made = std::make_shared<const std::u32string>();
    const std::shared_ptr<const std::u32string> &shared = text ? text : made;
    const std::u32string_view part = std::u32string_view(*shared).substr(0, size_t(n));
    // A scanner of the pool, given back however the scan ends. Before it goes back it lets go
    // of the line's text, so the next scan starts afresh in whatever text it gets.
    std::unique_ptr<fw::RegEx> scanner;
    if (idleSymbolScanners_.empty()) {
        scanner = std::make_unique<fw::RegEx>(*symbolScanner_);
    } else {
        scanner = std::move(idleSymbolScanners_.back());
        idleSymbolScanners_.pop_back();
    }
    struct GiveBack {
        const HighlightDefinition &definition;
        std::unique_ptr<fw::RegEx> &scanner;
        const int kinds;
        ~GiveBack()
        {
            if (kinds != definition.symbolKindsAdded_)
                return;
            scanner->forgetText();
            definition.idleSymbolScanners_.push_back(std::move(scanner));
        }
    } giveBack{*this, scanner, symbolKindsAdded_};
    fw::RegEx &expression = *scanner;
    std::shared_ptr<fw::Dictionary> symbols; // made with the first symbol: most lines have none
    const auto addTo = [&](std::shared_ptr<fw::Dictionary> &to, int32_t start, int32_t matched, int kind) {
        const std::u32string name = trimmed(part.substr(size_t(start), size_t(matched)));
        if (name.empty())
            return;
        if (!to)
            to = std::make_shared<fw::Dictionary>();
        to->setValue(fw::Variant(name),
                     fw::Variant(std::make_shared<DocumentSymbol>(name, start, Symbols_[size_t(kind)]->Type)));
    };
    const auto add = [&](int32_t start, int32_t matched, int kind) { addTo(symbols, start, matched, kind); };
    int k = 0; // kind of the current match; kept when no group tells
    int32_t from = 0;
    int64_t reach = 0; // of the searches made so far
    int64_t lookBack = 0; // ... and how far back they may have looked
    if (after) {
        after->length = n;
        after->kinds = symbolKindsAdded_;
    }
    // The scan before an edit may be joined past it: the same kinds, over the same text there.
    const bool joinable = before && after && before->kinds == symbolKindsAdded_ && unchangedFrom != INT32_MAX
        && int64_t(before->length) + shift == n;
    size_t joinAt = 0;
    if (before && after && before->kinds == symbolKindsAdded_) {
        // The last point that no search before it could have read the changed text from: the
        // text agrees up to the change, and none of them met the old text's end.
        const int64_t agreed = std::min<int64_t>({changedFrom, int64_t(before->length) - 1, n});
        for (auto p = before->points.rbegin(); p != before->points.rend(); ++p) {
            if (p->reach > agreed || p->from > n)
                continue;
            after->matches.assign(before->matches.begin(), before->matches.begin() + p->matches);
            after->points.assign(before->points.begin(), p.base());
            if (before->keptMatches == p->matches) {
                after->kept = before->kept;
            } else {
                for (const SymbolScanMatch &m : after->matches)
                    add(m.start, m.length, m.kind);
                if (symbols)
                    after->kept = std::make_shared<const fw::Dictionary>(*symbols);
            }
            after->keptMatches = p->matches;
            if (after->kept)
                symbols = std::make_shared<fw::Dictionary>(*after->kept);
            k = p->kind;
            from = p->from;
            reach = p->reach;
            lookBack = before->lookBack;
            after->resumedFrom = from;
            break;
        }
    }
    for (;;) {
        std::optional<fw::RegExMatch> match;
        if (after) {
            // A budget no search comes near, for how far each looks; it lives for the one search.
            fw::RegExBudget measure(std::numeric_limits<int64_t>::max() / 4);
            match = expression.Search(shared, 0, n, from);
            reach = std::max(reach, measure.reach());
            lookBack = std::max(lookBack, measure.lookBack());
        } else {
            match = expression.Search(shared, 0, n, from);
        }
        if (!match)
            break;
        if (const int group = groupEqualToMatch(*match, part))
            k = positionOfGroup(symbolIndex_, group);
        if (k < 0 || !matchWithin(*match, part.size()))
            break;
        const int32_t start = match->SubExpressionStart(0);
        const int32_t matched = match->SubExpressionLength(0);
        add(start, matched, k);
        from = expression.SearchStartPosition;
        if (after) {
            after->matches.push_back({start, matched, k});
            // Past the edit, where the scan before it stood alike (after a match that was not
            // empty, with the same kind carried), none of its searches from there on read what
            // changed: the rest is its own, moved.
            if (joinable && matched > 0 && int64_t(from) - before->lookBack >= unchangedFrom) {
                const int32_t there = from - shift;
                while (joinAt < before->points.size() && before->points[joinAt].from < there)
                    ++joinAt;
                if (joinAt < before->points.size() && before->points[joinAt].from == there
                    && before->points[joinAt].kind == k) {
                    const SymbolScanPoint &p = before->points[joinAt];
                    const auto moved = int32_t(after->matches.size()) - p.matches;
                    for (size_t i = size_t(p.matches); i < before->matches.size(); ++i) {
                        SymbolScanMatch m = before->matches[i];
                        m.start += shift;
                        after->matches.push_back(m);
                        add(m.start, m.length, m.kind);
                    }
                    for (size_t i = joinAt; i < before->points.size(); ++i) {
                        SymbolScanPoint q = before->points[i];
                        q.from += shift;
                        q.matches += moved;
                        q.reach = std::max(q.reach + shift, reach);
                        after->points.push_back(q);
                    }
                    after->joinedAt = from;
                    lookBack = std::max(lookBack, before->lookBack);
                    break;
                }
            }
            const int32_t last = after->points.empty() ? 0 : after->points.back().from;
            if (matched > 0 && from - last >= every)
                after->points.push_back({from, int32_t(after->matches.size()), k, reach});
        }
        fw::Yield();
    }
    if (after)
        after->lookBack = lookBack;
    if (after && after->resumedFrom < 0 && !after->points.empty()) {
        // A key at the line's end takes the scan up at its last point: the symbols before that
        // point are made here, with the whole scan, not on that key.
        const int32_t upTo = after->points.back().matches;
        std::shared_ptr<fw::Dictionary> kept;
        for (int32_t i = 0; i < upTo; ++i) {
            const SymbolScanMatch &m = after->matches[size_t(i)];
            addTo(kept, m.start, m.length, m.kind);
        }
        after->kept = std::move(kept);
        after->keptMatches = upTo;
    }
    return symbols;
}

// ---- The file ----------------------------------------------------------------------------

QString HighlightDefinition::bool2YN(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

bool HighlightDefinition::YN2Bool(const QString &text)
{
    return text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

namespace {

// Deeper elements than contexts nested MaxNesting deep need (root, contexts, the contexts, a
// keyword list, its items) are refused before the node tree is built: releasing that tree
// recurses once per level.
constexpr int kMaxElementDepth = HighlightContext::MaxNesting + 4;

bool nestedTooDeeply(const QString &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxElementDepth)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false; // a text that is not well-formed is the parser's to refuse
}

} // namespace

bool HighlightDefinition::LoadFromXml(const QFileInfo &file)
{
    mLoadError.clear();
    mRefusedByLimit = false;
    if (file.filePath().isEmpty()) {
        mLoadError = QStringLiteral("No file was given.");
        return false;
    }
    QFile in(file.filePath());
    if (!in.open(QIODevice::ReadOnly)) { // the XML parser reads every line end
        mLoadError = QStringLiteral("The file %1 cannot be opened: %2").arg(file.filePath(), in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    sourceFile = file.filePath();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless); // drops a byte-order mark
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        mLoadError = QStringLiteral("The file is not valid UTF-8 text.");
        mRefusedByLimit = true;
        return false;
    }
    return LoadFromXml(text);
}

bool HighlightDefinition::LoadFromXml(const QString &text)
{
    using namespace syntaxFile;
    // Every failure of the reader is a refused file. (A cooperative thread's kill is no
    // std::exception and passes.)
    mLoadError.clear();
    mRefusedByLimit = false;
    if (nestedTooDeeply(text)) {
        mLoadError = QStringLiteral("Elements are nested more than %1 levels deep.").arg(kMaxElementDepth);
        mRefusedByLimit = true;
        return false;
    }
    try {
        const fw::XmlNode document = fw::parseXml(text);
        const fw::XmlNode &root = document.children.first(); // a well-formed text has one
        if (!isElementNamed(root, QStringLiteral("highlightDefinition"))) {
            mLoadError = QStringLiteral("The document does not start with a highlightDefinition element.");
            return false;
        }
        const QString version = root.attribute(QStringLiteral("version"));
        if (fw::leadingNumber(version) > 1.2) {
            mLoadError = QStringLiteral("The version %1 is newer than 1.2.").arg(version);
            return false;
        }

        for (const fw::XmlNode &child : root.children) {
            if (isElementNamed(child, QStringLiteral("name"))) {
                Name = elementText(child);
            } else if (isElementNamed(child, QStringLiteral("blockStartMarker"))) {
                blockStartDef.setValue(fw::Variant(elementText(child)),
                                       fw::Variant(fw::leadingNumber(child.attribute(QStringLiteral("indent")))));
            } else if (isElementNamed(child, QStringLiteral("blockEndMarker"))) {
                blockEndDef.setValue(fw::Variant(elementText(child)), fw::Variant());
            } else if (isElementNamed(child, QStringLiteral("lineContinuationMarker"))) {
                lineContinuationDef.setValue(fw::Variant(elementText(child)),
                                             fw::Variant(fw::leadingNumber(child.attribute(QStringLiteral("indent")))));
            } else if (isElementNamed(child, QStringLiteral("symbols"))) {
                for (const fw::XmlNode &item : child.children) {
                    if (!item.isElement())
                        continue;
                    auto kind = std::make_shared<SymbolsDefinition>();
                    kind->loadFromXmlNode(item);
                    addSymbol(std::move(kind));
                    checkExpressionSize(QStringLiteral("the symbol kinds"), symbolCount_, symbolPattern_.size());
                    fw::Yield();
                }
            } else if (isElementNamed(child, QStringLiteral("placeholders"))) {
                readPlaceholders(child);
            } else if (isElementNamed(child, QStringLiteral("contexts"))) {
                readContexts(child);
            }
            fw::Yield();
        }
        checkSize();
        return true;
    } catch (const syntaxFile::ExpressionTooLargeException &e) {
        mLoadError = e.message();
        mRefusedByLimit = true;
    } catch (const fw::XmlTooDeepException &e) {
        mLoadError = e.message();
        mRefusedByLimit = true;
    } catch (const fw::Exception &e) {
        mLoadError = e.message();
    } catch (const std::exception &e) {
        mLoadError = QString::fromLocal8Bit(e.what());
    }
    return false;
}

void HighlightDefinition::readPlaceholders(const fw::XmlNode &node)
{
    using namespace syntaxFile;
    auto placeholders = std::make_shared<HighlightContext>(false, false);
    setPlaceholderContextDef(placeholders);
    placeholders->EntryRegEx = elementText(node);
    placeholders->isPlaceholder = true;
    placeholders->Name = U"Placeholders";
    const QString color = node.attribute(QStringLiteral("highlightColor"));
    if (!color.isEmpty())
        placeholders->HighlightColor = readColor(color);
    const QString background = node.attribute(QStringLiteral("backgroundColor"));
    if (!background.isEmpty())
        placeholders->setBackgroundColor(readColor(background));
    readStyles(node, placeholders->Bold, placeholders->Italic, placeholders->Underline);
    addContext(std::move(placeholders));
}

void HighlightDefinition::readContexts(const fw::XmlNode &node)
{
    using namespace syntaxFile;
    DefaultColor = readColor(node.attribute(QStringLiteral("defaultColor")));
    setCaseSensitive(YN2Bool(node.attribute(QStringLiteral("caseSensitive"))));
    for (const fw::XmlNode &item : node.children) {
        if (!item.isElement())
            continue;
        auto context = std::make_shared<HighlightContext>(CaseSensitive(), true);
        context->LoadFromXmlNode(item);
        addContext(std::move(context));
        // At once: each context added makes the combined expression anew.
        syntaxFile::checkExpressionSize(QStringLiteral("the top-level contexts"), subExpressionCount_,
                                        std::max(searchPattern_.size(), caseSensitiveForm_.size()));
        fw::Yield();
    }
}

void HighlightDefinition::checkSize() const
{
    using syntaxFile::checkExpressionSize;
    checkExpressionSize(QStringLiteral("the top-level contexts"), subExpressionCount_,
                        std::max(searchPattern_.size(), caseSensitiveForm_.size()));
    for (const auto &context : subContexts_)
        context->checkSize(true);
    checkExpressionSize(QStringLiteral("the symbol kinds"), symbolCount_, symbolPattern_.size());
    const std::pair<const char *, const fw::Dictionary *> markers[] = {
        {"block-start", &blockStartDef}, {"block-end", &blockEndDef}, {"line-continuation", &lineContinuationDef}};
    for (const auto &[kind, dictionary] : markers) {
        if (dictionary->count() == 0)
            continue;
        const std::u32string marker = dictionary->key(0).toU32String();
        checkExpressionSize(QStringLiteral("the first %1 marker").arg(QLatin1String(kind)),
                            countCaptureGroups(marker), marker.size());
    }
}

QString HighlightDefinition::ToXML() const
{
    using namespace syntaxFile;
    fw::XmlNode root = fw::XmlNode::element(QStringLiteral("highlightDefinition"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    IndentNode(root, textElement(QStringLiteral("name"), Name), 1, false);

    auto appendMarker = [&](const QString &name, const fw::Dictionary &markers, bool indent) {
        const fw::Variant &key = markers.key(0);
        fw::XmlNode marker = textElement(name, key.toU32String());
        if (indent)
            marker.setAttribute(QStringLiteral("indent"), numberText(markers.value(key).toDouble()));
        IndentNode(root, std::move(marker), 1, false);
    };
    if (blockStartDef.count() > 0) {
        appendMarker(QStringLiteral("blockStartMarker"), blockStartDef, true);
        if (blockEndDef.count() > 0) // without one there is no end marker to write
            appendMarker(QStringLiteral("blockEndMarker"), blockEndDef, false);
    }
    if (lineContinuationDef.count() > 0)
        appendMarker(QStringLiteral("lineContinuationMarker"), lineContinuationDef, true);

    fw::XmlNode symbols = fw::XmlNode::element(QStringLiteral("symbols"));
    for (const auto &kind : Symbols_) {
        kind->appendToXMLNode(symbols, 2);
        fw::Yield();
    }
    IndentNode(root, std::move(symbols), 1, true);

    if (mPlaceholderContextDef) {
        const HighlightContext &p = *mPlaceholderContextDef;
        fw::XmlNode placeholders = textElement(QStringLiteral("placeholders"), p.EntryRegEx);
        placeholders.setAttribute(QStringLiteral("highlightColor"), colorText(p.HighlightColor));
        if (p.HasBackgroundColor())
            placeholders.setAttribute(QStringLiteral("backgroundColor"), colorText(p.BackgroundColor()));
        writeStyles(placeholders, p.Bold, p.Italic, p.Underline);
        IndentNode(root, std::move(placeholders), 1, false);
    }

    fw::XmlNode contexts = fw::XmlNode::element(QStringLiteral("contexts"));
    contexts.setAttribute(QStringLiteral("defaultColor"), colorText(DefaultColor));
    contexts.setAttribute(QStringLiteral("caseSensitive"), bool2YN(_caseSensitive));
    for (const auto &context : subContexts_) {
        if (context->isPlaceholder || equalIgnoringCase(context->Name, HighlightContext::WhitespaceName))
            continue;
        context->appendToXMLNode(contexts, 2);
        fw::Yield();
    }
    IndentNode(root, std::move(contexts), 1, true);

    fw::XmlNode document;
    IndentNode(document, std::move(root), 0, true);
    return fw::writeXml(document);
}

bool HighlightDefinition::SaveAsXml(const QFileInfo &file) const
{
    if (file.filePath().isEmpty())
        return false;
    // The text first: a definition that cannot be written leaves the old file alone.
    QByteArray bytes;
    try {
        bytes = ToXML().toUtf8();
    } catch (const std::exception &) {
        return false;
    }
    QSaveFile out(file.filePath());
    // A failed write (a full disk) keeps the old file.
    if (!out.open(QIODevice::WriteOnly) || !fw::writeAll(out, bytes))
        return false;
    return out.commit();
}
