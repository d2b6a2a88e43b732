#pragma once

#include "skysdk/log.h"

namespace handset {

// Every line the phone library writes starts with this tag.
inline constexpr const char* kLogTag = "[HANDSET]";

}  // namespace handset

#define HANDSET_LOG(level, format, ...) SKYSDK_LOG(::handset::kLogTag, level, format __VA_OPT__(, ) __VA_ARGS__)
