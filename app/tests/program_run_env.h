#pragma once

// What the tests of the real program share: the program in a folder of its own against the
// service stand-in, its windows on an X display found and read through xdotool and xwd, the
// places of controls as the toolkit lays the program's own skin out, and the sign-in by code.

#include <gtest/gtest.h>

#include <chrono>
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
#include "testsupport/scratch_dir.h"
#include "ui/core/ui_thread.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/tests/res_form_test_env.h"

namespace program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real program in a program folder of its own (config.ini pointing at the service
// stand-in, with `moreConfig` lines after it), with the user's folders in a scratch folder, on
// the given X display or none.
class ProgramRun {
public:
    ProgramRun(const testsupport::ScratchDir& temp, const std::string& serviceUrl, const std::string& moreConfig = {})
        : temp_(temp) {
        fs::create_directories(bin());
        fs::copy_file(SKYLET_PROGRAM, bin() / "skylet", fs::copy_options::overwrite_existing);
        temp.Write("bin/config.ini", "[CONFIG]\nSERVER_URL=" + serviceUrl + "\n" + moreConfig);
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

// An xdotool command on the display; its output, or nothing when it failed.
inline std::optional<std::string> Xdotool(const std::string& display, const std::vector<std::string>& args) {
    return os::RunAndCapture("/usr/bin/xdotool", args, 10s, 1 << 20, {"DISPLAY=" + display});
}

// The visible windows of the program on the display with their titles and sizes. (xdotool
// matches names in the C locale only, so the program's windows are found by class and their
// titles read.)
struct ShownWindow {
    std::string id;
    std::string title;     // with xdotool's line end
    std::string geometry;  // "<width>x<height>"
};

inline std::vector<ShownWindow> ShownWindows(const std::string& display) {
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

// The program's window of that size ("" for any) and title once it is shown, or nothing
// after `timeout`.
inline std::optional<ShownWindow> WaitForWindow(const std::string& display, const std::string& geometry,
                                                const std::string& title = "Skylet云手机",
                                                std::chrono::milliseconds timeout = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const ShownWindow& w : ShownWindows(display)) {
            if (w.title == title + "\n" && (geometry.empty() || w.geometry == geometry)) return w;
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

inline std::optional<ScreenPicture> CaptureWindow(const std::string& display, const std::string& id) {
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

// Where the named controls of a window's skin lie, as the toolkit lays it out at its own size
// or, given one, at the size the window has on the screen. One empty rectangle (and a failure)
// for a name the skin lacks.
struct SkinWindow {
    std::wstring folder;
    std::wstring file;
    std::vector<std::wstring> names;
    int width = 0;  // 0: the skin's own size
    int height = 0;
};

inline std::vector<std::vector<ui::UiRect>> SkinPlaces(const std::vector<SkinWindow>& windows) {
    std::vector<std::vector<ui::UiRect>> places;
    ui::BindUiThread();
    // Closed, the queue drops the layout the forms post: every place would come out empty.
    if (ui::IsUiThreadQueueClosed()) {
        ADD_FAILURE() << "the UI thread's queue is closed: a program run earlier in this process left it so";
        return places;
    }
    if (!ui::GlobalManager::Instance().Startup(fs::path(SKYLET_RES_DIR).wstring(), {}, L"themes\\default",
                                               L"lang\\zh_CN")) {
        ADD_FAILURE() << "the skin did not load";
        return places;
    }
    ui::RegisterClientControls();
    {
        ui::TestDriver driver;
        for (const SkinWindow& window : windows) {
            std::vector<ui::UiRect>& found = places.emplace_back();
            auto* form =
                ui_ext_test::ShowNewForm(new ui_ext_test::ResForm(L"Places", window.folder, window.file), L"Places");
            if (form == nullptr) {
                ADD_FAILURE() << "the skin " << WideToUtf8(window.file) << " did not build";
                found.resize(window.names.size());
                continue;
            }
            // Headless, a layered form keeps a margin for its drop shadow; on a display with
            // no compositor (the test displays) windows have none, so the content is given
            // the window's size and places are taken from the content's corner.
            const ui::UiRect shadow = form->GetShadowCorner();
            if (window.width > 0) {
                form->Resize(window.width + shadow.left + shadow.right, window.height + shadow.top + shadow.bottom);
            }
            driver.RunUntilIdle();
            for (const std::wstring& name : window.names) {
                const ui::Control* control = form->FindControl(name);
                if (control == nullptr) ADD_FAILURE() << "no " << WideToUtf8(name) << " in " << WideToUtf8(window.file);
                ui::UiRect at = control ? control->GetPos() : ui::UiRect{};
                if (control) at.Offset(-shadow.left, -shadow.top);
                found.push_back(at);
            }
            form->DestroyWindow();
            driver.RunUntilIdle();
        }
    }
    ui::RunPendingUiTasks();
    ui::GlobalManager::Instance().Shutdown();
    return places;
}

// Where the named controls of the main window's skin lie (the window on the screen has the
// skin's size).
inline std::vector<ui::UiRect> MainSkinPlaces(const std::vector<std::wstring>& names) {
    std::vector<std::vector<ui::UiRect>> places = SkinPlaces({{L"formDeck", L"main_form.xml", names}});
    return places.empty() ? std::vector<ui::UiRect>(names.size()) : places[0];
}

// How many pixels of the area differ from `colour` (0xRRGGBB).
inline int PixelsOtherThan(const ScreenPicture& screen, const ui::UiRect& area, std::uint32_t colour) {
    int other = 0;
    for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom) && y < screen.height; ++y) {
        for (int x = static_cast<int>(area.left); x < static_cast<int>(area.right) && x < screen.width; ++x) {
            other += screen.At(x, y) != colour ? 1 : 0;
        }
    }
    return other;
}

// An account (the demo account unless told; a number the service does not know yet makes a
// new account with no password) signs in by code on the sign-in window the program shows at
// start: the number, "获取验证码", the code the service sent, Enter. The main window once it
// is shown, or nothing (with a failure) when a step did not happen.
inline std::optional<ShownWindow> SignInWithTheCode(const std::string& display, devservice::Service& service,
                                                    const ProgramRun& run, const std::string& mobile = "13800138000") {
    std::optional<ShownWindow> login = WaitForWindow(display, "500x416");
    if (!login) {
        ADD_FAILURE() << "no sign-in window on the display\n" << run.Errors();
        return std::nullopt;
    }
    const std::string& on = login->id;
    if (!Xdotool(display, {"mousemove", "--window", on, "260", "122", "click", "1"}) ||
        !Xdotool(display, {"type", "--delay", "20", mobile}) ||
        !Xdotool(display, {"mousemove", "--window", on, "420", "170", "click", "1"})) {
        ADD_FAILURE() << "xdotool failed on the sign-in window";
        return std::nullopt;
    }
    const auto sent = std::chrono::steady_clock::now() + 30s;
    while (!service.accounts().SentCode(mobile, "login") && std::chrono::steady_clock::now() < sent) {
        std::this_thread::sleep_for(50ms);
    }
    if (service.accounts().SentCode(mobile, "login") != service.accounts().sms_code()) {
        ADD_FAILURE() << "the service sent no sign-in code\n" << run.Errors();
        return std::nullopt;
    }
    if (!Xdotool(display, {"mousemove", "--window", on, "260", "170", "click", "1"}) ||
        !Xdotool(display, {"type", "--delay", "20", service.accounts().sms_code()}) ||
        !Xdotool(display, {"key", "Return"})) {
        ADD_FAILURE() << "xdotool failed on the sign-in window";
        return std::nullopt;
    }
    std::optional<ShownWindow> main = WaitForWindow(display, "1366x800");
    if (!main) ADD_FAILURE() << "no main window\n" << run.Errors();
    return main;
}

}  // namespace program_test
