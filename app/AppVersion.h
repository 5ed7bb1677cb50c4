#pragma once
// The application's version numbers and build stage, set by the build.

namespace AppVersion {

enum Stage { Development = 0, Alpha = 1, Beta = 2, Final = 3 };

struct Numbers {
    int major = 0;
    int minor = 0;
    int nonRelease = 0;
    int stage = Development;
    int bug = 0; // the third version number
};

// The running build's numbers (tests may replace them with setCurrent).
const Numbers &current();
void setCurrent(const Numbers &numbers);
void resetCurrent();

} // namespace AppVersion
