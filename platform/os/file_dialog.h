#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/desktop_types.h"

namespace os {

// One line of a file dialog's type list: the text shown ("安卓(*.apk)") and the file
// patterns it admits, separated by ';' ("*.apk", "*.apk;*.xapk"); "*.*" is every file.
struct FileFilter {
    std::string name;
    std::string patterns;
};

struct OpenFileRequest {
    WindowId owner = 0;
    std::string title;                // what is being chosen for; empty: the dialog's default
    std::vector<FileFilter> filters;  // the first one is offered first
    bool multiple = false;
    std::filesystem::path folder;  // where to start; empty for the desktop's choice
};

// The open-file dialog, run asynchronously.
class FileDialog {
public:
    // `paths` holds the chosen files, empty when the user cancelled (error kNone); kUnavailable
    // when no dialog can be shown, kFailed when it broke off.
    using Done = std::function<void(DesktopError error, std::vector<std::filesystem::path> paths)>;

    virtual ~FileDialog() = default;

    // Returns at once. `done` runs exactly once, later, on another thread: hand the result to
    // the UI thread from there, bound to the window that asked.
    virtual void ShowOpen(const OpenFileRequest& request, Done done) = 0;
};

// The desktop's file chooser: zenity (`chooser`) started by absolute path without a shell, on
// the X display `display` ("" for $DISPLAY). Without a display or a chooser the answer is
// kUnavailable. Destroying the dialog object closes the choosers still open. A request without
// a title is titled "选择文件"; the chooser runs in the zh_CN.UTF-8 locale when the machine has
// it (this process's own locale stays as it is), so its buttons and headings are Chinese.
std::unique_ptr<FileDialog> CreateDesktopFileDialog(const std::string& display = "",
                                                    const std::string& chooser = "/usr/bin/zenity");

// A file dialog for tests: records each request and answers it when the test says what the
// user chose. `done` runs on the test's thread inside Choose or Cancel.
class RecordingFileDialog : public FileDialog {
public:
    void ShowOpen(const OpenFileRequest& request, Done done) override;

    size_t pending() const;
    // The request of the oldest dialog still open (requires pending() > 0).
    OpenFileRequest request() const;
    // The user picks `paths` in the oldest open dialog / closes it without a choice.
    void Choose(std::vector<std::filesystem::path> paths);
    void Cancel();
    // While unavailable, dialogs are answered at once with kUnavailable.
    void SetAvailable(bool available);

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<OpenFileRequest, Done>> open_;
    bool available_ = true;
};

}  // namespace os
