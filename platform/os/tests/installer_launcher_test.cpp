#include "os/installer_launcher.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <vector>
#include <string>
#include <thread>

#include "testsupport/scratch_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ReadAll;
using testsupport::ScratchDir;

constexpr int kLeakCandidate = 57;

bool WaitForFile(const std::filesystem::path& file) {
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(file) && !ReadAll(file).empty() && ReadAll(file).back() == '\n') return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The installer runs in a session of its own with only its own path as argument and no
// descriptor of the client beyond the standard three.
TEST(InstallerLauncherTest, StartsTheFileDetachedWithItsPathOnly) {
    ScratchDir dir;
    const auto marker = dir / "marker";
    // Written without the execute bit: the launcher grants it (to the owner only).
    const auto installer = dir.Write("Skylet.exe",
                                     "#!/bin/sh\n"
                                     "echo \"$# $0 $(ls /proc/$$/fd | sort -n | tr '\\n' ' ')"
                                     "$(cut -d' ' -f6 /proc/$$/stat) $$\" > " +
                                         marker.string() +
                                         ".tmp\n"
                                         "mv " +
                                         marker.string() + ".tmp " + marker.string() + "\n");
    ::chmod(installer.c_str(), 0644);
    // A descriptor of the client that is not marked close-on-exec must still stay behind.
    const int open_fd = ::open(installer.c_str(), O_RDONLY);
    ASSERT_GE(open_fd, 0);
    ASSERT_EQ(::dup2(open_fd, kLeakCandidate), kLeakCandidate);
    ::close(open_fd);
    os::DetachedInstallerLauncher launcher;
    const bool launched = launcher.Launch(installer);
    ::close(kLeakCandidate);
    ASSERT_TRUE(launched);
    ASSERT_TRUE(WaitForFile(marker));
    struct stat st {};
    ASSERT_EQ(::stat(installer.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string line = ReadAll(marker);
    // "<argc> <argv0> <fds...> <sid> <pid>": no argument, session leader of its own.
    EXPECT_EQ(line.rfind("0 " + installer.string() + " ", 0), 0u) << line;
    std::istringstream words(line.substr(installer.string().size() + 3));
    std::vector<std::string> rest;
    for (std::string w; words >> w;) rest.push_back(w);
    ASSERT_GE(rest.size(), 2u) << line;
    EXPECT_EQ(rest[rest.size() - 2], rest.back()) << "not a session leader: " << line;
    const std::vector<std::string> fds(rest.begin(), rest.end() - 2);
    EXPECT_EQ(std::vector<std::string>(fds.begin(), fds.begin() + 3), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(std::find(fds.begin(), fds.end(), std::to_string(kLeakCandidate)), fds.end()) << line;
}

TEST(InstallerLauncherTest, AFileThatCannotStartIsReported) {
    ScratchDir dir;
    os::DetachedInstallerLauncher launcher;
    EXPECT_FALSE(launcher.Launch(dir / "missing"));
    EXPECT_FALSE(launcher.Launch("relative/setup"));
    // Not a program the system can start.
    EXPECT_FALSE(launcher.Launch(dir.Write("setup", std::string("\x7f"
                                                                "ELF junk",
                                                                8))));
}

}  // namespace
