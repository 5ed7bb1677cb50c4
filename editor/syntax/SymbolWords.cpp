#include "editor/syntax/SymbolWords.h"

#include "editor/syntax/MatchGroups.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isAsciiAlphanumeric(char32_t c)
{
    return isAsciiLetter(c) || (c >= U'0' && c <= U'9');
}

// The top-level alternatives of expression, which staysInItsGroup accepts: a "|" splits it
// where what comes before, from the last split, is one sequence. Empty when one of the parts
// is not one sequence after all.
std::vector<std::u32string_view> topLevelAlternatives(std::u32string_view expression)
{
    std::vector<std::u32string_view> out;
    size_t begin = 0;
    for (size_t i = 0; i < expression.size(); ++i) {
        if (expression[i] == U'|' && syntaxMatching::isOneSequence(expression.substr(begin, i - begin))) {
            out.push_back(expression.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    out.push_back(expression.substr(begin));
    for (std::u32string_view part : out)
        if (!syntaxMatching::isOneSequence(part))
            return {};
    return out;
}

} // namespace

std::vector<std::u32string> SymbolWords::lookBehindWords(std::u32string_view expression, size_t &length)
{
    if (!expression.starts_with(U"(?<="))
        return {};
    std::vector<std::u32string> words(1);
    for (size_t i = 4; i < expression.size();) {
        char32_t c = expression[i];
        if (c == U')') {
            if (std::any_of(words.begin(), words.end(), [](const std::u32string &w) { return w.empty(); }))
                return {};
            length = i + 1;
            return words;
        }
        if (c == U'|') {
            words.emplace_back();
            ++i;
            continue;
        }
        if (c == U'\\') {
            if (i + 1 >= expression.size())
                return {};
            const char32_t d = expression[i + 1];
            i += 2;
            if (d == U'b' || d == U'B')
                continue; // reads no character
            if (d == U't')
                c = U'\t';
            else if (d >= 0x20 && d < 0x7f && !isAsciiAlphanumeric(d))
                c = d; // escaped punctuation stands for itself
            else
                return {};
            words.back() += c;
            continue;
        }
        // Only characters that stand for themselves, and ASCII ones, whose other case is known.
        if (c < 0x20 || c >= 0x7f || std::u32string_view(U".^$*+?{}[]()").find(c) != std::u32string_view::npos)
            return {};
        words.back() += classOf(c);
        ++i;
    }
    return {};
}

SymbolWords::SymbolWords(const std::vector<std::u32string> &expressions)
{
    std::vector<std::u32string> all;
    for (const std::u32string &expression : expressions) {
        // Nothing the plain scan does not follow: no x option (whose # starts a comment and
        // whose blanks are not matched), no verbs, recursion or conditions.
        if (!syntaxMatching::staysInItsGroup(expression))
            return;
        const std::vector<std::u32string_view> alternatives = topLevelAlternatives(expression);
        if (alternatives.empty())
            return;
        for (std::u32string_view rest : alternatives) {
            // Of the look-behinds the alternative begins with, the one whose shortest word is
            // longest: each of them must hold where a match begins.
            std::vector<std::u32string> best;
            size_t bestShortest = 0;
            for (;;) {
                size_t length = 0;
                std::vector<std::u32string> words = lookBehindWords(rest, length);
                if (words.empty())
                    break;
                rest.remove_prefix(length);
                // A quantified assertion may be skipped.
                if (!rest.empty() && std::u32string_view(U"*+?{").find(rest.front()) != std::u32string_view::npos)
                    break;
                size_t shortest = SIZE_MAX;
                for (const std::u32string &w : words)
                    shortest = std::min(shortest, w.size());
                if (shortest > bestShortest) {
                    bestShortest = shortest;
                    best = std::move(words);
                }
            }
            if (best.empty())
                return;
            all.insert(all.end(), best.begin(), best.end());
        }
    }
    if (all.empty())
        return;
    // A word that holds another is not needed: where it is, the other is too.
    std::sort(all.begin(), all.end(), [](const std::u32string &a, const std::u32string &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (const std::u32string &w : all)
        if (std::none_of(words_.begin(), words_.end(), [&](const std::u32string &kept) { return w.find(kept) != std::u32string::npos; }))
            words_.push_back(w);
    stretch_ = std::min(words_.front().size(), kLongestStretch); // words_ is by length
    if (stretch_ >= 2) {
        // The pair ending at q of a word's first stretch_ characters: at most stretch_ - 1 - q
        // further on may a word's stretch end. A letter stands in both cases and past ASCII.
        auto shifts = std::make_shared<std::array<uint8_t, kSlots>>();
        shifts->fill(uint8_t(stretch_ - 1));
        const auto classesOf = [](char32_t c) {
            std::vector<char32_t> classes{c};
            if (isAsciiLetter(c)) {
                classes.push_back(c - 32);
                classes.push_back(kWildcard);
            }
            return classes;
        };
        for (const std::u32string &w : words_)
            for (size_t q = 1; q < stretch_; ++q)
                for (const char32_t a : classesOf(w[q - 1]))
                    for (const char32_t b : classesOf(w[q])) {
                        uint8_t &shift = (*shifts)[pairSlot(a, b)];
                        shift = std::min(shift, uint8_t(stretch_ - 1 - q));
                    }
        shifts_ = std::move(shifts);
    }
    decides_ = true;
}

bool SymbolWords::holdsWordAt(std::u32string_view text, size_t at) const
{
    for (const std::u32string &w : words_) {
        if (w.size() > text.size() - at)
            continue;
        size_t j = 0;
        for (; j < w.size(); ++j) {
            const char32_t c = classOf(text[at + j]);
            if (c != w[j] && !(c == kWildcard && isAsciiLetter(w[j])))
                break;
        }
        if (j == w.size())
            return true;
    }
    return false;
}

bool SymbolWords::mayMatch(std::u32string_view text) const
{
    if (!decides_)
        return true;
    const size_t n = text.size();
    if (stretch_ < 2) {
        for (size_t i = 0; i < n; ++i)
            if (holdsWordAt(text, i))
                return true;
        return false;
    }
    // Most lines are passed over a few characters at a time, with no branch taken but the
    // rare stretch that may end a word's beginning; two stretches at a time, one in each half
    // of the line, so that neither waits for the other's table look-up.
    if (n < stretch_)
        return false;
    const size_t half = stretch_ - 1 + (n - stretch_ + 1) / 2;
    const std::array<uint8_t, kSlots> &shifts = *shifts_;
    const auto step = [&](size_t &end) {
        const uint8_t shift = shifts[pairSlot(asciiOrWildcard(text[end - 1]), asciiOrWildcard(text[end]))];
        if (shift == 0) [[unlikely]] {
            if (holdsWordAt(text, end + 1 - stretch_))
                return true;
            ++end;
        } else {
            end += shift;
        }
        return false;
    };
    size_t first = stretch_ - 1; // the end of a stretch in the first half
    size_t second = half;        // ... in the second
    while (first < half && second < n)
        if (step(first) || step(second))
            return true;
    while (first < half)
        if (step(first))
            return true;
    while (second < n)
        if (step(second))
            return true;
    return false;
}
