#include "os/installer_launcher.h"

#include <sys/stat.h>

#include <cerrno>

#include "os/os_log.h"
#include "os/process.h"

namespace os {

bool DetachedInstallerLauncher::Launch(const std::filesystem::path& installer) {
    if (!installer.is_absolute() || ::chmod(installer.c_str(), 0700) != 0) {
        LogWarning("the installer cannot be made executable (errno %d)", errno);
        return false;
    }
    SpawnOptions options;
    options.ownSession = true;
    Process process = Process::Spawn(installer, {}, options);
    if (!process.started()) {
        LogWarning("the installer could not be started");
        return false;
    }
    LogInfo("the installer started as process %d", process.pid());
    // The client may still run when the installer ends: it is reaped then, leaving no zombie.
    process.Detach();
    return true;
}

bool RecordingInstallerLauncher::Launch(const std::filesystem::path& installer) {
    std::lock_guard lock(mutex_);
    launched_.push_back(installer);
    return succeeds_;
}

std::vector<std::filesystem::path> RecordingInstallerLauncher::launched() const {
    std::lock_guard lock(mutex_);
    return launched_;
}

}  // namespace os
