/*
 * Paints the rounded frame from plain public fields and turns the search field's Qt events into
 * its own signals. A key press goes to the KeyDown callback before QLineEdit sees it; releases and
 * pointer crossings reach QLineEdit first and are reported afterwards.
 */
#include "windows/main/TopBarControls.h"

#include "framework/Keys.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
QColor toQColor(Color c)
{
    return QColor::fromRgb(QRgb(c));
}
} // namespace

RoundRectangle::RoundRectangle(QWidget *parent) : QWidget(parent)
{
}

void RoundRectangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = BorderWidth / 2.0;
    // Inset by half the line width, so the outline is not cut off at the widget's edge: width 1
    // gives 0.5.
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(BorderWidth > 0 ? QPen(toQColor(BorderColor), BorderWidth) : QPen(Qt::NoPen));
    painter.setBrush(toQColor(FillColor));
    painter.drawRoundedRect(box, OvalWidth / 2.0, OvalHeight / 2.0);
}

SearchField::SearchField(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { emit TextChange(); });
}

void SearchField::keyPressEvent(QKeyEvent *event)
{
    if (KeyDown && KeyDown(fw::keyString(*event))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // A held key auto-repeats its releases; just the real one is reported.
    if (!event->isAutoRepeat())
        emit KeyUp(fw::keyString(*event));
}

void SearchField::enterEvent(QEnterEvent *event)
{
    QLineEdit::enterEvent(event);
    emit MouseEnter();
}

void SearchField::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    emit MouseExit();
}
