#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "base/text_convert.h"
#include "browser/browser_runtime.h"
#include "browser/cef_control.h"
#include "os/url_opener.h"
#include "testsupport/desktop_xvfb.h"
#include "testsupport/scratch_dir.h"
#include "ui/comp/window_ex.h"
#include "ui/control/label.h"
#include "ui/core/clipboard.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"

namespace {

using nim_comp::CefControl;

// A form that hosts the browser control the way the web-page windows do: its skin names the
// element and the form's create-control hook makes it.
class BrowserForm : public nim_comp::WindowEx {
public:
    std::wstring GetWindowClassName() const override { return L"BrowserForm"; }
    std::wstring RegistryId() const override { return L"BrowserForm"; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"browser_form.xml"; }
    ui::Control* CreateControl(const std::wstring& name) override {
        return name == L"CefControl" ? new CefControl() : nullptr;
    }
    CefControl* cef() const { return dynamic_cast<CefControl*>(FindControl(L"cef_control")); }
};

class CefControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<ui::TestDriver>();
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(L"" BROWSER_TEST_SKINS, {}));
        CefControl::SetUrlOpener(opener);
    }
    void TearDown() override {
        CefControl::SetUrlOpener(nullptr);
        driver.reset();
        ui::GlobalManager::Instance().Shutdown();
    }
    BrowserForm* Open() {
        auto* form = new BrowserForm();
        EXPECT_TRUE(form->RegisterAndCreate(nullptr, L"BrowserForm", ui::WS_CAPTION, 0));
        form->ShowWindow();
        driver->RunUntilIdle();
        return form;
    }

    std::unique_ptr<ui::TestDriver> driver;
    std::shared_ptr<os::RecordingUrlOpener> opener = std::make_shared<os::RecordingUrlOpener>();
};

TEST_F(CefControlTest, CountsAmongTheOpenBrowsersWhileItsWindowLives) {
    auto& runtime = browser::BrowserRuntime::Instance();
    const int before = runtime.OpenBrowserCount();
    BrowserForm* form = Open();
    ASSERT_NE(form->cef(), nullptr);
    EXPECT_EQ(runtime.OpenBrowserCount(), before + 1);
    BrowserForm* second = Open();
    EXPECT_EQ(runtime.OpenBrowserCount(), before + 2);
    form->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_EQ(runtime.OpenBrowserCount(), before + 1);
    second->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_EQ(runtime.OpenBrowserCount(), before);
}

TEST_F(CefControlTest, WebAddressesGoToTheDesktopBrowserOtherSchemesAreRefused) {
    BrowserForm* form = Open();
    const struct {
        std::wstring url;
        std::wstring host;  // empty: refused
    } cases[] = {
        {L"https://example.test/a/b.html?x=1", L"example.test"},
        {L"HTTP://user:pw@127.0.0.1:18080/im_client/?q", L"127.0.0.1:18080"},
        {L"http://host.test#top", L"host.test"},
        {L"file:///etc/passwd", L""},
        {L"javascript:alert(1)", L""},
        {L"ftp://host.test/file", L""},
        {L"https://", L""},
        {L"", L""},
        {L"https://evil.test/\nsecond", L""},
    };
    std::size_t opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url.begin(), c.url.end()));
        const bool loaded = form->cef()->LoadUrl(c.url);
        driver->RunUntilIdle();
        EXPECT_EQ(loaded, !c.host.empty());
        if (c.host.empty()) {
            EXPECT_EQ(opener->opened().size(), opened) << "nothing handed on";
            EXPECT_EQ(driver->Text(form, CefControl::kNoteLabel), CefControl::kRefusedNote);
            EXPECT_FALSE(driver->IsVisible(form, CefControl::kHostLabel));
            EXPECT_EQ(form->cef()->GetUrl(), L"");
            continue;
        }
        ASSERT_EQ(opener->opened().size(), ++opened);
        EXPECT_EQ(opener->opened().back(), std::string(c.url.begin(), c.url.end()));
        EXPECT_EQ(driver->Text(form, CefControl::kHostLabel), c.host);
        EXPECT_EQ(driver->Text(form, CefControl::kNoteLabel), CefControl::kOpenedNote);
    }
}

TEST_F(CefControlTest, AClickOpensThePageAgainAndABrowserThatCannotStartIsSaid) {
    BrowserForm* form = Open();
    ASSERT_TRUE(driver->Click(form, L"cef_control"));
    EXPECT_TRUE(opener->opened().empty()) << "no page yet";

    ASSERT_TRUE(form->cef()->LoadUrl(L"https://article.test/1.html"));
    ASSERT_TRUE(driver->Click(form, L"cef_control"));
    EXPECT_EQ(opener->opened(),
              (std::vector<std::string>{"https://article.test/1.html", "https://article.test/1.html"}));

    // Not opened: said so, never as opened, with the whole address shown and on the
    // clipboard for the user to open by hand.
    opener->SetAvailable(false);
    ui::GetClipboard().SetText(L"before");
    EXPECT_TRUE(form->cef()->LoadUrl(L"https://article.test/2.html?from=pc")) << "handed on";
    driver->RunUntilIdle();
    EXPECT_EQ(driver->Text(form, CefControl::kNoteLabel), CefControl::kUnavailableNote);
    EXPECT_NE(driver->Text(form, CefControl::kNoteLabel), CefControl::kOpenedNote);
    EXPECT_EQ(driver->Text(form, CefControl::kHostLabel), L"https://article.test/2.html?from=pc");
    EXPECT_EQ(ui::GetClipboard().GetText(), std::optional<std::wstring>(L"https://article.test/2.html?from=pc"));
    opener->SetAvailable(true);
    ASSERT_TRUE(driver->Click(form, L"cef_control"));
    EXPECT_EQ(opener->opened().back(), "https://article.test/2.html?from=pc");
    EXPECT_EQ(driver->Text(form, CefControl::kNoteLabel), CefControl::kOpenedNote);
    EXPECT_EQ(driver->Text(form, CefControl::kHostLabel), L"article.test");
}

// The desktop's launcher is waited for off the UI thread: while a slow one runs the UI thread
// goes on and the control says the page is being opened; the launcher's failure, when it
// comes, is what the control then shows.
TEST_F(CefControlTest, ASlowLauncherNeverHoldsTheUiThreadAndItsFailureIsShown) {
    REQUIRE_TEST_DISPLAY();
    testsupport::ScratchDir scratch;
    const std::filesystem::path gate = scratch / "gate";
    const std::filesystem::path ran = scratch / "ran";
    // Held until the test lets it go (20 s at most), then gives up as xdg-open does when it
    // finds no way to open the page.
    const std::filesystem::path launcher =
        scratch.WriteScript("xdg-open", "touch '" + ran.string() + "'\nn=0\nwhile [ ! -e '" + gate.string() +
                                            "' ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n+1)); done\nexit 3");
    CefControl::SetUrlOpener(os::CreateDesktopUrlOpener(desktop_test::TestDisplay::Name(), launcher.string()));
    BrowserForm* form = Open();
    ui::GetClipboard().SetText(L"before");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(form->cef()->LoadUrl(L"https://article.test/3.html"));
    const auto held = std::chrono::steady_clock::now() - start;
    // Well under the launcher's bound, which is what a wait for it would take.
    EXPECT_LT(held, std::chrono::milliseconds(1000)) << "the UI thread waited for the launcher";
    driver->RunUntilIdle();
    EXPECT_EQ(driver->Text(form, CefControl::kNoteLabel), CefControl::kOpeningNote);
    EXPECT_EQ(driver->Text(form, CefControl::kHostLabel), L"article.test");

    std::ofstream(gate).put('\n');
    EXPECT_TRUE(
        driver->RunUntil([&] { return driver->Text(form, CefControl::kNoteLabel) == CefControl::kUnavailableNote; },
                         std::chrono::seconds(10)))
        << "shown: " << WideToUtf8(driver->Text(form, CefControl::kNoteLabel));
    EXPECT_TRUE(std::filesystem::exists(ran)) << "the launcher never ran";
    EXPECT_EQ(driver->Text(form, CefControl::kHostLabel), L"https://article.test/3.html");
    EXPECT_EQ(ui::GetClipboard().GetText(), std::optional<std::wstring>(L"https://article.test/3.html"));
}

}  // namespace
