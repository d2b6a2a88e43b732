#include "os/installer_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "os/os_log.h"

extern char** environ;

namespace os {

bool DetachedInstallerLauncher::Launch(const std::filesystem::path& installer) {
    if (!installer.is_absolute() || ::chmod(installer.c_str(), 0700) != 0) {
        LogWarning("the installer cannot be made executable (errno %d)", errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    const bool ready =
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
        posix_spawnattr_setsigmask(&attr, &none) == 0 && posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    std::string program = installer.string();
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const int rc = ready ? ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ) : -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        LogWarning("the installer could not be started (%d)", rc);
        return false;
    }
    LogInfo("the installer started as process %d", static_cast<int>(pid));
    // The client may still run when the installer ends: reap it so it leaves no zombie.
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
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
