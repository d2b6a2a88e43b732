#pragma once

// X servers for the tests that need a real display (desktop services, real windows): $DISPLAY
// when the environment has one, otherwise an Xvfb (the first on $PATH) started once per test
// program on a free display number and stopped when the program ends.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "os/process.h"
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
        if (server_.started()) {
            server_.Signal(SIGTERM);
            server_.Wait();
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
                if (os::IsProgram(candidate)) return candidate;
            }
            start = end + 1;
        }
        return "";
    }

    void TryStart(const std::string& program, int number) {
        // Appended rather than `":" + std::to_string(...)`, which GCC 12 warns of wrongly
        // (-Wrestrict) in optimised builds.
        std::string display = ":";
        display += std::to_string(number);
        os::SpawnOptions options;
        options.output = os::ChildOutput::kPipe;  // where -displayfd 1 writes
        options.errorFile = "/dev/null";
        // setpriv (util-linux) gives the server a parent-death signal before it starts, so it
        // goes with the test program however that ends. -noreset: between two tests the
        // server may have no client at all, and the reset that would follow refuses the next
        // test's connections while it runs.
        os::Process server = os::Process::Spawn("/usr/bin/setpriv",
                                                {"--pdeathsig", "TERM", "--", program, display, "-screen", "0",
                                                 "1600x1000x24", "-nolisten", "tcp", "-noreset", "-displayfd", "1"},
                                                options);
        // The server writes its display number once it accepts connections, and exits
        // (ending its output) when the number is taken; a failed one is killed with `server`.
        if (server.ReadLine(std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
            server_ = std::move(server);
            name_ = display;
        }
    }

    std::string name_;
    os::Process server_;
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
