#pragma once
// A pair of small arrow buttons, one above the other, that step a value shown elsewhere (a
// text field beside them). It holds no value of its own: a click on the upper arrow raises
// Up, on the lower one Down, and holding an arrow repeats its event. It never takes the
// keyboard focus, so the field beside it keeps it.

#include <QWidget>

class QToolButton;

namespace fw {

class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget *parent = nullptr);

    QToolButton *UpButton() const { return up_; }
    QToolButton *DownButton() const { return down_; }

signals:
    void Up();
    void Down();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *up_;
    QToolButton *down_;
};

} // namespace fw
