#include "core/process_capture.h"

#include "testsupport/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using testsupport::ReadAll;
using testsupport::ScratchDir;

using namespace std::chrono_literals;

namespace {

// True when the process is gone or only a zombie waiting to be reaped by its new parent.
bool ProcessEnded(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

TEST(RunProcessCapture, CapturesOutputAndErrorOfASuccessfulRun) {
    ScratchDir dir;
    const auto tool = dir.WriteScript("tool", "printf out; printf ' err' >&2; cat; printf ' done'");
    // "cat" ends at once: standard input is /dev/null, not the caller's.
    EXPECT_EQ(RunProcessCapture(tool, {}, 10s), "out err done");

    const auto big = dir.WriteScript("big", "head -c 1000000 /dev/zero");
    EXPECT_EQ(RunProcessCapture(big, {}, 10s), std::string(1000000, '\0'));
    EXPECT_EQ(RunProcessCapture(big, {}, 10s, 100000), "");  // more than allowed
}

TEST(RunProcessCapture, ArgumentsArriveVerbatimWithoutAShell) {
    ScratchDir dir;
    const auto tool = dir.WriteScript("args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    const std::string marker = (dir / "pwned").string();
    const std::vector<std::string> args = {
        "it's \"quoted\" $(touch " + marker + ")",
        "`touch " + marker + "`; touch " + marker,
        "",
        "two words\nand a line",
        "$HOME *",
    };
    std::string expected;
    for (const auto& a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(RunProcessCapture(tool, args, 10s), expected);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunProcessCapture, FailuresGiveEmptyOutput) {
    ScratchDir dir;
    EXPECT_EQ(RunProcessCapture(dir.WriteScript("fails", "echo partial; exit 3"), {}, 10s), "");
    EXPECT_EQ(RunProcessCapture(dir.WriteScript("killed", "echo partial; kill -9 $$"), {}, 10s), "");
    EXPECT_EQ(RunProcessCapture(dir / "missing", {}, 10s), "");
    EXPECT_EQ(RunProcessCapture(dir.Write("plain", "echo not executable\n"), {}, 10s), "");
    // Never looked up through PATH or the working folder.
    EXPECT_EQ(RunProcessCapture("sh", {"-c", "echo found"}, 10s), "");
    EXPECT_EQ(RunProcessCapture("./sh", {"-c", "echo found"}, 10s), "");
    EXPECT_EQ(RunProcessCapture("/bin/sh", {"-c", "echo found"}, 10s), "found\n");
}

TEST(RunProcessCapture, HungToolIsKilledWithWhatItStarted) {
    ScratchDir dir;
    const auto pidFile = dir / "child.pid";
    const auto tool = dir.WriteScript("hangs", "sleep 30 & echo $! > '" + pidFile.string() + "'; echo started; wait");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProcessCapture(tool, {}, 300ms), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    const std::string pid = ReadAll(pidFile).substr(0, ReadAll(pidFile).find('\n'));
    ASSERT_FALSE(pid.empty());
    bool ended = false;
    for (int i = 0; i < 200 && !(ended = ProcessEnded(pid)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended) << "the tool's own child still runs: " << pid;
}

TEST(RunProcessCapture, ToolThatClosesItsOutputButStaysIsKilled) {
    ScratchDir dir;
    const auto tool = dir.WriteScript("quiet", "exec >/dev/null 2>&1; exec sleep 30");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProcessCapture(tool, {}, 300ms), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}
