#include "streaming/sw_runtime.h"

#include <cstring>

SWRuntime* SWRuntime::getInstance() {
    static SWRuntime* const instance = new SWRuntime();  // lives until the process ends
    return instance;
}

int SWRuntime::init(int logLevel, const char* logDirUtf8) {
    std::string dir;
    if (logDirUtf8 != nullptr) {
        // Read no further than one byte past the limit: the text need not be terminated.
        const std::size_t length = strnlen(logDirUtf8, kMaxLogDirLength + 1);
        if (length <= kMaxLogDirLength) dir.assign(logDirUtf8, length);
    }
    if (dir.empty()) dir = kDefaultLogDir;
    std::lock_guard lock(mutex_);
    logLevel_ = logLevel;
    logDir_ = std::move(dir);
    initialized_ = true;
    return 0;
}

void SWRuntime::deinit() {
    std::lock_guard lock(mutex_);
    initialized_ = false;
}

bool SWRuntime::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

int SWRuntime::logLevel() const {
    std::lock_guard lock(mutex_);
    return logLevel_;
}

std::string SWRuntime::logDir() const {
    std::lock_guard lock(mutex_);
    return logDir_;
}
