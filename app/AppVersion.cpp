/*
 * Holds the running version numbers in a variable that starts as the build's constant, so
 * resetCurrent can undo what setCurrent replaced.
 */
#include "app/AppVersion.h"

#include "kolvane_version.h"

namespace AppVersion {

namespace {
constexpr Numbers built{KOLVANE_VERSION_MAJOR, KOLVANE_VERSION_MINOR, KOLVANE_VERSION_NONRELEASE, KOLVANE_BUILD_STAGE,
                        KOLVANE_VERSION_BUG};
Numbers numbers = built;
} // namespace

const Numbers &current() { return numbers; }
void setCurrent(const Numbers &n) { numbers = n; }
void resetCurrent() { numbers = built; }

} // namespace AppVersion
