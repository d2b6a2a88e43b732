#pragma once

// Lines of the application core in the process-wide log (levels as the logger takes them).
inline constexpr int kCoreLogWarning = 40;
inline constexpr int kCoreLogError = 60;

void CoreLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
