/*
 * Passes a hot-key message on to the HotKeyPressed handler and releases the ids held in mAtomTable
 * when the helper goes away.
 */
#include "windows/tools/HotKeyHelper.h"

HotKeyHelper::HotKeyHelper(QObject *parent) : QObject(parent) {}

HotKeyHelper::~HotKeyHelper()
{
    // A copy, because UnregisterHotKey removes from mAtomTable while the loop runs.
    const QList<qint32> ids = mAtomTable;
    for (qint32 id : ids)
        UnregisterHotKey(id);
}

qint32 HotKeyHelper::RegisterHotKey(qint32, qint32)
{
    return 0;
}

void HotKeyHelper::UnregisterHotKey(qint32 identifier)
{
    mAtomTable.removeAll(identifier);
}

bool HotKeyHelper::WndProc(qint32, qint32 message, qint32 wParam, qint32 lParam, qint32 &result)
{
    if (message != kHotKeyMessage || !HotKeyPressed)
        return false;
    if (!HotKeyPressed(wParam, ConstructKeyString(lParam)))
        return false;
    result = 1;
    return true;
}

QString HotKeyHelper::ConstructKeyString(qint32 lParam)
{
    // The high half is dropped: 0x00410003 leaves 3, which gives "Control+Alt+".
    const qint32 flags = lParam & 0xFFFF;
    QString keys;
    if (flags & 2)
        keys += QLatin1String("Control+");
    if (flags & 1)
        keys += QLatin1String("Alt+");
    if (flags & 4)
        keys += QLatin1String("Shift+");
    if (flags & 8)
        keys += QLatin1String("Window+");
    return keys;
}
