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

bool matchWithin(const fw::RegExMatch &match, size_t textSize)
{
    const int start = match.SubExpressionStart(0);
    const int length = match.SubExpressionLength(0);
    return start >= 0 && length >= 0 && size_t(start) + size_t(length) <= textSize;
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

} // namespace syntaxMatching
