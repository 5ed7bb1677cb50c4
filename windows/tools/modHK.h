#pragma once
// Identifiers of the program's global hot keys. Global hot keys do not exist on this platform,
// so nothing registers one and they stay 0.

#include <QtGlobal>

namespace modHK {
extern qint32 HK_NewSnippet;
extern qint32 HK_KSearch;
extern qint32 HK_KMonitor;
} // namespace modHK
