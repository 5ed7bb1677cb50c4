#pragma once
// The update check: fetches the product's update list and offers a newer version.

class clsAutoUpdate {
public:
    // Runs one check; returns when it is over.
    void CheckVersion();
};

namespace modExtra {
// Runs a check when modSetari::Setari.SilentUpdate is on; otherwise nothing.
void CheckForUpdates();
} // namespace modExtra
