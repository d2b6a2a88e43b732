#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text_convert.h"
#include "devservice/service.h"
#include "os/process.h"
#include "testsupport/desktop_wm.h"
#include "testsupport/desktop_xvfb.h"
#include "testsupport/http_server.h"
#include "testsupport/scratch_dir.h"
#include "ui/control/label.h"
#include "ui/render/window_renderer.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/tests/res_form_test_env.h"

#include "program_run_env.h"

namespace {

using namespace program_test;

TEST(Program, RunsHeadlessAgainstTheServiceAndEndsCleanlyOnASignal) {
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(91);

    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        service.ClearRequests();
        testsupport::ScratchDir temp;
        ProgramRun run(temp, service.base_url());
        ASSERT_TRUE(run.Start());

        // Start-up has run as far as the version check.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (service.requests_to("/api/app/version/check").empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(service.requests_to("/api/app/version/check").size(), 1u) << run.Errors();
        std::this_thread::sleep_for(200ms);  // the answer reaches the UI thread
        // FFmpeg's codec library is loaded when the first codec is made, the camera's filter
        // library when the camera is first encoded: neither at start.
        const std::string maps = testsupport::ReadAll(fs::path("/proc") / std::to_string(run.pid()) / "maps");
        EXPECT_NE(maps.find("/libcodec.so"), std::string::npos) << "not the program's map";
        EXPECT_EQ(maps.find("libavcodec"), std::string::npos) << "libavcodec is loaded at start-up";
        EXPECT_EQ(maps.find("libavfilter"), std::string::npos) << "libavfilter is loaded at start-up";

        run.Signal(signo);
        const auto status = run.WaitForExit(60s);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        ASSERT_TRUE(status->exited) << "ended by signal " << status->signal;
        EXPECT_EQ(status->code, 0) << run.Errors();
        EXPECT_NE(run.Errors().find("running headless"), std::string::npos) << run.Errors();

        // What start-up prepared on its way.
        EXPECT_TRUE(fs::is_directory(run.bin() / "cef_temp"));
        EXPECT_TRUE(fs::is_directory(run.bin() / "Screenshot"));
        EXPECT_TRUE(fs::exists(run.data() / "Skylet" / "log" / "QV_PHONE.log"));
        EXPECT_TRUE(fs::is_directory(run.data() / "Skylet" / "cache"));
        // The log names devices and accounts: it and its folders are the user's alone.
        constexpr fs::perms kUserOnly = fs::perms::owner_read | fs::perms::owner_write;
        EXPECT_EQ(fs::status(run.data() / "Skylet" / "log" / "QV_PHONE.log").permissions(), kUserOnly);
        for (const char* folder : {"log", "cache"}) {
            EXPECT_EQ(fs::status(run.data() / "Skylet" / folder).permissions(), fs::perms::owner_all) << folder;
        }
    }
}

TEST(Program, EndsAtOnceOnASignalWhileTheServiceNeverAnswers) {
    // A service that takes the connection and never answers: the net thread is inside its
    // first transfer (credentials, then the version check) when the signal comes.
    testsupport::StallServer stall;
    testsupport::ScratchDir temp;
    ProgramRun run(temp, stall.Url(""));
    ASSERT_TRUE(run.Start());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (stall.accepted() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_GE(stall.accepted(), 1) << run.Errors();
    std::this_thread::sleep_for(500ms);

    const auto signalled = std::chrono::steady_clock::now();
    run.Signal(SIGTERM);
    const auto status = run.WaitForExit(60s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_TRUE(status->exited) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, 0) << run.Errors();
    EXPECT_LT(took, 1500ms) << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// Starts the program on the display with a fresh data folder, waits for the sign-in
// window, and closes it as a user would (pointer on it, Esc). The exit status, or nothing
// (with a failure) when a step did not happen.
std::optional<os::ExitStatus> OpenAndCloseTheFirstWindow(const std::string& display, const devservice::Service& service,
                                                         std::string* errors) {
    testsupport::ScratchDir temp;
    ProgramRun run(temp, service.base_url());
    if (!run.Start(display)) {
        ADD_FAILURE() << "the program did not start";
        return std::nullopt;
    }
    // The sign-in window appears on the screen under its title. (xdotool matches names in
    // the C locale only, so the program's windows are found by class and their titles read.)
    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (window.empty() && std::chrono::steady_clock::now() < deadline) {
        std::istringstream ids(Xdotool(display, {"search", "--onlyvisible", "--class", "^skylet$"}).value_or(""));
        for (std::string id; window.empty() && std::getline(ids, id);) {
            if (Xdotool(display, {"getwindowname", id}) == "Skylet云手机\n") window = id;
        }
        if (window.empty()) std::this_thread::sleep_for(50ms);
    }
    if (window.empty()) {
        ADD_FAILURE() << "no sign-in window on the display\n" << run.Errors();
        return std::nullopt;
    }
    EXPECT_EQ(run.Errors().find("running headless"), std::string::npos) << run.Errors();

    // The user points at it and presses Esc: the window closes and with it the program.
    EXPECT_TRUE(Xdotool(display, {"mousemove", "--window", window, "20", "20"}));
    EXPECT_TRUE(Xdotool(display, {"key", "Escape"}));
    const auto status = run.WaitForExit(60s);
    *errors = run.Errors();
    if (!status) ADD_FAILURE() << "the program did not end";
    return status;
}

TEST(Program, OpensItsFirstWindowOnTheDisplayAndEndsWhenTheUserClosesIt) {
    REQUIRE_TEST_DISPLAY();
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);  // no update: the sign-in window opens
    std::string errors;
    const auto status = OpenAndCloseTheFirstWindow(desktop_test::TestDisplay::Name(), service, &errors);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(status->exited) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, 0) << errors;
}

// Closing the first window ends the program cleanly every time: no X error (a wake-up sent
// to a window already gone, reported when the display closes at exit) ends it with status 1.
// Ten runs in all, in batches that run side by side, each on its own display.
class ProgramRunAfterRun : public ::testing::TestWithParam<int> {};

TEST_P(ProgramRunAfterRun, ClosingTheFirstWindowEndsWithoutAnXError) {
    REQUIRE_TEST_DISPLAY();
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::string errors;
        const auto status = OpenAndCloseTheFirstWindow(desktop_test::TestDisplay::Name(), service, &errors);
        ASSERT_TRUE(status.has_value());
        ASSERT_TRUE(status->exited) << "ended by signal " << status->signal;
        ASSERT_EQ(status->code, 0) << errors;
        ASSERT_EQ(errors.find("X Error"), std::string::npos) << errors;
        ASSERT_EQ(errors.find("BadWindow"), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramRunAfterRun, ::testing::Range(0, 5));

}  // namespace

namespace {

// How one status label of the main window looks with a given text: its place in the window
// and its pixels (0xRRGGBB), as the toolkit draws the program's own skin.
struct LabelPicture {
    std::wstring name;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<std::uint32_t> pixels;
};

std::vector<LabelPicture> DrawnStatusLabels(const std::vector<std::pair<std::wstring, std::wstring>>& texts) {
    std::vector<LabelPicture> drawn;
    ui::BindUiThread();
    if (!ui::GlobalManager::Instance().Startup(fs::path(SKYLET_RES_DIR).wstring(), {}, L"themes\\default",
                                               L"lang\\zh_CN")) {
        ADD_FAILURE() << "the skin did not load";
        return drawn;
    }
    {
        ui::TestDriver driver;
        auto* form = ui_ext_test::ShowNewForm(new ui_ext_test::ResForm(L"StatusBar", L"formDeck", L"main_form.xml"),
                                              L"StatusBar");
        if (form == nullptr) {
            ADD_FAILURE() << "the main window's skin did not build";
        } else {
            for (const auto& [name, text] : texts) {
                if (auto* label = dynamic_cast<ui::Label*>(form->FindControl(name))) label->SetText(text);
            }
            driver.RunUntilIdle();
            // Where no control paints, a window on a display without translucency is white.
            const ui::Bitmap picture = ui::RenderWindow(*form, 0xFFFFFFFF);
            for (const auto& [name, text] : texts) {
                const ui::Control* label = form->FindControl(name);
                if (label == nullptr) {
                    ADD_FAILURE() << "no " << WideToUtf8(name) << " in the skin";
                    continue;
                }
                const ui::UiRect& pos = label->GetPos();
                LabelPicture one{name,
                                 static_cast<int>(std::floor(pos.left)),
                                 static_cast<int>(std::floor(pos.top)),
                                 static_cast<int>(std::ceil(pos.right)),
                                 static_cast<int>(std::ceil(pos.bottom)),
                                 {}};
                for (int y = one.top; y < one.bottom; ++y) {
                    for (int x = one.left; x < one.right; ++x) one.pixels.push_back(picture.GetPixel(x, y) & 0xFFFFFF);
                }
                drawn.push_back(std::move(one));
            }
            form->DestroyWindow();
        }
        driver.RunUntilIdle();
    }
    ui::RunPendingUiTasks();
    ui::GlobalManager::Instance().Shutdown();
    return drawn;
}

// The labels whose pixels on the screen differ from the drawing (all of them when the
// screen picture is too small).
std::vector<std::string> DifferentLabels(const ScreenPicture& screen, const std::vector<LabelPicture>& expected) {
    std::vector<std::string> different;
    for (const LabelPicture& label : expected) {
        bool same = label.right <= screen.width && label.bottom <= screen.height && !label.pixels.empty();
        size_t i = 0;
        for (int y = label.top; same && y < label.bottom; ++y) {
            for (int x = label.left; same && x < label.right; ++x) same = screen.At(x, y) == label.pixels[i++];
        }
        if (!same) different.push_back(WideToUtf8(label.name));
    }
    return different;
}

TEST(Program, ANewUserSignsInWithTheCodeAndSeesTheMainWindow) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);
    // No group-buying campaign: its countdown window would stand over the main window,
    // whose own pixels this test reads.
    service.welfare().SetConfig("multi_group_buy", "1");
    testsupport::ScratchDir temp;
    ProgramRun run(temp, service.base_url());
    ASSERT_TRUE(run.Start(display));

    // The main window opens and asks for the account's phones with its fresh token.
    const std::optional<ShownWindow> main = SignInWithTheCode(display, service, run);
    ASSERT_TRUE(main);
    const auto listed = std::chrono::steady_clock::now() + 30s;
    while (service.requests_to("/api/app/instance/list").empty() && std::chrono::steady_clock::now() < listed) {
        std::this_thread::sleep_for(50ms);
    }
    auto lists = service.requests_to("/api/app/instance/list");
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(service.accounts().AccountOfToken(lists[0].Header("Authorization")), 10001);

    // The status bar counts the demo account's ten phones as the user reads them: one in
    // maintenance, two with under three days left, one authorized in by another account.
    const std::vector<LabelPicture> counts = DrawnStatusLabels({{L"label_status_online", L"在线状态：9台"},
                                                                {L"label_status_maintenance", L"维护状态：1台"},
                                                                {L"label_status_expire", L"即将到期：2台"},
                                                                {L"label_device_total", L"设备总数：10台"},
                                                                {L"label_authorize_total", L"被授权：1台"}});
    ASSERT_EQ(counts.size(), 5u);
    std::vector<std::string> different;
    const auto shown = std::chrono::steady_clock::now() + 30s;
    do {
        std::this_thread::sleep_for(100ms);
        const std::optional<ScreenPicture> screen = CaptureWindow(display, main->id);
        ASSERT_TRUE(screen) << "no picture of the main window";
        different = DifferentLabels(*screen, counts);
    } while (!different.empty() && std::chrono::steady_clock::now() < shown);
    EXPECT_EQ(different, std::vector<std::string>()) << "on the screen other than counted";

    // "搜索" with an empty text displays every phone: the grid, empty until then, fills with
    // tiles whose pictures come from the stand-in's phones.
    const std::vector<ui::UiRect> places = MainSkinPlaces({L"btn_main_search", L"tile_list"});
    ASSERT_EQ(places.size(), 2u);
    const ui::UiRect& grid = places[1];
    const std::uint32_t gridColour = 0xF5F5F5;  // bk_wnd_lightcolor, where no tile lies
    std::optional<ScreenPicture> before = CaptureWindow(display, main->id);
    ASSERT_TRUE(before);
    EXPECT_EQ(PixelsOtherThan(*before, grid, gridColour), 0) << "tiles before anything is displayed";
    const int searchX = static_cast<int>((places[0].left + places[0].right) / 2);
    const int searchY = static_cast<int>((places[0].top + places[0].bottom) / 2);
    ASSERT_TRUE(Xdotool(
        display, {"mousemove", "--window", main->id, std::to_string(searchX), std::to_string(searchY), "click", "1"}));
    int covered = 0;
    const auto tiled = std::chrono::steady_clock::now() + 30s;
    do {
        std::this_thread::sleep_for(100ms);
        const std::optional<ScreenPicture> screen = CaptureWindow(display, main->id);
        ASSERT_TRUE(screen);
        covered = PixelsOtherThan(*screen, grid, gridColour);
    } while (covered * 4 < static_cast<int>(grid.GetWidth() * grid.GetHeight()) &&
             std::chrono::steady_clock::now() < tiled);
    EXPECT_GE(covered * 4, static_cast<int>(grid.GetWidth() * grid.GetHeight())) << "the grid shows too few tiles";

    run.Signal(SIGTERM);
    const auto status = run.WaitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(status->exited && status->code == 0) << run.Errors();
}

}  // namespace

namespace {

// The windows a window manager manages, bottom to top (_NET_CLIENT_LIST_STACKING), as
// xdotool names them.
std::vector<std::string> ManagedStacking(const std::string& display) {
    const std::optional<std::string> out = os::RunAndCapture("/usr/bin/xprop", {"-root", "_NET_CLIENT_LIST_STACKING"},
                                                             10s, 1 << 20, {"DISPLAY=" + display});
    std::vector<std::string> order;
    if (!out) return order;
    const size_t list = out->find('#');
    std::istringstream ids(list == std::string::npos ? "" : out->substr(list + 1));
    for (std::string id; std::getline(ids, id, ',');) order.push_back(std::to_string(std::stoul(id, nullptr, 16)));
    return order;
}

// Under a window manager, as on every user's desktop: a new account signs in with the code
// and the main window comes up with the prompt to set a password over it. The prompt is above
// the main window and a click on it is its own ("下次再说" closes it).
TEST(Program, UnderAWindowManagerTheNewAccountsPromptIsAboveTheMainWindowAndTakesTheClick) {
    REQUIRE_MANAGED_TEST_DISPLAY();
    // Real pointer and keys: only on a display of the tests' own.
    if (!desktop_test::ManagedTestDisplay::IsPrivate()) GTEST_SKIP() << "needs an X display of its own";
    const std::string& display = desktop_test::ManagedTestDisplay::Name();
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);
    testsupport::ScratchDir temp;
    ProgramRun run(temp, service.base_url());
    ASSERT_TRUE(run.Start(display));

    // No account with that number yet: it is made with no password.
    const std::optional<ShownWindow> main = SignInWithTheCode(display, service, run, "13700137000");
    ASSERT_TRUE(main);
    // The prompt: the program's window of the message box's width, without a title.
    std::optional<ShownWindow> prompt;
    const auto opened = std::chrono::steady_clock::now() + 30s;
    while (!prompt && std::chrono::steady_clock::now() < opened) {
        for (const ShownWindow& w : ShownWindows(display)) {
            if (w.title == "\n" && w.geometry.rfind("340x", 0) == 0) prompt = w;
        }
        if (!prompt) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(prompt) << "no prompt\n" << run.Errors();
    // What the window manager and the program do as the windows come up is over.
    std::this_thread::sleep_for(1500ms);
    const std::vector<std::string> order = ManagedStacking(display);
    const auto main_at = std::find(order.begin(), order.end(), main->id);
    const auto prompt_at = std::find(order.begin(), order.end(), prompt->id);
    ASSERT_NE(main_at, order.end());
    ASSERT_NE(prompt_at, order.end());
    EXPECT_GT(prompt_at - order.begin(), main_at - order.begin()) << "the prompt is behind the main window";

    // "下次再说", the box's last button: 80 x 30, 20 from its right and bottom edges.
    const int height = std::stoi(prompt->geometry.substr(4));
    ASSERT_TRUE(
        Xdotool(display, {"mousemove", "--window", prompt->id, "280", std::to_string(height - 35), "click", "1"}));
    bool closed = false;
    const auto answered = std::chrono::steady_clock::now() + 10s;
    while (!closed && std::chrono::steady_clock::now() < answered) {
        closed = true;
        for (const ShownWindow& w : ShownWindows(display)) closed = closed && w.id != prompt->id;
        if (!closed) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(closed) << "the click did not reach the prompt";

    run.Signal(SIGTERM);
    const auto status = run.WaitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(status->exited && status->code == 0) << run.Errors();
}

}  // namespace
