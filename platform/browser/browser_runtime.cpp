#include "browser/browser_runtime.h"

#include <system_error>

namespace browser {

namespace fs = std::filesystem;

BrowserRuntime& BrowserRuntime::Instance() {
    static BrowserRuntime* const instance = new BrowserRuntime();  // lives until the process ends
    return *instance;
}

bool BrowserRuntime::Prepare() {
    std::lock_guard lock(mutex_);
    prepared_ = true;
    return true;
}

bool BrowserRuntime::Initialize(const fs::path& cacheFolder) {
    if (cacheFolder.empty() || !cacheFolder.is_absolute()) return false;
    std::error_code ec;
    fs::create_directories(cacheFolder, ec);
    if (ec || !fs::is_directory(cacheFolder, ec)) return false;
    std::lock_guard lock(mutex_);
    if (!prepared_) return false;
    initialized_ = true;
    cacheFolder_ = cacheFolder;
    return true;
}

bool BrowserRuntime::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

fs::path BrowserRuntime::CacheFolder() const {
    std::lock_guard lock(mutex_);
    return cacheFolder_;
}

void BrowserRuntime::Shutdown() {
    std::lock_guard lock(mutex_);
    initialized_ = false;
    prepared_ = false;
    openBrowsers_ = 0;
}

void BrowserRuntime::AddBrowser() {
    std::lock_guard lock(mutex_);
    ++openBrowsers_;
}

void BrowserRuntime::RemoveBrowser() {
    std::lock_guard lock(mutex_);
    if (openBrowsers_ > 0) --openBrowsers_;
}

int BrowserRuntime::OpenBrowserCount() const {
    std::lock_guard lock(mutex_);
    return openBrowsers_;
}

}  // namespace browser
