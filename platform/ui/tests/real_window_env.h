#pragma once

// What the real-window tests share: the test form on a real X display (by default one with a
// window manager), driven from the outside by xdotool, with helpers to find its X windows,
// click on the screen and read the screen back.

#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text_convert.h"
#include "os/process.h"
#include "testsupport/desktop_wm.h"
#include "testsupport/display_turn.h"
#include "testsupport/desktop_xvfb.h"
#include "ui/sdl/sdl_display.h"
#include "window_test_env.h"

// Last: Xlib's macros (None, Bool, True) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace real_window_test {

using namespace std::chrono_literals;

// The desktop tools the tests drive are Debian's, in /usr/bin.
inline std::filesystem::path ToolPath(const std::string& name) { return std::filesystem::path("/usr/bin") / name; }

inline std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

// Sets an environment variable for the test's lifetime (unset when `value` is null).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Tests that share a display take turns on it, with every other test program that drives it.
using desktop_test::DisplayTurn;

// The test form on a real display, driven from the outside by xdotool.
class SdlWindowTest : public ui_test::SkinTest {
protected:
    void SetUp() override {
        const std::string& display = DisplayName();
        if (display.empty()) MISSING_PREREQUISITE(MissingDisplay());
        ASSERT_TRUE(turn_.Take(display));
        display_env_.emplace("DISPLAY", display.c_str());
        headless_env_.emplace("SKYLET_HEADLESS", nullptr);
        x_ = XOpenDisplay(display.c_str());
        ASSERT_NE(x_, nullptr);
        managed_ = desktop_test::HasWindowManager(display);
        SkinTest::SetUp();
        StartFromFolder();
        BeforeInstall();
        ASSERT_TRUE(ui::InstallDisplayBackendIfAvailable());
        // Made after the back-end, so the UI loop sleeps in SDL's event wait.
        driver = std::make_unique<ui::TestDriver>();
    }
    virtual void BeforeInstall() {}
    // The display the fixture's windows open on, "" when none can be had, and why not: one
    // with a window manager, as every user's desktop has.
    virtual const std::string& DisplayName() const { return desktop_test::ManagedTestDisplay::Name(); }
    virtual const char* MissingDisplay() const {
        return "no X display with a window manager: Xvfb or openbox did not start";
    }
    void TearDown() override {
        if (x_) XCloseDisplay(x_);
        driver.reset();
        ui::UninstallDisplayBackend();
        SkinTest::TearDown();
    }

public:
    // What the tests drive and read the display with. Public: a check that several suites
    // (displays with and without a manager) share takes the fixture as an argument.

    // Runs a tool to its end while the UI keeps running; its standard output, or nothing
    // when it failed or did not end within the time.
    std::optional<std::string> Run(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 10s) {
        os::SpawnOptions options;
        options.output = os::ChildOutput::kPipe;
        os::Process tool = os::Process::Spawn(ToolPath(args[0]), {args.begin() + 1, args.end()}, options);
        if (!tool.started()) return std::nullopt;
        // Its output to the end (it closes that when it ends), read while the UI runs.
        std::string text;
        bool ended = false;
        driver->RunUntil(
            [&] {
                ended = tool.ReadAll(&text, std::chrono::steady_clock::now() + 1ms, 1 << 20);
                return ended;
            },
            timeout);
        // A tool still running goes with `tool`, killed and reaped.
        if (!ended) return std::nullopt;
        const std::optional<os::ExitStatus> status = tool.WaitUntil(std::chrono::steady_clock::now() + 2s);
        if (!status || !status->success()) return std::nullopt;
        return text;
    }

    // The X window with the title once it is mapped (polled, with a limit), else 0.
    ::Window WaitForMappedWindow(const std::string& title) {
        ::Window found = 0;
        driver->RunUntil(
            [&] {
                auto out = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
                if (!out || out->empty()) {
                    driver->RunUntil([] { return false; }, 20ms);
                    return false;
                }
                found = std::stoul(*out);
                return true;
            },
            10s);
        return found;
    }

    // True when `upper` is stacked above `lower` on the screen. Under a window manager the
    // root's children are the manager's frames: its own list of the windows it manages,
    // bottom to top, says how they are stacked.
    bool StackedAbove(::Window lower, ::Window upper) {
        const std::vector<::Window> order = managed_ ? ManagedStacking() : RootChildren();
        int lower_at = -1, upper_at = -1;
        for (size_t i = 0; i < order.size(); ++i) {  // bottom to top
            if (order[i] == lower) lower_at = static_cast<int>(i);
            if (order[i] == upper) upper_at = static_cast<int>(i);
        }
        return lower_at >= 0 && upper_at > lower_at;
    }
    // True when a window manager runs on the fixture's display.
    bool Managed() const { return managed_; }
    // The windows the manager manages, bottom to top (_NET_CLIENT_LIST_STACKING).
    std::vector<::Window> ManagedStacking() {
        std::vector<::Window> order;
        XSync(x_, False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom list = XInternAtom(x_, "_NET_CLIENT_LIST_STACKING", False);
        if (XGetWindowProperty(x_, DefaultRootWindow(x_), list, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            format == 32 && data != nullptr) {
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            order.assign(ids, ids + count);
        }
        if (data) XFree(data);
        return order;
    }
    // Where the window's client area really is on the screen.
    std::optional<ui::UiPoint> ScreenOrigin(::Window w) {
        int x = 0, y = 0;
        ::Window child;
        XSync(x_, False);
        if (!XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, &x, &y, &child)) return std::nullopt;
        return ui::UiPoint{static_cast<double>(x), static_cast<double>(y)};
    }

    // Moves the pointer to a screen point and clicks the left button there.
    bool ClickScreen(ui::UiPoint pt) {
        return Run({"xdotool", "mousemove", std::to_string(static_cast<int>(pt.x)),
                    std::to_string(static_cast<int>(pt.y)), "click", "1"})
            .has_value();
    }

    // Where a control's middle is on the screen. The window may be mapped before its first
    // layout ran, so the control's place is awaited first.
    ui::UiPoint CentreOnScreen(ui::UiPoint origin, ui::Control* c) {
        driver->RunUntil([c] { return !c->GetPos().IsZero(); }, std::chrono::seconds(10));
        const ui::UiRect& r = c->GetPos();
        return ui::UiPoint{origin.x + static_cast<int>((r.left + r.right) / 2),
                           origin.y + static_cast<int>((r.top + r.bottom) / 2)};
    }

    // A PNG of the whole screen, taken from the root window.
    bool Screenshot(const std::filesystem::path& png) {
        XSync(x_, False);
        const ::Window root = DefaultRootWindow(x_);
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(x_, root, &attrs)) return false;
        XImage* image = XGetImage(x_, root, 0, 0, static_cast<unsigned>(attrs.width),
                                  static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
        if (!image) return false;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attrs.width, attrs.height);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < attrs.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < attrs.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                // The visual's masks say where red, green and blue are.
                auto channel = [&](unsigned long mask) {
                    if (mask == 0) return 0u;
                    int shift = 0;
                    while (!((mask >> shift) & 1)) ++shift;
                    const unsigned long max = mask >> shift;
                    return static_cast<unsigned>(((p & mask) >> shift) * 255 / max);
                };
                row[x] =
                    (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) | channel(image->blue_mask);
            }
        }
        cairo_surface_mark_dirty(surface);
        XDestroyImage(image);
        const bool ok = cairo_surface_write_to_png(surface, png.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return ok;
    }

    // The colour (0xRRGGBB) of a pixel of a PNG, or nothing.
    static std::optional<uint32_t> PngPixel(const std::filesystem::path& png, ui::UiPoint pt) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        std::optional<uint32_t> colour;
        const int x = static_cast<int>(pt.x), y = static_cast<int>(pt.y);
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 &&
            x < cairo_image_surface_get_width(s) && y < cairo_image_surface_get_height(s)) {
            const unsigned char* row =
                cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
            colour = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
        }
        cairo_surface_destroy(s);
        return colour;
    }

    std::unique_ptr<ui::TestDriver> driver;
    Display* x_ = nullptr;

private:
    // The root's children, bottom to top.
    std::vector<::Window> RootChildren() {
        std::vector<::Window> order;
        ::Window root_ret, parent_ret, *children = nullptr;
        unsigned count = 0;
        XSync(x_, False);
        if (XQueryTree(x_, DefaultRootWindow(x_), &root_ret, &parent_ret, &children, &count)) {
            order.assign(children, children + count);
            XFree(children);
        }
        return order;
    }

    bool managed_ = false;
    DisplayTurn turn_;
    std::optional<ScopedEnv> display_env_, headless_env_;
};

}  // namespace real_window_test
