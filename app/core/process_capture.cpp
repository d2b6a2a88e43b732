#include "core/process_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Owns the spawn attributes and file actions so every exit path releases them.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    bool haveActions = false;
    bool haveAttr = false;
    bool ok = false;

    explicit SpawnSetup(int outFd) {
        haveActions = posix_spawn_file_actions_init(&actions) == 0;
        haveAttr = posix_spawnattr_init(&attr) == 0;
        if (!haveActions || !haveAttr) return;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // The child leads its own process group, so a timeout can kill whatever it
        // started too; it starts with default signal handling whatever this thread has.
        ok = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
             posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO) == 0 &&
             posix_spawn_file_actions_adddup2(&actions, outFd, STDERR_FILENO) == 0 &&
             posix_spawnattr_setpgroup(&attr, 0) == 0 && posix_spawnattr_setsigmask(&attr, &none) == 0 &&
             posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
             posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                 POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnSetup() {
        if (haveActions) posix_spawn_file_actions_destroy(&actions);
        if (haveAttr) posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void KillAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

// Waits for the child's exit until the deadline; a child that closed its output but
// keeps running is killed there.
bool WaitForExit(pid_t pid, Clock::time_point deadline, int& status) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) {
            KillAndReap(pid);
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

std::string RunProcessCapture(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeLimit, size_t maxOutput) {
    if (!program.is_absolute()) return {};
    const auto deadline = Clock::now() + timeLimit;

    std::vector<std::string> argStorage;
    argStorage.reserve(arguments.size() + 1);
    argStorage.push_back(program.string());
    argStorage.insert(argStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argStorage) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec, so processes that other threads start meanwhile do not inherit the
    // write end and hold the pipe open.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    Fd readEnd(fds[0]);
    Fd writeEnd(fds[1]);

    pid_t pid = -1;
    {
        SpawnSetup setup(writeEnd.get());
        if (!setup.ok) return {};
        if (::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ) != 0) return {};
    }
    writeEnd.Close();

    std::string output;
    char buffer[4096];
    for (;;) {
        pollfd p{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if ((ready < 0 && errno == EINTR) || (ready == 0 && Clock::now() < deadline)) continue;
        if (ready <= 0) {  // time is up, or poll failed
            KillAndReap(pid);
            return {};
        }
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0 || output.size() + static_cast<size_t>(n) > maxOutput) {
            KillAndReap(pid);
            return {};
        }
        output.append(buffer, static_cast<size_t>(n));
    }

    int status = 0;
    if (!WaitForExit(pid, deadline, status)) return {};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return output;
}
