#pragma once

#include <skysdk/log.h>

#include <string>
#include <string_view>

namespace gatepost {

// Every log line of this library starts with its tag.
inline constexpr char kLogTag[] = "[GATEPOST]";
using skysdk::kLogError;
using skysdk::kLogInfo;
using skysdk::kLogSevere;
using skysdk::kLogTrace;
using skysdk::kLogWarning;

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
