/*
 * Defines the three hot key identifiers, each starting at 0.
 */
#include "windows/tools/modHK.h"

namespace modHK {
qint32 HK_NewSnippet = 0;
qint32 HK_KSearch = 0;
qint32 HK_KMonitor = 0;
} // namespace modHK
