// Repaint requests, the measured metrics (row pitch, gutter width, right margin) and the
// gutter pictures shared by every control.

#include "editor/field/CustomEditField.h"

#include "editor/field/EditFieldGlobals.h"
#include "editor/model/CharSelection.h"
#include "editor/model/LineManager.h"
#include "editor/model/ModifiedLineRange.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/CooperativeThread.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"

#include <QPainter>

#include <cmath>

// Works out which parts of the control need painting and hands them to Qt's update. Redraw asks
// repaintRegion for the area, and requestRepaint collects such areas in heldRepaint, either
// passing them on at once or holding them while the highlighter runs. The area has to match what
// DrawContents will change, so both walk the rows by the same rules. The metrics are measured on
// first use through one shared graphics object and then kept, with zero standing for "not measured
// yet".
void CustomEditField::Redraw()
{
    // No paint can come before the control is placed on a shown window.
    if (mIgnorerepaint || !isVisible())
        return;
    mRedrawEverything = true;
    requestRepaint(repaintRegion());
}

void CustomEditField::redraw_private(int32_t x, int32_t y, int32_t width, int32_t height)
{
    update(x, y, width, height);
}

// Collects the settings whose change affects the whole control. DrawContents stores the look it
// painted in drawnLook, and repaintRegion asks for everything once the two differ.
CustomEditField::FrameLook CustomEditField::frameLook()
{
    FrameLook look;
    look.size = size();
    look.back = mBackColor;
    look.gutterWidth = LineNumOffset();
    look.border = mDrawFrame;
    // The colour counts only while the frame is drawn, so changing it on a frameless control
    // forces no full repaint.
    look.borderColor = mDrawFrame ? mFrameColor : 0;
    if (mDisplayrightmarginmarker && RightMarginAtPixel() > 0)
        look.marginX = RightMarginAtPixel() - mScrollPositionX + mLeftMarginOffset + look.gutterWidth;
    look.overlay = MouseOverBlock != nullptr;
    return look;
}

QRegion CustomEditField::repaintRegion()
{
    // A new back buffer, a full refresh, a scroll (the gutter's background), a first pass and
    // anything drawn across the whole control draw everything.
    if (backBuffer.isNull() || backBuffer.size() != size() || fullRefresh || mscrollPosition != lastDrawnTopLine
        || caretIntoViewAtPaint || !drawnLook || *drawnLook != frameLook() || MouseOverBlock)
        return rect();

    QRegion region;
    // The rows the pass will draw anew, found as the pass finds them (Event_Paint), gutter
    // cells included.
    if (LineManager *table = lines()) {
        const int32_t count = table->Count();
        // With no selection both ends stay -1, and the range test below then matches no row.
        int32_t selectionFirst = -1;
        int32_t selectionLast = -1;
        if (mSelLength > 0) {
            selectionFirst = table->getLineNumberForOffset(mSelStart, 0);
            selectionLast = table->getLineNumberForOffset(mSelStart + mSelLength, 0);
        }
        int32_t first = mscrollPosition;
        // With folding, hidden lines take up no row, so the last line on screen can't be computed
        // beforehand; the loop runs on until the height is filled.
        int32_t last = count - 1;
        if (mEnablelinefoldings)
            first = table->getNumberOfLinesNeededToView(mscrollPosition);
        else
            last = std::min(count - 1, mscrollPosition + MaxVisibleLines());
        const int32_t pitch = TextHeight();
        int32_t top = 0;
        for (int32_t i = first; i <= last; ++i) {
            const auto line = table->getLine(i);
            if (!line || !line->visible)
                continue;
            if (mInvalidlines.count(i) || (selectionFirst <= i && i <= selectionLast)
                || (previouslyDrawnSelection && previouslyDrawnSelection->IsLineIndexInRange(i)))
                region += QRect(0, top, width(), pitch);
            // Only visible lines move the position down. With a pitch of 17 and a height of 100,
            // the loop stops at 102, after six rows.
            top += pitch;
            if (height() < top)
                break;
        }
        // When the text's lower edge moves, the strip starts at the higher of the old and new
        // edges: from 102 to 85 it starts at 85. The excess height is clipped at the end.
        if (top != drawnBelow)
            region += QRect(0, std::min(top, std::max(drawnBelow, 0)), width(), height());
    }
    // The caret and the bracket mark: gone from where they were, drawn where they are.
    region += drawnCaret;
    region += caretRect(DragSource ? DragTextPos : mCaretPos);
    region += drawnBracket;
    if (blockBeginPosX >= 0)
        region += bracketMarkRect();
    return region.intersected(rect());
}

void CustomEditField::requestRepaint(const QRegion &region)
{
    // Areas add up until released, so several requests share one queued call; the flag below lets
    // only the first one post it.
    heldRepaint += region;
    if (!fw::insideCooperativeThread() && mHighlighter && mHighlighter->State() == fw::CooperativeThread::Running) {
        // Posted, not timed: posted events come before the timers of the threads' slices.
        if (!std::exchange(heldRepaintPosted, true)) {
            QMetaObject::invokeMethod(this, &CustomEditField::releaseHeldRepaint, Qt::QueuedConnection);
            fw::CooperativeThread::HoldSlices();
        }
        return;
    }
    releaseHeldRepaint();
}

void CustomEditField::releaseHeldRepaint()
{
    // The flag is cleared before the slice runs, so a Redraw caused by the slice passes straight
    // through without starting another one. The region is taken afterwards, to include what the
    // slice added.
    if (std::exchange(heldRepaintPosted, false) && !heldRepaint.isEmpty() && !closed && mHighlighter
        && mHighlighter->State() == fw::CooperativeThread::Running)
        mHighlighter->RunSliceNow(kHeldSliceMs);
    const QRegion region = std::exchange(heldRepaint, QRegion());
    for (const QRect &r : region)
        redraw_private(r.x(), r.y(), r.width(), r.height());
}

// Only marks the row; a paint must still be requested. The marks last until DrawContents has used
// them, and a negative line stands for the whole control.
void CustomEditField::InvalidateLine(int32_t line)
{
    if (line < 0)
        fullRefresh = true;
    mInvalidlines[line] = true;
}

// Each call sets the text font again on the same object. Callers wanting another font or style
// must set it after the call, and must not rely on it after a further call.
fw::Graphics &CustomEditField::tmpPicture()
{
    if (!sharedTmpPicture) {
        sharedTmpPicture = std::make_unique<QImage>(2, 2, QImage::Format_ARGB32_Premultiplied);
        sharedTmpPicture->fill(Qt::white);
        tmpPainter = std::make_unique<QPainter>(sharedTmpPicture.get());
        tmpGraphics = std::make_unique<fw::QPainterGraphics>(*tmpPainter);
    }
    // "System" is the desktop's own font, which the application font already is.
    tmpGraphics->TextFont = mTextFont.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0 ? QString() : mTextFont;
    tmpGraphics->TextSize = mTextSize;
    tmpGraphics->Bold = false;
    tmpGraphics->Italic = false;
    tmpGraphics->Underline = false;
    return *tmpGraphics;
}

int32_t CustomEditField::TextHeight()
{
    if (mTextHeight == 0)
        mTextHeight = tmpPicture().TextHeight();
    // The row pitch is the font height plus one pixel, so a height of 16 gives rows of 17. The
    // kept height must go back to zero when the font changes.
    return mTextHeight + 1;
}

int32_t CustomEditField::MaxVisibleLines()
{
    // Callers add this to the top line as an inclusive end, which takes in one more row for a
    // partly shown line at the bottom.
    const double rows = std::min(double(height()) / TextHeight(), double(LineCount()));
    return fw::toInt32(rows);
}

int32_t CustomEditField::LineNumOffset()
{
    if (!mDisplayLineNumbers)
        return 0;
    // The width depends on the number of digits in the line count, so the kept value must be reset
    // when that number, the font or the folding setting changes.
    if (mlineNumOffset == 0) {
        fw::Graphics &g = tmpPicture();
        g.TextFont = mLinenumberstextfont.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0
                         ? QString()
                         : mLinenumberstextfont;
        g.TextSize = mLinenumberstextsize;
        // Measured in bold because the caret line's number is drawn bold and has to fit too.
        g.Bold = true;
        mlineNumOffset = fw::toInt32(g.StringWidth(QString::number(LineCount())) + 10);
        if (mEnablelinefoldings)
            mlineNumOffset += FoldingOffset();
    }
    return mlineNumOffset;
}

int32_t CustomEditField::FoldingOffset()
{
    if (!mEnablelinefoldings)
        return 0;
    // Without its picture the column keeps the room the bundled marker takes.
    const QImage *marker = BlockStartImage();
    // The two extra pixels leave one for the separation line on the right and one free on the left
    // of the marker.
    return (marker ? marker->width() : 9) + 2;
}

int32_t CustomEditField::RightMarginAtPixel()
{
    // Zero stands for "not set" and is replaced by the page width. A negative value is kept, and
    // switches the marker off, since it is drawn only above zero.
    if (mRightmargin == 0)
        mRightmargin = fw::systemSettings().pageWidth();
    return mRightmargin;
}

void CustomEditField::setRightMarginAtPixel(int32_t value)
{
    mRightmargin = value;
    Redraw();
}

std::shared_ptr<ModifiedLineRange> CustomEditField::VisibleLineRange()
{
    visibleLines();
    return mVisibleLineRange;
}

// Creates the range once; DrawContents then updates that same object in place, so whoever holds
// the shared pointer sees the lines of the latest pass.
const ModifiedLineRange &CustomEditField::visibleLines()
{
    if (!mVisibleLineRange)
        mVisibleLineRange = std::make_shared<ModifiedLineRange>();
    return *mVisibleLineRange;
}

namespace {
// A masked marker from the Resources folder, kept once loaded; retried while missing.
const QImage *sharedMarker(std::unique_ptr<QImage> &cache, const QString &file)
{
    if (!cache) {
        QImage picture = EditFieldGlobals::loadMaskedPicture(fw::resourceFile(file));
        if (!picture.isNull())
            cache = std::make_unique<QImage>(std::move(picture));
    }
    // Null while the picture can't be loaded, so callers must check. The cache keeps ownership,
    // and a loaded picture is not replaced.
    return cache.get();
}
} // namespace

const QImage *CustomEditField::BlockStartImage()
{
    static std::unique_ptr<QImage> mBlockstartimage;
    return sharedMarker(mBlockstartimage, QStringLiteral("blockStartMarker.bmp"));
}

const QImage *CustomEditField::BlockEndImage()
{
    static std::unique_ptr<QImage> mBlockendimage;
    return sharedMarker(mBlockendimage, QStringLiteral("blockEndMarker.bmp"));
}

const QImage *CustomEditField::BlockFoldedImage()
{
    static std::unique_ptr<QImage> mBlockfoldedimage;
    return sharedMarker(mBlockfoldedimage, QStringLiteral("blockFoldedMarker.bmp"));
}

const QImage *CustomEditField::BookmarkImage()
{
    static std::unique_ptr<QImage> mBookmarkimage;
    return sharedMarker(mBookmarkimage, QStringLiteral("bookmarksimg.bmp"));
}

const QImage *CustomEditField::RightMarginLineImage()
{
    // Red, with the grey mask &hAAAAAA: alpha 255 - 0xAA.
    static const QImage mRightmarginlineimage = [] {
        QImage picture(1, 1, QImage::Format_ARGB32);
        // 255 - 170 gives an alpha of 85, about one third opaque. DrawContents stretches this
        // single pixel over the control's height.
        picture.setPixel(0, 0, qRgba(0xFF, 0, 0, 255 - 0xAA));
        return picture;
    }();
    return &mRightmarginlineimage;
}
