#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "corelink/corelink.h"
#include "skysdk/log.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the test inside a scratch folder, so the default relative log folder lands there.
class LogSetupTest : public ::testing::Test {
protected:
    LogSetupTest() : previous_(fs::current_path()) { fs::current_path(temp.path()); }
    ~LogSetupTest() override { fs::current_path(previous_); }

    testsupport::ScratchDir temp;

private:
    fs::path previous_;
};

TEST_F(LogSetupTest, NullMeansQVLogQVDataAndLevel20) {
    corelink::ICorelink::SetLogParam(nullptr);
    SKYSDK_LOG("[CORELINK]", skysdk::kLogTrace, "trace below the default level");
    SKYSDK_LOG("[CORELINK]", skysdk::kLogInfo, "information line");
    const std::string log = testsupport::ReadAll(temp / "QVLog" / "QV_DATA.log");
    EXPECT_NE(log.find("[CORELINK]information line"), std::string::npos) << log;
    EXPECT_EQ(log.find("trace below the default level"), std::string::npos) << log;
}

char g_own_dump[1024];

void ProgramDump(int) {
    int fd = ::open(g_own_dump, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::close(fd);
    ::_exit(3);
}

// What a crashing program does: its own dump handler first, then the SDK's set-up.
void CrashInAProgram(const fs::path& logDir) {
    std::strcpy(g_own_dump, (logDir.parent_path() / "program.dmp").c_str());
    struct sigaction own {};
    own.sa_handler = ProgramDump;
    ::sigaction(SIGSEGV, &own, nullptr);
    corelink::QvLogParam param;
    std::strcpy(param.dir, logDir.c_str());
    corelink::ICorelink::SetLogParam(&param);
    ::raise(SIGSEGV);
}

TEST_F(LogSetupTest, CrashLeavesTheSdkDumpItsRecordAndTheProgramsDump) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path logDir = temp / "logs";
    EXPECT_EXIT(CrashInAProgram(logDir), ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(fs::exists(temp / "program.dmp"));
    int dumps = 0;
    for (const auto& entry : fs::directory_iterator(logDir)) {
        if (entry.path().extension() != ".dmp") continue;
        ++dumps;
        const std::string record = testsupport::ReadAll(entry.path().string() + ".core");
        EXPECT_EQ(record, "core happen: " + entry.path().string() + "\n");
    }
    EXPECT_EQ(dumps, 1);
}

}  // namespace
