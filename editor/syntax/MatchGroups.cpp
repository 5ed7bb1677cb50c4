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

// The length of the look-around that expression begins with, without groups or other
// parentheses inside; 0 when it begins otherwise.
size_t leadingLookaround(std::u32string_view expression)
{
    size_t i;
    if (expression.starts_with(U"(?=") || expression.starts_with(U"(?!"))
        i = 3;
    else if (expression.starts_with(U"(?<=") || expression.starts_with(U"(?<!"))
        i = 4;
    else
        return 0;
    bool inClass = false;
    for (; i < expression.size(); ++i) {
        const char32_t c = expression[i];
        if (c == U'\\') {
            // Quoting runs to \E, past what this scan follows.
            if (i + 1 >= expression.size() || expression[i + 1] == U'Q')
                return 0;
            ++i;
        } else if (inClass) {
            if (c == U'[' && i + 1 < expression.size() && expression[i + 1] == U':')
                return 0; // a POSIX class name
            if (c == U']')
                inClass = false;
        } else if (c == U'[') {
            inClass = true;
            // A ] right after the opening bracket (or its ^) is a member.
            if (i + 1 < expression.size() && expression[i + 1] == U'^')
                ++i;
            if (i + 1 < expression.size() && expression[i + 1] == U']')
                ++i;
        } else if (c == U'(') {
            return 0;
        } else if (c == U')') {
            return i + 1;
        }
    }
    return 0;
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

std::u32string alternationWithSharedStart(const std::vector<std::u32string> &expressions)
{
    if (expressions.empty())
        return {};
    const size_t length = leadingLookaround(expressions.front());
    if (length == 0)
        return {};
    const std::u32string_view start = std::u32string_view(expressions.front()).substr(0, length);
    for (const std::u32string &e : expressions)
        if (!e.starts_with(start))
            return {};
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
