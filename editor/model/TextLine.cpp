#include "editor/model/TextLine.h"
#include "framework/CooperativeThread.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineSyntax.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

TextLine::TextLine(int32_t offset, int32_t length, int32_t delimiterLength, int32_t tabWidth,
                   int32_t indent, int32_t continuedFromLine)
    : TextSegment(offset, length)
    , delimiterLength(delimiterLength)
    , isContinuedFromLine(continuedFromLine)
    , indent(indent)
{
    setTabWidth(tabWidth);
}

void TextLine::LengthChanged()
{
    isDirty = true;
}

void TextLine::setTabWidth(int32_t n)
{
    mTabWidth = std::max(n, 0);
    widthMarks.reset();
    // By index, read afresh each pass: another thread may rebuild the line at a yield. A
    // segment never measured has no cache to clear.
    for (int32_t i = 0; i < words.size(); ++i) {
        if (words.Width(i) != -1)
            words.setWidth(i, -1);
        fw::Yield();
    }
}

QString TextLine::TABCHAR() const
{
    // One shared text per width: painting asks for it for every tab it measures.
    static const std::array<QString, 17> common = [] {
        std::array<QString, 17> texts;
        for (int n = 1; n < 17; ++n)
            texts[size_t(n)] = QString(n, QLatin1Char(' '));
        return texts;
    }();
    return mTabWidth < 17 ? common[size_t(mTabWidth)] : QString(mTabWidth, QLatin1Char(' '));
}

std::optional<uint64_t> TextLine::lookDigest() const
{
    if (!words.placeholders().empty())
        return std::nullopt;
    const uint32_t flags = uint32_t(highlighted) | uint32_t(Bold) << 1 | uint32_t(Italic) << 2 | uint32_t(Underline) << 3
        | uint32_t(folded) << 4 | uint32_t(isBlockStart) << 5 | uint32_t(isBlockEnd) << 6 | uint32_t(visible) << 7;
    return qHashMulti(words.lookDigest(), flags, Length(), delimiterLength, indent, mTabWidth,
                      mIcon ? mIcon->cacheKey() : 0);
}

const QImage &TextLine::icon() const
{
    static const QImage none;
    return mIcon ? *mIcon : none;
}

void TextLine::setIcon(const QImage &picture)
{
    if (picture.isNull())
        mIcon.reset();
    else
        mIcon = std::make_unique<QImage>(picture);
}

void TextLine::ParseLine(const GapBuffer &buffer, Color colour)
{
    resume_.reset();
    TextSegments old;
    if (widthMarks && !words.empty())
        old = words;
    if (splitPlainly(buffer, colour))
        segmentsRebuilt(old);
}

bool TextLine::splitPlainly(const GapBuffer &buffer, Color colour, int32_t keep, int32_t last, int32_t shift)
{
    const uint32_t edits = textEdits_;
    const int32_t segmentsBefore = words.size();
    const int32_t changedBefore = changedFrom;
    const int32_t from = keep > 0 ? words.EndOffset(keep - 1) : 0;
    const bool splice = last >= 0 && last < words.size();
    const int32_t to = splice ? words.Offset(last) + shift : Length();
    plainSplitCharacters_ += to - from;
    const std::u32string text = buffer.getText(StartOffset() + from, to - from);
    const auto size = static_cast<int32_t>(text.size());
    TextSegments built;
    // At most two pieces for each blank and one more: room for them all at once.
    built.reserve(2 * int32_t(std::count_if(text.begin(), text.end(),
                                             [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; })) + 1);
    auto piece = [&](int32_t offset, int32_t length, int32_t type) {
        if (length != 0)
            built.append(from + offset, length, type, colour, 0, false, false, false);
    };
    // The same pieces as a search for "[ ]|\t|\x0A|(?:\x0D\x0A?)" match after match: each
    // white-space character, and CR LF as one line end.
    int32_t pos = 0;
    for (int32_t i = 0; i < size; ++i) {
        int32_t n = 1;
        int32_t type;
        switch (text[static_cast<std::size_t>(i)]) {
        case U' ':
            type = TypeSpace;
            break;
        case U'\t':
            type = TypeTab;
            break;
        case U'\n':
            type = TypeLineEnd;
            break;
        case U'\r':
            type = TypeLineEnd;
            if (i + 1 < size && text[static_cast<std::size_t>(i) + 1] == U'\n')
                n = 2;
            break;
        default:
            continue;
        }
        piece(pos, i - pos, TypeText);
        piece(i, n, type);
        pos = i + n;
        i += n - 1;
        fw::Yield();
    }
    if (pos < size)
        piece(pos, size - pos, TypeText);
    // Edited, or built by another pass, meanwhile.
    if (edits != textEdits_ || words.size() != segmentsBefore || changedFrom != changedBefore)
        return false;
    if (splice) {
        words.splice(keep, last, built, shift);
    } else if (keep > 0) {
        words.truncate(keep, 0);
        words.appendPlain(built);
    } else {
        words.takeFrom(built);
        // Keys split a long line again from the change on, a few pieces more: the room for
        // that is set aside now, not by the first key.
        if (Length() >= kResumeFrom)
            words.reserve(words.size() + words.size() / 8 + 64);
    }
    return true;
}

std::shared_ptr<HighlightContext> TextLine::Highlight(LineSyntax *definition, const GapBuffer &buffer,
                                                      const std::shared_ptr<HighlightContext> &openContext,
                                                      Color defaultColor)
{
    if (definition && Length() > 0 && Length() < kResumeFrom) {
        // The definition fills a list kept for the purpose, which grows once to the longest
        // line; the line then gets room for just its own segments. Nothing yields between the
        // filling and the taking, so no other line's highlighting can meet the list half filled.
        static thread_local TextSegments scratch;
        takeHighlighting(highlightShort(*definition, buffer, StartOffset(), Length(), openContext, scratch), scratch);
        return Context;
    }
    // A long line highlighted by the same definition from the same context, and changed only
    // from changedFrom on since: taken up at the last resume point before the change.
    ++highlightCount_;
    const bool resumable = definition && Length() >= kResumeFrom;
    if (!resumable || !resume_ || !highlighted || resume_->open != openContext
        || resume_->definition.lock() != definition->resumeToken())
        resume_.reset();
    if (!definition && Length() > 0 && !highlighted && words.placeholders().empty() && !words.empty()) {
        const int32_t changed = changedFrom;
        // A plain split of the text as it is (the line was split when a key brought it up to
        // date): nothing to make again.
        if (changed == INT32_MAX && words.EndOffset(words.size() - 1) == Length()) {
            LineSymbols = nullptr;
            return nullptr;
        }
    }
    if (!definition && Length() > 0 && !highlighted && changedFrom != INT32_MAX && words.placeholders().empty()
        && !words.empty()) {
        // A plain line typed into: the split before the change holds (a piece ends where the
        // character after it says), so only the pieces that end at or after it are made again,
        // and the marks and widths before them stay.
        const int32_t changed = changedFrom;
        int32_t keep = 0;
        for (int32_t lo = 0, hi = words.size(); lo < hi;) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (words.EndOffset(mid) < changed)
                lo = keep = mid + 1;
            else
                hi = mid;
        }
        // Past the edits the split holds too, from the first piece whose character before it
        // is unchanged (a piece starts where that character and its own say): those pieces
        // are only moved, their widths and marks with them.
        int32_t last = -1;
        if (tailKnown) {
            const int32_t unchanged = changedTo - lengthDelta;
            int32_t lo = keep;
            for (int32_t hi = words.size(); lo < hi;) {
                const int32_t mid = lo + (hi - lo) / 2;
                if (words.Offset(mid) <= unchanged)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            last = lo;
        }
        const int32_t before = words.size();
        LineSymbols = nullptr;
        if (splitPlainly(buffer, defaultColor, keep, last, lengthDelta)) {
            if (widthMarks) {
                auto &marks = widthMarks->marks;
                marks.erase(std::find_if(marks.begin() + 1, marks.end(),
                                         [&](const WidthMark &m) { return m.segment >= keep || m.offset >= changed; }),
                            marks.end());
                if (Length() <= kMarksFrom || words.empty()) {
                    widthMarks.reset();
                } else {
                    widthMarks->loose = int32_t(std::count_if(marks.begin(), marks.end(),
                                                              [](const WidthMark &m) { return m.loose; }));
                    if (last >= 0 && last < before)
                        tailRebuilt(last, before - last);
                }
            }
            if (widthsBehind)
                words.forgetWidthsFrom(keep);
            editsTakenIn();
        }
        return nullptr;
    }
    const int32_t at = resume_ ? definition->resumableAt(resume_->points, changedFrom, size_t(Length()) + 1) : -1;
    // The symbol scan of the text before the edit, and where it changed; no other call takes
    // it up meanwhile (the scan yields).
    std::shared_ptr<const SymbolScanResume> symbolsBefore = resume_ ? std::move(resume_->symbols) : nullptr;
    const std::unique_ptr<BlockMarkerResume> markersBefore = resume_ ? std::move(resume_->markers) : nullptr;
    const int32_t symbolsChangedFrom = changedFrom;
    const int32_t symbolsUnchangedFrom = tailKnown && changedFrom != INT32_MAX ? changedTo : INT32_MAX;
    const int32_t symbolsShift = lengthDelta;
    // The old segments tell which width marks still hold.
    TextSegments old;
    // Taken up, the segments from the marks past the edits on, to tell which come out alike.
    TextSegments::Tail oldTail;
    const int32_t sizeBefore = words.size();
    // Past a key, the walk may join the last one where they stand alike: the rest is then the
    // old segments, moved (the old list, or its part from the point taken up on).
    std::unique_ptr<LineResumeBefore> before;
    TextSegments::Tail joinTail;
    if (resume_ && tailKnown && changedFrom != INT32_MAX && resume_->points.spent >= 0
        && !resume_->points.points.empty() && resume_->textLength == Length() - lengthDelta && !words.anyID()) {
        before = std::make_unique<LineResumeBefore>();
        before->points = std::move(resume_->points.points);
        if (at >= 0)
            resume_->points.points.assign(before->points.begin(), before->points.begin() + at + 1);
        before->end = Context;
        before->spent = resume_->points.spent;
        before->lookBack = resume_->points.lookBack;
        before->placeholders = int32_t(words.placeholders().size());
        before->shift = lengthDelta;
        before->changedFrom = changedFrom;
        before->unchangedFrom = changedTo;
    }
    if (at >= 0) {
        const LineResumePoint &point = resume_->points.points[size_t(at)];
        if (const int32_t first = tailSegment(); first >= point.segments)
            oldTail = words.tailFrom(first);
        if (before)
            joinTail = words.tailFrom(point.segments, false);
        words.truncate(point.segments, point.placeholders);
        // The marks past the kept segments go; those before the change stay.
        if (widthMarks) {
            auto &marks = widthMarks->marks;
            marks.erase(std::find_if(marks.begin() + 1, marks.end(),
                                     [&](const WidthMark &m) {
                                         return m.segment >= point.segments || m.offset >= changedFrom;
                                     }),
                        marks.end());
            widthMarks->loose =
                int32_t(std::count_if(marks.begin(), marks.end(), [](const WidthMark &m) { return m.loose; }));
        }
    } else {
        if (widthMarks || before)
            old = std::move(words);
        words.clear();
    }
    LineSymbols = nullptr;
    highlighted = false;
    if (Length() == 0) {
        segmentsRebuilt(old);
        return nullptr;
    }
    if (!definition) {
        if (splitPlainly(buffer, defaultColor))
            segmentsRebuilt(old);
        return nullptr;
    }
    // One text, the line and the CR, handed over shared, so the definition searches it without
    // copies; the marker questions and the symbol scan get the line's part of it.
    std::shared_ptr<std::u32string> withEnd;
    if (resume_ && resume_->text && resume_->text.use_count() == 1
        && resume_->text->size() == size_t(resume_->textLength) + 1) {
        // A long line's text of its last highlighting, nobody else holding it: only what
        // changed since is read again.
        withEnd = resume_->text;
        const int32_t kept = std::min({changedFrom, Length(), resume_->textLength});
        withEnd->resize(size_t(kept));
        buffer.appendText(StartOffset() + kept, Length() - kept, *withEnd);
        *withEnd += U'\r';
    } else {
        withEnd = std::make_shared<std::u32string>();
    }
    if (withEnd->empty()) {
        // A long line's text is kept and typed into: room for that.
        withEnd->reserve(size_t(Length()) + 1 + size_t(Length()) / 8 + 64);
        buffer.appendText(StartOffset(), Length(), *withEnd);
        *withEnd += U'\r';
    }
    const std::shared_ptr<const std::u32string> shared = withEnd;
    const std::u32string_view text = std::u32string_view(*shared).substr(0, shared->size() - 1);
    // Built in place: the segments kept before the resume point stay as they are.
    if (!resume_) {
        resume_ = std::make_unique<Resume>();
        resume_->definition = definition->resumeToken();
        resume_->open = openContext;
    }
    resume_->points.before = before.get();
    resume_->points.joinedAt = -1;
    Context = definition->HighlightResuming(shared, words, openContext, resume_->points, at, kResumeEvery);
    resume_->points.before = nullptr;
    highlightedTo_ = Length();
    if (const int32_t joined = before ? resume_->points.joinedAt : -1; joined >= 0) {
        const int32_t from = before->points[size_t(joined)].segments;
        highlightedTo_ = before->points[size_t(joined)].from + lengthDelta;
        if (at >= 0)
            words.appendMoved(joinTail, from, lengthDelta);
        else
            words.appendMoved(old, from, lengthDelta);
    } else {
        words.removeLast();
    }
    resume_->points.joinedAt = -1;
    // The searches let go of the text, so that the next highlighting may change it.
    definition->forgetTexts();
    resume_->text = withEnd;
    resume_->textLength = Length();
    highlightedFrom_ = std::max(resume_->points.resumedFrom, 0);
    // Keys cut the segments back to a resume point and make them again, a few more: the room
    // for that is set aside here, with the whole line's colouring, not by the first key.
    if (resume_->points.resumedFrom < 0)
        words.reserve(words.size() + words.size() / 8 + 64);
    if (at < 0) {
        segmentsRebuilt(old);
    } else if (resume_->points.resumedFrom < 0) {
        widthMarks.reset(); // taking up was refused: the segments were made anew
    } else if (!oldTail.empty()) {
        const int32_t same = words.takeSameTail(oldTail, lengthDelta, changedTo - lengthDelta, !widthsBehind);
        tailRebuilt(sizeBefore - same, same);
    }
    editsTakenIn();
    {
        // Nothing yields from the walk to here: resume_ is still this highlighting's.
        auto markersAfter = std::make_unique<BlockMarkerResume>();
        int start = 0;
        bool end = false;
        definition->BlockMarkersResuming(text, markersBefore.get(), symbolsChangedFrom, *markersAfter, kResumeEvery,
                                         start, end);
        isBlockStart = start != 0;
        isBlockEnd = end;
        resume_->markers = std::move(markersAfter);
    }
    auto symbolsAfter = std::make_shared<SymbolScanResume>();
    std::shared_ptr<fw::Dictionary> symbols = definition->ScanSymbolsResuming(
        shared, int32_t(text.size()), symbolsBefore.get(), symbolsChangedFrom, symbolsUnchangedFrom, symbolsShift,
        *symbolsAfter, kResumeEvery);
    // Kept only when no highlighting of the line came in meanwhile.
    if (resume_ && resume_->text == withEnd) {
        resume_->symbols = std::move(symbolsAfter);
        LineSymbols = std::move(symbols);
    }
    highlighted = true;
    return Context;
}

TextLine::Highlighting TextLine::highlightShort(LineSyntax &definition, const GapBuffer &buffer, int32_t start,
                                                int32_t length, const std::shared_ptr<HighlightContext> &openContext,
                                                TextSegments &segments, Hold *hold)
{
    Highlighting result;
    ShortLineMemo *memo = size_t(length) <= ShortLineMemo::kLongest && definition.memoizesShortLines()
        ? &definition.shortLineMemo()
        : nullptr;
    size_t key = ShortLineMemo::kNone;
    const auto recalled = [&](std::u32string_view text) {
        key = ShortLineMemo::slotOf(text, openContext.get());
        const ShortLineMemo::Kept *kept = memo->recall(key, text, openContext.get(), segments);
        if (kept) {
            result.context = kept->context;
            result.blockStart = kept->blockStart;
            result.blockEnd = kept->blockEnd;
        }
        return kept != nullptr;
    };
    // A line given again is looked for where it lies in the buffer (unless the gap splits it):
    // it needs no copy.
    bool looked = false;
    if (memo) {
        const auto [before, after] = buffer.views(start, length);
        if (before.size() + after.size() == size_t(length) && (before.empty() || after.empty())) {
            if (recalled(before.empty() ? after : before))
                return result;
            looked = true;
        }
    }

    if (hold)
        hold->take();

    // One text, the line and the CR, handed over shared, so the definition searches it without
    // copies; the marker questions and the symbol scan get the line's part of it. The texts of
    // the last lines are used again when nobody kept them (the definition's searches hold on to
    // the text they searched last, some of them for many lines): no allocation for most lines
    // of a pass.
    static thread_local std::array<std::shared_ptr<std::u32string>, 4> spares;
    static thread_local size_t nextSpare = 0;
    std::shared_ptr<std::u32string> *spare = nullptr;
    for (auto &s : spares)
        if (s && s.use_count() == 1) {
            spare = &s;
            break;
        }
    if (!spare) {
        spare = &spares[nextSpare++ % spares.size()];
        *spare = std::make_shared<std::u32string>();
    }
    std::shared_ptr<std::u32string> withEnd = *spare;
    withEnd->clear();
    withEnd->reserve(size_t(length) + 1);
    buffer.appendText(start, length, *withEnd);
    *withEnd += U'\r';
    const std::shared_ptr<const std::u32string> shared = std::move(withEnd);
    const std::u32string_view text = std::u32string_view(*shared).substr(0, shared->size() - 1);
    if (memo && !looked && recalled(text))
        return result;
    // The symbol scan first: it yields, and segments may be a list that others fill
    // meanwhile. Nothing after it yields, so the caller takes the segments whole.
    result.symbols = definition.ScanSymbols(shared, int32_t(text.size()));
    segments.clear();
    result.context = definition.Highlight(shared, segments, openContext);
    // The definition always ends with the segment of the CR added above.
    segments.removeLast();
    int blockStart = 0;
    definition.BlockMarks(text, blockStart, result.blockEnd);
    result.blockStart = blockStart != 0;
    // A line with symbols keeps objects of its own: it is not given again.
    if (memo && !result.symbols)
        memo->keep(key, text, openContext, segments, {result.context, result.blockStart, result.blockEnd});
    return result;
}

void TextLine::takeHighlighting(Highlighting result, TextSegments &segments)
{
    ++highlightCount_;
    resume_.reset();
    // The old segments tell which width marks still hold.
    TextSegments old;
    if (widthMarks)
        old = std::move(words);
    words.clear();
    highlightedFrom_ = 0;
    highlightedTo_ = Length();
    Context = std::move(result.context);
    words.takeFrom(segments);
    segmentsRebuilt(old);
    isBlockStart = result.blockStart;
    isBlockEnd = result.blockEnd;
    LineSymbols = std::move(result.symbols);
    highlighted = true;
}

void TextLine::AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int32_t lineIndex) const
{
    if (!words.anyBackground())
        return;
    // By index, read afresh each pass: another thread may rebuild the line at a yield.
    for (int32_t i = 0; i < words.size(); ++i) {
        if (words.HasBackgroundColor(i))
            list.push_back(std::make_shared<CharSelection>(StartOffset() + words.Offset(i), words.Length(i), lineIndex,
                                                           lineIndex, words.BackgroundColor(i)));
        fw::Yield();
    }
}

std::shared_ptr<TextPlaceholder> TextLine::PlaceholderForOffset(int32_t offset) const
{
    // The list is read afresh each pass: another thread may rebuild the line at a yield.
    for (std::size_t i = 0; i < words.placeholders().size(); ++i) {
        const std::shared_ptr<TextPlaceholder> p = words.placeholders()[i];
        if (p->InRange(offset - StartOffset()))
            return p;
        fw::Yield();
    }
    return nullptr;
}

std::shared_ptr<TextPlaceholder> TextLine::NextPlaceholderFromOffset(int32_t offset) const
{
    // The list is read afresh each pass: another thread may rebuild the line at a yield.
    for (std::size_t i = 0; i < words.placeholders().size(); ++i) {
        const std::shared_ptr<TextPlaceholder> p = words.placeholders()[i];
        if (int64_t(StartOffset()) + p->Offset > offset)
            return p;
        fw::Yield();
    }
    return nullptr;
}

int32_t TextLine::TotalWidth() const
{
    // Truncation, NaN as 0, clamped to the Int32 range.
    if (std::isnan(Width))
        return 0;
    if (Width >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (Width <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Width);
}
