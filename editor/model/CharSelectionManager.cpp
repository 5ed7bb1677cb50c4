#include "editor/model/CharSelectionManager.h"
#include "framework/CooperativeThread.h"

#include "framework/Exception.h"

#include <algorithm>

std::shared_ptr<CharSelection> CharSelectionManager::AddSelection(std::shared_ptr<CharSelection> sel)
{
    if (!sel)
        throw fw::NilObjectException(QStringLiteral("AddSelection: no range"));
    CharSelection &n = *sel;
    if (n.Length() == 0)
        return nullptr;

    // Index walk with the bound read at every pass: pieces appended below are visited too.
    // Other threads get a turn at the end of every pass.
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(Selections.size()); ++i, fw::Yield()) {
        const std::shared_ptr<CharSelection> e = Selections[size_t(i)];
        const int32_t code = e->OverlapsSelection(n);
        if (code == 0)
            continue;
        if (e->SelectionColor == n.SelectionColor) {
            n.StartLine = std::min(n.StartLine, e->StartLine);
            n.EndLine = std::max(n.EndLine, e->EndLine);
            const int32_t start = std::min(n.Offset, e->Offset);
            const int32_t end = std::max(n.EndOffset(), e->EndOffset());
            n.Offset = start;
            n.setLength(end - start);
            Selections.erase(Selections.begin() + i);
            --i;
        } else if (code == 1 || code == 5) {
            // The new range starts inside e: e keeps its head, and the part from the new
            // range's start on is appended, to be trimmed or dropped when the walk reaches it.
            auto piece = std::make_shared<CharSelection>(n.Offset, e->EndOffset() - n.Offset,
                                                         n.StartLine, e->EndLine,
                                                         e->SelectionColor);
            piece->LosesFocus = e->LosesFocus;
            piece->Rounded = e->Rounded;
            Selections.push_back(piece);
            e->setLength(n.Offset - e->Offset);
            e->EndLine = n.StartLine;
        } else if (code == 4) {
            // e starts inside the new range and runs past it: keep its tail.
            const int32_t cut = n.EndOffset();
            e->setLength(e->EndOffset() - cut);
            e->Offset = cut;
            e->StartLine = n.EndLine;
        } else {
            // e lies within the new range.
            Selections.erase(Selections.begin() + i);
            --i;
        }
    }

    Selections.push_back(sel);
    mSelectioncount = int32_t(Selections.size());
    return sel;
}

void CharSelectionManager::Clear()
{
    Selections.clear();
    mSelectioncount = 0;
}

std::vector<std::shared_ptr<CharSelection>> CharSelectionManager::SelectionsForLine(int32_t line) const
{
    std::vector<std::shared_ptr<CharSelection>> result;
    for (std::size_t i = 0; i < Selections.size(); ++i, fw::Yield())
        if (Selections[i]->IsLineIndexInRange(line))
            result.push_back(Selections[i]);
    return result;
}
