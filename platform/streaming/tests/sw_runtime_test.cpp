#include <gtest/gtest.h>

#include <string>

#include "streaming/sw_runtime.h"

namespace {

TEST(SWRuntime, OneInstanceStartedAndEnded) {
    SWRuntime* runtime = SWRuntime::getInstance();
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime, SWRuntime::getInstance());

    const std::string folder = "/tmp/数据/Skylet/log";  // UTF-8 reaches the runtime unchanged
    EXPECT_EQ(runtime->init(1, folder.c_str()), 0);
    EXPECT_TRUE(runtime->isInitialized());
    EXPECT_EQ(runtime->logLevel(), 1);
    EXPECT_EQ(runtime->logDir(), folder);

    runtime->deinit();
    EXPECT_FALSE(runtime->isInitialized());
    runtime->deinit();  // a second end is harmless
    EXPECT_FALSE(runtime->isInitialized());
}

TEST(SWRuntime, UnusableFolderFallsBackToTheDefault) {
    SWRuntime* runtime = SWRuntime::getInstance();
    const std::string longest(SWRuntime::kMaxLogDirLength, 'a');
    const std::string tooLong(SWRuntime::kMaxLogDirLength + 1, 'a');
    struct Case {
        const char* dir;
        std::string expected;
    } cases[] = {
        {nullptr, SWRuntime::kDefaultLogDir},
        {"", SWRuntime::kDefaultLogDir},
        {longest.c_str(), longest},
        {tooLong.c_str(), SWRuntime::kDefaultLogDir},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime->init(1, c.dir), 0);
        EXPECT_EQ(runtime->logDir(), c.expected);
    }
    runtime->deinit();
}

}  // namespace
