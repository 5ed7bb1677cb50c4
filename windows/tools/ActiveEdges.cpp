#include "windows/tools/ActiveEdges.h"

#include "app/modExtra.h"
#include "app/modSetari.h"
#include "framework/Desktop.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/tools/winKSearch.h"

namespace modExtra {

void ActiveEdges()
{
    const QSize screen = fw::desktop().mainScreenSize();
    const QPoint pointer = fw::desktop().pointerPosition();
    const int w = screen.width();
    const int h = screen.height();
    const int x = pointer.x();
    const int y = pointer.y();
    const int margin = modSetari::Setari.ActiveEdgeMargin;

    // Top band: rows 0 to margin. The opener does nothing while an editor is open.
    if (x >= 0 && x <= w && y >= 0 && y <= margin && !pWinNewEditVisible)
        winNewEditSnippet::openEditor(false);

    // Right band: at least the last column of pixels, even with no margin.
    const int rightMargin = margin == 0 ? 1 : margin;
    if (y >= 0 && y <= h && x >= w - rightMargin && x <= w)
        WindowToBottomRight(winKSearch::instance());
}

} // namespace modExtra
