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

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real program in a program folder of its own (config.ini pointing at the service
// stand-in), with the user's folders in a scratch folder, on the given X display or none.
class ProgramRun {
public:
    ProgramRun(const testsupport::ScratchDir& temp, const std::string& serviceUrl) : temp_(temp) {
        fs::create_directories(bin());
        fs::copy_file(SKYLET_PROGRAM, bin() / "skylet", fs::copy_options::overwrite_existing);
        temp.Write("bin/config.ini", "[CONFIG]\nSERVER_URL=" + serviceUrl + "\n");
    }

    fs::path bin() const { return temp_.path() / "bin"; }
    fs::path data() const { return temp_.path() / "data"; }

    bool Start(const std::string& display = {}) {
        fs::create_directories(temp_.path() / "run");
        os::SpawnOptions options;
        options.env = {"XDG_DATA_HOME=" + data().string(), "XDG_RUNTIME_DIR=" + (temp_.path() / "run").string(),
                       "HOME=" + temp_.path().string(), "WAYLAND_DISPLAY"};
        options.env.push_back(display.empty() ? "DISPLAY" : "DISPLAY=" + display);
        options.workingDirectory = temp_.path();
        options.errorFile = temp_.path() / "stderr.txt";
        process_ = os::Process::Spawn(bin() / "skylet", {}, options);
        return process_.started();
    }

    // The exit status, or nothing when the program has not ended within the time.
    std::optional<os::ExitStatus> WaitForExit(std::chrono::milliseconds timeout) {
        return process_.WaitUntil(std::chrono::steady_clock::now() + timeout);
    }

    void Signal(int signo) { process_.Signal(signo); }
    int pid() const { return process_.pid(); }

    std::string Errors() const { return testsupport::ReadAll(temp_.path() / "stderr.txt"); }

private:
    const testsupport::ScratchDir& temp_;
    os::Process process_;  // killed with the run at the latest
};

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

// An xdotool command on the display; its output, or nothing when it failed.
std::optional<std::string> Xdotool(const std::string& display, const std::vector<std::string>& args) {
    return os::RunAndCapture("/usr/bin/xdotool", args, 10s, 1 << 20, {"DISPLAY=" + display});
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

// The visible windows of the program on the display with their titles and sizes.
struct ShownWindow {
    std::string id;
    std::string title;
    std::string geometry;  // "<width>x<height>"
};

std::vector<ShownWindow> ShownWindows(const std::string& display) {
    std::vector<ShownWindow> shown;
    std::istringstream ids(Xdotool(display, {"search", "--onlyvisible", "--class", "^skylet$"}).value_or(""));
    for (std::string id; std::getline(ids, id);) {
        ShownWindow w{id, Xdotool(display, {"getwindowname", id}).value_or(""), ""};
        std::istringstream geometry(Xdotool(display, {"getwindowgeometry", id}).value_or(""));
        for (std::string line; std::getline(geometry, line);) {
            if (auto at = line.find("Geometry: "); at != std::string::npos) w.geometry = line.substr(at + 10);
        }
        shown.push_back(w);
    }
    return shown;
}

std::optional<ShownWindow> WaitForWindow(const std::string& display, const std::string& geometry) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const ShownWindow& w : ShownWindows(display)) {
            if (w.title == "Skylet云手机\n" && w.geometry == geometry) return w;
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// A window's picture as the X server shows it (xwd), 0xRRGGBB per pixel; nothing when it
// could not be taken.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::optional<ScreenPicture> CaptureWindow(const std::string& display, const std::string& id) {
    const std::optional<std::string> dump =
        os::RunAndCapture("/usr/bin/xwd", {"-id", id, "-silent"}, 10s, 64 << 20, {"DISPLAY=" + display});
    // The file header: 25 big-endian 32-bit fields, then the window name, the colour map
    // (12 bytes an entry) and the pixels.
    auto field = [&](size_t i) -> std::uint32_t {
        const auto* b = reinterpret_cast<const unsigned char*>(dump->data()) + 4 * i;
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    };
    if (!dump || dump->size() < 100) return std::nullopt;
    const std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                        byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), red = field(14),
                        blue = field(16), colours = field(19);
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    // A 24-bit true-colour display in 32-bit pixels, as the tests' own Xvfb has.
    if (format != 2 || bitsPerPixel != 32 || red != 0xFF0000 || blue != 0xFF || width == 0 ||
        bytesPerLine < 4 * width || start + static_cast<size_t>(bytesPerLine) * height > dump->size()) {
        return std::nullopt;
    }
    ScreenPicture picture{static_cast<int>(width), static_cast<int>(height), {}};
    picture.pixels.reserve(static_cast<size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(dump->data()) + start + y * bytesPerLine + 4 * x;
            const std::uint32_t value = byteOrder == 0 ? (std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0])
                                                       : (std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
            picture.pixels.push_back(value);
        }
    }
    return picture;
}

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

// Where the named controls of the main window's skin lie, as the toolkit lays it out at its
// own size (the window on the screen has that size too).
std::vector<ui::UiRect> MainSkinPlaces(const std::vector<std::wstring>& names) {
    std::vector<ui::UiRect> places;
    ui::BindUiThread();
    if (!ui::GlobalManager::Instance().Startup(fs::path(SKYLET_RES_DIR).wstring(), {}, L"themes\\default",
                                               L"lang\\zh_CN")) {
        ADD_FAILURE() << "the skin did not load";
        return places;
    }
    ui::RegisterClientControls();
    {
        ui::TestDriver driver;
        auto* form =
            ui_ext_test::ShowNewForm(new ui_ext_test::ResForm(L"Places", L"formDeck", L"main_form.xml"), L"Places");
        if (form == nullptr) {
            ADD_FAILURE() << "the main window's skin did not build";
        } else {
            driver.RunUntilIdle();
            for (const std::wstring& name : names) {
                const ui::Control* control = form->FindControl(name);
                if (control == nullptr) ADD_FAILURE() << "no " << WideToUtf8(name) << " in the skin";
                places.push_back(control ? control->GetPos() : ui::UiRect{});
            }
            form->DestroyWindow();
        }
        driver.RunUntilIdle();
    }
    ui::RunPendingUiTasks();
    ui::GlobalManager::Instance().Shutdown();
    return places;
}

// How many pixels of the area differ from `colour` (0xRRGGBB).
int PixelsOtherThan(const ScreenPicture& screen, const ui::UiRect& area, std::uint32_t colour) {
    int other = 0;
    for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom) && y < screen.height; ++y) {
        for (int x = static_cast<int>(area.left); x < static_cast<int>(area.right) && x < screen.width; ++x) {
            other += screen.At(x, y) != colour ? 1 : 0;
        }
    }
    return other;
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

    std::optional<ShownWindow> login = WaitForWindow(display, "500x416");
    ASSERT_TRUE(login) << "no sign-in window on the display\n" << run.Errors();
    const std::string& on = login->id;
    // The code page: the number, "获取验证码", the code the service sent, Enter.
    ASSERT_TRUE(Xdotool(display, {"mousemove", "--window", on, "260", "122", "click", "1"}));
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "20", "13800138000"}));
    ASSERT_TRUE(Xdotool(display, {"mousemove", "--window", on, "420", "170", "click", "1"}));
    const auto sent = std::chrono::steady_clock::now() + 30s;
    while (!service.accounts().SentCode("13800138000", "login") && std::chrono::steady_clock::now() < sent) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(service.accounts().SentCode("13800138000", "login"), service.accounts().sms_code()) << run.Errors();
    ASSERT_TRUE(Xdotool(display, {"mousemove", "--window", on, "260", "170", "click", "1"}));
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "20", service.accounts().sms_code()}));
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));

    // The main window opens and asks for the account's phones with its fresh token.
    const std::optional<ShownWindow> main = WaitForWindow(display, "1366x800");
    ASSERT_TRUE(main) << "no main window\n" << run.Errors();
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

    std::optional<ShownWindow> login = WaitForWindow(display, "500x416");
    ASSERT_TRUE(login) << "no sign-in window on the display\n" << run.Errors();
    const std::string& on = login->id;
    const std::string number = "13700137000";  // no account yet: it is made with no password
    ASSERT_TRUE(Xdotool(display, {"mousemove", "--window", on, "260", "122", "click", "1"}));
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "20", number}));
    ASSERT_TRUE(Xdotool(display, {"mousemove", "--window", on, "420", "170", "click", "1"}));
    const auto sent = std::chrono::steady_clock::now() + 30s;
    while (!service.accounts().SentCode(number, "login") && std::chrono::steady_clock::now() < sent) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(service.accounts().SentCode(number, "login"), service.accounts().sms_code()) << run.Errors();
    ASSERT_TRUE(Xdotool(display, {"mousemove", "--window", on, "260", "170", "click", "1"}));
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "20", service.accounts().sms_code()}));
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));

    const std::optional<ShownWindow> main = WaitForWindow(display, "1366x800");
    ASSERT_TRUE(main) << "no main window\n" << run.Errors();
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
