#include "editor/field/EditFieldGlobals.h"

#include "framework/SpecialFolders.h"

#include <algorithm>
#include <memory>

namespace EditFieldGlobals {

namespace {
int32_t part(Color colour, int shift) { return int32_t((colour >> shift) & 0xFF); }
Color rgb(int64_t r, int64_t g, int64_t b)
{
    auto channel = [](int64_t v) { return Color(std::clamp<int64_t>(v, 0, 255)); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}
} // namespace

Color DarkerColor(Color colour, int32_t amount)
{
    return rgb(int64_t(part(colour, 16)) - amount, int64_t(part(colour, 8)) - amount,
               int64_t(part(colour, 0)) - amount);
}

Color InvertColor(Color colour)
{
    return rgb(255 - part(colour, 16), 255 - part(colour, 8), 255 - part(colour, 0));
}

const QImage *BlockFoldedTrailImage()
{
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
    const QImage file(path);
    if (file.isNull() || file.width() < 2)
        return {};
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

} // namespace EditFieldGlobals
