#pragma once
// Helpers shared by the highlight contexts, the definition and the symbol scan: they combine
// several expressions into one alternation, each wrapped in a capture group, and must tell
// from a match which alternative matched.

#include "framework/RegEx.h"

#include <string>
#include <string_view>
#include <vector>

namespace syntaxMatching {

// The capture groups of an expression as the combined patterns count them: a "(" that is not
// escaped, not inside a character class and not followed by "?" opens one. This is a plain
// character scan, not the engine's parser: "\\(a)" counts 0 (every backslash escapes what
// follows it), and "(?<n>a)" counts 0 although the engine numbers it. A miscount shifts the
// group numbers recorded for every alternative after it; those stay as counted.
int countCaptureGroups(const std::u32string &expression);

// Whether the whole match lies within a text of textSize characters: a damaged pattern (\K in
// a look-ahead) can report one that starts past its end.
inline bool matchWithin(const fw::RegExMatch &match, size_t textSize)
{
    const int start = match.SubExpressionStart(0);
    const int length = match.SubExpressionLength(0);
    return start >= 0 && length >= 0 && size_t(start) + size_t(length) <= textSize;
}

// The first group (1, 2, ...) of the match whose text equals the whole match without regard
// to case, 0 when none does. A group that took no part has the empty text, so an empty match
// answers 1 in any pattern with groups. text is the text that was searched.
int groupEqualToMatch(const fw::RegExMatch &match, std::u32string_view text);

// Appends expression to the alternation pattern as one more alternative in a capture group
// of its own, numbered groupCount + 1 and recorded in wrappingGroups. The groups inside the
// expression are the caller's to add to groupCount.
void appendAlternative(std::u32string &pattern, std::vector<int> &wrappingGroups, int &groupCount,
                       const std::u32string &expression);

// Plain words (ASCII letters, digits and underscores, at most 64 each) as one alternation
// shaped as a tree of their shared beginnings, without groups: "if|int|interface" gives
// "i(?:f|nt(?:erface)?)". Between word boundaries, matched with case, it matches exactly the
// words the plain alternation does, but the engine no longer tries every word at every word
// start. Empty when a word is not plain.
std::u32string wordTree(std::vector<std::u32string> words);

// Whether expression, put in a group of its own next to other alternatives, stays inside that
// group: every parenthesis it opens closed within it and none closed that it did not open, no
// quote or escape left open at its end, and nothing the scan does not follow (the x option,
// whose # comments hide what they hold; verbs, recursion, conditions). Options it sets then
// end with its group. A plain scan, cautious where it cannot tell: false.
bool staysInItsGroup(std::u32string_view expression);
// The same, and without a "|" at its top level: one sequence, which a part put before it
// applies to as a whole.
bool isOneSequence(std::u32string_view expression);

// A character that every match of expression contains, searched with or without case: an
// ASCII character other than a letter that stands unrepeated (or repeated at least once) in
// the expression's one top-level sequence, as "{" in "\\{[^}]*+$". 0 when this plain scan
// proves none (alternatives at the top level, codes, references, quotes and anything else it
// does not follow). A text without it holds no match.
char32_t requiredCharacter(std::u32string_view expression);

// The alternation that appendAlternative builds from expressions, in a form that matches the
// same texts with the same groups: a look-around without groups or references that every
// expression begins with is tested once before the alternatives, not once per alternative at
// every position. Only when what follows the look-around in each expression is one sequence
// (isOneSequence) that does not begin with a quantifier; empty otherwise, or when there is no
// such look-around.
std::u32string alternationWithSharedStart(const std::vector<std::u32string> &expressions);

// The characters a match of expression (searched with options) can begin with right after a
// word character (\\w): its first characters by the engine's set (RegEx::firstCharacters), but
// none of the word characters in an alternative that begins with \\b, and none at all in one
// that begins with a look-behind that every word character fails; an optional group first is
// looked into, and past. Nothing when the engine has no set of first characters for it. A
// plain scan: where it cannot tell, it keeps all the first characters.
std::optional<fw::RegEx::CharacterSet> startsAfterWordCharacter(const std::u32string &expression,
                                                                fw::RegExOptions options);

// Position of group in the ascending list of wrapping groups, -1 when it is none of them.
int positionOfGroup(const std::vector<int> &wrappingGroups, int group);

// Texts equal without regard to case (simple case folding, so lengths must agree).
bool equalIgnoringCase(std::u32string_view a, std::u32string_view b);

// The text without leading and trailing white space.
std::u32string trimmed(std::u32string_view text);

} // namespace syntaxMatching
