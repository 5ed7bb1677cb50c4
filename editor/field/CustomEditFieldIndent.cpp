// Indentation.

#include "editor/field/CustomEditField.h"

#include "editor/model/CharSelection.h"
#include "editor/model/CharSelectionManager.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextSegment.h"
#include "editor/syntax/DocumentSymbol.h"

#include <algorithm>

// ---- indentation --------------------------------------------------------------------------------

bool CustomEditField::IndentLine_private(int32_t, bool)
{
    return false;
}

std::u32string CustomEditField::indentStr(int32_t n)
{
    return n <= 0 ? std::u32string() : std::u32string(std::size_t(n), U'\t');
}

void CustomEditField::ReindentText()
{
    ReindentText(0, LineCount() - 1);
}

void CustomEditField::ReindentText(int32_t first, int32_t last)
{
    for (int32_t line = std::max(0, first); line <= last && line < LineCount(); ++line)
        IndentLine_private(line, true);
}

void CustomEditField::ReindentLinesFrom(int32_t first, int32_t last)
{
    ReindentText(first, last);
}
