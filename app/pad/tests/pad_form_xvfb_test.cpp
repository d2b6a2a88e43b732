// The phone window on a real X display against the local service stand-in's emulated phone:
// real clicks from xdotool on the live picture, the phone turning itself, composed text and a
// session error, each checked on the screen or on the phone.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/startup/main_thread.h"
#include "core/threads/misc_thread.h"
#include "devservice/phone_protocol.h"
#include "devservice/service.h"
#include "os/process.h"
#include "pad/pad_control_ic.h"
#include "pad_form_test_env.h"
#include "testsupport/desktop_xvfb.h"
#include "testsupport/test_pki.h"
#include "ui/core/ui_thread.h"
#include "ui/sdl/sdl_display.h"

// Last: Xlib's macros (None, Bool, True) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

class PadFormOnDisplayTest : public ::testing::Test, public core_test::ConfigSandbox {
protected:
    void SetUp() override {
        REQUIRE_TEST_DISPLAY();
        // Real clicks and a window that takes the keyboard: only on a display of the tests' own.
        if (!desktop_test::TestDisplay::IsPrivate()) GTEST_SKIP() << "needs an X display of its own";
        display_ = desktop_test::TestDisplay::Name();
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("SKYLET_HEADLESS");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        x_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(x_, nullptr);

        const auto& pki = testsupport::TestPki::Get();
        devservice::Options options;
        devservice::PhoneOptions phoneOptions;
        phoneOptions.cert_file = pki.cert_file;
        phoneOptions.key_file = pki.key_file;
        options.phone = phoneOptions;
        service_ = std::make_unique<devservice::Service>(options);
        ASSERT_TRUE(service_->Start());
        // Sessions handle their errors on the misc thread.
        misc_ = std::make_unique<MiscThread>(kThreadMisc, std::string(ThreadName(kThreadMisc)));
        ASSERT_TRUE(misc_->Start());
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service_->base_url() + "\nCA_FILE=" + pki.ca_file.string() + "\n");
        TrustConfiguredAuthorities(ConfigManager::GetInstance());

        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(L"" SKYLET_RES_DIR, {}, L"themes\\default", L"lang\\zh_CN"));
        ui::BindUiThread();
        ASSERT_TRUE(ui::InstallDisplayBackendIfAvailable());
        // Made after the back-end, so the UI loop takes the display's events.
        driver_ = std::make_unique<ui::TestDriver>();
        owner_ = std::make_unique<pad_test::OwnerDouble>();
        ASSERT_NE(owner_->Create(nullptr, L"owner", ui::WS_CAPTION, 0, false, ui::UiRect(0, 0, 100, 100)), nullptr);

        UserSettings& settings = UserSettings::GetInstance();
        settings.screenDirection = 2;  // portrait
        settings.settingRotation = true;
        settings.settingPosition = false;
        const auto account = service_->sdk().account_keys().at(0);
        pad_ = std::make_shared<PadInfo>();
        pad_->instanceCode = service_->sdk().instances_of(account.access_key).at(0);
        pad_->instanceId = "ID-1";
        pad_->instanceName = "xvfb-phone-" + std::to_string(getpid());
        pad_->uuid = "u-10001";
        pad_->ak = account.access_key;
        pad_->sk = account.secret;
        pad_->supplierKind = kSupplierIntelligent;
        UserData::GetInstance().padInfos[pad_->instanceCode] = pad_;
        UserData::GetInstance().sessions[pad_->instanceCode] =
            std::make_shared<PadControlIC>(pad_, [] { return handset::IHandset::CreateQVPhone(); });
    }

    void TearDown() override {
        if (driver_) {
            nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
            if (owner_ && ui::IsWindow(owner_->GetHWND())) owner_->DestroyWindow();
            driver_->RunUntilIdle();
        }
        if (auto it = UserData::GetInstance().sessions.find(pad_ ? pad_->instanceCode : "");
            it != UserData::GetInstance().sessions.end())
            it->second->Stop(kPadStopped | kPadClosing);
        UserData::GetInstance().sessions.clear();
        misc_.reset();
        owner_.reset();
        driver_.reset();
        if (ui::IsDisplayBackendInstalled()) ui::UninstallDisplayBackend();
        ui::GlobalManager::Instance().Shutdown();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        service_.reset();
        ConfigManager::ResetInstanceForTesting();
        TrustConfiguredAuthorities(ConfigManager::GetInstance());
        if (x_) XCloseDisplay(x_);
        unsetenv("DISPLAY");
        unsetenv("SDL_AUDIODRIVER");
    }

    devservice::PhoneServer& phone() { return *service_->phone(); }
    devservice::PhoneScreen screen() { return phone().screen(pad_->instanceCode).value_or(devservice::PhoneScreen{}); }

    // A desktop tool run to its end; false when it failed.
    bool Tool(const std::string& name, const std::vector<std::string>& args) {
        auto out = os::RunAndCapture("/usr/bin/" + name, args, 10s, 1 << 20, {"DISPLAY=" + display_});
        return out.has_value();
    }
    bool ClickScreen(ui::UiPoint pt) {
        return Tool("xdotool", {"mousemove", std::to_string(int(pt.x)), std::to_string(int(pt.y)), "click", "1"});
    }

    // The colour (0xRRGGBB) of one pixel of the screen as the X server holds it.
    uint32_t ScreenPixel(ui::UiPoint pt) {
        XSync(x_, False);
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), int(pt.x), int(pt.y), 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long p = XGetPixel(image, 0, 0);
        auto channel = [&](unsigned long mask) {
            int shift = 0;
            while (mask != 0 && !((mask >> shift) & 1)) ++shift;
            return mask == 0 ? 0u : static_cast<unsigned>(((p & mask) >> shift) * 255 / (mask >> shift));
        };
        const uint32_t rgb =
            channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
        XDestroyImage(image);
        return rgb;
    }
    static bool IsMarkerRed(uint32_t rgb) {
        return (rgb >> 16 & 0xFF) > 170 && (rgb >> 8 & 0xFF) < 100 && (rgb & 0xFF) < 100;
    }

    // The X window's size as the display has it (the window of the title, mapped).
    std::optional<std::pair<int, int>> MappedSize(const std::string& title) {
        std::string pattern = "^";  // xdotool matches a regular expression
        for (char c : title) {
            if (std::string_view("()[].*+?^$\\|{}").find(c) != std::string_view::npos) pattern += '\\';
            pattern += c;
        }
        auto out = os::RunAndCapture("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", pattern + "$"}, 10s,
                                     1 << 20, {"DISPLAY=" + display_});
        if (!out || out->empty()) return std::nullopt;
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(x_, static_cast<::Window>(std::stoul(*out)), &attrs)) return std::nullopt;
        return std::make_pair(attrs.width, attrs.height);
    }

    // A point of the video view on the screen, at fractions of its width and height.
    ui::UiPoint OnView(PadForm* form, double fx, double fy) {
        const ui::UiRect rc = form->GetWindowRect();
        const ui::UiRect view = form->GetVideoView()->GetPos();
        return {rc.left + view.left + static_cast<int>(view.GetWidth() * fx),
                rc.top + view.top + static_cast<int>(view.GetHeight() * fy)};
    }

    // A real click on the picture reaches the phone, and the phone's marker shows on the
    // screen where the click was made, not elsewhere.
    void ClickShowsTheMarker(PadForm* form, double fx, double fy) {
        // A window just shown may not have laid its view out yet.
        ASSERT_TRUE(driver_->RunUntil([&] { return !form->GetVideoView()->GetPos().IsEmpty(); }, 10s));
        const ui::UiPoint at = OnView(form, fx, fy);
        auto touches = [&] { return phone().CountInputs(devservice::phone::msg::kInTouchReq); };
        const int before = touches();
        // Clicked again until one takes: a session that is not playing yet sends no touch.
        ASSERT_TRUE(driver_->RunUntil(
            [&] {
                ClickScreen(at);
                driver_->RunUntil([&] { return touches() >= before + 2; }, 1s);
                return touches() >= before + 2;
            },
            30s))
            << "the click never reached the phone";
        EXPECT_TRUE(driver_->RunUntil([&] { return IsMarkerRed(ScreenPixel(at)); }, 20s))
            << "no marker at the click; the screen shows " << std::hex << ScreenPixel(at);
        const ui::UiPoint away = OnView(form, fx < 0.5 ? fx + 0.3 : fx - 0.3, fy < 0.5 ? fy + 0.3 : fy - 0.3);
        EXPECT_FALSE(IsMarkerRed(ScreenPixel(away)));
    }

    std::string display_;
    Display* x_ = nullptr;
    std::unique_ptr<devservice::Service> service_;
    std::unique_ptr<MiscThread> misc_;
    std::unique_ptr<ui::TestDriver> driver_;
    std::unique_ptr<pad_test::OwnerDouble> owner_;
    std::shared_ptr<PadInfo> pad_;
};

TEST_F(PadFormOnDisplayTest, ClicksTurningTextAndAnErrorOnTheScreen) {
    PadForm* form = OpenPadWindow(owner_->GetHWND(), pad_->instanceCode);
    ASSERT_NE(form, nullptr);
    const ui::HWND hwnd = form->GetHWND();
    const std::string title = pad_->instanceName + "(" + pad_->instanceId + ")";
    std::optional<std::pair<int, int>> size;
    ASSERT_TRUE(driver_->RunUntil([&] { return (size = MappedSize(title)).has_value(); }, 10s))
        << "the phone window never appeared";
    EXPECT_LT(size->first, size->second) << "a portrait window";
    ASSERT_TRUE(driver_->RunUntil([&] { return phone().CountInputs(devservice::phone::msg::kAuthReq) > 0; }, 20s))
        << "the session never reached the phone";

    ClickShowsTheMarker(form, 0.3, 0.7);

    // Text an input method commits reaches the phone once, in order: the display layer hands
    // the window its characters, and they are the only path the text takes.
    SDL_Window* sdl = SDL_GetMouseFocus();
    ASSERT_NE(sdl, nullptr);
    SDL_Event commit{};
    commit.type = SDL_TEXTINPUT;
    commit.text.windowID = SDL_GetWindowID(sdl);
    std::snprintf(commit.text.text, sizeof commit.text.text, "%s", "\xE4\xBD\xA0\xE5\xA5\xBD");  // 你好
    ASSERT_EQ(SDL_PushEvent(&commit), 1);
    EXPECT_TRUE(driver_->RunUntil([&] { return screen().text == "\xE4\xBD\xA0\xE5\xA5\xBD"; }, 10s))
        << "the phone holds: " << screen().text;

    // The phone turns itself: the window turns to landscape on the display, and a click on
    // the turned picture still brings the marker where it was made.
    ASSERT_TRUE(phone().TurnScreen(pad_->instanceCode, 1));
    ASSERT_TRUE(driver_->RunUntil([&] { return form->GetOrientation() == 0; }, 20s)) << "the window did not turn";
    EXPECT_TRUE(driver_->RunUntil([&] { return (size = MappedSize(title)) && size->first > size->second; }, 10s));
    ClickShowsTheMarker(form, 0.75, 0.3);

    // An error from the phone shows its text; closing the box closes the window.
    phone().SendError(60309009, "taken over");
    std::vector<nim_comp::MsgBox*> boxes;
    ASSERT_TRUE(driver_->RunUntil([&] { return !(boxes = ui_ext_test::OpenMsgBoxes()).empty(); }, 10s));
    EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"云手机被其他客户端控制，若非本人操作，请及时联系客服");
    const ui::UiRect boxRect = boxes[0]->GetWindowRect();
    const ui::UiRect closeRect = boxes[0]->GetCloseButton()->GetPos();
    const ui::UiPoint closeAt{boxRect.left + (closeRect.left + closeRect.right) / 2,
                              boxRect.top + (closeRect.top + closeRect.bottom) / 2};
    // Clicked until it takes: the box may not be on the display yet at the first click.
    EXPECT_TRUE(driver_->RunUntil(
        [&] {
            if (!ui::IsWindow(hwnd)) return true;
            ClickScreen(closeAt);
            driver_->RunUntil([&] { return !ui::IsWindow(hwnd); }, 500ms);
            return !ui::IsWindow(hwnd);
        },
        10s))
        << "the window stayed open";
    EXPECT_TRUE(driver_->RunUntil([&] { return !MappedSize(title).has_value(); }, 10s));
}

}  // namespace
