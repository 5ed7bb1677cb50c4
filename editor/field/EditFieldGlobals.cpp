/*
 * Loads pictures that carry their own mask, keeping one of them cached, and compares text
 * prefixes. The cached picture passes from path to QImage to the pixel loop that turns mask into
 * alpha.
 */
#include "editor/field/EditFieldGlobals.h"

#include "framework/SpecialFolders.h"

#include <QChar>

#include <algorithm>
#include <memory>

namespace EditFieldGlobals {

const QImage *BlockFoldedTrailImage()
{
    // The static keeps ownership, so callers must not delete the returned pointer.
    static std::unique_ptr<QImage> picture;
    if (!picture) {
        QImage loaded = loadMaskedPicture(fw::specialFolder(fw::SpecialFolder::Resources) +
                                          QStringLiteral("/blockFoldedTrailMarker.bmp"));
        if (!loaded.isNull())
            picture = std::make_unique<QImage>(std::move(loaded));
    }
    return picture.get();
}

QImage loadMaskedPicture(const QString &path)
{
    return loadMaskedPicture(QImage(path));
}

QImage loadMaskedPicture(const QImage &file)
{
    if (file.isNull() || file.width() < 2)
        return {};
    // An odd last column is ignored: a file 33 wide gives 16 columns, with the mask read from
    // columns 16 to 31.
    const int width = file.width() / 2;
    QImage picture(width, file.height(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < file.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = file.pixel(x, y);
            const int alpha = 255 - qGray(file.pixel(x + width, y));
            picture.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
        }
    }
    return picture;
}

int32_t LongestCommonPrefixIndex(std::u32string_view first, std::u32string_view second)
{
    const std::size_t n = std::min(first.size(), second.size());
    std::size_t i = 0;
    // Case folding runs only for characters that differ as they stand; "Abc" and "abD" give 2.
    while (i < n && (first[i] == second[i] ||
                     QChar::toCaseFolded(first[i]) == QChar::toCaseFolded(second[i])))
        ++i;
    return static_cast<int32_t>(i);
}

} // namespace EditFieldGlobals
