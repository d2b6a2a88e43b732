#pragma once

#include <filesystem>

namespace testsupport {

// The threads this process has now.
inline int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

}  // namespace testsupport
