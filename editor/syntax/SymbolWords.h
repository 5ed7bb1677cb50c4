#pragma once

// What a line must hold for the symbol kinds to find anything in it, told from the kinds'
// expressions alone, so that the symbol scan can pass over most lines without searching them.
//
// A kind usually begins with a look-behind for plain words, "(?<=#define )[A-Za-z_]\w*+": a
// match of it ends just after one of those words, so a line without any of them has no match
// of that kind. When every alternative of every kind begins so (after other look-behinds, if
// any), a line that holds none of the words has no symbol; otherwise nothing is told and every
// line is searched. The words are compared as the scan's engine might match them without
// case: ASCII letters either way, and any character past ASCII taken as maybe equal to any
// letter (Unicode folds a few onto ASCII letters: the Kelvin sign onto k, the long s onto s).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SymbolWords {
public:
    SymbolWords() = default;
    // From the kinds' expressions, as the symbol scan joins them.
    explicit SymbolWords(const std::vector<std::u32string> &expressions);

    // Whether the words tell anything: false when some alternative could match without one.
    bool decides() const { return decides_; }
    // False only when no kind can match anywhere in text (which must be the whole text the
    // scan searches: a look-behind reads nothing before it). Always true when !decides().
    bool mayMatch(std::u32string_view text) const;
    // The words, lower case, none holding another.
    const std::vector<std::u32string> &words() const { return words_; }

    // The plain words a look-behind at the start of expression looks for, lower case, when it
    // looks for nothing else (\b and \B aside); empty when it does not begin with such a one
    // or one of its words would be empty. length receives the look-behind's length.
    static std::vector<std::u32string> lookBehindWords(std::u32string_view expression, size_t &length);

private:
    static constexpr char32_t kWildcard = 0; // the class of every character past ASCII
    // ASCII to lower case, by a table: letters of either case come in any order.
    static constexpr std::array<uint8_t, 128> kLower = [] {
        std::array<uint8_t, 128> lower{};
        for (int c = 0; c < 128; ++c)
            lower[size_t(c)] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return lower;
    }();
    static char32_t classOf(char32_t c) { return c < 0x80 ? kLower[c] : kWildcard; }
    static char32_t asciiOrWildcard(char32_t c) { return c < 0x80 ? c : kWildcard; }
    static size_t pairSlot(char32_t a, char32_t b) { return size_t(a) << 7 | size_t(b); }
    static constexpr size_t kSlots = 128 * 128;
    bool holdsWordAt(std::u32string_view text, size_t at) const;

    bool decides_ = false;
    std::vector<std::u32string> words_;
    // With every word at least two characters long, a line is sifted by the pairs of
    // characters that end a stretch of the shortest word's length: a pair found in no word's
    // beginning moves the stretch as far as it can (the table gives how far), and a stretch
    // that may end a word's beginning is compared with the words.
    size_t stretch_ = 0; // the shortest word's length, at most kLongestStretch; 1: no sifting
    // By pairSlot of the characters as they are (past ASCII: kWildcard), each letter in both
    // cases: nothing is folded on the way, which is what the sifting waits for. Made only when
    // the words decide (16 KB).
    std::shared_ptr<const std::array<uint8_t, kSlots>> shifts_;
    static constexpr size_t kLongestStretch = 64;
};
