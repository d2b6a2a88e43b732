#pragma once

#include "base/log.h"

// One line of the codec library to the process logger, tagged "[CODEC]".
#define CODEC_LOG(level, format, ...)                                                              \
    do {                                                                                           \
        int codec_log_level_ = (level);                                                            \
        int codec_log_tid_ = base::GetTid();                                                       \
        base::IBaseLogInterface::GetLogInstance()->Write(codec_log_level_, codec_log_tid_,         \
                                                         "[CODEC]" format __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)
