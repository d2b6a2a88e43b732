#pragma once

#include <string>

#include "base/export.h"

namespace base {

// The full path of the running program, empty when the system does not say.
BASE_API std::string ExecutablePath();

}  // namespace base
