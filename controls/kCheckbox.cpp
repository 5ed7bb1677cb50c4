/*
 * Handles the check box's input and painting, and decodes its raw picture format. Mouse presses
 * and the Space key meet in Event_MouseDown, which changes State and asks for a repaint;
 * Event_Paint then lets paintOn draw from the current properties and adds the focus frame itself,
 * so paintOn on another surface has no frame. The picture decoder is independent of any instance.
 */
#include "controls/kCheckbox.h"

#include "framework/Convert.h"
#include "framework/Graphics.h"

#include <QKeyEvent>
#include <QPainter>
#include <QtEndian>

#include <cstdint>

namespace {

// The raw picture's tag, and the Base64 form of its first three bytes.
const QByteArray kTag = QByteArrayLiteral("KPIC");
// Three bytes fill exactly four Base64 characters, so these four stay the same whatever follows.
// The tag's fourth byte already shares a group with the width.
const QByteArray kTagBase64 = QByteArrayLiteral("S1BJ");

constexpr qint64 kMaxSide = 16384;
constexpr qint64 kMaxPixels = 16 * 1024 * 1024;
constexpr qint64 kHeaderBytes = 16;

// Does no bounds check: the caller must make sure that four bytes exist from offset on.
qint32 int32At(const QByteArray &bytes, qint64 offset)
{
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

} // namespace

kCheckbox::kCheckbox(QWidget *parent) : fw::Canvas(parent)
{
}

bool kCheckbox::Event_MouseDown(int, int)
{
    // A directly connected slot runs before the swap, and the swap works on whatever it leaves: if
    // it turns State from 0 to 1, the code below sets it back to 0.
    emit Action();
    if (State == 0)
        State = 1;
    else if (State == 1)
        State = 0;
    update();
    return false;
}

void kCheckbox::Event_Paint(QPainter *painter)
{
    {
        // The inner block ends the wrapper's life before the painter is used directly for the
        // frame.
        fw::QPainterGraphics g(*painter);
        paintOn(g);
    }
    if (hasFocus()) {
        painter->save();
        painter->setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect().adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

void kCheckbox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier)) {
        Event_MouseDown(0, 0);
        return;
    }
    fw::Canvas::keyPressEvent(event);
}

void kCheckbox::focusInEvent(QFocusEvent *event)
{
    fw::Canvas::focusInEvent(event);
    update();
}

void kCheckbox::focusOutEvent(QFocusEvent *event)
{
    fw::Canvas::focusOutEvent(event);
    update();
}

void kCheckbox::paintOn(fw::Graphics &g) const
{
    g.ForeColor = BackgroundColor;
    g.FillRect(0, 0, g.Width(), g.Height());

    // With a height of 20 and a checked picture 12 high, y is 10 - 6 = 4. Both pictures use it.
    const double y = g.Height() / 2.0 - picChecked.height() / 2.0;
    if (State == 0)
        g.DrawPicture(picUnchecked, 0, y);
    else if (State == 1)
        g.DrawPicture(picChecked, 0, y);

    g.ForeColor = TextColor;
    g.TextSize = TextSize;
    // "System" is the desktop's own font, which the application font already is.
    g.TextFont = TextFont.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0 ? QString() : TextFont;
    g.Bold = TextBold;
    g.Italic = TextItalic;
    g.Underline = TextUnderline;
    g.DrawString(Caption, picChecked.width() + 4, g.TextAscent() + 2);
}

std::optional<QImage> kCheckbox::StrToPic(const QByteArray &text)
{
    QByteArray bytes;
    const QByteArray prefix = text.left(4);
    if (prefix.compare(kTagBase64, Qt::CaseInsensitive) == 0)
        bytes = QByteArray::fromBase64(text);
    else if (prefix.compare(kTag, Qt::CaseInsensitive) == 0)
        bytes = text;
    else
        return std::nullopt;

    if (bytes.size() < kHeaderBytes)
        return std::nullopt;
    const qint64 width = int32At(bytes, 4);
    const qint64 height = int32At(bytes, 8);
    const qint64 depth = int32At(bytes, 12);
    if (width < 1 || height < 1 || depth < 1)
        return std::nullopt;
    // 4096 x 4096 is exactly the pixel limit and passes; 16384 x 16384 passes the side test but
    // fails here.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return std::nullopt;
    // A 2 x 3 picture needs 16 + 24 = 40 bytes; surplus bytes are ignored.
    if (qint64(bytes.size()) < kHeaderBytes + 4 * width * height)
        return std::nullopt;

    QImage picture(int(width), int(height), QImage::Format_ARGB32);
    if (picture.isNull())
        return std::nullopt;
    picture.fill(Qt::transparent);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + kHeaderBytes;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x, p += 4) {
            // The first byte is the mask's grey: black opaque, white transparent.
            row[x] = qRgba(p[1], p[2], p[3], 255 - p[0]);
        }
    }
    return picture;
}
