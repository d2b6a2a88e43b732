#pragma once

#include <utility>

#include "base/log.h"

// Lines of the application core in the process-wide log (levels as the logger takes them).
inline constexpr int kCoreLogWarning = 40;
inline constexpr int kCoreLogError = 60;

template <class... Args>
void CoreLog(int level, const char* format, Args&&... args) {
  int tid = base::GetTid();
  base::IBaseLogInterface::GetLogInstance()->Write(level, tid, format, std::forward<Args>(args)...);
}
