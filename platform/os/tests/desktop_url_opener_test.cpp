#include <gtest/gtest.h>

#include <filesystem>

#include "desktop_fake_program.h"
#include "testsupport/desktop_xvfb.h"
#include "os/url_opener.h"

namespace {

using os::DesktopError;

TEST(DesktopUrlOpener, OnlyWebAddressesAreAccepted) {
    struct Case { const char* url; bool ok; };
    const Case cases[] = {
        {"https://www.example.com/app/vip.html", true},
        {"http://127.0.0.1:8080/a?b=c#d", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"https://example.com/a b", true},
        {"", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"--help", false},
        {"/usr/bin/xterm", false},
        {"http:/example.com", false},
        {" https://example.com", false},
        {"https://example.com/\nsecond line", false},
        {"https://example.com/\x7f", false},
    };
    for (const auto& c : cases) EXPECT_EQ(os::IsWebUrl(c.url), c.ok) << c.url;
}

TEST(DesktopUrlOpenerDouble, RecordsAcceptedAddressesOnly) {
    os::RecordingUrlOpener opener;
    EXPECT_EQ(opener.Open("https://example.com/app/user_agreement.html"), DesktopError::kNone);
    EXPECT_EQ(opener.Open("file:///etc/passwd"), DesktopError::kInvalidArgument);
    opener.SetAvailable(false);
    EXPECT_EQ(opener.Open("https://example.com/b"), DesktopError::kUnavailable);
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://example.com/app/user_agreement.html"});
}

TEST(DesktopUrlOpener, TheAddressReachesTheLauncherAsOneUntouchedArgument) {
    REQUIRE_TEST_DISPLAY();
    desktop_test::FakeProgram launcher("xdg-open");
    const std::string marker = (launcher.dir() / "pwned").string();
    const std::string url = "https://example.com/a?q=\"x\"&y='z' $(touch " + marker + ") `touch " + marker +
                            "`;touch " + marker + " | *";
    auto opener = os::CreateDesktopUrlOpener(desktop_test::TestDisplay::Name(), launcher.path());
    ASSERT_EQ(opener->Open(url), DesktopError::kNone);
    const auto args = launcher.WaitForArgs();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, std::vector<std::string>{url});
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(DesktopUrlOpener, RefusedAddressesStartNothingAndAMissingLauncherIsUnavailable) {
    desktop_test::FakeProgram launcher("xdg-open");
    auto opener = os::CreateDesktopUrlOpener(":7", launcher.path());
    EXPECT_EQ(opener->Open("file:///etc/passwd"), DesktopError::kInvalidArgument);
    EXPECT_EQ(opener->Open("-e /bin/sh"), DesktopError::kInvalidArgument);
    EXPECT_FALSE(launcher.Ran());

    EXPECT_EQ(os::CreateDesktopUrlOpener(":7", launcher.path() + ".missing")->Open("https://example.com"),
              DesktopError::kUnavailable);
    // Only an absolute path is taken: no search of PATH.
    EXPECT_EQ(os::CreateDesktopUrlOpener(":7", "xdg-open")->Open("https://example.com"), DesktopError::kUnavailable);
    // A display that is named but not there is no desktop.
    EXPECT_EQ(os::CreateDesktopUrlOpener("unix:65000", launcher.path())->Open("https://example.com"),
              DesktopError::kUnavailable);
    EXPECT_FALSE(launcher.Ran());
    if (std::getenv("DISPLAY") == nullptr) {  // no display given and none in the environment
        EXPECT_EQ(os::CreateDesktopUrlOpener("", launcher.path())->Open("https://example.com"),
                  DesktopError::kUnavailable);
        EXPECT_FALSE(launcher.Ran());
    }
}

}  // namespace
