#pragma once
// A plain drawing surface: it paints nothing itself and hands its painter to whoever
// handles Paint.

#include <QWidget>

class QPainter;

namespace fw {

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

signals:
    // Raised on every paint, with a painter on the canvas (0,0 is its top-left corner).
    void Paint(QPainter *g);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace fw
