// tools/xdnd_drop.py, the file manager's half of a drop for trying drop targets by hand, run
// against windows that a real window manager (openbox) has framed on an Xvfb of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "os/process.h"
#include "testsupport/desktop_xvfb.h"
#include "testsupport/prerequisite.h"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path kTests = SKYLET_TEST_SOURCE_DIR;
const std::filesystem::path kDropScript = kTests / ".." / ".." / "xdnd_drop.py";
const std::filesystem::path kTargets = kTests / "xdnd_target.py";
// Debian's interpreter: the one that has python3-xlib.
const char* const kPython = "/usr/bin/python3";
const char* const kWindowManager = "/usr/bin/openbox";

os::Process::Clock::time_point In(std::chrono::milliseconds wait) { return os::Process::Clock::now() + wait; }

bool PythonHasXlib() {
    os::SpawnOptions options;
    options.output = os::ChildOutput::kNull;
    options.errorFile = "/dev/null";
    os::Process python = os::Process::Spawn(kPython, {"-c", "import Xlib"}, options);
    return python.started() && python.Wait().success();
}

class XdndDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!os::IsProgram(kPython) || !PythonHasXlib()) MISSING_PREREQUISITE("no /usr/bin/python3 with python3-xlib");
        if (!os::IsProgram(kWindowManager)) MISSING_PREREQUISITE("no openbox");
        if (xvfb_.name().empty()) MISSING_PREREQUISITE("no X display: Xvfb could not be started");
        // The manager goes with the test program however that ends, as the server does.
        os::SpawnOptions options = OnDisplay();
        options.output = os::ChildOutput::kNull;
        options.errorFile = "/dev/null";
        manager_ = os::Process::Spawn("/usr/bin/setpriv", {"--pdeathsig", "TERM", "--", kWindowManager, "--sm-disable"},
                                      options);
        ASSERT_TRUE(manager_.started());
    }

    os::SpawnOptions OnDisplay() const {
        os::SpawnOptions options;
        options.env = {"DISPLAY=" + xvfb_.name()};
        return options;
    }

    // Starts the target windows ("NAME:KIND", see xdnd_target.py) and waits until they are
    // framed; their centres by name.
    std::map<std::string, std::pair<int, int>> StartTargets(const std::vector<std::string>& windows) {
        os::SpawnOptions options = OnDisplay();
        options.output = os::ChildOutput::kPipe;
        std::vector<std::string> args{"--pdeathsig", "TERM", "--", kPython, kTargets.string()};
        args.insert(args.end(), windows.begin(), windows.end());
        targets_ = os::Process::Spawn("/usr/bin/setpriv", args, options);
        std::map<std::string, std::pair<int, int>> centres;
        while (auto line = targets_.ReadLine(In(30s))) {
            if (*line == "ready") return centres;
            std::istringstream fields(*line);
            std::string name;
            int x = 0, y = 0;
            fields >> name >> x >> y;
            centres[name] = {x, y};
        }
        ADD_FAILURE() << "the target windows never became ready";
        return {};
    }

    struct Drop {
        bool succeeded = false;
        std::string said;
    };
    Drop RunDrop(int x, int y, const std::vector<std::string>& files) {
        os::SpawnOptions options = OnDisplay();
        options.output = os::ChildOutput::kPipe;
        options.errorToOutput = true;
        std::vector<std::string> args{kDropScript.string(), std::to_string(x), std::to_string(y)};
        args.insert(args.end(), files.begin(), files.end());
        os::Process drop = os::Process::Spawn(kPython, args, options);
        Drop result;
        if (!drop.started()) return result;
        const bool whole = drop.ReadAll(&result.said, In(30s), 1 << 20);
        if (!whole) drop.Kill();
        result.succeeded = whole && drop.Wait().success();
        return result;
    }

    desktop_test::Xvfb xvfb_;
    os::Process manager_;
    os::Process targets_;
};

TEST_F(XdndDropTest, FilesReachTheWindowUnderThePointThroughItsManagersFrame) {
    const auto centres = StartTargets({"plain:self", "inner:inner", "proxied:proxy"});
    ASSERT_EQ(centres.size(), 3u);
    const std::vector<std::string> files{"/drop/a b.apk", "/drop/文件.apk"};
    const std::string uris = "file:///drop/a%20b.apk file:///drop/%E6%96%87%E4%BB%B6.apk";

    // The mark on the client window the frame holds, on a window inside it, on its proxy.
    for (const std::string name : {"plain", "inner", "proxied"}) {
        SCOPED_TRACE(name);
        const auto [x, y] = centres.at(name);
        const Drop drop = RunDrop(x, y, files);
        EXPECT_TRUE(drop.succeeded) << drop.said;
        EXPECT_EQ(drop.said, "dropped 2 file(s)\n");
        EXPECT_EQ(targets_.ReadLine(In(10s)).value_or("(nothing)"), name + " " + uris);
    }

    // Bare root: no window takes it, and none hears of it.
    const Drop miss = RunDrop(1500, 900, files);
    EXPECT_FALSE(miss.succeeded);
    EXPECT_EQ(miss.said, "no window taking drops at 1500,900\n");
    EXPECT_FALSE(targets_.ReadLine(In(500ms)).has_value());
}

}  // namespace
