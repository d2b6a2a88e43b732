#include "os/process.h"

#include "testsupport/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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

TEST(RunAndCapture, CapturesOutputAndErrorOfASuccessfulRun) {
    ScratchDir dir;
    const auto tool = dir.WriteScript("tool", "printf out; printf ' err' >&2; cat; printf ' done'");
    // "cat" ends at once: standard input is /dev/null, not the caller's.
    EXPECT_EQ(os::RunAndCapture(tool, {}, 10s), "out err done");

    const auto big = dir.WriteScript("big", "head -c 1000000 /dev/zero");
    EXPECT_EQ(os::RunAndCapture(big, {}, 10s), std::string(1000000, '\0'));
    EXPECT_EQ(os::RunAndCapture(big, {}, 10s, 100000), std::nullopt);  // more than allowed
}

TEST(RunAndCapture, ArgumentsArriveVerbatimWithoutAShell) {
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
    EXPECT_EQ(os::RunAndCapture(tool, args, 10s), expected);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunAndCapture, FailuresGiveNoOutput) {
    ScratchDir dir;
    EXPECT_EQ(os::RunAndCapture(dir.WriteScript("fails", "echo partial; exit 3"), {}, 10s), std::nullopt);
    EXPECT_EQ(os::RunAndCapture(dir.WriteScript("killed", "echo partial; kill -9 $$"), {}, 10s), std::nullopt);
    EXPECT_EQ(os::RunAndCapture(dir / "missing", {}, 10s), std::nullopt);
    EXPECT_EQ(os::RunAndCapture(dir.Write("plain", "echo not executable\n"), {}, 10s), std::nullopt);
    // Never looked up through PATH or the working folder.
    EXPECT_EQ(os::RunAndCapture("sh", {"-c", "echo found"}, 10s), std::nullopt);
    EXPECT_EQ(os::RunAndCapture("./sh", {"-c", "echo found"}, 10s), std::nullopt);
    EXPECT_EQ(os::RunAndCapture("/bin/sh", {"-c", "echo found"}, 10s), "found\n");
}

TEST(RunAndCapture, HungToolIsKilledWithWhatItStarted) {
    ScratchDir dir;
    const auto pidFile = dir / "child.pid";
    const auto tool = dir.WriteScript("hangs", "sleep 30 & echo $! > '" + pidFile.string() + "'; echo started; wait");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(os::RunAndCapture(tool, {}, 300ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    const std::string pid = ReadAll(pidFile).substr(0, ReadAll(pidFile).find('\n'));
    ASSERT_FALSE(pid.empty());
    bool ended = false;
    for (int i = 0; i < 200 && !(ended = ProcessEnded(pid)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended) << "the tool's own child still runs: " << pid;
}

TEST(RunAndCapture, ToolThatClosesItsOutputButStaysIsKilled) {
    ScratchDir dir;
    const auto tool = dir.WriteScript("quiet", "exec >/dev/null 2>&1; exec sleep 30");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(os::RunAndCapture(tool, {}, 300ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Process, StreamsFolderAndEnvironmentAsAsked) {
    ScratchDir dir;
    setenv("SKYLET_PROCESS_TEST_DROPPED", "1", 1);
    const auto tool = dir.WriteScript(
        "env", "pwd; echo \"[$SKYLET_PROCESS_TEST_ADDED][${SKYLET_PROCESS_TEST_DROPPED-unset}]\"; "
               "echo to-error >&2; read line; echo \"got $line\"");
    os::SpawnOptions options;
    options.env = {"SKYLET_PROCESS_TEST_ADDED=a b", "SKYLET_PROCESS_TEST_DROPPED"};
    options.workingDirectory = dir.path();
    options.pipeInput = true;
    options.output = os::ChildOutput::kPipe;
    options.errorFile = dir / "errors.txt";
    os::Process child = os::Process::Spawn(tool, {}, options);
    ASSERT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    EXPECT_EQ(child.ReadLine(deadline), std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(child.ReadLine(deadline), "[a b][unset]");
    EXPECT_TRUE(child.WriteInput("hello\n"));
    EXPECT_EQ(child.ReadLine(deadline), "got hello");
    EXPECT_EQ(child.ReadLine(deadline), std::nullopt);  // the output ended
    const auto status = child.WaitUntil(deadline);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->success());
    EXPECT_EQ(ReadAll(dir / "errors.txt"), "to-error\n");
    unsetenv("SKYLET_PROCESS_TEST_DROPPED");
}

// A long-running child's output goes straight into a file that nobody has to drain, with its
// errors in the same file when asked; a file that cannot be made means no start.
TEST(Process, OutputIntoAFile) {
    ScratchDir dir;
    const auto tool = dir.WriteScript("writes", "head -c 200000 /dev/zero | tr '\\0' x; echo; echo to-error >&2");
    os::SpawnOptions options;
    options.output = os::ChildOutput::kFile;
    options.outputFile = dir / "output.txt";
    options.errorToOutput = true;
    dir.Write("output.txt", "left from before\n");
    os::Process child = os::Process::Spawn(tool, {}, options);
    ASSERT_TRUE(child.started());
    const auto status = child.WaitUntil(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->success());
    EXPECT_EQ(ReadAll(dir / "output.txt"), std::string(200000, 'x') + "\nto-error\n");

    options.outputFile = dir / "missing" / "output.txt";
    os::Process unstarted = os::Process::Spawn(tool, {}, options);
    EXPECT_FALSE(unstarted.started());
    options.outputFile.clear();
    EXPECT_FALSE(os::Process::Spawn(tool, {}, options).started());
}

TEST(Process, EndsAsToldAndReportsHow) {
    ScratchDir dir;
    const auto pidFile = dir / "child.pid";
    const auto tool = dir.WriteScript("hangs", "sleep 30 & echo $! > '" + pidFile.string() + "'; echo started; wait");
    os::SpawnOptions options;
    options.output = os::ChildOutput::kPipe;
    {
        os::Process child = os::Process::Spawn(tool, {}, options);
        ASSERT_EQ(child.ReadLine(std::chrono::steady_clock::now() + 10s), "started");
        EXPECT_EQ(child.WaitUntil(std::chrono::steady_clock::now() + 50ms), std::nullopt);  // still running
    }  // the object goes: the child and what it started are killed
    const std::string pid = ReadAll(pidFile).substr(0, ReadAll(pidFile).find('\n'));
    bool ended = false;
    for (int i = 0; i < 200 && !(ended = ProcessEnded(pid)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended) << "the child's own child still runs: " << pid;

    os::Process terminated = os::Process::Spawn(tool, {}, options);
    ASSERT_EQ(terminated.ReadLine(std::chrono::steady_clock::now() + 10s), "started");
    terminated.Signal(SIGTERM);
    const os::ExitStatus status = terminated.Wait();
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.signal, SIGTERM);
    // The signal reached the script alone; what it left in its group goes once it is reaped.
    const std::string leftover = ReadAll(pidFile).substr(0, ReadAll(pidFile).find('\n'));
    ended = false;
    for (int i = 0; i < 200 && !(ended = ProcessEnded(leftover)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended) << "the signalled child's own child still runs: " << leftover;

    const os::ExitStatus failed = os::Process::Spawn(dir.WriteScript("fails", "exit 3"), {}).Wait();
    EXPECT_TRUE(failed.exited);
    EXPECT_EQ(failed.code, 3);
}
