#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devservice/service.h"
#include "testsupport/desktop_xvfb.h"
#include "testsupport/scratch_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real program in a program folder of its own (config.ini pointing at the service
// stand-in), with the user's folders in a scratch folder, on the given X display or none.
class ProgramRun {
public:
    ProgramRun(const testsupport::ScratchDir& temp, const std::string& serviceUrl) : temp_(temp) {
        fs::create_directories(bin());
        fs::copy_file(SKYLET_PROGRAM, bin() / "skylet", fs::copy_options::overwrite_existing);
        temp.Write("bin/config.ini", "[CONFIG]\nSERVER_URL=" + serviceUrl + "\n");
    }

    fs::path bin() const { return temp_.path() / "bin"; }
    fs::path data() const { return temp_.path() / "data"; }

    bool Start(const std::string& display = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "HOME="}) {
                if (entry.starts_with(drop)) entry.clear();
            }
            if (!entry.empty()) env.push_back(entry);
        }
        env.push_back("XDG_DATA_HOME=" + data().string());
        env.push_back("XDG_RUNTIME_DIR=" + (temp_.path() / "run").string());
        env.push_back("HOME=" + temp_.path().string());
        if (!display.empty()) env.push_back("DISPLAY=" + display);
        fs::create_directories(temp_.path() / "run");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string program = (bin() / "skylet").string();
        const std::string errors = (temp_.path() / "stderr.txt").string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

        pid_ = fork();
        if (pid_ == 0) {
            if (FILE* f = std::freopen(errors.c_str(), "w", stderr); f == nullptr) _exit(127);
            if (chdir(temp_.path().c_str()) != 0) _exit(127);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    // The exit status, or -1 when the program has not ended within the time.
    int WaitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    void Signal(int signo) { kill(pid_, signo); }

    std::string Errors() const { return testsupport::ReadAll(temp_.path() / "stderr.txt"); }

    ~ProgramRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    const testsupport::ScratchDir& temp_;
    pid_t pid_ = -1;
};

TEST(Program, RunsHeadlessAgainstTheServiceAndEndsCleanlyOnASignal) {
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(91);

    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        service.ClearRequests();
        testsupport::ScratchDir temp;
        ProgramRun run(temp, service.base_url());
        ASSERT_TRUE(run.Start());

        // Start-up has run as far as the version check.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (service.requests_to("/api/app/version/check").empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(service.requests_to("/api/app/version/check").size(), 1u) << run.Errors();
        std::this_thread::sleep_for(200ms);  // the answer reaches the UI thread

        run.Signal(signo);
        const int status = run.WaitForExit(60s);
        ASSERT_NE(status, -1) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << run.Errors();
        EXPECT_NE(run.Errors().find("running headless"), std::string::npos) << run.Errors();

        // What start-up prepared on its way.
        EXPECT_TRUE(fs::is_directory(run.bin() / "cef_temp"));
        EXPECT_TRUE(fs::is_directory(run.bin() / "Screenshot"));
        EXPECT_TRUE(fs::exists(run.data() / "Skylet" / "log" / "QV_PHONE.log"));
        EXPECT_TRUE(fs::is_directory(run.data() / "Skylet" / "cache"));
    }
}

// An xdotool command on the display; its output, or nothing when it failed.
std::optional<std::string> Xdotool(const std::string& display, const std::string& args) {
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

TEST(Program, OpensItsFirstWindowOnTheDisplayAndEndsWhenTheUserClosesIt) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);  // no update: the sign-in window opens
    testsupport::ScratchDir temp;
    ProgramRun run(temp, service.base_url());
    ASSERT_TRUE(run.Start(display));

    // The sign-in window appears on the screen under its title. (xdotool matches names in
    // the C locale only, so the program's windows are found by class and their titles read.)
    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (window.empty() && std::chrono::steady_clock::now() < deadline) {
        std::istringstream ids(Xdotool(display, "search --onlyvisible --class '^skylet$'").value_or(""));
        for (std::string id; window.empty() && std::getline(ids, id);) {
            if (Xdotool(display, "getwindowname " + id) == "Skylet云手机\n") window = id;
        }
        if (window.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(window.empty()) << "no sign-in window on the display\n" << run.Errors();
    EXPECT_EQ(run.Errors().find("running headless"), std::string::npos) << run.Errors();

    // The user points at it and presses Esc: the window closes and with it the program.
    ASSERT_TRUE(Xdotool(display, "mousemove --window " + window + " 20 20"));
    ASSERT_TRUE(Xdotool(display, "key Escape"));
    const int status = run.WaitForExit(60s);
    ASSERT_NE(status, -1) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << run.Errors();
}

}  // namespace

namespace {

// The visible windows of the program on the display with their titles and sizes.
struct ShownWindow {
    std::string id;
    std::string title;
    std::string geometry;  // "<width>x<height>"
};

std::vector<ShownWindow> ShownWindows(const std::string& display) {
    std::vector<ShownWindow> shown;
    std::istringstream ids(Xdotool(display, "search --onlyvisible --class '^skylet$'").value_or(""));
    for (std::string id; std::getline(ids, id);) {
        ShownWindow w{id, Xdotool(display, "getwindowname " + id).value_or(""), ""};
        std::istringstream geometry(Xdotool(display, "getwindowgeometry " + id).value_or(""));
        for (std::string line; std::getline(geometry, line);) {
            if (auto at = line.find("Geometry: "); at != std::string::npos) w.geometry = line.substr(at + 10);
        }
        shown.push_back(w);
    }
    return shown;
}

std::optional<ShownWindow> WaitForWindow(const std::string& display, const std::string& geometry) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const ShownWindow& w : ShownWindows(display)) {
            if (w.title == "Skylet云手机\n" && w.geometry == geometry) return w;
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

TEST(Program, ANewUserSignsInWithTheCodeAndSeesTheMainWindow) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);
    testsupport::ScratchDir temp;
    ProgramRun run(temp, service.base_url());
    ASSERT_TRUE(run.Start(display));

    std::optional<ShownWindow> login = WaitForWindow(display, "500x416");
    ASSERT_TRUE(login) << "no sign-in window on the display\n" << run.Errors();
    const std::string on = "--window " + login->id + " ";
    // The code page: the number, "获取验证码", the code the service sent, Enter.
    ASSERT_TRUE(Xdotool(display, "mousemove " + on + "260 122 click 1"));
    ASSERT_TRUE(Xdotool(display, "type --delay 20 13800138000"));
    ASSERT_TRUE(Xdotool(display, "mousemove " + on + "420 170 click 1"));
    const auto sent = std::chrono::steady_clock::now() + 30s;
    while (!service.accounts().SentCode("13800138000", "login") && std::chrono::steady_clock::now() < sent) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(service.accounts().SentCode("13800138000", "login"), service.accounts().sms_code()) << run.Errors();
    ASSERT_TRUE(Xdotool(display, "mousemove " + on + "260 170 click 1"));
    ASSERT_TRUE(Xdotool(display, "type --delay 20 " + service.accounts().sms_code()));
    ASSERT_TRUE(Xdotool(display, "key Return"));

    // The main window opens and asks for the account's phones with its fresh token.
    ASSERT_TRUE(WaitForWindow(display, "1200x760")) << "no main window\n" << run.Errors();
    const auto listed = std::chrono::steady_clock::now() + 30s;
    while (service.requests_to("/api/app/instance/list").empty() && std::chrono::steady_clock::now() < listed) {
        std::this_thread::sleep_for(50ms);
    }
    auto lists = service.requests_to("/api/app/instance/list");
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(service.accounts().AccountOfToken(lists[0].Header("Authorization")), 10001);

    run.Signal(SIGTERM);
    const int status = run.WaitForExit(60s);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Errors();
}

}  // namespace
