#pragma once

#include <filesystem>
#include <mutex>

namespace browser {

// The process-wide embedded browser runtime. The program prepares it, initialises it
// before the UI thread starts and shuts it down after the UI thread has ended; browser
// controls count themselves in and out while they exist.
//
// On this platform the runtime needs no files of its own beside the program and runs no
// subprocesses of its own: a process is never a browser subprocess, so Initialize never
// has to run one to its end.
//
// A stand-in that does nothing yet: it keeps the runtime's state, cache folder and browser
// count as the program drives them; no browser engine runs behind it.
class BrowserRuntime {
public:
    // The cache folder's name, inside the program folder.
    static constexpr const char* kCacheFolderName = "cef_temp";

    static BrowserRuntime& Instance();

    // Readies the runtime's files. True when the runtime can be initialised.
    bool Prepare();
    // Initialises the runtime with its cache folder (created with every missing parent).
    // False, and not initialised, when the folder is not absolute or cannot be created.
    bool Initialize(const std::filesystem::path& cacheFolder);
    bool IsInitialized() const;
    std::filesystem::path CacheFolder() const;
    // Ends the runtime. Browsers still counted as open are forgotten.
    void Shutdown();

    // Browser controls: one AddBrowser when one opens, one RemoveBrowser when it is gone.
    void AddBrowser();
    void RemoveBrowser();
    int OpenBrowserCount() const;

private:
    BrowserRuntime() = default;

    mutable std::mutex mutex_;
    bool prepared_ = false;
    bool initialized_ = false;
    std::filesystem::path cacheFolder_;
    int openBrowsers_ = 0;
};

}  // namespace browser
