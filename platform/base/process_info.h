#pragma once

#include <string>

#include "base/export.h"

namespace base {

// The full path of the running program, empty when the system does not say.
BASE_API std::string ExecutablePath();

// Names the calling thread for debuggers, `top -H` and /proc (cut to the system's 15
// characters). A thread inherits its creator's name otherwise, so the SDK's per-session
// threads would all pass for the thread that happened to start them.
BASE_API void NameThisThread(const char* name);

}  // namespace base
