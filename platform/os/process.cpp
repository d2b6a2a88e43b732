#include "os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace os {
namespace {

using Clock = Process::Clock;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

ExitStatus StatusOf(int status) {
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with the caller's changes.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [&](const std::string& c) { return NameOf(c) == NameOf(entry); });
        if (!changed) env.emplace_back(entry);
    }
    for (const std::string& c : changes) {
        if (c.find('=') != std::string::npos) env.push_back(c);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Owns the spawn attributes and file actions so every exit path releases them.
class SpawnSetup {
public:
    explicit SpawnSetup(bool ownSession) {
        have_actions_ = posix_spawn_file_actions_init(&actions_) == 0;
        have_attr_ = posix_spawnattr_init(&attr_) == 0;
        ok_ = have_actions_ && have_attr_;
        if (!ok_) return;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        Check(posix_spawnattr_setsigmask(&attr_, &none));
        Check(posix_spawnattr_setsigdefault(&attr_, &all));
        if (ownSession) {
            Check(posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));
            Check(
                posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
        } else {
            Check(posix_spawnattr_setpgroup(&attr_, 0));
            Check(posix_spawnattr_setflags(&attr_,
                                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
        }
    }
    ~SpawnSetup() {
        if (have_actions_) posix_spawn_file_actions_destroy(&actions_);
        if (have_attr_) posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void Open(int fd, const char* path, int flags) { Check(posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0600)); }
    void Dup(int from, int to) { Check(posix_spawn_file_actions_adddup2(&actions_, from, to)); }
    void ChangeFolder(const std::filesystem::path& folder) {
        Check(posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()));
    }

    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

private:
    void Check(int rc) { ok_ = ok_ && rc == 0; }

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
    bool have_actions_ = false;
    bool have_attr_ = false;
    bool ok_ = false;
};

}  // namespace

bool IsProgram(const std::filesystem::path& path) {
    return path.is_absolute() && ::access(path.c_str(), X_OK) == 0;
}

Process::~Process() { Kill(); }

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      groupLeader_(other.groupLeader_),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)),
      pending_(std::move(other.pending_)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Kill();
        pid_ = std::exchange(other.pid_, -1);
        groupLeader_ = other.groupLeader_;
        input_ = std::exchange(other.input_, -1);
        output_ = std::exchange(other.output_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

Process Process::Spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const SpawnOptions& options) {
    Process process;
    if (!IsProgram(program) || (options.output == ChildOutput::kFile && options.outputFile.empty())) return process;

    std::vector<std::string> argTexts{program.string()};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<char*> argv = Pointers(argTexts);
    std::vector<std::string> envTexts = ChildEnvironment(options.env);
    std::vector<char*> envp = Pointers(envTexts);

    // Close-on-exec, so that processes other threads start meanwhile do not inherit an
    // end and hold the pipe open.
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1]}) CloseFd(*fd);
    };
    if ((options.pipeInput && ::pipe2(in, O_CLOEXEC) != 0) ||
        (options.output == ChildOutput::kPipe && ::pipe2(out, O_CLOEXEC) != 0)) {
        closeAll();
        return process;
    }

    pid_t pid = -1;
    {
        SpawnSetup setup(options.ownSession);
        if (options.pipeInput)
            setup.Dup(in[0], STDIN_FILENO);
        else
            setup.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
        if (options.output == ChildOutput::kPipe) setup.Dup(out[1], STDOUT_FILENO);
        if (options.output == ChildOutput::kNull) setup.Open(STDOUT_FILENO, "/dev/null", O_WRONLY);
        if (options.output == ChildOutput::kFile)
            setup.Open(STDOUT_FILENO, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (options.errorToOutput)
            setup.Dup(STDOUT_FILENO, STDERR_FILENO);
        else if (!options.errorFile.empty())
            setup.Open(STDERR_FILENO, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (!options.workingDirectory.empty()) setup.ChangeFolder(options.workingDirectory);
        if (!setup.ok() ||
            ::posix_spawn(&pid, argv[0], setup.actions(), setup.attr(), argv.data(), envp.data()) != 0) {
            closeAll();
            return process;
        }
    }
    CloseFd(in[0]);
    CloseFd(out[1]);
    process.pid_ = pid;
    process.groupLeader_ = !options.ownSession;
    process.input_ = in[1];
    process.output_ = out[0];
    return process;
}

std::optional<std::string> Process::ReadLine(Clock::time_point deadline) {
    for (;;) {
        if (const size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        if (output_ < 0) return std::nullopt;
        pollfd p{output_, POLLIN, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (ready == 0 && Clock::now() < deadline) continue;
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool Process::ReadAll(std::string* out, Clock::time_point deadline, size_t maxBytes) {
    out->append(std::exchange(pending_, {}));
    if (output_ < 0) return out->size() <= maxBytes;
    char buffer[4096];
    for (;;) {
        if (out->size() > maxBytes) return false;
        pollfd p{output_, POLLIN, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if ((ready < 0 && errno == EINTR) || (ready == 0 && Clock::now() < deadline)) continue;
        if (ready <= 0) return false;  // time is up, or poll failed
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            CloseFd(output_);
            return true;
        }
        out->append(buffer, static_cast<size_t>(n));
    }
}

bool Process::WriteInput(const std::string& data) {
    size_t done = 0;
    while (input_ >= 0 && done < data.size()) {
        const ssize_t n = ::write(input_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return input_ >= 0;
}

void Process::CloseInput() { CloseFd(input_); }

std::optional<ExitStatus> Process::WaitUntil(Clock::time_point deadline) {
    if (pid_ <= 0) return ExitStatus{};
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (std::optional<ExitStatus> status = Reap(false)) return status;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

ExitStatus Process::Wait() {
    if (pid_ <= 0) return {};
    return Reap(true).value_or(ExitStatus{});
}

std::optional<ExitStatus> Process::Reap(bool block) {
    // The ended child is looked at without being reaped: while it is a zombie its number
    // still names its process group, so what it left running there (a background job of a
    // script, say) is ended without any risk of hitting an unrelated group that took the
    // number since. A child in a session of its own is meant to outlive us with its own.
    siginfo_t info{};
    int r;
    while ((r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG))) < 0 &&
           errno == EINTR) {}
    if (r < 0) {
        pid_ = -1;  // not our child any more: nothing left to wait for
        CloseStreams();
        return ExitStatus{};
    }
    if (info.si_pid != pid_) return std::nullopt;  // still running
    if (groupLeader_) ::kill(-pid_, SIGKILL);
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {}
    pid_ = -1;
    CloseStreams();
    return reaped < 0 ? ExitStatus{} : StatusOf(status);
}

void Process::Signal(int signo) const {
    if (pid_ > 0) ::kill(pid_, signo);
}

void Process::Kill() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        Wait();
    }
    CloseStreams();
}

void Process::Detach() {
    CloseStreams();
    if (pid_ <= 0) return;
    std::thread([pid = std::exchange(pid_, -1)] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void Process::CloseStreams() {
    CloseFd(input_);
    CloseFd(output_);
    pending_.clear();
}

std::optional<std::string> RunAndCapture(const std::filesystem::path& program, const std::vector<std::string>& args,
                                         std::chrono::milliseconds timeLimit, size_t maxOutput,
                                         const std::vector<std::string>& env) {
    const auto deadline = Clock::now() + timeLimit;
    SpawnOptions options;
    options.env = env;
    options.output = ChildOutput::kPipe;
    options.errorToOutput = true;
    Process process = Process::Spawn(program, args, options);
    if (!process.started()) return std::nullopt;
    std::string output;
    if (!process.ReadAll(&output, deadline, maxOutput)) return std::nullopt;  // killed with the object
    // A child that closed its output but keeps running is killed at the deadline too.
    const std::optional<ExitStatus> status = process.WaitUntil(deadline);
    if (!status || !status->success()) return std::nullopt;
    return output;
}

}  // namespace os
