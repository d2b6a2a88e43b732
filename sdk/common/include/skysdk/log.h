#pragma once

#include "base/log.h"

// Every SDK log line is one call to the process logger: the level, the calling
// thread's id and a printf-style text that starts with the library's tag. A library
// keeps its tag as one constant (kLogTag in its namespace) and writes
//   SKYSDK_LOG(kLogTag, skysdk::kLogError, "Open file[%s] failed[%d]", path, err);
// A library using this links skylet_base.
namespace skysdk {

inline constexpr int kLogTrace = 0;
inline constexpr int kLogInfo = 20;
inline constexpr int kLogWarning = 40;
inline constexpr int kLogError = 60;
inline constexpr int kLogSevere = 80;

}  // namespace skysdk

#define SKYSDK_LOG(tag, level, format, ...) BASE_LOG(tag, level, format __VA_OPT__(, ) __VA_ARGS__)
