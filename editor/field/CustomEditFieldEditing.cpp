// Editing: text changes with undo, find and the character scanners, keys, the clipboard and
// the Edit menu.

#include "editor/field/CustomEditField.h"

#include "editor/field/DragImage.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/UndoManager.h"
#include "editor/model/UndoableDelete.h"
#include "editor/model/UndoableReplace.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/RegEx.h"
#include "framework/SystemSettings.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace {
char32_t foldCase(char32_t c)
{
    return QChar::toCaseFolded(c);
}
} // namespace

// ---- text changes and undo ----------------------------------------------------------------------

void CustomEditField::Replace_private(int32_t offset, int32_t length, std::u32string_view text, int32_t eventID,
                                      bool keepSelection, bool)
{
    if (mReadOnly || closed) {
        fw::desktop().beep();
        return;
    }
    const int32_t end = TextLength();
    offset = std::clamp(offset, 0, end);
    length = std::clamp(length, 0, end - offset);
    const std::u32string old = TextStorage()->getText(offset, length);
    UndoMgr()->Push(std::make_shared<UndoableReplace>(this, offset, old, std::u32string(text), mCaretPos,
                                                      eventID < 0 ? CurrentEventID : eventID));
    TextStorage()->replace(offset, length, text);
    lines()->replace(offset, length, text);
    if (!keepSelection)
        changeSelection(offset + int32_t(text.size()), 0, false);
    if (!old.empty())
        emit TextRemoved(offset, old);
    if (!text.empty())
        emit TextInserted(offset, std::u32string(text));
    HandleTextChanged();
    Redraw();
}

void CustomEditField::Remove_private(int32_t offset, int32_t length, bool moveCaret)
{
    if (mReadOnly || closed) {
        fw::desktop().beep();
        return;
    }
    const int32_t end = TextLength();
    offset = std::clamp(offset, 0, end);
    length = std::clamp(length, 0, end - offset);
    if (length == 0)
        return;
    const std::u32string old = TextStorage()->getText(offset, length);
    UndoMgr()->Push(std::make_shared<UndoableDelete>(this, offset, old, mCaretPos, CurrentEventID));
    TextStorage()->remove(offset, length);
    lines()->remove(offset, length);
    changeSelection(moveCaret ? mSelStart - length : offset, 0, false);
    emit TextRemoved(offset, old);
    HandleTextChanged();
    Redraw();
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
    Highlight();
}

void CustomEditField::DeleteChars(bool forward)
{
    if (mSelLength > 0)
        Remove_private(mSelStart, mSelLength, false);
    else if (forward)
        Remove_private(mCaretPos, 1, false);
    else if (mCaretPos > 0)
        Remove_private(mCaretPos - 1, 1, false);
}

void CustomEditField::DisableUndoHandling()
{
    UndoMgr()->setEnabled(false);
}

void CustomEditField::Undo()
{
    UndoMgr()->Undo();
    if (!UndoMgr()->IsDirty())
        ClearDirtyLines();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::Redo()
{
    UndoMgr()->Redo();
    if (!UndoMgr()->IsDirty())
        ClearDirtyLines();
    InvalidateAllLines();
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
    const std::u32string text = Text();
    if (start < 0)
        start = mSelStart + mSelLength;
    auto search = [&](int32_t from) -> int32_t {
        auto equal = [&](char32_t a, char32_t b) { return ignoreCase ? foldCase(a) == foldCase(b) : a == b; };
        const auto hit = std::search(text.begin() + std::clamp<int32_t>(from, 0, int32_t(text.size())), text.end(),
                                     what.begin(), what.end(), equal);
        return hit == text.end() ? -1 : int32_t(hit - text.begin());
    };
    int32_t found = search(start);
    if (found < 0 && wrap)
        found = search(0);
    if (found < 0)
        return -1;
    changeSelection(found, int32_t(what.size()), false);
    if (redraw)
        Redraw();
    return found;
}

bool CustomEditField::matchesRegex(std::u32string_view pattern, std::u32string_view text)
{
    fw::RegEx re;
    re.setSearchPattern(std::u32string(pattern));
    return re.matches(text);
}

bool CustomEditField::IsAlpha(std::u32string_view ch)
{
    return matchesRegex(U"\\w", ch);
}

bool CustomEditField::IsWhitespace(std::u32string_view ch)
{
    return matchesRegex(U"\\s", ch);
}

int32_t CustomEditField::nextAlpha(int32_t pos) const
{
    const int32_t end = TextLength();
    while (pos < end && !IsAlpha(mTextstorage->getCharAt(pos)))
        ++pos;
    return pos;
}

int32_t CustomEditField::nextNonAlpha(int32_t pos) const
{
    const int32_t end = TextLength();
    while (pos < end && IsAlpha(mTextstorage->getCharAt(pos)))
        ++pos;
    return pos;
}

int32_t CustomEditField::nextCharInSet(int32_t pos, std::u32string_view pattern) const
{
    const int32_t end = TextLength();
    while (pos < end && !matchesRegex(pattern, mTextstorage->getCharAt(pos)))
        ++pos;
    return pos;
}

int32_t CustomEditField::nextNonWhitespace(int32_t pos, int32_t limit) const
{
    const int32_t end = limit < 0 ? TextLength() : std::min(limit, TextLength());
    while (pos < end && IsWhitespace(mTextstorage->getCharAt(pos)))
        ++pos;
    return pos;
}

int32_t CustomEditField::previousAlpha(int32_t pos) const
{
    while (pos > 0 && !IsAlpha(mTextstorage->getCharAt(pos - 1)))
        --pos;
    return pos;
}

int32_t CustomEditField::previousNonAlpha(int32_t pos) const
{
    while (pos > 0 && IsAlpha(mTextstorage->getCharAt(pos - 1)))
        --pos;
    return pos;
}

int32_t CustomEditField::previousCharInSet(int32_t pos, std::u32string_view pattern) const
{
    while (pos > 0 && !matchesRegex(pattern, mTextstorage->getCharAt(pos - 1)))
        --pos;
    return pos;
}

int32_t CustomEditField::previousNonWhitespace(int32_t pos) const
{
    while (pos > 0 && IsWhitespace(mTextstorage->getCharAt(pos - 1)))
        --pos;
    return pos;
}

// ---- keys ---------------------------------------------------------------------------------------

bool CustomEditField::Event_KeyDown(const QString &key)
{
    if (KeyDown && KeyDown(key)) {
        Redraw();
        return true;
    }
    mIgnorerepaint = true;
    const bool handled = HandleKeyDown(key);
    mIgnorerepaint = false;
    Redraw();
    return handled;
}

bool CustomEditField::HandleKeyDown(const QString &key)
{
    const Qt::KeyboardModifiers mods = fw::systemSettings().keyboardModifiers();
    const bool command = mods & Qt::ControlModifier;
    const bool option = mods & Qt::AltModifier;
    const char32_t c = key.isEmpty() ? 0 : key.toStdU32String().front();
    switch (c) {
    case 28: moveCaretLeft(command); return true;
    case 29: moveCaretRight(command); return true;
    case 30: moveCaretUp(option, command); return true;
    case 31: moveCaretDown(option, command); return true;
    case 1: ScrollHome(); return true;
    case 4: ScrollEnd(); return true;
    case 11: PageUp(); return true;
    case 12: PageDown(); return true;
    case 8: DeleteChars(false); return true;
    case 127: DeleteChars(true); return true;
    case 3:
    case 13: setSelText(LineDelimiter()); return true;
    case 9: setSelText(U"\t"); return true;
    default: break;
    }
    if (offerKeyToAutocomplete(key))
        return true;
    if (c < 32 || command)
        return false;
    setSelText(key.toStdU32String());
    return true;
}

void CustomEditField::moveCaretLeft(bool)
{
    changeSelection(mSelLength > 0 ? mSelStart : mCaretPos - 1, 0, false);
    ViewToCharPos(mCaretPos);
}

void CustomEditField::moveCaretRight(bool)
{
    changeSelection(mSelLength > 0 ? mSelStart + mSelLength : mCaretPos + 1, 0, false);
    ViewToCharPos(mCaretPos);
}

void CustomEditField::moveCaretUp(bool, bool)
{
    const int32_t line = lines() ? lines()->previousVisibleLine(mCaretline - 1) : -1;
    if (line < 0) {
        changeSelection(0, 0, false);
        return;
    }
    const int32_t column = std::min(CaretColumn(), std::max(0, int32_t(GetLine(line).size())));
    changeSelection(CharPosAtLineNum(line) + column, 0, false);
    ViewToCharPos(mCaretPos);
}

void CustomEditField::moveCaretDown(bool, bool)
{
    const int32_t next = mCaretline + 1;
    if (!lines() || next >= lines()->Count()) {
        changeSelection(TextLength(), 0, false);
        return;
    }
    const int32_t line = lines()->nextVisibleLine(next);
    const auto item = lines()->getLine(line);
    const int32_t column = std::min(CaretColumn(), item->Length() - item->delimiterLength);
    changeSelection(item->StartOffset() + column, 0, false);
    ViewToCharPos(mCaretPos);
}

// ---- clipboard and Edit menu --------------------------------------------------------------------

void CustomEditField::Copy()
{
    if (mSelLength == 0)
        return;
    const std::u32string text = SelText();
    QGuiApplication::clipboard()->setText(QString::fromUcs4(text.data(), qsizetype(text.size())));
}

void CustomEditField::Paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    setSelText(text.toStdU32String());
    InvalidateAllLines();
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
    // Nothing selected leaves the clipboard as it was.
    Copy();
    setSelText({});
    Redraw();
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
