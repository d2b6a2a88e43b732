#pragma once

#include <mutex>
#include <string>

// The streaming library's process-wide runtime: started once when the program starts
// (before any media back-end exists) and ended when it shuts down. Its log folder is
// taken as UTF-8 text.
//
// A stand-in that does nothing yet: it keeps the settings it is given for the program to read
// back; no streaming library runs behind it and it writes no log.
class SWRuntime {
public:
    // Where the runtime logs when it is given no usable folder.
    static constexpr const char* kDefaultLogDir = "./SWLog";
    // The longest folder text taken (bytes, without the terminating zero).
    static constexpr std::size_t kMaxLogDirLength = 255;

    // The one runtime of the process; never null.
    static SWRuntime* getInstance();

    // Starts the runtime with `logLevel` and the log folder (UTF-8). A null, empty or
    // over-long folder is replaced by kDefaultLogDir. Calling it again while started
    // replaces the settings. Returns 0.
    int init(int logLevel, const char* logDirUtf8);
    // Ends the runtime; nothing when it is not started.
    void deinit();

    bool isInitialized() const;
    int logLevel() const;
    std::string logDir() const;

private:
    SWRuntime() = default;

    mutable std::mutex mutex_;
    bool initialized_ = false;
    int logLevel_ = 0;
    std::string logDir_;
};
