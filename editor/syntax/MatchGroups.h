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
bool matchWithin(const fw::RegExMatch &match, size_t textSize);

// The first group (1, 2, ...) of the match whose text equals the whole match without regard
// to case, 0 when none does. A group that took no part has the empty text, so an empty match
// answers 1 in any pattern with groups. text is the text that was searched.
int groupEqualToMatch(const fw::RegExMatch &match, std::u32string_view text);

// Appends expression to the alternation pattern as one more alternative in a capture group
// of its own, numbered groupCount + 1 and recorded in wrappingGroups. The groups inside the
// expression are the caller's to add to groupCount.
void appendAlternative(std::u32string &pattern, std::vector<int> &wrappingGroups, int &groupCount,
                       const std::u32string &expression);

// Position of group in the ascending list of wrapping groups, -1 when it is none of them.
int positionOfGroup(const std::vector<int> &wrappingGroups, int group);

// Texts equal without regard to case (simple case folding, so lengths must agree).
bool equalIgnoringCase(std::u32string_view a, std::u32string_view b);

// The text without leading and trailing white space.
std::u32string trimmed(std::u32string_view text);

} // namespace syntaxMatching
