#pragma once

// Lines the platform layer and the program's start-up write to the process log (the one
// the SDK writes to). Warnings also go to standard error, so a feature that is turned off
// says why even when the log folder itself could not be made.
namespace os {

void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace os
