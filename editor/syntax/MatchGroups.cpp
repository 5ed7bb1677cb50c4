#include "editor/syntax/MatchGroups.h"

#include <QChar>

#include <algorithm>

namespace syntaxMatching {

int countCaptureGroups(const std::u32string &expression)
{
    bool escaped = false;
    bool inClass = false;
    bool classJustOpened = false;
    int count = 0;
    for (size_t i = 0; i < expression.size(); ++i) {
        switch (expression[i]) {
        case U'\\':
            escaped = true;
            classJustOpened = false;
            break;
        case U'(':
            if (!inClass && !escaped && (i + 1 >= expression.size() || expression[i + 1] != U'?'))
                ++count;
            escaped = false;
            classJustOpened = false;
            break;
        case U'[':
            if (inClass || escaped) {
                escaped = false;
                classJustOpened = false;
            } else {
                inClass = true;
                classJustOpened = true;
            }
            break;
        case U']':
            // "[]" does not close the class it opens; escaped is deliberately left as it is.
            if (!classJustOpened)
                inClass = false;
            classJustOpened = false;
            break;
        default:
            escaped = false;
            classJustOpened = false;
        }
    }
    return count;
}

bool equalIgnoringCase(std::u32string_view a, std::u32string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && QChar::toCaseFolded(a[i]) != QChar::toCaseFolded(b[i]))
            return false;
    return true;
}

int groupEqualToMatch(const fw::RegExMatch &match, std::u32string_view text)
{
    // Compared in place: building the texts of all groups of a large alternation for every
    // match would dominate the highlighting.
    // A damaged definition's pattern (\K in a look-ahead, say) can report a match whose
    // start lies past its end or past the text: such a match names no group.
    const auto inText = [&](int at, int length) { return at >= 0 && length >= 0 && size_t(at) + size_t(length) <= text.size(); };
    if (!matchWithin(match, text.size()))
        return 0;
    const int start = match.SubExpressionStart(0);
    const int length = match.SubExpressionLength(0);
    const std::u32string_view whole = text.substr(size_t(start), size_t(length));
    for (int i = 1; i < match.SubExpressionCount(); ++i) {
        if (match.SubExpressionLength(i) != length)
            continue;
        const int groupStart = match.SubExpressionStart(i);
        if (length == 0 || groupStart == start
            || (inText(groupStart, length) && equalIgnoringCase(text.substr(size_t(groupStart), size_t(length)), whole)))
            return i;
    }
    return 0;
}

int positionOfGroup(const std::vector<int> &wrappingGroups, int group)
{
    const auto it = std::lower_bound(wrappingGroups.begin(), wrappingGroups.end(), group);
    return it != wrappingGroups.end() && *it == group ? int(it - wrappingGroups.begin()) : -1;
}

std::u32string trimmed(std::u32string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && QChar::isSpace(text[begin]))
        ++begin;
    while (end > begin && QChar::isSpace(text[end - 1]))
        --end;
    return std::u32string(text.substr(begin, end - begin));
}

void appendAlternative(std::u32string &pattern, std::vector<int> &wrappingGroups, int &groupCount,
                       const std::u32string &expression)
{
    groupCount += 1;
    wrappingGroups.push_back(groupCount);
    if (!pattern.empty())
        pattern += U'|';
    pattern += U'(' + expression + U')';
}

namespace {

bool isPlainWordCharacter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

// The tree of words[begin, end), sorted and unique, from character depth on. Its depth is
// bounded by the word length, which wordTree limits.
void appendTree(std::u32string &out, const std::vector<std::u32string> &words, size_t begin, size_t end,
                size_t depth)
{
    // A word that ends here comes first in the sorted list; the rest then becomes optional.
    const bool optional = words[begin].size() == depth;
    if (optional)
        ++begin;
    if (begin == end)
        return;
    std::vector<std::pair<size_t, size_t>> branches; // by the next character
    for (size_t i = begin; i < end;) {
        size_t j = i + 1;
        while (j < end && words[j][depth] == words[i][depth])
            ++j;
        branches.emplace_back(i, j);
        i = j;
    }
    const bool grouped = optional || branches.size() > 1;
    if (grouped)
        out += U"(?:";
    for (size_t b = 0; b < branches.size(); ++b) {
        if (b > 0)
            out += U'|';
        const auto [first, last] = branches[b];
        // The characters all words of the branch share, then what follows them.
        size_t shared = depth + 1;
        while (words[first].size() > shared && words[last - 1].size() > shared
               && words[first][shared] == words[last - 1][shared])
            ++shared;
        out.append(words[first], depth, shared - depth);
        appendTree(out, words, first, last, shared);
    }
    if (grouped)
        out += optional ? U")?" : U")";
}

// The end of the \Q quote whose text starts at i: just after its \E, or npos when the quote
// runs to the end of expression.
size_t afterQuote(std::u32string_view expression, size_t i)
{
    const size_t end = expression.find(U"\\E", i);
    return end == std::u32string_view::npos ? end : end + 2;
}

// Where the braces of an escape such as \x{41} or \p{L} that opens at i end (just after the
// "}"); npos when they do not close.
size_t afterBraces(std::u32string_view expression, size_t i)
{
    const size_t end = expression.find(U'}', i);
    return end == std::u32string_view::npos ? end : end + 1;
}

// Just after the character class that opens at i (a "["), or npos when it does not close or
// holds what this scan does not follow.
size_t afterClass(std::u32string_view expression, size_t i)
{
    size_t j = i + 1;
    // A ] right after the opening bracket (or its ^) is a member.
    if (j < expression.size() && expression[j] == U'^')
        ++j;
    if (j < expression.size() && expression[j] == U']')
        ++j;
    while (j < expression.size()) {
        const char32_t c = expression[j];
        if (c == U']')
            return j + 1;
        if (c == U'\\') {
            if (j + 1 >= expression.size())
                return std::u32string_view::npos;
            if (expression[j + 1] == U'Q') {
                j = afterQuote(expression, j + 2);
                if (j == std::u32string_view::npos)
                    return j;
                continue;
            }
            j += 2;
            continue;
        }
        if (c == U'[' && j + 1 < expression.size()
            && (expression[j + 1] == U':' || expression[j + 1] == U'.' || expression[j + 1] == U'='))
            return std::u32string_view::npos; // a POSIX class name or collating element
        ++j;
    }
    return std::u32string_view::npos;
}

// The length of the look-around that expression begins with, without groups or other
// parentheses inside, and without anything that refers to a group (a back-reference) or to
// the match (\K, \G): such a look-around reads the same before the alternatives as at the
// start of each. 0 when it begins otherwise.
size_t leadingLookaround(std::u32string_view expression)
{
    size_t i;
    if (expression.starts_with(U"(?=") || expression.starts_with(U"(?!"))
        i = 3;
    else if (expression.starts_with(U"(?<=") || expression.starts_with(U"(?<!"))
        i = 4;
    else
        return 0;
    while (i < expression.size()) {
        const char32_t c = expression[i];
        if (c == U'\\') {
            if (i + 1 >= expression.size())
                return 0;
            const char32_t d = expression[i + 1];
            // Quoting, group references, control escapes (\c takes any character) and match
            // resets are past what this scan follows.
            if ((d >= U'0' && d <= U'9') || std::u32string_view(U"QEcgkKGRX").find(d) != std::u32string_view::npos)
                return 0;
            if (i + 2 < expression.size() && expression[i + 2] == U'{') {
                i = afterBraces(expression, i + 3);
                if (i == std::u32string_view::npos)
                    return 0;
                continue;
            }
            i += 2;
        } else if (c == U'[') {
            i = afterClass(expression, i);
            if (i == std::u32string_view::npos)
                return 0;
        } else if (c == U'(') {
            return 0;
        } else if (c == U')') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return 0;
}

// Just after the "(?" construct that opens at i when it is a group or an option setting that
// the sequence scan follows (non-capturing, named, atomic, look-around, comment, options
// other than x); npos otherwise (recursion, conditions, callouts, branch reset, the x option
// that makes # start a comment). opensGroup tells whether a ")" closes it later.
size_t afterGroupOpening(std::u32string_view expression, size_t i, bool &opensGroup)
{
    const auto at = [&](size_t k) { return k < expression.size() ? expression[k] : U'\0'; };
    size_t k = i + 2;
    opensGroup = true;
    const char32_t c = at(k);
    if (c == U':' || c == U'=' || c == U'!' || c == U'>')
        return k + 1;
    if (c == U'<' && (at(k + 1) == U'=' || at(k + 1) == U'!'))
        return k + 2;
    const auto nameStart = [](char32_t n) { return (n >= U'a' && n <= U'z') || (n >= U'A' && n <= U'Z') || n == U'_'; };
    if ((c == U'<' || c == U'\'') && nameStart(at(k + 1)))
        return k + 1;
    if (c == U'P' && at(k + 1) == U'<' && nameStart(at(k + 2)))
        return k + 2;
    if (c == U'#') {
        opensGroup = false;
        const size_t end = expression.find(U')', k);
        return end == std::u32string_view::npos ? end : end + 1;
    }
    // Options: (?i), (?-i), (?^), or a group with them, (?i:...).
    for (; k < expression.size(); ++k) {
        const char32_t f = expression[k];
        if (f == U')') {
            opensGroup = false;
            return k + 1;
        }
        if (f == U':')
            return k + 1;
        if (std::u32string_view(U"imnsJU-^").find(f) == std::u32string_view::npos)
            return std::u32string_view::npos;
    }
    return std::u32string_view::npos;
}

} // namespace

std::u32string wordTree(std::vector<std::u32string> words)
{
    if (words.empty())
        return {};
    for (const std::u32string &word : words)
        if (word.empty() || word.size() > 64 || !std::all_of(word.begin(), word.end(), isPlainWordCharacter))
            return {};
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::u32string out;
    appendTree(out, words, 0, words.size(), 0);
    return out;
}

namespace {

// The scan behind staysInItsGroup and isOneSequence; alternatives: a "|" at the top level is
// allowed.
bool scanGroupContent(std::u32string_view expression, bool alternatives)
{
    int depth = 0;
    size_t i = 0;
    while (i < expression.size()) {
        const char32_t c = expression[i];
        if (c == U'\\') {
            // A backslash at the end would escape the parenthesis that closes the group.
            if (i + 1 >= expression.size())
                return false;
            const char32_t d = expression[i + 1];
            if (d == U'Q') {
                // A quote open at the end would take in what follows.
                i = afterQuote(expression, i + 2);
                if (i == std::u32string_view::npos)
                    return false;
                continue;
            }
            // \c takes any character; \g<1> and \g'1' call a group, \g<0> the whole pattern.
            if (d == U'c' || (d == U'g' && i + 2 < expression.size() && (expression[i + 2] == U'<' || expression[i + 2] == U'\'')))
                return false;
            if (i + 2 < expression.size() && expression[i + 2] == U'{') {
                i = afterBraces(expression, i + 3);
                if (i == std::u32string_view::npos)
                    return false;
                continue;
            }
            i += 2;
        } else if (c == U'[') {
            i = afterClass(expression, i);
            if (i == std::u32string_view::npos)
                return false;
        } else if (c == U'(') {
            if (i + 1 < expression.size() && expression[i + 1] == U'*')
                return false; // a verb or an option of the whole pattern
            if (i + 1 < expression.size() && expression[i + 1] == U'?') {
                bool opensGroup = false;
                i = afterGroupOpening(expression, i, opensGroup);
                if (i == std::u32string_view::npos)
                    return false;
                depth += opensGroup;
                continue;
            }
            ++depth;
            ++i;
        } else if (c == U')') {
            if (--depth < 0)
                return false;
            ++i;
        } else if (c == U'|' && depth == 0 && !alternatives) {
            return false;
        } else {
            ++i;
        }
    }
    return depth == 0;
}

} // namespace

bool staysInItsGroup(std::u32string_view expression)
{
    return scanGroupContent(expression, true);
}

bool isOneSequence(std::u32string_view expression)
{
    return scanGroupContent(expression, false);
}

namespace {

// Just after the group that opens at i, in an expression scanGroupContent accepted.
size_t afterGroup(std::u32string_view expression, size_t i)
{
    int depth = 1;
    if (i + 1 < expression.size() && expression[i + 1] == U'?') {
        // An option setting or a comment ends at its own ")".
        bool opensGroup = false;
        i = afterGroupOpening(expression, i, opensGroup);
        if (i == std::u32string_view::npos || !opensGroup)
            return i;
    } else {
        ++i;
    }
    while (i < expression.size()) {
        const char32_t c = expression[i];
        if (c == U'\\') {
            if (i + 1 < expression.size() && expression[i + 1] == U'Q') {
                i = afterQuote(expression, i + 2);
                if (i == std::u32string_view::npos)
                    return i;
            } else if (i + 2 < expression.size() && expression[i + 2] == U'{') {
                i = afterBraces(expression, i + 3);
                if (i == std::u32string_view::npos)
                    return i;
            } else {
                i += 2;
            }
        } else if (c == U'[') {
            i = afterClass(expression, i);
            if (i == std::u32string_view::npos)
                return i;
        } else if (c == U'(' && i + 1 < expression.size() && expression[i + 1] == U'?') {
            bool opensGroup = false;
            i = afterGroupOpening(expression, i, opensGroup);
            if (i == std::u32string_view::npos)
                return i;
            depth += opensGroup;
        } else if (c == U'(') {
            ++depth;
            ++i;
        } else if (c == U')') {
            ++i;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return std::u32string_view::npos;
}

// Whether braces from i on hold a counted repeat: digits, commas and blanks up to a "}".
// Answers the position after it through end.
bool countedRepeat(std::u32string_view expression, size_t i, size_t &end)
{
    for (size_t j = i + 1; j < expression.size(); ++j) {
        const char32_t c = expression[j];
        if (c == U'}') {
            end = j + 1;
            return true;
        }
        if (!(c >= U'0' && c <= U'9') && c != U',' && c != U' ')
            return false;
    }
    return false;
}

} // namespace

char32_t requiredCharacter(std::u32string_view expression)
{
    if (!isOneSequence(expression))
        return 0;
    const auto at = [&](size_t k) { return k < expression.size() ? expression[k] : U'\0'; };
    // Matched alike with and without case: no letter, and nothing beyond ASCII.
    const auto caseless = [](char32_t c) {
        return c > U' ' && c < 0x7F && !(c >= U'a' && c <= U'z') && !(c >= U'A' && c <= U'Z');
    };
    // Escapes of one letter that stand for a class or an assertion, nothing more.
    static constexpr std::u32string_view plainEscapes = U"dDsSwWhHvVRXNbBAzZGKaefnrt";
    // A literal at i of that many characters counts unless a repeat that allows none follows.
    const auto required = [&](size_t i, size_t length) {
        const char32_t next = at(i + length);
        return next != U'?' && next != U'*' && next != U'{';
    };
    char32_t found = 0;
    size_t i = 0;
    while (i < expression.size()) {
        const char32_t c = expression[i];
        if (c == U'\\') {
            const char32_t d = at(i + 1);
            if (caseless(d) && !(d >= U'0' && d <= U'9')) {
                if (!found && required(i, 2))
                    found = d;
                i += 2;
            } else if (plainEscapes.find(d) != std::u32string_view::npos) {
                i += 2;
            } else {
                return 0; // a code, a reference, a quote, a property: past what this scan reads
            }
        } else if (c == U'[') {
            i = afterClass(expression, i);
            if (i == std::u32string_view::npos)
                return 0;
        } else if (c == U'(') {
            i = afterGroup(expression, i);
            if (i == std::u32string_view::npos)
                return 0;
        } else if (c == U'{') {
            // A counted repeat of what precedes it; taken literally otherwise, which this scan
            // does not follow.
            if (!countedRepeat(expression, i, i))
                return 0;
        } else if (std::u32string_view(U".^$*+?|)").find(c) != std::u32string_view::npos) {
            ++i;
        } else {
            if (!found && caseless(c) && required(i, 1))
                found = c;
            ++i;
        }
    }
    return found;
}

namespace {

// The top-level alternatives of an expression that staysInItsGroup accepts; nothing otherwise.
std::optional<std::vector<std::u32string_view>> topLevelAlternatives(std::u32string_view expression)
{
    if (!staysInItsGroup(expression))
        return std::nullopt;
    std::vector<std::u32string_view> out;
    size_t begin = 0;
    size_t i = 0;
    while (i < expression.size()) {
        const char32_t c = expression[i];
        if (c == U'\\') {
            if (i + 1 < expression.size() && expression[i + 1] == U'Q')
                i = afterQuote(expression, i + 2);
            else if (i + 2 < expression.size() && expression[i + 2] == U'{')
                i = afterBraces(expression, i + 3);
            else
                i += 2;
        } else if (c == U'[') {
            i = afterClass(expression, i);
        } else if (c == U'(') {
            i = afterGroup(expression, i);
        } else {
            if (c == U'|') {
                out.push_back(expression.substr(begin, i - begin));
                begin = i + 1;
            }
            ++i;
        }
        if (i == std::u32string_view::npos)
            return std::nullopt;
    }
    out.push_back(expression.substr(begin));
    return out;
}

// startsAfterWordCharacter for an expression whose matches all begin with one of bound.
fw::RegEx::CharacterSet afterWordCharacter(std::u32string_view expression, const fw::RegEx::CharacterSet &outerBound,
                                           fw::RegExOptions options, int depth)
{
    // A part compiled alone would lose an option set before it.
    const auto setsOptions = [&] {
        for (size_t i = expression.find(U"(?"); i != std::u32string_view::npos; i = expression.find(U"(?", i + 1))
            if (i + 2 < expression.size() && std::u32string_view(U"imnsxJU^-").find(expression[i + 2]) != std::u32string_view::npos)
                return true;
        return false;
    };
    const auto alternatives = depth < 4 && !setsOptions() ? topLevelAlternatives(expression) : std::nullopt;
    if (!alternatives)
        return outerBound;
    const fw::RegEx::CharacterSet notWord = ~fw::RegEx::wordCharacters();
    fw::RegEx::CharacterSet out;
    for (const std::u32string_view alternative : *alternatives) {
        // What this alternative alone can begin with, where the engine says.
        fw::RegEx::CharacterSet bound = outerBound;
        if (alternatives->size() > 1)
            if (const auto own = fw::RegEx::firstCharacters(std::u32string(alternative), options))
                bound &= *own;
        // A word boundary there, after a word character: the next one is none.
        if (alternative.starts_with(U"\\b")) {
            fw::RegEx::CharacterSet set = bound;
            out |= set &= notWord;
            continue;
        }
        // A look-behind that a word character before fails.
        if (const size_t length = leadingLookaround(alternative); length > 5 && alternative.starts_with(U"(?<!")
            && (length == alternative.size() || std::u32string_view(U"?*+{").find(alternative[length]) == std::u32string_view::npos)) {
            const std::u32string item(alternative.substr(4, length - 5));
            if (fw::RegEx::matchesEveryWordCharacter(item, options))
                continue;
        }
        // An optional group first: through it, or past it to what follows.
        if (alternative.starts_with(U"(") && (alternative.size() < 2 || alternative[1] != U'?' || alternative.starts_with(U"(?:"))) {
            const size_t end = afterGroup(alternative, 0);
            if (end != std::u32string_view::npos && end < alternative.size()
                && (alternative[end] == U'?' || alternative[end] == U'*')) {
                const size_t open = alternative[1] == U'?' ? 3 : 1;
                size_t next = end + 1;
                if (next < alternative.size() && (alternative[next] == U'?' || alternative[next] == U'+'))
                    ++next;
                const std::u32string rest(alternative.substr(next));
                if (const auto restStarts = fw::RegEx::firstCharacters(rest, options)) {
                    fw::RegEx::CharacterSet restBound = *restStarts;
                    restBound &= bound;
                    out |= afterWordCharacter(alternative.substr(open, end - 1 - open), bound, options, depth + 1);
                    out |= afterWordCharacter(rest, restBound, options, depth + 1);
                    continue;
                }
            }
        }
        out |= bound;
    }
    return out;
}

} // namespace

std::optional<fw::RegEx::CharacterSet> startsAfterWordCharacter(const std::u32string &expression,
                                                                fw::RegExOptions options)
{
    const std::optional<fw::RegEx::CharacterSet> starts = fw::RegEx::firstCharacters(expression, options);
    if (!starts)
        return std::nullopt;
    return afterWordCharacter(expression, *starts, options, 0);
}

std::u32string alternationWithSharedStart(const std::vector<std::u32string> &expressions)
{
    if (expressions.empty())
        return {};
    const size_t length = leadingLookaround(expressions.front());
    if (length == 0)
        return {};
    const std::u32string_view start = std::u32string_view(expressions.front()).substr(0, length);
    for (const std::u32string &e : expressions) {
        if (!e.starts_with(start))
            return {};
        // The look-around must start the whole expression, not only its first alternative,
        // and nothing after it may quantify it.
        const std::u32string_view rest = std::u32string_view(e).substr(length);
        if (!isOneSequence(rest)
            || (!rest.empty() && std::u32string_view(U"*+?{").find(rest.front()) != std::u32string_view::npos))
            return {};
    }
    std::u32string out(start);
    out += U"(?:";
    for (size_t i = 0; i < expressions.size(); ++i) {
        if (i > 0)
            out += U'|';
        out += U'(';
        out.append(expressions[i], length);
        out += U')';
    }
    out += U')';
    return out;
}

} // namespace syntaxMatching
