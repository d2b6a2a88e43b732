#pragma once

#include <skysdk/log.h>

// Every log line of this library starts with its tag.
#define FL_LOG(level, format, ...) SKYSDK_LOG("[FETCHLINE]", level, format __VA_OPT__(, ) __VA_ARGS__)

namespace fetchline {
using skysdk::kLogError;
using skysdk::kLogInfo;
using skysdk::kLogTrace;
using skysdk::kLogWarning;
}  // namespace fetchline
