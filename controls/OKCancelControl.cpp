/*
 * Lays out two push buttons and turns their clicks into two signals. Captions and roles settle in
 * two stages, in the constructor and again after the Open signal, so the code knows the buttons by
 * their side: the left one always raises the cancel signal and the right one the OK signal.
 */
#include "controls/OKCancelControl.h"

#include "framework/DialogButtons.h"
#include "framework/EventDispatch.h"

#include <QPushButton>

OKCancelControl::OKCancelControl(QWidget *parent) : fw::ContainerControl(parent)
{
    resize(212, 54);
    setFocusPolicy(Qt::NoFocus);
    left_ = controls().add(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("LeftButton"), {20, 14, 80, 22},
                           fw::LockLeft | fw::LockTop);
    right_ = controls().add(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("RightButton"),
                            {112, 14, 80, 22}, fw::LockLeft | fw::LockTop);
    setTabOrder(left_, right_);
    connect(left_, &QPushButton::clicked, this, fw::guard([this] { LeftButton_Action(); }));
    connect(right_, &QPushButton::clicked, this, fw::guard([this] { RightButton_Action(); }));
}

void OKCancelControl::Event_Open()
{
    emit Open();
    // After the window's handler: the order and roles are always Cancel, then OK.
    fw::setCancelButton(left_, true);
    left_->setText(QStringLiteral("Cancel"));
    fw::setDefaultButton(right_, true);
    right_->setText(QStringLiteral("OK"));
}

void OKCancelControl::LinuxFix()
{
    for (int i = 0; i < controls().ControlCount(); ++i) {
        QObject *child = controls().Control(i);
        // A control need not be a widget, so its kind is tested before the static_cast, which
        // checks nothing itself.
        if (!fw::isA(child, fw::Kind::RectControl))
            continue;
        fw::RectControl control(static_cast<QWidget *>(child));
        // A button of 22 becomes 28 high; one of 30 stays as it is.
        if (control.Height() < 28 &&
            (fw::isA(child, fw::Kind::PushButton) || fw::isA(child, fw::Kind::Label) ||
             fw::isA(child, fw::Kind::PopupMenu) || fw::isA(child, fw::Kind::ComboBox)))
            control.setHeight(28);
    }
}

void OKCancelControl::LeftButton_Action()
{
    emit CancelButtonClicked();
}

void OKCancelControl::RightButton_Action()
{
    emit OKButtonClicked();
}
