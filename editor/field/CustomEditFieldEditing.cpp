// Editing: text changes with undo, find and the character scanners, keys, the clipboard and
// the Edit menu.

#include "editor/field/CustomEditField.h"

#include "editor/field/CaretBlinker.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/model/UndoManager.h"
#include "editor/model/UndoableDelete.h"
#include "editor/model/UndoableReplace.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Desktop.h"
#include "framework/Exception.h"
#include "framework/RegEx.h"
#include "framework/SystemSettings.h"

#include <QAction>
#include <QChar>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <cstdlib>

namespace {
// A group of typed characters or of deletions lasts this many ticks from its first key.
constexpr qint64 kUndoGroupTicks = 180;

constexpr std::u32string_view kOpeningBrackets = U"([{";
constexpr std::u32string_view kClosingBrackets = U")]}";

// What Find escapes, the backslash first so the backslashes put in front of the others stay
// single.
constexpr std::u32string_view kMetacharacters = U"\\()[]{}?*+|^$.";

std::u32string escapeMetacharacters(std::u32string_view text)
{
    std::u32string pattern;
    pattern.reserve(text.size() * 2);
    for (const char32_t c : text) {
        if (kMetacharacters.find(c) != kMetacharacters.npos)
            pattern += U'\\';
        pattern += c;
    }
    return pattern;
}

// Word characters for word moves, word deletes and double clicks: every letter, digit and
// combining mark of Unicode, in every plane, and the connector punctuation (the underscore),
// so that a word of any language is one word. The engine's "\w" knows ASCII only.
bool isWordChar(char32_t c)
{
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || QChar::category(c) == QChar::Punctuation_Connector;
}

// The engine's "\s": the scanners test one character at a time and must not start the
// engine for each.
bool isSpaceChar(char32_t c)
{
    return c == U' ' || (c >= U'\t' && c <= U'\r');
}

// Text leaving the program has the platform's line ends.
QString withPlatformLineEnds(std::u32string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r') {
            out += U'\n';
            if (i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return QString::fromUcs4(out.data(), qsizetype(out.size()));
}

// Every line end of text (CR LF, CR or LF) as delimiter.
std::u32string withLineEnds(std::u32string_view text, std::u32string_view delimiter)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' || text[i] == U'\n') {
            out += delimiter;
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The scanners skip the character next to the position: forward ones start at pos + 1,
// backward ones at pos - 2. A forward one answers the index of the character found (else the
// text's length, or limit when that is not negative), a backward one the position just after
// it (else 0).
template <typename Test>
int32_t scanForward(const GapBuffer *buffer, int32_t pos, int32_t limit, Test test)
{
    if (!buffer)
        return std::max(limit, 0);
    for (int32_t i = pos + 1; i < (limit < 0 ? buffer->Length() : limit); ++i) {
        if (test(buffer->getCharAt(i)))
            return i;
    }
    return limit < 0 ? buffer->Length() : limit;
}

template <typename Test>
int32_t scanBackward(const GapBuffer *buffer, int32_t pos, Test test)
{
    if (!buffer)
        return 0;
    for (int32_t i = std::min(pos - 2, buffer->Length() - 1); i >= 0; --i) {
        if (test(buffer->getCharAt(i)))
            return i + 1;
    }
    return 0;
}

Qt::KeyboardModifiers modifiersNow()
{
    return fw::systemSettings().keyboardModifiers();
}
} // namespace

// ---- text changes and undo ----------------------------------------------------------------------

void CustomEditField::Replace_private(int32_t offset, int32_t length, std::u32string_view text, int32_t eventID,
                                      bool keepSelection, bool noBracketHighlight)
{
    if (closed)
        return;
    if (mReadOnly) {
        fw::desktop().beep();
        return;
    }
    // One Return or Enter is the document's own line end. A replay puts back exactly what
    // was recorded: a lone CR removed from a CR LF document comes back as CR.
    std::u32string newText(text);
    if ((newText == U"\r" || newText == U"\x03") && !IsUndoing())
        newText = lines()->lineEnding;

    // A range outside the text is refused before anything changes, so no undo record is left
    // behind for an edit that never happened.
    const int32_t textLength = TextLength();
    if (offset < 0 || offset > textLength || length < 0 || int64_t(offset) + length > textLength) {
        const int64_t index = offset < 0 || offset > textLength ? offset : int64_t(offset) + length;
        throw fw::OutOfBoundsException(QStringLiteral("Tried to access the buffer at invalid index.\nLogic length = %1, index = %2")
                                           .arg(textLength)
                                           .arg(index));
    }

    // A control that never had a text has no line yet: give the empty text its one line
    // before the first edit, as setting Text would.
    if (lines()->Count() == 0)
        lines()->setText(textLength);

    const std::u32string old = TextStorage()->getText(offset, length);
    if (eventID < 0)
        eventID = CurrentEventID;
    UndoMgr()->Push(std::make_shared<UndoableReplace>(this, offset, old, newText, mCaretPos, eventID));

    TextStorage()->replace(offset, length, newText);
    newTextGeneration();
    lines()->replace(offset, length, newText);
    Highlight();

    const auto newLength = int32_t(newText.size());
    const auto oldLength = int32_t(old.size());
    moveAutoClosers(offset, oldLength, newLength);
    if (!keepSelection) {
        changeSelection(offset + newLength, 0, false);
    } else if (newLength != oldLength) {
        // The selection keeps covering the same text when the change lies before it or in
        // its first part.
        const int32_t d = newLength - oldLength;
        const int32_t m = std::min(newLength, oldLength);
        int32_t s = mSelStart;
        int32_t e = mSelStart + mSelLength;
        if (offset + m <= e)
            e = std::max(offset, e + d);
        if (offset + m <= s)
            s = std::max(offset, s + d);
        changeSelection(s, std::max(0, e - s), false);
    }
    keepOffLineEnds();

    if (IsUndoing())
        return; // Undo and Redo report the change once, when they are done
    HandleTextChanged();
    if (!old.empty())
        emit TextRemoved(offset, old);
    emit TextInserted(offset, newText);
    if (!noBracketHighlight && newText.size() <= 1 && IsBlockChar(newText) && HighlightMatchingBrackets) {
        if (kClosingBrackets.find(newText[0]) != kClosingBrackets.npos)
            HighlightOpeningBlock(newText, offset);
        else
            HighlightClosingBlock(newText, offset);
    }
}

void CustomEditField::Remove_private(int32_t offset, int32_t length, bool moveCaret)
{
    if (closed)
        return;
    if (mReadOnly) {
        fw::desktop().beep();
        return;
    }
    const int32_t textLength = TextLength();
    // A range that starts outside the text removes nothing; one that runs past the end stops
    // there.
    if (length <= 0 || offset < 0 || offset > textLength)
        return;
    length = std::min(length, textLength - offset);
    if (length == 0)
        return;
    const std::u32string removed = TextStorage()->getText(offset, length);
    if (!TextStorage()->remove(offset, length))
        return;
    newTextGeneration();
    emit TextRemoved(offset, removed);
    UndoMgr()->Push(std::make_shared<UndoableDelete>(this, offset, removed, mCaretPos, CurrentEventID));
    lines()->remove(offset, length);
    Highlight();
    moveAutoClosers(offset, length, 0);
    if (moveCaret)
        changeSelection(mSelStart - length, 0, false);
    keepOffLineEnds();
    HandleTextChanged();
}

void CustomEditField::Insert(int32_t offset, std::u32string_view text)
{
    Replace_private(offset, 0, text, -1, false, false);
}

void CustomEditField::AppendText(std::u32string_view text)
{
    Insert(TextLength(), text);
}

std::u32string CustomEditField::SelText() const
{
    if (closed || !mTextstorage || mSelLength == 0)
        return {};
    return mTextstorage->getText(mSelStart, mSelLength);
}

void CustomEditField::setSelText(std::u32string_view text)
{
    CurrentEventID = 0;
    Replace_private(mSelStart, mSelLength, text, -1, false, false);
}

void CustomEditField::HandleTextChanged()
{
    if (ClearHighlightedRangesOnTextChange)
        ClearHighlightedCharacterRanges();
    emit TextChanged();
}

void CustomEditField::DeleteChars(bool forward, bool word)
{
    // Next to a placeholder the whole placeholder goes.
    if (const auto line = lines() ? lines()->getLine(mCaretline) : nullptr; line && line->HasPlaceholders()) {
        if (const auto placeholder = line->PlaceholderForOffset(mCaretPos + (forward ? 1 : -1)))
            changeSelection(line->StartOffset() + placeholder->Offset, placeholder->Length(), false);
    }
    if (mSelLength >= 1) {
        Replace_private(mSelStart, mSelLength, {}, -1, false, false);
        return;
    }
    // A CR LF line end goes whole: half of it would leave a line end of another kind.
    int32_t start = mSelStart;
    int32_t end = mSelStart;
    if (forward) {
        if (mCaretPos >= TextLength())
            return;
        end += word ? nextNonAlpha(mCaretPos) - mCaretPos : 1;
        widenOverLineEnds(start, end);
        Remove_private(start, end - start, false);
    } else {
        start -= word ? mCaretPos - previousNonAlpha(mCaretPos) : 1;
        widenOverLineEnds(start, end);
        Remove_private(start, end - start, true);
    }
}

void CustomEditField::widenOverLineEnds(int32_t &start, int32_t &end) const
{
    if (splitsLineEnd(start))
        --start;
    if (splitsLineEnd(end))
        ++end;
}

bool CustomEditField::splitsLineEnd(int32_t offset) const
{
    const GapBuffer *buffer = mTextstorage.get();
    return buffer && offset > 0 && offset < buffer->Length() && buffer->getCharAt(offset - 1) == U"\r"
        && buffer->getCharAt(offset) == U"\n";
}

void CustomEditField::keepOffLineEnds()
{
    // Removing what stood between a CR and an LF, or putting a CR before an LF or an LF after a
    // CR, makes one line end of the two around the caret.
    if (mSelLength == 0) {
        if (splitsLineEnd(mSelStart))
            changeSelection(mSelStart + 1, 0, false);
        return;
    }
    int32_t start = mSelStart;
    int32_t end = mSelStart + mSelLength;
    widenOverLineEnds(start, end);
    if (start != mSelStart || end != mSelStart + mSelLength)
        changeSelection(start, end - start, false);
    else if (splitsLineEnd(mCaretPos))
        mCaretPos = mCaretPos + 1 == end ? end : mCaretPos - 1;
}

int32_t CustomEditField::caretStep(int32_t offset, bool forward) const
{
    const GapBuffer *buffer = mTextstorage.get();
    if (!buffer)
        return 1;
    const int32_t first = forward ? offset : offset - 2;
    if (first < 0 || first + 2 > buffer->Length())
        return 1;
    return buffer->getText(first, 2) == U"\r\n" ? 2 : 1;
}

void CustomEditField::openUndoGroup(bool typed)
{
    const qint64 now = fw::desktop().ticks();
    if (typing != typed || CurrentEventID == 0 || undoGroupTicks + kUndoGroupTicks < now)
        startUndoGroup();
    typing = typed;
}

void CustomEditField::startUndoGroup()
{
    // The id is the tick count, but two groups opened within one tick (keys handled in a
    // burst) must still be undone apart: Undo takes back every record of the newest id.
    // 0 would mean "no group".
    const qint64 now = fw::desktop().ticks();
    undoGroupTicks = now;
    CurrentEventID = int32_t(std::max<qint64>({now, 1, qint64(lastUndoGroupID) + 1}));
    lastUndoGroupID = CurrentEventID;
}

void CustomEditField::moveAutoClosers(int32_t offset, int32_t length, int32_t newLength)
{
    // A bracket inside the changed range is gone; one after it moves with the text.
    const auto inside = [&](int32_t at) { return at >= offset && at < offset + length; };
    std::erase_if(autoClosers, [&](const AutoClosedPair &pair) { return inside(pair.opener) || inside(pair.closer); });
    for (AutoClosedPair &pair : autoClosers) {
        if (pair.opener >= offset + length)
            pair.opener += newLength - length;
        if (pair.closer >= offset + length)
            pair.closer += newLength - length;
    }
}

void CustomEditField::DisableUndoHandling()
{
    UndoMgr()->setEnabled(false);
}

void CustomEditField::Undo()
{
    replayUndo(false);
}

void CustomEditField::Redo()
{
    replayUndo(true);
}

void CustomEditField::replayUndo(bool redo)
{
    mIgnorerepaint = true;
    try {
        if (redo)
            UndoMgr()->Redo();
        else
            UndoMgr()->Undo();
        if (const auto line = lines() ? lines()->getLine(mCaretline) : nullptr)
            emit SelChanged(mCaretline + 1, mSelStart - line->StartOffset(), mSelLength);
        HandleTextChanged();
        if (!UndoMgr()->IsDirty())
            ClearDirtyLines();
    } catch (...) {
        mIgnorerepaint = false;
        throw;
    }
    mIgnorerepaint = false;
    Redraw();
}

bool CustomEditField::CanUndo() const
{
    return mUndomgr && mUndomgr->CanUndo();
}

bool CustomEditField::CanRedo() const
{
    return mUndomgr && mUndomgr->CanRedo();
}

bool CustomEditField::IsDirty() const
{
    return mUndomgr && mUndomgr->IsDirty();
}

bool CustomEditField::IsUndoing() const
{
    return mUndomgr && mUndomgr->IsUndoing();
}

void CustomEditField::ResetUndo()
{
    UndoMgr()->Reset();
    ClearDirtyLines();
}

void CustomEditField::ResetUndoDirtyFlag()
{
    UndoMgr()->ResetDirtyFlag();
}

// ---- find and scanners --------------------------------------------------------------------------

int32_t CustomEditField::Find(std::u32string_view what, bool ignoreCase, bool wrap, bool redraw, int32_t start)
{
    if (what.empty())
        return -1;
    try {
        const auto text = std::make_shared<const std::u32string>(Text());
        if (start < 0)
            start = mSelStart + mSelLength;
        fw::RegEx engine;
        engine.setSearchPattern(escapeMetacharacters(what));
        engine.Options.CaseSensitive = !ignoreCase;
        const auto match = engine.Search(text, start);
        if (!match) {
            if (!wrap)
                return -1;
            fw::desktop().beep();
            return Find(what, ignoreCase, false, redraw, 0);
        }
        const int32_t hit = match->SubExpressionStart(0);
        LineManager *table = lines();
        const int32_t line = table ? table->getLineNumberForOffset(hit, 0) : -1;
        if (const auto item = table ? table->getLine(line) : nullptr; item && !item->visible)
            table->revealLine(line);
        changeSelection(hit, match->SubExpressionLength(0), false);
        if (redraw)
            Redraw();
        return mSelStart;
    } catch (const std::exception &) {
        return -1;
    }
}

bool CustomEditField::matchesRegex(std::u32string_view pattern, std::u32string_view text)
{
    fw::RegEx engine;
    engine.setSearchPattern(std::u32string(pattern));
    return engine.matches(text);
}

bool CustomEditField::IsAlpha(std::u32string_view ch)
{
    return std::any_of(ch.begin(), ch.end(), isWordChar);
}

bool CustomEditField::IsWhitespace(std::u32string_view ch)
{
    return std::any_of(ch.begin(), ch.end(), isSpaceChar);
}

int32_t CustomEditField::nextAlpha(int32_t pos) const
{
    return scanForward(mTextstorage.get(), pos, -1, [](std::u32string_view c) { return IsAlpha(c); });
}

int32_t CustomEditField::nextNonAlpha(int32_t pos) const
{
    return scanForward(mTextstorage.get(), pos, -1, [](std::u32string_view c) { return !IsAlpha(c); });
}

int32_t CustomEditField::nextCharInSet(int32_t pos, std::u32string_view pattern) const
{
    fw::RegEx engine; // compiled once for the whole scan
    engine.setSearchPattern(std::u32string(pattern));
    return scanForward(mTextstorage.get(), pos, -1, [&](std::u32string_view c) { return engine.matches(c); });
}

int32_t CustomEditField::nextNonWhitespace(int32_t pos, int32_t limit) const
{
    return scanForward(mTextstorage.get(), pos, limit, [](std::u32string_view c) { return !IsWhitespace(c); });
}

int32_t CustomEditField::previousAlpha(int32_t pos) const
{
    return scanBackward(mTextstorage.get(), pos, [](std::u32string_view c) { return IsAlpha(c); });
}

int32_t CustomEditField::previousNonAlpha(int32_t pos) const
{
    return scanBackward(mTextstorage.get(), pos, [](std::u32string_view c) { return !IsAlpha(c); });
}

int32_t CustomEditField::previousCharInSet(int32_t pos, std::u32string_view pattern) const
{
    fw::RegEx engine;
    engine.setSearchPattern(std::u32string(pattern));
    return scanBackward(mTextstorage.get(), pos, [&](std::u32string_view c) { return engine.matches(c); });
}

int32_t CustomEditField::previousNonWhitespace(int32_t pos) const
{
    return scanBackward(mTextstorage.get(), pos, [](std::u32string_view c) { return !IsWhitespace(c); });
}

// ---- keys ---------------------------------------------------------------------------------------

bool CustomEditField::Event_KeyDown(const QString &key)
{
    if (KeyDown && KeyDown(key)) {
        Redraw();
        return true;
    }
    // A key restarts the blink period, so the caret shows while the user types.
    if (caretBlinker && caretBlinker->isActive())
        caretBlinker->start();
    return HandleKeyDown(key);
}

bool CustomEditField::HandleKeyDown(const QString &key)
{
    mIgnorerepaint = true;
    try {
        const std::u32string typed = key.toStdU32String();
        const char32_t c = typed.empty() ? 0 : typed.front();
        const Qt::KeyboardModifiers mods = modifiersNow();
        const bool shift = mods & Qt::ShiftModifier;
        const bool option = mods & Qt::AltModifier;
        const bool command = mods & Qt::ControlModifier;
        const bool control = mods & Qt::MetaModifier;

        // The keys as Linux editors have them: Ctrl or Alt with Left, Right, Backspace and
        // Delete work by word; Home and End go to the line's start and end, with Ctrl to the
        // text's; Page Up and Page Down move the caret a page. Every caret move ends the undo
        // group.
        if (c == 8 || c == 127) {
            openUndoGroup(false);
            DeleteChars(c == 127, option || command);
            updateDesiredColumn(-1);
        } else if (c == 1 || c == 4 || c == 11 || c == 12 || (c >= 28 && c <= 31)) {
            CurrentEventID = 0;
            switch (c) {
            case 1:
            case 4:
                if (!shift)
                    collapseToMovingEnd();
                if (command)
                    moveCaretToTextEdge(c == 4, shift);
                else if (c == 1)
                    moveCaretLeft(shift, false, true);
                else
                    moveCaretRight(shift, false, true);
                break;
            case 11:
            case 12:
                if (!shift)
                    collapseToMovingEnd();
                if (c == 11)
                    moveCaretUp(shift, true, false);
                else
                    moveCaretDown(shift, true, false);
                break;
            case 28: moveCaretLeft(shift, option || command, false); break;
            case 29: moveCaretRight(shift, option || command, false); break;
            case 30: moveCaretUp(shift, option, command); break;
            default: moveCaretDown(shift, option, command); break;
            }
        } else if (offerKeyToAutocomplete(key)) {
            // the suggestion took the key instead of the text
        } else if (command || control || c == 16 || c == 27) {
            mIgnorerepaint = false;
            return false; // left to the owner and the menus
        } else {
            typeKey(typed);
        }
        if (MouseOverBlock)
            CreateMouseOverBlockHighlight(mCaretline);
    } catch (...) {
        mIgnorerepaint = false;
        throw;
    }
    mIgnorerepaint = false;
    Redraw();
    return true;
}

void CustomEditField::typeKey(std::u32string typed)
{
    openUndoGroup(true);
    if (mSelLength < 1) {
        // A closer typed where this control put the closer of the pair being closed steps
        // over it instead of doubling it.
        if (typed.size() == 1 && kClosingBrackets.find(typed[0]) != kClosingBrackets.npos && !autoClosers.empty()
            && autoClosers.back().closer == mSelStart && mSelStart < TextLength()
            && TextStorage()->getCharAt(mSelStart) == typed) {
            autoClosers.pop_back();
            const int32_t closer = mSelStart;
            changeSelection(closer + 1, 0, false);
            if (HighlightMatchingBrackets)
                HighlightOpeningBlock(typed, closer);
            updateDesiredColumn(-1);
            return;
        }
        bool closing = false;
        if (AutoCloseBrackets && typed.size() == 1) {
            if (const auto i = kOpeningBrackets.find(typed[0]); i != kOpeningBrackets.npos) {
                typed += kClosingBrackets[i];
                closing = true;
            }
        }
        Insert(mSelStart, typed);
        if (closing) {
            setCaretPos(mCaretPos - 1);
            autoClosers.push_back({mCaretPos - 1, mCaretPos});
        }
    } else {
        Replace_private(mSelStart, mSelLength, typed, -1, false, false);
    }

    // A new line, or a line that closes a block, takes the indentation of its place. The
    // block-end mark is the highlighter's, which may not have come by yet: the line is
    // coloured here first. A block end gets exactly its block start's indentation, in place
    // of its own leading white space.
    if (AutoIndentNewLines && lines()) {
        const bool lineEnd = typed == U"\r" || typed == U"\x03";
        LineHighlighter *highlighter = mSyntaxDefinition ? highLighter() : nullptr;
        // The line that a line end split is made anew without its block marks; a block end
        // typed next looks for them.
        if (lineEnd && highlighter && mCaretline > 0)
            highlighter->HighlightLine(mCaretline - 1, nullptr);
        auto line = lines()->getLine(mCaretline);
        // A long line that the caret's move coloured for its text now has its mark already.
        const bool current = line && highlighter && line->Length() >= TextLine::kResumeFrom
            && line->highlightCurrent(highlighter->definition.get(), lines()->contextOf(mCaretline - 1));
        // A long line is copied whole only when its start does not answer.
        const auto blockEnd = [&] {
            const size_t start = HighlightDefinition::kMarkerStart;
            if (size_t(line->Length()) > 2 * start)
                if (const auto answer =
                        mSyntaxDefinition->IsBlockEndAtStart(TextStorage()->getText(line->StartOffset(), int32_t(start))))
                    return *answer;
            return mSyntaxDefinition->IsBlockEnd(TextStorage()->getText(line->StartOffset(), line->Length()));
        };
        if (line && highlighter && !current && blockEnd()) {
            highlighter->HighlightLine(mCaretline, nullptr);
            line = lines()->getLine(mCaretline);
        }
        if (line && (lineEnd || line->isBlockEnd)) {
            if (IndentLine_private(mCaretline, line->isBlockEnd))
                InvalidateLine(mCaretline);
        }
    }
    updateDesiredColumn(-1);
}

// Highlights the partner of the bracket at offset, when there is a bracket there.
void CustomEditField::matchBracketAt(int32_t offset)
{
    if (!mTextstorage || offset < 0 || offset >= mTextstorage->Length())
        return;
    const std::u32string c = mTextstorage->getCharAt(offset);
    if (!IsBlockChar(c))
        return;
    if (kClosingBrackets.find(c[0]) != kClosingBrackets.npos)
        HighlightOpeningBlock(c, offset);
    else
        HighlightClosingBlock(c, offset);
}

void CustomEditField::moveCaretLeft(bool shift, bool option, bool command)
{
    LineManager *table = lines();
    if (!table)
        return;
    const int32_t end = mSelStart + mSelLength;

    // Shift moves one end of the selection, never past the anchor (the caret) nor the text's
    // start, and over a CR LF line end as one step.
    if (shift && mCaretPos < end) {
        // The anchor is at the start: the end moves.
        if (command) {
            const int32_t k = table->getLineNumberForOffset(end, 0);
            if (const auto line = table->getLine(k); line && line->StartOffset() < end)
                changeSelection(line->StartOffset(), mCaretPos - line->StartOffset(), false);
            ViewToCharPos(k, mSelStart + mSelLength);
        } else if (option) {
            const int32_t p = previousNonAlpha(end);
            changeSelection(p, mCaretPos - p, false);
            ViewToCharPos(p);
        } else {
            changeSelection(mSelStart, std::max(mSelLength - caretStep(end, false), 0), false);
            ViewToCharPos(mSelStart + mSelLength);
        }
    } else if (shift) {
        // The start moves.
        if (command) {
            const int32_t k = table->getLineNumberForOffset(std::max(mSelStart, 0), 0);
            if (const auto line = table->getLine(k); line && line->StartOffset() < mSelStart)
                changeSelection(line->StartOffset(), mCaretPos - line->StartOffset(), false);
            ViewToCharPos(k, mSelStart);
        } else if (option) {
            const int32_t p = previousNonAlpha(mSelStart);
            changeSelection(p, mCaretPos - p, false);
            ViewToCharPos(mSelStart);
        } else if (mSelStart > 0) {
            const int32_t step = caretStep(mSelStart, false);
            changeSelection(mSelStart - step, mSelLength + step, false);
            ViewToCharPos(mSelStart);
        }
    } else if (mSelLength > 0) {
        changeSelection(mSelStart, 0, false);
    } else {
        int32_t n = 1;
        if (command) {
            const auto line = table->getLine(table->getLineNumberForOffset(mSelStart, 0));
            n = line ? mSelStart - line->StartOffset() : 0;
        } else if (option) {
            n = mSelStart - previousNonAlpha(mSelStart);
        }
        changeSelection(mSelStart - n, 0, false);
        ViewToCharPos(mCaretline, mCaretPos);
        matchBracketAt(mCaretPos); // the character just passed
    }
    updateDesiredColumn(mCaretPos);
}

void CustomEditField::moveCaretRight(bool shift, bool option, bool command)
{
    LineManager *table = lines();
    if (!table)
        return;
    // Where the text of the line holding offset ends, before its delimiter; -1 for no line.
    auto lineAt = [&](int32_t offset, int32_t &k, int32_t &textEnd, int32_t &lineEnd) {
        k = table->getLineNumberForOffset(offset, 0);
        const auto line = table->getLine(k);
        if (!line)
            return false;
        lineEnd = line->StartOffset() + line->Length();
        textEnd = lineEnd - line->delimiterLength;
        return true;
    };
    int32_t k = 0;
    int32_t textEnd = 0;
    int32_t lineEnd = 0;

    if (shift && mSelStart < mCaretPos) {
        // The anchor is at the end: the start moves.
        if (command) {
            if (lineAt(mSelStart, k, textEnd, lineEnd) && mSelStart < lineEnd)
                changeSelection(textEnd, mCaretPos - textEnd, false);
            ViewToCharPos(k, mSelStart);
        } else if (option) {
            const int32_t p = nextNonAlpha(mSelStart);
            changeSelection(p, mCaretPos - p, false);
            ViewToCharPos(p);
        } else {
            const int32_t step = std::min(caretStep(mSelStart, true), mSelLength);
            changeSelection(mSelStart + step, mSelLength - step, false);
            ViewToCharPos(mSelStart);
        }
    } else if (shift) {
        // The end moves.
        const int32_t end = mSelStart + mSelLength;
        if (command) {
            if (lineAt(end, k, textEnd, lineEnd) && end < lineEnd)
                changeSelection(mSelStart, textEnd - mSelStart, false);
            ViewToCharPos(k, mSelStart + mSelLength);
        } else if (option) {
            const int32_t p = nextNonAlpha(end);
            changeSelection(p, mCaretPos - p, false);
            ViewToCharPos(p);
        } else if (end < TextLength()) {
            changeSelection(mSelStart, mSelLength + caretStep(end, true), false);
            ViewToCharPos(mSelStart + mSelLength);
        }
    } else if (mSelLength > 0) {
        changeSelection(mSelStart + mSelLength, 0, false);
    } else {
        int32_t n = 1;
        if (command)
            n = lineAt(mSelStart, k, textEnd, lineEnd) ? textEnd - mSelStart : 0;
        else if (option)
            n = nextNonAlpha(mSelStart) - mSelStart;
        matchBracketAt(mCaretPos); // the character about to be passed
        changeSelection(mSelStart + n, 0, false);
        ViewToCharPos(mCaretline, mCaretPos);
    }
    updateDesiredColumn(mCaretPos);
}

void CustomEditField::moveCaretUp(bool shift, bool option, bool command)
{
    LineManager *table = lines();
    if (!table || table->Count() == 0)
        return;
    if (!shift && mSelLength > 0) {
        changeSelection(mSelStart, 0, false);
        return;
    }
    int32_t k = table->getLineNumberForOffset(mSelStart < mCaretPos ? mSelStart : mSelStart + mSelLength, 0);
    // Command goes to the text's start wherever the view is.
    int32_t d = 1;
    if (command)
        d = k + 1;
    else if (option)
        d = MaxVisibleLines() - 1;
    k -= d;
    int32_t target = 0;
    if (k < 0) {
        k = 0;
    } else if (const auto line = table->getLine(k)) {
        target = offsetForXPos(*line, caretDesiredColumn());
    }
    if (shift)
        changeSelection(std::min(mCaretPos, target), std::abs(target - mCaretPos), false);
    else
        changeSelection(target, 0, false);
    if (k < mscrollPosition)
        changeScrollValues(mScrollPositionX, k);
}

void CustomEditField::moveCaretDown(bool shift, bool option, bool command)
{
    LineManager *table = lines();
    if (!table || table->Count() == 0)
        return;
    if (!shift && mSelLength > 0) {
        changeSelection(mSelStart + mSelLength, 0, false);
        return;
    }
    const int32_t count = table->Count();
    int32_t k = table->getLineNumberForOffset(mSelStart < mCaretPos ? mSelStart : mSelStart + mSelLength, 0);
    // Command goes to the text's end wherever the view is.
    int32_t d = 1;
    if (command)
        d = count;
    else if (option)
        d = MaxVisibleLines() - 1;
    k += d;
    int32_t target = 0;
    if (k < count) {
        if (const auto line = table->getLine(k))
            target = offsetForXPos(*line, caretDesiredColumn());
    } else {
        k = count - 1;
        const auto last = table->getLine(k);
        target = last->StartOffset() + last->Length() - last->delimiterLength;
    }
    if (shift)
        changeSelection(std::min(mCaretPos, target), std::abs(target - mCaretPos), false);
    else
        changeSelection(target, 0, false);
    if (mscrollPosition + MaxVisibleLines() - 1 < k)
        changeScrollValues(mScrollPositionX, k - MaxVisibleLines() + 1);
}

void CustomEditField::collapseToMovingEnd()
{
    if (mSelLength <= 0)
        return;
    changeSelection(mSelStart < mCaretPos ? mSelStart : mSelStart + mSelLength, 0, false);
}

void CustomEditField::moveCaretToTextEdge(bool end, bool shift)
{
    const int32_t target = end ? TextLength() : 0;
    if (shift)
        changeSelection(std::min(mCaretPos, target), std::abs(target - mCaretPos), false);
    else
        changeSelection(target, 0, false);
    ViewToCharPos(target);
    updateDesiredColumn(target);
}

// ---- clipboard and Edit menu --------------------------------------------------------------------

void CustomEditField::Copy()
{
    if (mSelLength == 0)
        return;
    QGuiApplication::clipboard()->setText(withPlatformLineEnds(SelText()));
}

void CustomEditField::Paste()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString text = data->text();
    if (text.isEmpty())
        return;
    // The pasted line ends become the document's, so that cut and paste never mix kinds.
    setSelText(withLineEnds(text.toStdU32String(), LineDelimiter()));
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::cutToClipboard()
{
    // Also with nothing selected: the clipboard then holds an empty text.
    QGuiApplication::clipboard()->setText(withPlatformLineEnds(SelText()));
    setSelText({});
    Redraw();
}

bool CustomEditField::_EditClear_Action()
{
    setSelText({});
    Redraw();
    return true;
}

bool CustomEditField::_EditCopy_Action()
{
    Copy();
    return true;
}

bool CustomEditField::_EditCut_Action()
{
    cutToClipboard();
    return true;
}

bool CustomEditField::_EditPaste_Action()
{
    Paste();
    return true;
}

bool CustomEditField::_EditSelectAll_Action()
{
    SelectAll();
    Redraw();
    return true;
}

bool CustomEditField::editMenuAction(const QString &itemName)
{
    if (itemName == QLatin1String("EditCut"))
        return _EditCut_Action();
    if (itemName == QLatin1String("EditCopy"))
        return _EditCopy_Action();
    if (itemName == QLatin1String("EditPaste"))
        return _EditPaste_Action();
    if (itemName == QLatin1String("EditClear"))
        return _EditClear_Action();
    if (itemName == QLatin1String("EditSelectAll"))
        return _EditSelectAll_Action();
    return false;
}

// ---- contextual menu ----------------------------------------------------------------------------

bool CustomEditField::Event_ConstructContextualMenu(QMenu *base, int32_t, int32_t)
{
    // The same menu whatever the selection, the clipboard or ReadOnly: the commands beep
    // where they cannot act.
    base->addAction(QStringLiteral("Cut"));
    base->addAction(QStringLiteral("Copy"));
    base->addAction(QStringLiteral("Paste"));
    base->addAction(QStringLiteral("Clear"));
    base->addSeparator();
    base->addAction(QStringLiteral("Select All"));
    return true;
}

bool CustomEditField::Event_ContextualMenuAction(QAction *item)
{
    const QString text = item ? item->text() : QString();
    auto is = [&](const char *name) { return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Cut")) {
        cutToClipboard();
    } else if (is("Copy")) {
        Copy();
    } else if (is("Paste")) {
        Paste();
    } else if (is("Clear")) {
        setSelText({});
        Redraw();
    } else if (is("Select All")) {
        SelectAll();
        Redraw();
    }
    return true;
}
