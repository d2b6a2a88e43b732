#pragma once

#include "base/log.h"

// One log line of this library: level, the calling thread and a printf-style text
// that begins with the library's tag.
#define WL_LOG(level, fmt, ...)                                                    \
    do {                                                                           \
        int wl_level_ = (level);                                                   \
        int wl_tid_ = ::base::GetTid();                                            \
        ::base::IBaseLogInterface::GetLogInstance()->Write(wl_level_, wl_tid_,     \
                                                           "[WIRELANE]" fmt,       \
                                                           ##__VA_ARGS__);         \
    } while (0)
