#pragma once
// Test helper: the proxy variables of the environment, which curl reads for every request.
// Tests that talk to their own servers clear them first (a developer's or CI's proxy must not
// stand between a test and 127.0.0.1); the proxy tests set them row by row.

#include <QByteArray>

namespace testsupport {

inline void clearProxyEnvironment()
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        qunsetenv(name);
}

} // namespace testsupport
