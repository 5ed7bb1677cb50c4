// Text drag and drop.

#include "editor/field/CustomEditField.h"

#include "editor/field/DragImage.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/UndoManager.h"
#include "editor/model/UndoableDelete.h"
#include "editor/model/UndoableReplace.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/RegEx.h"
#include "framework/SystemSettings.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>


// ---- drag and drop ------------------------------------------------------------------------------

void CustomEditField::HandleTextDrag(int32_t, int32_t)
{
    if (mSelLength == 0)
        return;
    const std::u32string text = SelText();
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setText(QString::fromUcs4(text.data(), qsizetype(text.size())));
    drag->setMimeData(data);
    DragImage::SetImage(*drag, SelectedTextDragImage());
    DragSource = this;
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    DragSource = nullptr;
}

QImage CustomEditField::SelectedTextDragImage()
{
    const std::u32string text = SelText();
    const QString shown = QString::fromUcs4(text.data(), qsizetype(text.size())).section(QLatin1Char('\n'), 0, 0);
    fw::Graphics &measure = tmpPicture();
    QImage picture(std::max(1, fw::toInt32(measure.StringWidth(shown))), TextHeight(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    fw::QPainterGraphics g(painter);
    g.TextFont = measure.TextFont;
    g.TextSize = mTextSize;
    g.ForeColor = QColor::fromRgb(QRgb(mTextColor | 0xFF000000u));
    g.DrawString(shown, 0, g.TextAscent());
    return picture;
}

bool CustomEditField::Event_DragEnter()
{
    setFocus(Qt::OtherFocusReason);
    return false;
}

void CustomEditField::Event_DropObject(const std::u32string &text, int32_t x, int32_t y)
{
    const int32_t pos = CharPosAtXY(x, y);
    mIgnorerepaint = true;
    Insert(pos < 0 ? TextLength() : pos, text);
    mIgnorerepaint = false;
    InvalidateAllLines();
    Redraw();
}
