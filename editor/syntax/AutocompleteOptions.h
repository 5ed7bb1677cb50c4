#pragma once
// The completions an editor's owner offers for the word at the caret: made by the owner in
// answer to the editor's AutocompleteOptionsForPrefix, which fills Options (in the owner's
// order) and LongestCommonPrefix; the editor then writes Prefix and CurrentPathComponent.
// The suggestion window reads only Options. Travels through the message bus inside a
// Variant, hence an fw::Object.

#include "framework/Variant.h"

#include <string>
#include <vector>

class AutocompleteOptions : public fw::Object {
public:
    // The part of Prefix after its last dot (all of it when it has none).
    std::u32string CurrentPathComponent;
    // The longest prefix the completions share.
    std::u32string LongestCommonPrefix;
    // The completions; empty when made.
    std::vector<std::u32string> Options;
    // The word the completions were asked for.
    std::u32string Prefix;
};
