#include "os/folder_opener.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <system_error>

#include "os/process.h"

namespace os {

namespace {

// An absolute path of a folder that exists. A relative path would be read against the
// launcher's working folder, and a name that starts with '-' could be taken as an option.
bool IsOpenableFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    return folder.is_absolute() && std::filesystem::is_directory(folder, ec);
}

class LauncherFolderOpener : public FolderOpener {
public:
    LauncherFolderOpener(std::string display, std::string launcher)
        : display_(std::move(display)), launcher_(std::move(launcher)) {
        if (display_.empty()) {
            if (const char* env = std::getenv("DISPLAY")) display_ = env;
        }
    }

    DesktopError Open(const std::filesystem::path& folder) override {
        if (!IsOpenableFolder(folder)) return DesktopError::kInvalidArgument;
        if (display_.empty() || !IsProgram(launcher_) || !DisplayReachable()) return DesktopError::kUnavailable;
        SpawnOptions options;
        options.env = {"DISPLAY=" + display_};
        Process launcher = Process::Spawn(launcher_, {folder.lexically_normal().string()}, options);
        if (!launcher.started()) return DesktopError::kFailed;
        launcher.Detach();
        return DesktopError::kNone;
    }

private:
    bool DisplayReachable() const {
        Display* d = XOpenDisplay(display_.c_str());
        if (!d) return false;
        XCloseDisplay(d);
        return true;
    }

    std::string display_;
    std::string launcher_;
};

}  // namespace

std::unique_ptr<FolderOpener> CreateDesktopFolderOpener(const std::string& display, const std::string& launcher) {
    return std::make_unique<LauncherFolderOpener>(display, launcher);
}

DesktopError RecordingFolderOpener::Open(const std::filesystem::path& folder) {
    if (!IsOpenableFolder(folder)) return DesktopError::kInvalidArgument;
    std::lock_guard lock(mutex_);
    opened_.push_back(folder);
    return DesktopError::kNone;
}

std::vector<std::filesystem::path> RecordingFolderOpener::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace os
