#include "online/clsAutoUpdate.h"

void clsAutoUpdate::CheckVersion() {}

namespace modExtra {
void CheckForUpdates() {}
} // namespace modExtra
