#pragma once
// A small stand-in for a syntax definition (the real ones live in a higher layer):
// - white space and line ends become segments of their own (CR LF is one), other runs are
//   words; a word <#..#> is a placeholder with the text between the marks as its label;
// - a word holding "/*" opens a comment context that a word holding "*/" closes, across
//   lines; words inside it are green on a light background;
// - a line holding "{" starts a block (indent 1), one holding "}" ends one;
// - a line starting with "fn " declares the symbol named by its second word.
// It remembers every text it was asked to highlight.

#include "editor/model/LineSyntax.h"
#include "editor/model/TextPlaceholder.h"
#include "editor/model/TextSegments.h"
#include "framework/Dictionary.h"

#include <QStringList>

// The model keeps contexts opaque; the tests' contexts only need a name.
class HighlightContext {
public:
    explicit HighlightContext(QString n) : name(std::move(n)) {}
    QString name;
};

class FakeLineSyntax : public LineSyntax {
public:
    static constexpr Color CommentColor = 0x008000;
    static constexpr Color CommentBackground = 0xFFF0E0;
    static constexpr Color WordColor = 0x202020;

    std::shared_ptr<HighlightContext> comment = std::make_shared<HighlightContext>(QStringLiteral("comment"));
    QStringList given;

    std::shared_ptr<HighlightContext> Highlight(const std::u32string &text, TextSegments &segments,
                                                std::shared_ptr<HighlightContext> openContext) override
    {
        given << QString::fromStdU32String(text);
        bool inComment = openContext == comment;
        const auto size = static_cast<int32_t>(text.size());
        int32_t i = 0;
        while (i < size) {
            const char32_t c = text[static_cast<std::size_t>(i)];
            if (isBlank(c)) {
                const int32_t n = c == U'\r' && i + 1 < size && text[static_cast<std::size_t>(i) + 1] == U'\n' ? 2 : 1;
                const int32_t type = c == U' ' ? TextSegment::TypeSpace
                    : c == U'\t'               ? TextSegment::TypeTab
                                               : TextSegment::TypeLineEnd;
                segments.append(i, n, type, 0, 0, false, false, false);
                i += n;
                continue;
            }
            int32_t j = i;
            while (j < size && !isBlank(text[static_cast<std::size_t>(j)]))
                ++j;
            const std::u32string word = text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(j - i));
            if (word.size() >= 4 && word.starts_with(U"<#") && word.ends_with(U"#>")) {
                segments.appendPlaceholder(
                    std::make_shared<TextPlaceholder>(i, j - i, i + 2, j - i - 4, WordColor, 0, false, false, false));
            } else {
                if (word.find(U"/*") != std::u32string::npos)
                    inComment = true;
                segments.append(i, j - i, TextSegment::TypeText, inComment ? CommentColor : WordColor,
                                inComment ? CommentBackground : 0, false, false, false);
                if (word.find(U"*/") != std::u32string::npos)
                    inComment = false;
            }
            i = j;
        }
        return inComment ? comment : nullptr;
    }

    int IsBlockStart(std::u32string_view text) const override
    {
        return text.find(U'{') != std::u32string::npos ? 1 : 0;
    }
    bool IsBlockEnd(std::u32string_view text) const override { return text.find(U'}') != std::u32string::npos; }

    std::shared_ptr<fw::Dictionary> ScanSymbols(const std::u32string &text) const override
    {
        if (!text.starts_with(U"fn "))
            return nullptr;
        const std::u32string rest = text.substr(3);
        const std::u32string name = rest.substr(0, rest.find_first_of(U" \t\r\n("));
        auto symbols = std::make_shared<fw::Dictionary>();
        symbols->setValue(fw::Variant(name), fw::Variant(QStringLiteral("function")));
        return symbols;
    }

private:
    static bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n'; }
};
