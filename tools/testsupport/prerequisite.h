#pragma once

// What a test does when something it needs from the machine is missing (an X server, a tool).
// Locally it skips and says why. Under CI (SKYLET_CI set, as .ci/run does) it fails: a run that
// lost its prerequisites must not pass by leaving the tests out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

// True when the tests run under CI: SKYLET_CI is set to anything but "" or "0".
inline bool UnderCi() {
    const char* value = std::getenv("SKYLET_CI");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace testsupport

// Ends the current test for want of a prerequisite: a failure under CI, a skip elsewhere.
#define MISSING_PREREQUISITE(reason)                                     \
    do {                                                                 \
        if (testsupport::UnderCi()) {                                    \
            GTEST_FAIL() << "missing prerequisite under CI: " << reason; \
        }                                                                \
        GTEST_SKIP() << reason;                                          \
    } while (0)
