#include <gtest/gtest.h>

#include <filesystem>

#include "desktop_fake_program.h"
#include "os/folder_opener.h"
#include "testsupport/desktop_xvfb.h"

namespace {

using os::DesktopError;

TEST(DesktopFolderOpener, TheFolderReachesTheLauncherAsOneAbsoluteArgument) {
    REQUIRE_TEST_DISPLAY();
    desktop_test::FakeProgram launcher("xdg-open");
    const std::string marker = (launcher.dir() / "pwned").string();
    const std::filesystem::path folder = launcher.dir() / ("Screen shot $(touch " + marker + ");touch " + marker);
    std::filesystem::create_directories(folder);
    auto opener = os::CreateDesktopFolderOpener(desktop_test::TestDisplay::Name(), launcher.path());
    ASSERT_EQ(opener->Open(folder), DesktopError::kNone);
    const auto args = launcher.WaitForArgs();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, std::vector<std::string>{folder.string()});
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(DesktopFolderOpener, OnlyExistingAbsoluteFoldersAreOpened) {
    desktop_test::FakeProgram launcher("xdg-open");
    const std::filesystem::path file = launcher.dir() / "output";  // a file, not a folder
    struct Case {
        std::filesystem::path folder;
        DesktopError expected;
    };
    const Case cases[] = {
        {"", DesktopError::kInvalidArgument},
        {"Screenshot", DesktopError::kInvalidArgument},
        {"-e", DesktopError::kInvalidArgument},
        {launcher.dir() / "missing", DesktopError::kInvalidArgument},
        {file, DesktopError::kInvalidArgument},
    };
    auto opener = os::CreateDesktopFolderOpener(":7", launcher.path());
    os::RecordingFolderOpener recorder;
    for (const auto& c : cases) {
        EXPECT_EQ(opener->Open(c.folder), c.expected) << c.folder;
        EXPECT_EQ(recorder.Open(c.folder), c.expected) << c.folder;
    }
    // A launcher that is not there, or a display that is not there, is no desktop.
    EXPECT_EQ(os::CreateDesktopFolderOpener(":7", launcher.path() + ".missing")->Open(launcher.dir()),
              DesktopError::kUnavailable);
    EXPECT_EQ(os::CreateDesktopFolderOpener("unix:65000", launcher.path())->Open(launcher.dir()),
              DesktopError::kUnavailable);
    EXPECT_FALSE(launcher.Ran());
    EXPECT_TRUE(recorder.opened().empty());
    EXPECT_EQ(recorder.Open(launcher.dir()), DesktopError::kNone);
    EXPECT_EQ(recorder.opened(), std::vector<std::filesystem::path>{launcher.dir()});
}

}  // namespace
