/*
 * Maps a key event to a one-character string or to a Ctrl+Tab step, keeping no state; keyString
 * tries the fixed codes first, then the function keys, then Ctrl combinations, and falls back to
 * the typed text.
 */
#include "framework/Keys.h"

#include <QKeyEvent>

namespace fw {

QString keyString(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Home: return QString(QChar(1));
    case Qt::Key_End: return QString(QChar(4));
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QString(QChar(9));
    case Qt::Key_PageUp: return QString(QChar(11));
    case Qt::Key_PageDown: return QString(QChar(12));
    case Qt::Key_Return: return QString(QChar(13));
    case Qt::Key_Enter: return QString(QChar(3));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    case Qt::Key_Delete: return QString(QChar(127));
    default: break;
    }
    if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F35)
        return QString(QChar(16));
    // Ctrl+C arrives as key 0x43 and gives "c"; its text() is normally character 3, the code Enter
    // has above. Keys outside printable ASCII fall through to text().
    if (event.modifiers() & Qt::ControlModifier) {
        const int k = event.key();
        if (k >= 0x20 && k < 0x7F)
            return QString(QChar(k)).toLower();
    }
    return event.text();
}

int ctrlTabStep(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress)
        return 0;
    // The keypad flag is dropped because the modifiers are compared for equality below; Alt or
    // Meta held as well still gives 0.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Tab && mods == Qt::ControlModifier)
        return 1;
    if ((event.key() == Qt::Key_Backtab || event.key() == Qt::Key_Tab)
        && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return -1;
    return 0;
}

} // namespace fw
