// Autocomplete and placeholders: the word at the caret, the owner's completions for it, the
// grey suggestion after the caret, the suggestion window and its messages, and the walk from
// placeholder to placeholder.

#include "editor/field/CustomEditField.h"

#include "editor/field/EditFieldGlobals.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/TextSegment.h"
#include "editor/syntax/AutocompleteOptions.h"
#include "editor/syntax/SuggestionWindow.h"

#include <QChar>

namespace {

constexpr char32_t kEllipsis = U'\u2026';

// What bounds the current word: neither a word character nor a dot.
constexpr std::u32string_view kWordBoundary = U"[^\\w\\.]";

// The text after the last dot; all of it when there is none.
std::u32string afterLastDot(const std::u32string &text)
{
    const auto dot = text.rfind(U'.');
    return dot == std::u32string::npos ? text : text.substr(dot + 1);
}

bool equalIgnoringCase(const std::u32string &a, const std::u32string &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && QChar::toCaseFolded(a[i]) != QChar::toCaseFolded(b[i]))
            return false;
    return true;
}

} // namespace

// ---- the word at the caret -----------------------------------------------------------------------

std::shared_ptr<TextSegment> CustomEditField::CurrentWord() const
{
    // Word characters and dots on both sides of the caret, so obj.member is one word.
    int32_t start = mCaretPos;
    int32_t end = mCaretPos;
    if (mTextstorage) {
        const int32_t length = TextLength();
        start = std::clamp(start, 0, length);
        end = start;
        while (start > 0 && !matchesRegex(kWordBoundary, mTextstorage->getCharAt(start - 1)))
            --start;
        while (end < length && !matchesRegex(kWordBoundary, mTextstorage->getCharAt(end)))
            ++end;
    }
    return std::make_shared<TextSegment>(start, end - start);
}

bool CustomEditField::fetchAutocompleteOptions()
{
    mCurrentAutocompleteOptions = nullptr;
    const auto word = CurrentWord();
    if (word->Length() == 0 || mCaretPos <= word->Offset)
        return false;
    // The whole word, also what of it follows the caret; it holds no blanks to trim.
    const std::u32string prefix = mTextstorage->getText(word->Offset, word->Length());
    if (prefix == U".")
        return false;
    if (AutocompleteOptionsForPrefix)
        mCurrentAutocompleteOptions = AutocompleteOptionsForPrefix(prefix);
    if (!mCurrentAutocompleteOptions)
        return false;
    if (mCurrentAutocompleteOptions->Options.empty()) {
        mCurrentAutocompleteOptions = nullptr;
        return false;
    }
    mCurrentAutocompleteOptions->Prefix = prefix;
    mCurrentAutocompleteOptions->CurrentPathComponent = afterLastDot(prefix);
    return true;
}

// ---- the suggestion after the caret ---------------------------------------------------------------

void CustomEditField::AutocompleteEOL()
{
    fetchAutocompleteOptions();
    const auto options = mCurrentAutocompleteOptions;
    if (!options)
        return;
    const std::u32string &typed = options->CurrentPathComponent;
    if (options->Options.size() > 1) {
        const std::u32string &common = options->LongestCommonPrefix;
        OptionForTrailingSuggestion = common;
        trailingSuggestion = common.size() > typed.size() ? common.substr(typed.size()) : std::u32string();
        trailingSuggestion += kEllipsis;
    } else {
        const std::u32string &only = options->Options.front();
        // Nothing to suggest when the whole text already is the option.
        if (TextLength() == int32_t(only.size()) && equalIgnoringCase(Text(), only))
            return;
        OptionForTrailingSuggestion = only;
        trailingSuggestion = only.substr(std::size_t(EditFieldGlobals::LongestCommonPrefixIndex(only, typed)));
    }
    int32_t y = 0;
    XYAtCharPos(mCaretPos, mCaretline, AutocompleteSuggestionInsertionX, y);
}

// ---- asking for completion --------------------------------------------------------------------------

bool CustomEditField::offerKeyToAutocomplete(const QString &key)
{
    if (!EnableAutocomplete || !ShouldTriggerAutocomplete)
        return false;
    const bool found = fetchAutocompleteOptions();
    if (!ShouldTriggerAutocomplete(key, found))
        return false;
    AutocompleteManual();
    return true;
}

void CustomEditField::AutocompleteManual()
{
    if (CurrentWord()->Length() == 0)
        return;
    if (!trailingSuggestion.empty() && trailingSuggestion != std::u32string(1, kEllipsis)) {
        AutocompleteOptionSelected(OptionForTrailingSuggestion);
        return;
    }
    fetchAutocompleteOptions();
    if (!mCurrentAutocompleteOptions || mCurrentAutocompleteOptions->Options.empty())
        return;

    int32_t x = 0;
    int32_t y = 0;
    XYAtCharPos(mCaretPos, mCaretline, x, y);
    int32_t fieldX = 0;
    int32_t fieldY = 0;
    getFieldXY(fieldX, fieldY);
    x += fieldX;
    y += fieldY;
    int32_t wantedX = x;
    int32_t wantedY = y;
    if (ShouldDisplaySuggestionWindowAtPos && ShouldDisplaySuggestionWindowAtPos(wantedX, wantedY)) {
        x = wantedX;
        y = wantedY;
    }

    // The window belongs to the control, so it goes when the control goes.
    auto *window = new SuggestionWindow(this);
    currentSuggestionWindow = window;
    MessageCenter::registerForMessage(this, fw::Variant(window));
    window->show(x, y);
}

// ---- the answers ------------------------------------------------------------------------------------

void CustomEditField::AutocompleteOptionSelected(const std::u32string &option)
{
    if (!option.empty()) {
        if (mSelLength == 0) {
            // The typed component: the options' own or, when they are gone, the text's: from
            // the start of the word's last piece to the caret.
            const auto word = CurrentWord();
            const std::u32string typedHere = afterLastDot(
                mTextstorage ? mTextstorage->getText(word->Offset, mCaretPos - word->Offset) : std::u32string());
            const std::u32string typed =
                mCurrentAutocompleteOptions ? mCurrentAutocompleteOptions->CurrentPathComponent : typedHere;
            if (AutocompleteAppliesStandardCase) {
                // Never before the typed component's start in the text: with the caret inside
                // the word, or options of an older word, that would eat what precedes it.
                const int32_t length = std::min<int32_t>(int32_t(typed.size()), int32_t(typedHere.size()));
                Replace_private(mCaretPos - length, length, option, -1, false, false);
            } else {
                setSelText(option.substr(
                    std::size_t(EditFieldGlobals::LongestCommonPrefixIndex(option, typed))));
            }
        } else {
            setSelText(option);
        }
    }
    if (currentSuggestionWindow)
        MessageCenter::unregisterForMessage(this, fw::Variant(currentSuggestionWindow.data()));
    currentSuggestionWindow = nullptr;
    if (AutoIndentNewLines) {
        const auto line = lines() ? lines()->getLine(mCaretline) : nullptr;
        if (line && line->isBlockEnd && IndentLine_private(mCaretline, false))
            InvalidateLine(mCaretline);
    }
    takeFocusBack();
    Redraw();
}

void CustomEditField::AutocompleteCancelled(bool byKey)
{
    if (byKey)
        takeFocusBack();
    if (currentSuggestionWindow)
        MessageCenter::unregisterForMessage(this, fw::Variant(currentSuggestionWindow.data()));
    currentSuggestionWindow = nullptr;
}

void CustomEditField::takeFocusBack()
{
    // The suggestion window was the active one: the control's own window comes first.
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

bool CustomEditField::receiveSuggestionWindowMessage(const std::shared_ptr<Message> &msg)
{
    if (!currentSuggestionWindow || msg->Sender() != fw::Variant(currentSuggestionWindow.data()))
        return false;
    switch (msg->Info(1).toInteger()) {
    case SuggestionWindow::kCancelled: AutocompleteCancelled(msg->Info(2).toBool()); break;
    case SuggestionWindow::kOptionsRequest: msg->AddInfo(3, fw::Variant(CurrentAutocompleteOptions())); break;
    case SuggestionWindow::kKeyTyped:
        HandleKeyDown(msg->Info(2).toString());
        // The window asks next for the options of the word as it now stands; the caret's
        // move refreshes them only at the end of a line.
        fetchAutocompleteOptions();
        break;
    case SuggestionWindow::kOptionChosen: AutocompleteOptionSelected(msg->Info(2).toU32String()); break;
    default: break;
    }
    return true;
}

// ---- placeholders -------------------------------------------------------------------------------------

void CustomEditField::SelectNextPlaceholder()
{
    LineManager *table = lines();
    if (!table || table->Count() == 0)
        return;
    const int32_t caretLine = std::clamp(mCaretline, 0, table->Count() - 1);
    std::shared_ptr<TextLine> found;
    std::shared_ptr<TextPlaceholder> placeholder;
    // The line's first placeholder that starts after offset; lines hidden by a fold have none.
    auto look = [&](int32_t line, bool fromCaret) {
        found = table->getLine(line);
        if (!found || !found->visible)
            return false;
        placeholder = found->NextPlaceholderFromOffset(fromCaret ? mCaretPos : found->StartOffset() - 1);
        return placeholder != nullptr;
    };
    bool hit = false;
    for (int32_t line = caretLine; line < table->Count() && !hit; ++line)
        hit = look(line, line == caretLine);
    // From the top again, down to the caret's line, where one before the caret now counts.
    for (int32_t line = 0; line <= caretLine && !hit; ++line)
        hit = look(line, false);
    if (!hit)
        return;
    changeSelection(found->StartOffset() + placeholder->Offset + placeholder->Length() / 2, 0, false);
    Redraw();
}
