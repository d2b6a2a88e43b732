#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

// Starting a verified installer so that it outlives the client it is about to replace.
namespace os {

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // Makes the file executable by its owner only (0700) and starts it as a program of its
    // own: its path as its only argument, the client's environment and working folder, no
    // descriptor of the client but the standard three (standard input from /dev/null), in
    // a new session so that the client's end does not end it. True once it has started.
    virtual bool Launch(const std::filesystem::path& installer) = 0;
};

// The desktop's launcher: the child is reaped in the background when it ends.
class DetachedInstallerLauncher : public InstallerLauncher {
public:
    bool Launch(const std::filesystem::path& installer) override;
};

// Records the paths it is asked to start and answers `succeeds`.
class RecordingInstallerLauncher : public InstallerLauncher {
public:
    explicit RecordingInstallerLauncher(bool succeeds = true) : succeeds_(succeeds) {}
    bool Launch(const std::filesystem::path& installer) override;
    std::vector<std::filesystem::path> launched() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> launched_;
    const bool succeeds_;
};

}  // namespace os
