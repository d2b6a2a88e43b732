#pragma once

// Lines the platform layer and the program's own start-up write to the process log (the
// one the SDK writes to), so a feature that is turned off says why.
namespace os {

void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace os
