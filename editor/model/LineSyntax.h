#pragma once
// What a line asks of a syntax definition when it highlights itself. The definitions live a
// layer above the text model, so the model knows them only through this interface; the
// contexts they carry from line to line stay opaque here (stored, compared, handed back).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HighlightContext;
class TextSegments;
namespace fw {
class Dictionary;
}

// Where the highlighting of a long line can be taken up again after an edit further on: the
// definition's walk over the line between two of its matches.
struct LineResumePoint {
    int32_t from = 0;         // where the walk goes on; what precedes is covered
    int32_t segments = 0;     // the line's segments made before it, placeholders included
    int32_t placeholders = 0; // of those, the placeholders
    int64_t spent = 0;        // of the line's work allowance
    int64_t reach = 0;        // no search before it looked at the text from here on
    std::shared_ptr<HighlightContext> open; // the context left open so far
};

// The resume points of one line's last highlighting, in line order, and the work allowance
// that highlighting had.
struct LineResume {
    std::vector<LineResumePoint> points;
    int64_t allowance = 0;
};

class LineSyntax {
public:
    LineSyntax() = default;
    // A copy is another definition, with a token of its own.
    LineSyntax(const LineSyntax &) {}
    LineSyntax &operator=(const LineSyntax &) { return *this; }
    virtual ~LineSyntax() = default;

    // Lives as long as the definition: a line keeps it weakly with the resume points made by
    // it, so that points are never taken up by another definition.
    const std::shared_ptr<const char> &resumeToken() const { return resumeToken_; }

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
    // Highlight for a long line whose segments list holds that line's alone, keeping resume
    // points about every `every` characters in resume. With at, the index of a point that
    // resumableAt gave for the line's new text, the walk is taken up there: segments then
    // hold just the segments made before it (the caller cut them back), and the points after
    // it are dropped. The result, segments and points are those of a walk from the start.
    // By default there are no points, and the line is highlighted whole.
    virtual std::shared_ptr<HighlightContext> HighlightResuming(const std::shared_ptr<const std::u32string> &text,
                                                                TextSegments &segments,
                                                                std::shared_ptr<HighlightContext> openContext,
                                                                LineResume &resume, int32_t at, int32_t every)
    {
        (void)every;
        if (at >= 0)
            return nullptr; // never handed out: resumableAt finds no point
        resume.points.clear();
        return Highlight(text, segments, std::move(openContext));
    }
    // The last point of resume that a text of size characters (the CR included), equal to the
    // one its points were made on before position changedFrom, can be taken up at: no search
    // before it looked at the changed text, and the new text's allowance makes the same
    // decisions up to there. -1 when there is none.
    virtual int32_t resumableAt(const LineResume &resume, int32_t changedFrom, size_t size) const
    {
        (void)resume, (void)changedFrom, (void)size;
        return -1;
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

private:
    std::shared_ptr<const char> resumeToken_ = std::make_shared<const char>();
};
