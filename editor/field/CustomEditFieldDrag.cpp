// Text drag and drop: dragging the selection out with a picture of it, and dropping text in.
// A drop moves text only inside the control whose own drag is running; every other drop copies,
// so no other program and no stale drag state can make the control delete text.

#include "editor/field/CustomEditField.h"

#include "editor/field/DragImage.h"
#include "editor/model/DataRange.h"
#include "framework/Graphics.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kDragLabelCharacters = 200;
} // namespace

// ---- dragging out -------------------------------------------------------------------------------

void CustomEditField::HandleTextDrag(int32_t, int32_t)
{
    if (mSelLength <= 0 || textDragUnderWay)
        return;
    DragTextSelection = std::make_shared<DataRange>(mSelStart, mSelLength);
    const QImage picture = SelectedTextDragImage();
    const std::u32string text = SelText();
    QPointer<QDrag> drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setText(QString::fromUcs4(text.data(), qsizetype(text.size())));
    drag->setMimeData(data);
    DragImage::SetImage(*drag, picture);
    DragSource = this;
    textDragUnderWay = true;

    // The drag blocks until the drop, and no release reaches the control after it: its state
    // ends here, whatever happened during it.
    QPointer<CustomEditField> self(this);
    struct EndOfDrag {
        QPointer<CustomEditField> &field;
        QPointer<QDrag> &drag;
        ~EndOfDrag()
        {
            if (drag)
                drag->deleteLater();
            if (!field)
                return;
            field->textDragUnderWay = false;
            if (CustomEditField::DragSource == field)
                CustomEditField::DragSource = nullptr;
            field->DragTextSelection.reset();
            field->DragTextOnDrag = false;
            field->Dragging = false;
            field->InvalidateAllLines();
            field->Redraw();
        }
    } end{self, drag};
    execDrag(*drag);
}

Qt::DropAction CustomEditField::execDrag(QDrag &drag)
{
    return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

QString CustomEditField::SelectedTextDragLabel() const
{
    const std::u32string text = SelText();
    const auto shown = std::min<std::size_t>(text.size(), kDragLabelCharacters);
    QString label = QString::fromUcs4(text.data(), qsizetype(shown)) + QLatin1Char(' ');
    if (text.size() > kDragLabelCharacters)
        label += QStringLiteral("...");
    return label;
}

QImage CustomEditField::SelectedTextDragImage()
{
    const QString label = SelectedTextDragLabel();
    fw::Graphics &measure = tmpPicture();
    const int32_t pictureWidth =
        fw::toInt32(std::min(measure.StringWidth(label + QLatin1Char(' ')), double(width())));
    if (pictureWidth <= 0)
        return {};

    QFont font = QGuiApplication::font();
    if (auto *graphics = dynamic_cast<fw::QPainterGraphics *>(&measure))
        font = graphics->font();
    // Wrapped at the picture's width, line ends of the text kept as line breaks.
    QString shown = label;
    shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    shown.replace(QLatin1Char('\r'), QChar::LineSeparator);
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(pictureWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    const int32_t pictureHeight = int32_t(std::ceil(y));
    if (pictureHeight <= 0)
        return {};

    QImage picture(pictureWidth, pictureHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(0, 0));
    return picture;
}

// ---- dropping in --------------------------------------------------------------------------------

bool CustomEditField::ownTextDragUnderWay() const
{
    return textDragUnderWay && DragSource == this && DragTextSelection;
}

bool CustomEditField::acceptsDrop(const QMimeData *data) const
{
    return !mReadOnly && !closed && data && (data->hasText() || data->hasFormat(QStringLiteral("objectID")));
}

void CustomEditField::acceptDropAction(QDropEvent &event) const
{
    // Only a move inside this control says Move: the source of any other drop keeps its text.
    const Qt::DropAction action = ownTextDragUnderWay() ? Qt::MoveAction : Qt::CopyAction;
    if (!(event.possibleActions() & action)) {
        event.ignore();
        return;
    }
    event.setDropAction(action);
    event.accept();
}

bool CustomEditField::Event_DragEnter()
{
    setFocus(Qt::OtherFocusReason);
    return false;
}

bool CustomEditField::Event_DragOver(int32_t x, int32_t y)
{
    DragTextPos = CharPosAtXY(x, y);
    // Over the control the drag came from the selection stays; elsewhere the caret follows.
    if (!ownTextDragUnderWay())
        changeSelection(DragTextPos, 0, false);
    CaretState = true;
    Redraw();
    return false;
}

void CustomEditField::Event_DropObject(const std::u32string &text)
{
    if (text.empty() || mReadOnly || closed)
        return;
    const bool move = ownTextDragUnderWay();
    // The removal and the insertion are undone together.
    startUndoGroup();
    mIgnorerepaint = true;
    // An empty control has no line to point at.
    const int32_t pos = std::clamp(DragTextPos, 0, TextLength());
    int32_t at = pos;
    if (move) {
        const int32_t from = DragTextSelection->Offset;
        const int32_t length = DragTextSelection->Length();
        if (from <= pos && pos <= from + length) {
            // Dropped onto itself.
            mIgnorerepaint = false;
            return;
        }
        Remove_private(from, length, false);
        if (pos > from + length)
            at = pos - length;
    }
    const int32_t before = TextLength();
    Insert(at, text);
    const int32_t inserted = TextLength() - before;
    changeSelection(at + inserted, -inserted, false);
    mIgnorerepaint = false;
    if (!move) {
        DragTextOnDrag = false;
        DragSource = nullptr;
        DragTextSelection.reset();
        InvalidateAllLines();
    }
    setFocus(Qt::OtherFocusReason);
    Redraw();
}
