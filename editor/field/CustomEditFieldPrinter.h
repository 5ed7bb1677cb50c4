#pragma once
// Prints an editor's text in blocks: the owner takes a printer from
// CustomEditField::CustomEditFieldPrinter (which sets the graphics to the editor font), then
// calls DrawBlock once per block of a page; each call draws as many lines as fit, highlighted
// as on screen, optionally wrapped and with a column of line numbers, and answers the last
// line it drew, so the next block goes on from the line after it.
//
// The printer shares the editor's own text storage and line table, so every block prints the
// text as it is at that moment; it keeps nothing else, and blocks may be drawn in any order.
// The graphics is the caller's (a printer page's painter, or an image's for a preview) and
// must outlive the printer's use of it. Main thread only.

#include "editor/model/Color.h"

#include <cstdint>
#include <memory>

class DataRange;
class GapBuffer;
class LineManager;
namespace fw {
class Graphics;
}

class CustomEditFieldPrinter {
public:
    CustomEditFieldPrinter(fw::Graphics *g, std::shared_ptr<GapBuffer> storage, std::shared_ptr<LineManager> lines,
                           Color defaultColor, bool displayInvisible);

    // Draws lines into the rectangle (left, top, width, height) of g: the lines range->Offset
    // to range->Offset + range->Length(), both included, or every line for a null range.
    // Lines that do not exist are skipped. wrap breaks a line wider than the text column into
    // rows; lineNumbers adds a column of grey numbers with a light separator. A line is drawn
    // whole before the fit test, so a wrapped last line may run below the block. Answers the
    // last line drawn (the last of the range when all were), or -1 without graphics.
    int32_t DrawBlock(int32_t left, int32_t top, int32_t width, int32_t height, const DataRange *range, bool wrap,
                      bool lineNumbers);

    // Colour of text that has none of its own (the editor's TextColor).
    Color defaultColor;
    // Spaces, tabs and line ends drawn as their glyphs.
    bool displayInvisible;
    fw::Graphics *g;
    std::shared_ptr<LineManager> lines;
    std::shared_ptr<GapBuffer> TextStorage;

    // Colours of the number column.
    static constexpr Color kLineNumberColor = 0x888888;
    static constexpr Color kSeparatorColor = 0xCCCCCC;
};
