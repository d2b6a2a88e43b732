#pragma once

// X servers for the tests that need a real display (desktop services, real windows): $DISPLAY
// when the environment has one, otherwise an Xvfb (the first on $PATH) started once per test
// program on a free display number and stopped when the program ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "testsupport/prerequisite.h"

namespace desktop_test {

// An Xvfb of the test's own, on a free display number, stopped with the object (or with
// the test program, however that ends).
class Xvfb {
public:
    Xvfb() {
        const std::string program = FindProgram("Xvfb");
        if (program.empty()) return;
        static int offset = 0;
        const int first = 200 + static_cast<int>(getpid() % 500) + 20 * offset++;
        for (int n = first; n < first + 20 && name_.empty(); ++n) TryStart(program, n);
    }
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // The display name, "" when no server could be started.
    const std::string& name() const { return name_; }
    // Ends the server at once, as a crash or a logout would.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    // The absolute path of the first executable `name` on $PATH, "" when there is none.
    static std::string FindProgram(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string dirs = path != nullptr ? path : "";
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            const std::string dir = dirs.substr(start, end - start);
            if (!dir.empty() && dir.front() == '/') {
                const std::string candidate = dir + "/" + name;
                if (access(candidate.c_str(), X_OK) == 0) return candidate;
            }
            start = end + 1;
        }
        return "";
    }

    void TryStart(const std::string& program, int number) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string display = ":" + std::to_string(number);
        // -noreset: between two tests the server may have no client at all, and the reset that
        // would follow refuses the next test's connections while it runs.
        const char* argv[] = {program.c_str(), display.c_str(), "-screen",    "0", "1280x800x24", "-nolisten",
                              "tcp",           "-noreset",      "-displayfd", "3", nullptr};
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // The server goes with the test program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            if (fds[1] == 3) fcntl(3, F_SETFD, 0); else dup2(fds[1], 3);
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            execv(argv[0], const_cast<char**>(argv));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts connections, and exits
        // (closing the pipe) when the number is taken.
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof(buf));
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (got.find('\n') != std::string::npos) {
            pid_ = pid;
            name_ = display;
            return;
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    std::string name_;
    pid_t pid_ = -1;
};

class TestDisplay {
public:
    // The display to use ("" when none could be had).
    static const std::string& Name() { return Get().name_; }
    // True when the display is the tests' own Xvfb, where they may type keys and change
    // keyboard settings without disturbing anybody.
    static bool IsPrivate() { return Get().own_ != nullptr; }

private:
    static TestDisplay& Get() {
        static TestDisplay display;
        return display;
    }

    TestDisplay() {
        if (const char* env = std::getenv("DISPLAY"); env != nullptr && *env != '\0') {
            name_ = env;
            return;
        }
        own_ = std::make_unique<Xvfb>();
        name_ = own_->name();
        if (name_.empty()) own_.reset();
    }

    std::string name_;
    std::unique_ptr<Xvfb> own_;
};

}  // namespace desktop_test

// Ends the current test when no display can be had: a skip locally, a failure under CI.
#define REQUIRE_TEST_DISPLAY()                                               \
    do {                                                                     \
        if (desktop_test::TestDisplay::Name().empty()) {                     \
            MISSING_PREREQUISITE("no X display: Xvfb could not be started"); \
        }                                                                    \
    } while (0)
