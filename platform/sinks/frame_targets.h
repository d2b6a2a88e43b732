#pragma once

#include <memory>

#include "sinks/framesink.h"

namespace framesink {

// The target registered for a window now, or null.
std::shared_ptr<IFrameTarget> FindFrameTarget(const void* window);

}  // namespace framesink
