// Autocomplete and placeholders.

#include "editor/field/CustomEditField.h"

#include "editor/model/CharSelection.h"
#include "editor/model/CharSelectionManager.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextSegment.h"
#include "editor/syntax/DocumentSymbol.h"

#include <algorithm>

// ---- autocomplete and placeholders ---------------------------------------------------------------

std::shared_ptr<TextSegment> CustomEditField::CurrentWord() const
{
    const int32_t start = previousNonAlpha(mCaretPos);
    return std::make_shared<TextSegment>(start, mCaretPos - start);
}

bool CustomEditField::fetchAutocompleteOptions()
{
    if (!AutocompleteOptionsForPrefix || !mTextstorage)
        return false;
    const auto word = CurrentWord();
    mCurrentAutocompleteOptions = AutocompleteOptionsForPrefix(mTextstorage->getText(word->Offset, word->Length()));
    return mCurrentAutocompleteOptions != nullptr;
}

void CustomEditField::AutocompleteEOL()
{
}

void CustomEditField::AutocompleteManual()
{
}

void CustomEditField::AutocompleteOptionSelected(const std::u32string &option)
{
    const auto word = CurrentWord();
    Replace_private(word->Offset, word->Length(), option, -1, false, false);
}

void CustomEditField::AutocompleteCancelled(bool)
{
    trailingSuggestion.clear();
}

void CustomEditField::SelectNextPlaceholder()
{
    for (int32_t line = std::max(0, mCaretline); line < LineCount(); ++line) {
        const auto item = mLines->getLine(line);
        const auto placeholder = item->NextPlaceholderFromOffset(line == mCaretline ? mCaretPos : item->StartOffset() - 1);
        if (placeholder) {
            changeSelection(item->StartOffset() + placeholder->Offset, placeholder->Length(), false);
            Redraw();
            return;
        }
    }
}
