#pragma once

#include "base/log.h"

// Every SDK log line is one call to the process logger: the level, the calling
// thread's id and a printf-style text that starts with the library's tag, e.g.
//   SKYSDK_LOG("[FETCHLINE]", skysdk::kLogError, "Open file[%s] failed[%d]", path, err);
// A library using this links skylet_base.
namespace skysdk {

inline constexpr int kLogTrace = 0;
inline constexpr int kLogInfo = 20;
inline constexpr int kLogWarning = 40;
inline constexpr int kLogError = 60;
inline constexpr int kLogSevere = 80;

}  // namespace skysdk

#define SKYSDK_LOG(tag, level, format, ...)                                                          \
    do {                                                                                             \
        int skysdk_log_level_ = (level);                                                             \
        int skysdk_log_tid_ = ::base::GetTid();                                                      \
        ::base::IBaseLogInterface::GetLogInstance()->Write(skysdk_log_level_, skysdk_log_tid_,      \
                                                           tag format __VA_OPT__(, ) __VA_ARGS__);   \
    } while (0)
