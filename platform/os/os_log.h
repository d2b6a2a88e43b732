#pragma once

// Warnings the platform layer and the program's start-up write to the process log (the one
// the SDK writes to) and to standard error, so a feature that is turned off says why even
// when the log folder itself could not be made.
namespace os {

void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace os
