#pragma once

#include <skysdk/log.h>

namespace wirelane {
// Every log line of this library starts with its tag.
inline constexpr char kLogTag[] = "[WIRELANE]";
}  // namespace wirelane
