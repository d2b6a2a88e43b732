#pragma once

#include <skysdk/log.h>

namespace fetchline {
// Every log line of this library starts with its tag.
inline constexpr char kLogTag[] = "[FETCHLINE]";
using skysdk::kLogError;
using skysdk::kLogInfo;
using skysdk::kLogTrace;
using skysdk::kLogWarning;
}  // namespace fetchline
