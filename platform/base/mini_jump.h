#pragma once

#include <string>

#include "base/log.h"

// The SDK vendor's base library: the SDK's own crash dump.
namespace base {

class BASE_API IMiniJump {
public:
    // Called from the fatal-signal handler with the path of the dump just written;
    // it may only make async-signal-safe calls.
    using DumpCallback = void (*)(const char* dumpPath);

    // From now on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes a
    // dump into folder (made when missing), calls callback with its path, then hands the
    // signal to the handler that was installed before, so a dump the program writes
    // itself is still written. Installing again replaces folder and callback only (and
    // puts the handler back in front when another one was installed since).
    // Returns 0, or -1 when the folder cannot be made or is too long.
    static int GenerateMiniDump(const std::string& folder, DumpCallback callback);
};

}  // namespace base
