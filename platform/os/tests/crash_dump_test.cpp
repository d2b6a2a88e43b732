#include "os/crash_dump.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

TEST(CrashDump, FileNameIsTheUtcTimeToTheSecond) {
    struct Case { long long t; const char* name; };
    const Case cases[] = {
        {0, "19700101000000.dmp"},
        {1797472800 + 3 * 3600 + 4 * 60 + 5, "20261217050405.dmp"},
        {951782400, "20000229000000.dmp"},  // a leap day
        {253402300799LL, "99991231235959.dmp"},
    };
    for (const auto& c : cases) {
        char buf[32];
        ASSERT_TRUE(os::FormatDumpFileName(c.t, buf, sizeof(buf)));
        EXPECT_STREQ(buf, c.name);
    }
    char small[8];
    EXPECT_FALSE(os::FormatDumpFileName(0, small, sizeof(small)));
}

TEST(CrashDump, ACrashingChildLeavesItsDumpInItsWorkingDirectoryAndDiesOfTheSignal) {
    fs::path dir = fs::temp_directory_path() / ("crash_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const time_t before = time(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(3);
        os::InstallCrashHandler();
        raise(SIGSEGV);
        _exit(4);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const time_t after = time(nullptr);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    std::string name = files[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{14}\.dmp)"))) << name;
    bool in_window = false;
    for (time_t t = before; t <= after; ++t) {
        char expected[32];
        os::FormatDumpFileName(t, expected, sizeof(expected));
        in_window |= name == expected;
    }
    EXPECT_TRUE(in_window) << name;
    std::ifstream in(files[0]);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("signal 11"), std::string::npos);
    EXPECT_NE(ss.str().find("memory map"), std::string::npos);
    fs::remove_all(dir);
}
