#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/mini_jump.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

char g_own_dump[1024];

// The program's own dump, as a handler installed before the SDK's.
void OwnDump(int) {
    int fd = ::open(g_own_dump, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::close(fd);
    ::_exit(3);
}

void Announce(const char* path) {
    char record[1200];
    std::strcpy(record, path);
    std::strcat(record, ".seen");
    int fd = ::open(record, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::close(fd);
}

void CrashAfterInstalling(const fs::path& folder, int signal) {
    std::strcpy(g_own_dump, (folder / "own.dmp").c_str());
    struct sigaction own {};
    own.sa_handler = OwnDump;
    ::sigaction(signal, &own, nullptr);
    // The first install goes to a folder that is then replaced.
    if (base::IMiniJump::GenerateMiniDump((folder / "first").string(), nullptr) != 0) ::_exit(10);
    if (base::IMiniJump::GenerateMiniDump((folder / "sdk").string(), Announce) != 0) ::_exit(11);
    ::raise(signal);
    ::_exit(12);
}

size_t CountWithSuffix(const fs::path& folder, const std::string& suffix) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
    }
    return n;
}

TEST(MiniJumpDeathTest, DumpCallbackThenTheProgramsOwnHandler) {
    // Forked, so the child writes into the folder this test made.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        testsupport::ScratchDir dir;
        EXPECT_EXIT(CrashAfterInstalling(dir.path(), signal), ::testing::ExitedWithCode(3), "");
        EXPECT_TRUE(fs::exists(dir / "own.dmp"));
        EXPECT_EQ(CountWithSuffix(dir / "sdk", ".dmp"), 1u);
        EXPECT_EQ(CountWithSuffix(dir / "sdk", ".dmp.seen"), 1u);
        EXPECT_EQ(CountWithSuffix(dir / "first", ".dmp"), 0u);
        for (const auto& entry : fs::directory_iterator(dir / "sdk")) {
            if (entry.path().extension() != ".dmp") continue;
            const std::string dump = testsupport::ReadAll(entry.path());
            EXPECT_EQ(dump.rfind("signal " + std::to_string(signal) + "\n", 0), 0u) << dump;
        }
    }
}

TEST(MiniJump, RefusesAFolderItCannotMake) {
    testsupport::ScratchDir dir;
    const auto file = dir.Write("plain", "x");
    EXPECT_EQ(base::IMiniJump::GenerateMiniDump((file / "sub").string(), nullptr), -1);
    EXPECT_EQ(base::IMiniJump::GenerateMiniDump("", nullptr), -1);
}

}  // namespace
