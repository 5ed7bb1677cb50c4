#include "windows/tools/ActiveEdges.h"

namespace modExtra {
void ActiveEdges() {}
} // namespace modExtra
