#pragma once
// System hot keys. They do not exist on this platform: registering one has no effect, so
// HotKeyPressed is never raised.

#include <QObject>
#include <QString>

#include <functional>

class HotKeyHelper : public QObject {
    Q_OBJECT
public:
    explicit HotKeyHelper(QObject *parent = nullptr);

    // A registered hot key was pressed: its identifier and the modifier keys as text.
    std::function<bool(qint32 identifier, const QString &keys)> HotKeyPressed;
};
