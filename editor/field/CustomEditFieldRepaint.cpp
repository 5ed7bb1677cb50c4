// Repaint requests, the measured metrics (row pitch, gutter width, right margin) and the
// gutter pictures shared by every control.

#include "editor/field/CustomEditField.h"

#include "editor/field/EditFieldGlobals.h"
#include "editor/model/LineManager.h"
#include "editor/model/ModifiedLineRange.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"

#include <QPainter>

#include <cmath>

void CustomEditField::Redraw()
{
    // No paint can come before the control is placed on a shown window.
    if (mIgnorerepaint || !isVisible())
        return;
    mRedrawEverything = true;
    redraw_private(0, 0, width(), height());
}

void CustomEditField::redraw_private(int32_t, int32_t, int32_t, int32_t)
{
    update();
}

void CustomEditField::InvalidateLine(int32_t line)
{
    if (line < 0)
        fullRefresh = true;
    mInvalidlines[line] = true;
}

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
    return mTextHeight + 1;
}

int32_t CustomEditField::MaxVisibleLines()
{
    const double rows = std::min(double(height()) / TextHeight(), double(LineCount()));
    return fw::toInt32(rows);
}

int32_t CustomEditField::LineNumOffset()
{
    if (!mDisplayLineNumbers)
        return 0;
    if (mlineNumOffset == 0) {
        fw::Graphics &g = tmpPicture();
        g.TextFont = mLinenumberstextfont.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0
                         ? QString()
                         : mLinenumberstextfont;
        g.TextSize = mLinenumberstextsize;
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
    return (marker ? marker->width() : 9) + 2;
}

int32_t CustomEditField::RightMarginAtPixel()
{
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
    if (!mVisibleLineRange)
        mVisibleLineRange = std::make_shared<ModifiedLineRange>();
    return mVisibleLineRange;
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
        picture.setPixel(0, 0, qRgba(0xFF, 0, 0, 255 - 0xAA));
        return picture;
    }();
    return &mRightmarginlineimage;
}
