#include "editor/syntax/LineHighlighter.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/ModifiedLineRangeManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighterOwner.h"
#include "framework/Exception.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A definition the engine fails on is the definition's problem, told once for it (for every
// editor that shows it), not one report per line or keystroke.
void reportBadDefinition(const std::shared_ptr<const HighlightDefinition> &definition, std::exception_ptr error)
{
    const QString tooMuchWork = QStringLiteral("takes too much work to highlight some lines: such lines are shown "
                                               "without colours.");
    try {
        std::rethrow_exception(error);
    } catch (const fw::RegExLimitException &) {
        definition->reportProblem(tooMuchWork);
    } catch (const fw::RegExBudgetException &) {
        definition->reportProblem(tooMuchWork);
    } catch (const fw::Exception &e) {
        definition->reportProblem(QStringLiteral("has an expression that cannot be used (%1): the lines it "
                                                 "fails on are shown without colours.")
                                      .arg(e.message()));
    }
}

} // namespace

LineHighlighter::LineHighlighter(LineHighlighterOwner *owner, std::shared_ptr<HighlightDefinition> definition,
                                 std::shared_ptr<ModifiedLineRangeManager> changedLines,
                                 std::shared_ptr<GapBuffer> buffer, const std::shared_ptr<LineManager> &lines)
    : definition(std::move(definition))
    , buffer(std::move(buffer))
    , changedLines(std::move(changedLines))
    , mLines(lines)
    , mOwner(owner)
    , mOwnerLife(owner ? owner->life() : std::weak_ptr<const char>())
    , self(this)
{
    Priority = 5;
    Run();
}

LineHighlighter::~LineHighlighter()
{
    Kill();
}

LineHighlighterOwner *LineHighlighter::owner() const
{
    return mOwnerLife.expired() ? nullptr : mOwner;
}

void LineHighlighter::Event_Run()
{
    LineHighlighterOwner *editor = owner();
    if (!editor)
        return;
    int32_t lowest = editor->LineCount();
    int32_t highest = -1;
    bool undoing = editor->IsUndoing();
    bool screenBatch = false;

    // Forgets the worked run however the pass ends (a kill unwinds it at a yield).
    struct Worked {
        LineHighlighter &h;
        ~Worked()
        {
            h.workedRun_ = nullptr;
            h.workedDone_ = nullptr;
        }
    } worked{*this};

    // The count is read again before each run: runs added meanwhile join this pass.
    while (changedLines->RangeCount() >= 1) {
        const std::shared_ptr<ModifiedLineRange> run = changedLines->NextRange();
        DoneSet done;
        workedRun_ = run.get();
        workedLine_ = -1;
        workedDone_ = &done;
        if (editor->IsUndoing())
            undoing = true;
        while (run->NextIndex()) {
            // The lines on screen first; the editor may move the range at any yield.
            for (;;) {
                const std::shared_ptr<ModifiedLineRange> screen = editor->VisibleLineRange();
                if (!screen || !screen->NextIndex())
                    break;
                HighlightLine(screen->CurrentIndex(), &done);
                fw::Yield();
                screenBatch = true;
            }
            if (screenBatch) {
                DoneWithScreenLines();
                screenBatch = false;
            }
            const int32_t line = run->CurrentIndex();
            workedLine_ = line;
            HighlightLine(line, &done);
            fw::Yield();
            lowest = std::min(lowest, line);
            highest = std::max(highest, line);
        }
        workedRun_ = nullptr;
        workedDone_ = nullptr;
        fw::Yield();
    }

    highlightedAtOnce_.reset();
    HighlightingDone();
    if (editor->KeepEntireTextIndented() && lowest <= highest && (!undoing || editor->IndentVisually())) {
        const int32_t first = editor->IndentVisually() ? lowest : editor->CaretLine() + 1;
        StartReindenting(first, highest);
    }
}

void LineHighlighter::HighlightLine(int32_t index, DoneSet *done)
{
    LineHighlighterOwner *editor = owner();
    const bool editorFolds = editor && editor->EnableLineFoldings();
    const std::shared_ptr<LineManager> lines = mLines.lock();
    if (!lines)
        return;
    // Looked at before the line's object is made: a line done or outside costs nothing.
    if (index < 0 || index >= lines->Count() || (done && done->contains(index)))
        return;
    // The object is not made here: a line without one may be highlighted without it.
    std::shared_ptr<TextLine> line = lines->existingLine(index);

    // The line above is read as it is held: a packed line gets no object just for this.
    std::shared_ptr<HighlightContext> carried = lines->contextOf(index - 1);
    const std::shared_ptr<HighlightContext> oldEnd = lines->contextOf(index);
    // A long line that the editor's own call coloured for its text now is not coloured twice.
    const bool current =
        line && done && highlightedAtOnce_.lock() == line && line->highlightCurrent(definition.get(), carried);
    if (done)
        highlightedAtOnce_.reset();
    carried = current ? line->Context : highlightIndex(*lines, index, line, carried);
    // An edit made while the highlighting yielded took the line away: its lines are rebuilt
    // and highlighted on their own.
    if (index < 0)
        return;
    if (!done && line && line->Length() >= TextLine::kResumeFrom)
        highlightedAtOnce_ = line;
    if (done)
        done->insert(index);

    // Bring the block's fold state in line with the block marks just found: a folded line
    // that lost its block start is unfolded, and a block whose end was hidden or shown behind
    // the fold's back is toggled back into agreement. An unfolded line needs a toggle only
    // when its block's end is hidden, which it cannot be while no line is: the search for
    // the end, a walk over the lines after it, is then left out (on a text just opened it
    // would walk to the end of the text for every block start).
    // A line left without an object is unfolded; its block start is in the table.
    // The marks are read last: with no line hidden, an unfolded line needs nothing.
    const bool folded = line && line->folded;
    if (editorFolds && (folded || lines->invisibleLines() > 0)
        && (folded || (line ? line->isBlockStart : lines->blockMarksOf(index).first))) {
        if (!line)
            line = lines->getLine(index);
        const auto end = lines->getLine(lines->nextBlockEndLine(index, true));
        if (end && (line->folded == end->visible || (line->folded && !line->isBlockStart))) {
            // The toggle needs a block start; the line keeps the mark it was highlighted with.
            const bool isStart = line->isBlockStart;
            line->isBlockStart = true;
            lines->toggleLineFolding(index);
            if (!isStart) {
                line->isBlockStart = false;
                lines->refreshFolding(index);
            }
        }
    }
    LineHighlighted(index);

    // The walks below yield after each line; the editor may edit the table meanwhile. The line
    // last looked at is followed through the line moves the editor reports (linesMoved); one
    // that an edit took away ends the walk, the rebuilt lines being highlighted on their own,
    // the last of them ending in the context the old lines ended in. The lines passed over
    // are read without making their objects.
    if (carried) {
        // The line now ends inside a context: carry it on until a line closes it. A line that
        // already ends inside the carried context is passed over (the walk goes on) when it
        // also starts in the context it was highlighted in; one whose start changed is done
        // again even so. A line that the run being worked hands out later in this pass stops
        // the walk: it starts then in the context its line above ends in, and carries it on
        // itself. Walking on from every line of a run to the end of an unclosed context would
        // cost the square of the lines.
        std::shared_ptr<HighlightContext> before = oldEnd; // where the next line started
        ++index;
        while (index < lines->Count() && !handedOutLater(index, done)) {
            const std::shared_ptr<HighlightContext> nextOld = lines->contextOf(index);
            if (nextOld != carried || before != carried) {
                std::shared_ptr<TextLine> next = lines->existingLine(index);
                carried = highlightIndex(*lines, index, next, carried);
                if (index < 0)
                    break;
                LineHighlighted(index);
                if (done)
                    done->insert(index);
            }
            before = nextOld;
            const int32_t at = yieldFollowing(index);
            if (at < 0)
                break;
            if (!carried) {
                // The context is closed here: the line after it started in the old one. Its
                // highlighting tells the editor whether its row needs drawing again.
                if (at + 1 < lines->Count())
                    queueLine(at + 1, done);
                break;
            }
            index = at + 1;
        }
    } else if (oldEnd) {
        // The line used to end inside a context and no longer does: the lines that ended
        // inside it only because of this one follow.
        ++index;
        while (index < lines->Count() && lines->contextOf(index) == oldEnd) {
            if (done)
                done->insert(index);
            std::shared_ptr<TextLine> next = lines->existingLine(index);
            carried = highlightIndex(*lines, index, next, carried);
            if (index < 0)
                break;
            LineHighlighted(index);
            const int32_t at = yieldFollowing(index);
            index = at < 0 ? -1 : at + 1;
            if (index < 0)
                break;
        }
        if (index >= 0 && index < lines->Count())
            queueLine(index, done);
    }
}

int32_t LineHighlighter::yieldFollowing(int32_t line)
{
    // Registered while the body is away, so that linesMoved moves it along.
    int32_t at = line;
    walked_.push_back(&at);
    struct Unregister {
        std::vector<int32_t *> &walked;
        ~Unregister() { walked.pop_back(); }
    } unregister{walked_};
    fw::Yield();
    return at;
}

bool LineHighlighter::handedOutLater(int32_t line, const DoneSet *done) const
{
    const ModifiedLineRange *run = workedRun_;
    return run && done == workedDone_ && workedLine_ >= 0 && line > workedLine_ && line < run->EndOffset()
        && run->NextIndex() && !done->contains(line);
}

void LineHighlighter::linesMoved(int32_t after, int32_t delta)
{
    if (delta == 0)
        return;
    if (workedRun_)
        workedRun_->linesMoved(after, delta);
    if (workedDone_)
        workedDone_->linesMoved(after, delta);
    if (workedLine_ >= 0)
        workedLine_ = workedLine_ >= after ? workedLine_ + delta : std::min(workedLine_, after + delta - 1);
    // A walked line that lines went away under is gone.
    for (int32_t *at : walked_)
        if (*at >= 0)
            *at = *at >= after ? *at + delta : (delta < 0 && *at >= after + delta ? -1 : *at);
}

void LineHighlighter::queueLine(int32_t line, const DoneSet *done)
{
    if (!handedOutLater(line, done))
        changedLines->AddRange(std::make_shared<ModifiedLineRange>(line, 1));
}

std::shared_ptr<HighlightContext> LineHighlighter::highlightAt(LineManager &lines, const int32_t &index,
                                                               TextLine &line,
                                                               const std::shared_ptr<HighlightContext> &open)
{
    const bool wasStart = line.isBlockStart;
    const bool wasEnd = line.isBlockEnd;
    const std::shared_ptr<HighlightContext> end = highlightText(line, open);
    // Changed marks may end or move a fold around the line (where it is now: the highlighting
    // may have yielded).
    if (index >= 0 && (line.isBlockStart != wasStart || line.isBlockEnd != wasEnd))
        lines.refreshFolding(index);
    return end;
}

std::shared_ptr<HighlightContext> LineHighlighter::highlightIndex(LineManager &lines, int32_t &index,
                                                                  std::shared_ptr<TextLine> &line,
                                                                  const std::shared_ptr<HighlightContext> &open)
{
    // The symbol scan yields: the line is followed through the line moves made meanwhile.
    walked_.push_back(&index);
    struct Unregister {
        std::vector<int32_t *> &walked;
        ~Unregister() { walked.pop_back(); }
    } unregister{walked_};
    // Held only once the highlighting may yield: a line the memo gives is done before.
    HighlightDefinition *const def = definition.get();
    const int32_t length = lines.lineLength(index);
    if (!line && def && length > 0 && length < TextLine::kResumeFrom) {
        // The definition fills a list kept for the purpose, which grows once to the longest line.
        static thread_local TextSegments scratch;
        std::optional<TextLine::Highlighting> result;
        struct HoldDefinition final : TextLine::Hold {
            const std::shared_ptr<HighlightDefinition> &from;
            std::shared_ptr<HighlightDefinition> held;
            explicit HoldDefinition(const std::shared_ptr<HighlightDefinition> &f) : from(f) {}
            void take() override { held = from; }
        } hold{definition};
        const uint64_t switches = fw::suspensionCount();
        try {
            result = TextLine::highlightShort(*def, *buffer, lines.lineStart(index), length, open, scratch, &hold);
        } catch (const fw::RegExException &) {
            // The line's own highlighting meets the failure again and reports it.
        }
        if (result && fw::suspensionCount() != switches) {
            // It did yield: the text may have changed since it was read. The line is done
            // again through its object, which holds it across a yield (gone: nothing to do).
            if (index < 0)
                return nullptr;
            line = lines.getLine(index);
            return highlightAt(lines, index, *line, open);
        }
        if (result) {
            // Changed marks need no fold refreshed here: a line without an object is shown
            // and unfolded, so no fold holds it.
            if (!result->symbols
                && lines.storeHighlighting(index, scratch, result->context, result->blockStart, result->blockEnd)) {
                scratch.clear();
                return std::move(result->context);
            }
            // Symbols (or what else the packed form cannot hold) need the object.
            std::shared_ptr<HighlightContext> end = result->context;
            line = lines.getLine(index);
            line->takeHighlighting(std::move(*result), scratch);
            return end;
        }
    }
    if (!line)
        line = lines.getLine(index);
    return highlightAt(lines, index, *line, open);
}

std::shared_ptr<HighlightContext> LineHighlighter::highlightText(TextLine &line,
                                                                 const std::shared_ptr<HighlightContext> &open)
{
    const std::shared_ptr<HighlightDefinition> def = definition;
    std::exception_ptr error;
    if (!def || line.Length() == 0) {
        // Nothing to highlight: like a new line, no open context and no block marks.
        line.Context = nullptr;
        line.isBlockStart = false;
        line.isBlockEnd = false;
        return line.Highlight(def.get(), *buffer, open, 0);
    }
    try {
        return line.Highlight(def.get(), *buffer, open, 0);
    } catch (const fw::RegExException &) {
        error = std::current_exception();
    }
    // Outside the handler, so that the plain split may yield. A plainly split line has no
    // open context and no block marks, so nothing is carried or folded on a failed match.
    line.Context = nullptr;
    line.isBlockStart = false;
    line.isBlockEnd = false;
    line.Highlight(nullptr, *buffer, nullptr, 0);
    reportBadDefinition(def, error);
    return nullptr;
}

std::shared_ptr<Message> LineHighlighter::newMessage(int32_t code) const
{
    auto msg = std::make_shared<Message>(self, self);
    // The code and up to two arguments: room for them at once.
    msg->reserve(3);
    msg->AddInfo(1, code);
    return msg;
}

void LineHighlighter::LineHighlighted(int32_t line)
{
    // Taken while it is sent: a receiver that sends one again meanwhile gets a new message.
    std::shared_ptr<Message> msg = std::move(lineMessage_);
    if (msg && msg.use_count() == 1 && msg->revision() == lineMessageRevision_) {
        // Left as it was sent (the code, then the line: every change of a message moves its
        // revision): only the line changes, in place.
        msg->setValueAt(1, line);
    } else {
        if (msg && msg.use_count() == 1) {
            msg->clear();
            msg->AddInfo(1, int32_t(kLineHighlighted));
        } else {
            msg = newMessage(kLineHighlighted);
        }
        msg->AddInfo(2, line);
    }
    lineMessageRevision_ = msg->revision();
    MessageCenter::sendMessage(msg);
    lineMessage_ = std::move(msg);
}

void LineHighlighter::DoneWithScreenLines()
{
    MessageCenter::sendMessage(newMessage(kDoneWithScreenLines));
}

void LineHighlighter::HighlightingDone()
{
    if (MessageCenter::isMessageInQueue(self, 1, int32_t(kHighlightingDone)))
        return;
    MessageCenter::queueMessage(newMessage(kHighlightingDone));
}

void LineHighlighter::StartReindenting(int32_t first, int32_t last)
{
    if (MessageCenter::isMessageInQueue(self, 1, int32_t(kStartReindenting)))
        return;
    auto msg = newMessage(kStartReindenting);
    msg->AddInfo(2, first);
    msg->AddInfo(3, last);
    MessageCenter::queueMessage(msg);
}
