#pragma once
// System-wide hot keys for the window that owns the helper, reported through HotKeyPressed.
//
// The helper keeps the shape of a hot-key model where the system sends the registered
// window a hot-key message (number 0x312: the id in wParam, the modifier flags in the low
// 16 bits of lParam) and WndProc turns that message into the event. Global hot keys do not
// exist on this platform: RegisterHotKey registers nothing and answers 0, so no message
// ever arrives and HotKeyPressed is never raised by the system.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class HotKeyHelper : public QObject {
    Q_OBJECT
public:
    // The hot-key message.
    static constexpr qint32 kHotKeyMessage = 0x312;

    explicit HotKeyHelper(QObject *parent = nullptr);
    // Releases every hot key registered through this helper.
    ~HotKeyHelper() override;

    // A registered hot key was pressed: its id and the modifier keys as text ("Control+Alt+").
    // The answer tells whether the handler dealt with it.
    std::function<bool(qint32 identifier, const QString &keys)> HotKeyPressed;

    // Registers a system-wide hot key and answers its id; here nothing can be registered: 0.
    qint32 RegisterHotKey(qint32 modifiers, qint32 virtualKey);
    // Releases a registered hot key; an unknown id is ignored.
    void UnregisterHotKey(qint32 identifier);

    // One message of the owner window. Answers True when it handled the message, and then
    // result holds what goes back to the system (1); otherwise result is left alone.
    bool WndProc(qint32 window, qint32 message, qint32 wParam, qint32 lParam, qint32 &result);

private:
    // The modifier words of lParam's low 16 bits, each followed by "+", in the order Control,
    // Alt, Shift, Window; the key itself is not named.
    static QString ConstructKeyString(qint32 lParam);

    QList<qint32> mAtomTable; // ids registered through this helper
};
