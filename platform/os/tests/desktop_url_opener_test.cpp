#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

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

// The desktop's launcher that ran and gave up ("xdg-open: no method available" and its
// exit 3) is a failure to open, not a page opened: what it exits with within its first
// moments is the answer.
TEST(DesktopUrlOpener, ALauncherThatFailsIsReportedAsAFailure) {
    REQUIRE_TEST_DISPLAY();
    const std::string url = "https://example.com/app/vip.html";
    const struct {
        const char* what;
        int status;
        DesktopError expected;
    } cases[] = {
        {"handed on", 0, DesktopError::kNone},
        {"no method available", 3, DesktopError::kFailed},
        {"other failure", 1, DesktopError::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop_test::FakeProgram launcher("xdg-open", "", c.status);
        auto opener = os::CreateDesktopUrlOpener(desktop_test::TestDisplay::Name(), launcher.path());
        EXPECT_EQ(opener->Open(url), c.expected);
        EXPECT_TRUE(launcher.WaitForArgs().has_value()) << "it ran";
    }
}

// The desktop's own xdg-open on a PATH that holds no browser and no desktop's opener: it
// finds no way to open the page, and that is what the opener says.
TEST(DesktopUrlOpener, TheDesktopsLauncherWithNoWayToOpenIsAFailure) {
    REQUIRE_TEST_DISPLAY();
    const std::filesystem::path xdg_open = "/usr/bin/xdg-open";
    if (!std::filesystem::exists(xdg_open)) GTEST_SKIP() << "no xdg-open here";
    // The tools the script itself needs, and nothing that opens a page.
    const std::filesystem::path bin =
        std::filesystem::temp_directory_path() / ("url_opener_path_" + std::to_string(::getpid()));
    std::filesystem::create_directories(bin);
    for (const char* tool :
         {"sh",      "dash",     "bash",  "sed",    "grep", "egrep", "which", "tr", "cut", "basename",
          "dirname", "readlink", "uname", "printf", "cat",  "head",  "id",    "ps", "awk", "mawk"}) {
        for (const char* dir : {"/usr/bin/", "/bin/"}) {
            const std::filesystem::path target = std::string(dir) + tool;
            std::error_code error;
            if (std::filesystem::exists(target)) {
                std::filesystem::create_symlink(target, bin / tool, error);
                break;
            }
        }
    }
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const char* names[] = {"PATH",
                           "BROWSER",
                           "XDG_CURRENT_DESKTOP",
                           "DESKTOP_SESSION",
                           "KDE_FULL_SESSION",
                           "GNOME_DESKTOP_SESSION_ID",
                           "XDG_SESSION_DESKTOP"};
    std::vector<std::pair<const char*, std::optional<std::string>>> before;
    for (const char* name : names) before.emplace_back(name, saved(name));
    ::setenv("PATH", bin.c_str(), 1);
    for (const char* name : names) {
        if (std::string(name) != "PATH") ::unsetenv(name);
    }
    auto opener = os::CreateDesktopUrlOpener(desktop_test::TestDisplay::Name(), xdg_open.string());
    const DesktopError result = opener->Open("https://example.com/app/vip.html");
    for (const auto& [name, value] : before) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::filesystem::remove_all(bin);
    EXPECT_NE(result, DesktopError::kNone);
}

}  // namespace
