#pragma once
// The background highlighter of one editor: a cooperative thread that works off the editor's
// dirty line runs, newest run first, highlighting the lines on screen before every line of a
// run, carrying an open multi-line context (an unterminated comment or string) on to the
// following lines, and keeping folded blocks in step with the block marks it finds.
//
// Once a pass has ended, every line is highlighted as a fresh pass from the top would do it.
// That rests on one rule: a line that is not waiting in a dirty run was highlighted starting
// in the context its line above ends in now. The line table keeps it over edits (the last line
// it rebuilds ends in the old lines' context), and the highlighter keeps it by going on to
// the next line whenever a line's end context changed, or the next line's start did.
//
// The editor makes it with itself, its definition, its dirty runs, its buffer and its line
// table; the constructor starts a pass. The editor then raises Priority to 10, registers for
// messages whose type is the highlighter, and runs it again (when it is not running) after
// every edit. A pass ends when no dirty run is left.
//
// The editor tells it of every edit that changes the line count (linesMoved), before it
// queues the edited lines.
//
// Messages: type and sender are both the highlighter (a plain reference: the editor
// unregisters before it drops the highlighter); the code is in Info(1).
//   0  pass done              queued; not made while one waits in the queue
//   1  line highlighted       sent at once; Info(2) = the line
//   2  on-screen batch done   sent at once; the editor redraws
//   3  re-indent lines        queued, only with KeepEntireTextIndented; Info(2) = first,
//                             Info(3) = last; not made while one waits in the queue
// Codes 1 and 2 are handled by the editor on the highlighter's thread, before the call that
// sends them returns.
//
// Yield points: after each on-screen line, after each line of a run, after each line reached
// while carrying a context, at the end of each run, and wherever the code it calls yields
// (the definition's symbol scan, the line table's folding). Everything it shares with the
// editor (lines, runs, on-screen range) is read afresh after a yield.
//
// A definition that the regular-expression engine rejects (or whose symbol search exceeds its
// match limit; the definition handles a runaway line itself) does not stop the highlighting: the line is split plainly, as without a definition, and the
// error goes to the application's unhandled-exception step once per definition, on the main
// loop.

#include "editor/syntax/LineIndexSet.h"
#include "framework/CooperativeThread.h"

#include <cstdint>
#include <memory>
#include <vector>

class GapBuffer;
class HighlightContext;
class HighlightDefinition;
class LineHighlighterOwner;
class LineManager;
class Message;
class ModifiedLineRange;
class ModifiedLineRangeManager;
class TextLine;

class LineHighlighter : public fw::CooperativeThread {
public:
    enum MessageCode : int32_t {
        kHighlightingDone = 0,
        kLineHighlighted = 1,
        kDoneWithScreenLines = 2,
        kStartReindenting = 3,
    };

    // Lines highlighted within one dirty run.
    using DoneSet = LineIndexSet;

    // Holds the editor and the line table weakly, the rest strongly; sets Priority to 5 and
    // starts a pass.
    LineHighlighter(LineHighlighterOwner *owner, std::shared_ptr<HighlightDefinition> definition,
                    std::shared_ptr<ModifiedLineRangeManager> changedLines,
                    std::shared_ptr<GapBuffer> buffer, const std::shared_ptr<LineManager> &lines);
    // Unwinds a running pass while the members it uses are still there.
    ~LineHighlighter() override;

    // The definition of every line; null means plain text. The editor replaces it only while
    // the thread is not running.
    std::shared_ptr<HighlightDefinition> definition;

    // Highlights the line and whatever its change of open context drags along. A line outside
    // the table, or one in done, is left alone; done may be null (the editor's own call, on the
    // main thread).
    virtual void HighlightLine(int32_t index, DoneSet *done);

    // An edit moved the lines from after on (as numbered before it) by delta (the line
    // table's code 5): the run a pass is working, its cursor and the lines it has done follow
    // them, as the editor's waiting runs do. Without this a pass that an edit interrupts goes
    // on at the old numbers: the lines that moved past the run's end, or under lines it has
    // done, are left as they were.
    void linesMoved(int32_t after, int32_t delta);

protected:
    void Event_Run() override;

private:
    LineHighlighterOwner *owner() const;
    // highlightText, then the folds around the line brought in line with its marks when
    // they changed.
    std::shared_ptr<HighlightContext> highlightAt(LineManager &lines, const int32_t &index, TextLine &line,
                                                  const std::shared_ptr<HighlightContext> &open);
    // The same for the line at index, whose object line is (null when it has none). A short
    // line without one is highlighted apart and its result stored packed in the table when it
    // needs no object (most lines of a text just opened): no object is made for it. Otherwise
    // line is the line's object afterwards. The symbol scan yields: index follows the line
    // through the line moves made meanwhile, and is -1 when an edit took the line away.
    std::shared_ptr<HighlightContext> highlightIndex(LineManager &lines, int32_t &index,
                                                     std::shared_ptr<TextLine> &line,
                                                     const std::shared_ptr<HighlightContext> &open);
    // Yields, following line through the edits made meanwhile: its index then, or -1 when an
    // edit took it away.
    int32_t yieldFollowing(int32_t line);
    // The run being worked (with done as its done lines) still hands line out in this pass:
    // it lies ahead of the run's cursor and is not done yet.
    bool handedOutLater(int32_t line, const DoneSet *done) const;
    // The line's Highlight; when the engine fails, the plain split instead (see above). A line
    // without text, or without a definition, ends in no context and has no block marks.
    std::shared_ptr<HighlightContext> highlightText(TextLine &line,
                                                    const std::shared_ptr<HighlightContext> &open);

    // Queues line as a one-line dirty run, unless the run being worked will still hand it out
    // in this pass (it lies ahead of the run's cursor and is not done yet): in a first pass a
    // closed multi-line comment would otherwise queue the line after it once more, and the
    // waiting runs would pile up.
    void queueLine(int32_t line, const DoneSet *done);

    std::shared_ptr<Message> newMessage(int32_t code) const;
    // The message of the last highlighted line, sent again for the next one when no receiver
    // kept it: a pass sends one for every line.
    std::shared_ptr<Message> lineMessage_;
    // lineMessage_'s revision as it was sent.
    std::uint64_t lineMessageRevision_ = 0;
    void LineHighlighted(int32_t line);
    void DoneWithScreenLines();
    void HighlightingDone();
    void StartReindenting(int32_t first, int32_t last);

    std::shared_ptr<GapBuffer> buffer;
    std::shared_ptr<ModifiedLineRangeManager> changedLines;
    std::weak_ptr<LineManager> mLines;
    LineHighlighterOwner *mOwner = nullptr;
    std::weak_ptr<const char> mOwnerLife;
    fw::Variant self; // type and sender of the messages
    // The run Event_Run works and the last line it handed out (-1 before the first); nobody
    // else holds a run once it is taken, so its cursor stands just after that line.
    ModifiedLineRange *workedRun_ = nullptr;
    int32_t workedLine_ = -1;
    DoneSet *workedDone_ = nullptr;
    // The lines the walks of HighlightLine stand at while they yield.
    std::vector<int32_t *> walked_;
    // The long line the editor's own call highlighted last: the pass does not colour it again
    // while it is current.
    std::weak_ptr<const TextLine> highlightedAtOnce_;
};
