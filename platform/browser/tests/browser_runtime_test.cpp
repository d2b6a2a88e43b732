#include <gtest/gtest.h>

#include <filesystem>

#include "browser/browser_runtime.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class BrowserRuntimeTest : public ::testing::Test {
protected:
    ~BrowserRuntimeTest() override { runtime.Shutdown(); }
    browser::BrowserRuntime& runtime = browser::BrowserRuntime::Instance();
    testsupport::ScratchDir temp;
};

TEST_F(BrowserRuntimeTest, LifeCycleWithCacheFolderAndBrowserCount) {
    const fs::path cache = temp.path() / "bin" / browser::BrowserRuntime::kCacheFolderName;
    EXPECT_FALSE(runtime.Initialize(cache)) << "initialising before preparing";
    ASSERT_TRUE(runtime.Prepare());
    ASSERT_TRUE(runtime.Initialize(cache));
    EXPECT_TRUE(runtime.IsInitialized());
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_EQ(runtime.CacheFolder(), cache);

    runtime.AddBrowser();
    runtime.AddBrowser();
    runtime.RemoveBrowser();
    EXPECT_EQ(runtime.OpenBrowserCount(), 1);
    runtime.RemoveBrowser();
    runtime.RemoveBrowser();  // never below zero
    EXPECT_EQ(runtime.OpenBrowserCount(), 0);

    runtime.AddBrowser();
    runtime.Shutdown();
    EXPECT_FALSE(runtime.IsInitialized());
    EXPECT_EQ(runtime.OpenBrowserCount(), 0);
}

TEST_F(BrowserRuntimeTest, UnusableCacheFolderFailsInitialisation) {
    ASSERT_TRUE(runtime.Prepare());
    EXPECT_FALSE(runtime.Initialize(""));
    EXPECT_FALSE(runtime.Initialize("relative/cef_temp"));
    // A file where the folder should be.
    const fs::path blocked = temp.Write("cef_temp", "not a folder");
    EXPECT_FALSE(runtime.Initialize(blocked));
    EXPECT_FALSE(runtime.IsInitialized());
}

}  // namespace
