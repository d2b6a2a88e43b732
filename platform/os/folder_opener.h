#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/desktop_types.h"

namespace os {

// Shows a local folder in the desktop's file manager.
class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    // kInvalidArgument unless `folder` is an absolute path of an existing folder;
    // kUnavailable when the desktop has no way to show it. Returns once the launcher is
    // started.
    virtual DesktopError Open(const std::filesystem::path& folder) = 0;
};

// Hands the folder, by its absolute path and as one argument, to `launcher` (xdg-open by
// default), started by its absolute path without a shell, on the X display `display`
// ("" for $DISPLAY).
std::unique_ptr<FolderOpener> CreateDesktopFolderOpener(const std::string& display = "",
                                                        const std::string& launcher = "/usr/bin/xdg-open");

// Records the folders it is asked to open (after the same checks as the desktop's).
class RecordingFolderOpener : public FolderOpener {
public:
    DesktopError Open(const std::filesystem::path& folder) override;
    std::vector<std::filesystem::path> opened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> opened_;
};

}  // namespace os
