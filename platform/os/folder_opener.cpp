#include "os/folder_opener.h"

#include <system_error>

#include "os/desktop_launcher.h"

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
        : launcher_(std::move(display), std::move(launcher)) {}

    DesktopError Open(const std::filesystem::path& folder) override {
        if (!IsOpenableFolder(folder)) return DesktopError::kInvalidArgument;
        return launcher_.Launch(folder.lexically_normal().string());
    }

private:
    DesktopLauncher launcher_;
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
