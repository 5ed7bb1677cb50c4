#pragma once
// Two plain controls of the main window's top bar: the rounded frame around the search field,
// and the search field itself, which reports the pointer entering and leaving it and its key
// presses and releases by the program's key names (fw::keyString).

#include "editor/model/Color.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>

// A filled rectangle with rounded corners and a border line.
class RoundRectangle : public QWidget {
    Q_OBJECT
public:
    explicit RoundRectangle(QWidget *parent = nullptr);

    Color FillColor = 0xFFFFFF;
    Color BorderColor = 0x000000; // a change repaints at the next paint: call update()
    int BorderWidth = 1;
    int OvalWidth = 0;  // corner diameters
    int OvalHeight = 0;

signals:
    void Open();

protected:
    void paintEvent(QPaintEvent *event) override;
};

class SearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchField(QWidget *parent = nullptr);

    // True keeps the key from the field.
    std::function<bool(const QString &key)> KeyDown;

signals:
    void Open();
    void MouseEnter();
    void MouseExit();
    void KeyUp(const QString &key);
    void TextChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
