#pragma once

#include "base/log.h"

#include <string>
#include <string_view>

namespace gatepost {

enum LogLevel { kLogTrace = 0, kLogInfo = 20, kLogWarning = 40, kLogError = 60, kLogSevere = 80 };

// Answer bodies quoted in log lines are cut to this many bytes: an answer may be
// large, and only its head helps to tell what went wrong.
inline constexpr size_t kLogQuoteLimit = 512;

// The head of an answer text as it may be quoted in a log line.
inline std::string LogQuote(std::string_view text) {
    if (text.size() <= kLogQuoteLimit) return std::string(text);
    std::string head(text.substr(0, kLogQuoteLimit));
    head += "...(";
    head += std::to_string(text.size());
    head += " bytes)";
    return head;
}

}  // namespace gatepost

// One log line through the SDK's process logger, tagged with the library's name.
#define GP_LOG(level, format, ...)                                                              \
    do {                                                                                        \
        int gp_log_level_ = (level);                                                            \
        int gp_log_tid_ = ::base::GetTid();                                                     \
        ::base::IBaseLogInterface::GetLogInstance()->Write(gp_log_level_, gp_log_tid_,          \
                                                           "[GATEPOST]" format __VA_OPT__(, ) \
                                                               __VA_ARGS__);                    \
    } while (0)
