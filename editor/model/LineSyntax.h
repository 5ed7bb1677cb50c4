#pragma once
// What a line asks of a syntax definition when it highlights itself. The definitions live a
// layer above the text model, so the model knows them only through this interface; the
// contexts they carry from line to line stay opaque here (stored, compared, handed back).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class HighlightContext;
class TextSegments;
namespace fw {
class Dictionary;
}

class LineSyntax {
public:
    virtual ~LineSyntax() = default;

    // Appends the segments of text (one line followed by one CR) to segments, each
    // placeholder to both of its lists (appendPlaceholder); starts inside openContext when it
    // is not null. Returns the context still open at the end of the text, or null. The last
    // segment appended is always the one of the added CR.
    virtual std::shared_ptr<HighlightContext> Highlight(const std::u32string &text, TextSegments &segments,
                                                        std::shared_ptr<HighlightContext> openContext) = 0;
    // The same for a text the caller holds shared; an implementation that searches it in
    // place saves a copy per line. By default the text goes to the form above.
    virtual std::shared_ptr<HighlightContext> Highlight(const std::shared_ptr<const std::u32string> &text,
                                                        TextSegments &segments,
                                                        std::shared_ptr<HighlightContext> openContext)
    {
        return Highlight(*text, segments, std::move(openContext));
    }
    // The indent of the first block-start marker when the line matches it, else 0.
    virtual int IsBlockStart(std::u32string_view text) const = 0;
    // The line matches the first block-end marker.
    virtual bool IsBlockEnd(std::u32string_view text) const = 0;
    // The symbols of the line: name -> document symbol; null when there are none (never an
    // empty dictionary).
    virtual std::shared_ptr<fw::Dictionary> ScanSymbols(const std::u32string &text) const = 0;
    // The same for the first length characters of a text held shared (see the shared form of
    // Highlight): the line's own text inside the one handed to Highlight.
    virtual std::shared_ptr<fw::Dictionary> ScanSymbols(const std::shared_ptr<const std::u32string> &text,
                                                        int32_t length) const
    {
        return ScanSymbols(text->substr(0, size_t(length)));
    }
};
